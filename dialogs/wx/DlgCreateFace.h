#pragma once

#include <memory>

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "dialogs/DlgCreate.h"
#include "dialogs/wx/ReportList.h"

class CWxWindowFace;
class wxCommandEvent;

// The report window: a tool frame over its owner with the report list and
// its two buttons.
class CDlgCreateFace : public wxEvtHandler, public IDlgCreateView {
 public:
  CDlgCreateFace(CDlgCreate& model, wxWindow* owner);
  ~CDlgCreateFace() override;
  CDlgCreateFace(const CDlgCreateFace&) = delete;
  CDlgCreateFace& operator=(const CDlgCreateFace&) = delete;

  // Null once the frame is gone.
  wxFrame* Widget() const { return m_frame.get(); }
  CReportList* List() const { return m_list.get(); }

  void LineAdded(const std::string& line) override;
  void LinesCleared() override;

 private:
  void OnButton(wxCommandEvent& event);
  // Brings the newest line into view.
  void ShowNewestLine();

  CDlgCreate& m_model;
  wxWeakRef<wxFrame> m_frame;
  wxWeakRef<CReportList> m_list;
  std::unique_ptr<CWxWindowFace> m_face;
  // The newest line is brought into view again once the list is laid out.
  wxTimer m_scrollLater;
};
