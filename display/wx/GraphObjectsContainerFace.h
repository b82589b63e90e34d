#pragma once

#include <functional>
#include <vector>

#include <wx/window.h>

#include "display/GraphObjectsContainer.h"
#include "display/KVScaleEx.h"

// A plot with its axes and graph objects: paints them and routes the mouse
// to the graph objects first, then to the axes.
class GraphObjectsContainerFace : public wxWindow {
 public:
  GraphObjectsContainerFace(wxWindow* parent, CGraphObjectsContainer& objects, const SRect& plot);

  void AddScale(CKVScaleEx& scale) { m_scales.push_back(&scale); }
  // Draws the plot's contents (segments) before the graph objects.
  void SetPlotDrawer(std::function<void(IDisplayPainter&)> drawer) { m_plotDrawer = std::move(drawer); }
  // Draws everything into the context (the paint handler and pictures use it).
  void Render(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void Capture();
  void Release();

  CGraphObjectsContainer& m_objects;
  SRect m_plot;
  std::vector<CKVScaleEx*> m_scales;
  CKVScaleEx* m_capturedScale = nullptr;
  std::function<void(IDisplayPainter&)> m_plotDrawer;
};
