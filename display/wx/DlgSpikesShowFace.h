#pragma once

#include <memory>

#include <wx/weakref.h>

#include "display/DlgSpikesShow.h"
#include "ui/wx/DialogFace.h"
#include "ui/wx/WxPlacedWindow.h"

class wxButton;
class wxDC;
class wxWindowDestroyEvent;
class CSpikesGridCanvas;

// "Segmentation results": the grid of adapters on a canvas, the run-state,
// Parameters and Close buttons in a row below, and the unit legend.
class CDlgSpikesShowFace : public CDialogFace, public ISpikesShowView, public IAdapterHost {
 public:
  // inSight: a control of the parent that the window, placed beside the
  // parent the first time it shows, must leave in sight.
  CDlgSpikesShowFace(CDlgSpikesShow& model, wxWindow* parent, wxWindow* inSight = nullptr);
  ~CDlgSpikesShowFace() override;

  // The canvas the adapters are painted on (mouse events go to it).
  wxWindow* Canvas() const;
  // Draws the grid into the context as a paint does (white, then the adapters).
  void Render(wxDC& dc);

  void RunStateChanged() override;
  void RepaintGrid() override;
  void SegmentsAdded() override;
  IPlacedWindow* Placement() override;
  void PlaceBesideOwner() override;

  // The adapters' window: the canvas.
  bool IsAlive() const override;
  void InvalidateRect(const SRect& rect, bool erase) override;
  void InvalidateAll(bool erase) override;
  void TakeCapture() override;
  void ReleaseCapture() override;
  bool HasCapture() const override;
  bool AnyWindowHasCapture() const override;
  void SetCursor(uint32_t cursorId) override;

 private:
  void OnWidgetGone(wxWindowDestroyEvent& event);
  CDlgSpikesShow* SpikesModel() const { return static_cast<CDlgSpikesShow*>(Model()); }

  CSpikesGridCanvas* m_canvas = nullptr;
  wxButton* m_runButton = nullptr;
  wxButton* m_parameters = nullptr;
  std::unique_ptr<CWxPlacedWindow> m_placed;
  wxWeakRef<wxWindow> m_inSight;
};
