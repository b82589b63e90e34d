#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "platform/wx/WxWindowFace.h"
#include "ui/DataExchange.h"
#include "ui/Dialog.h"

// Base of the faces of dialogs: a wxDialog shown modeless, joined to its
// model. OK and Cancel buttons (wxID_OK, wxID_CANCEL, also Return and
// Escape) and every other button send their command to the model; the
// close box asks the model. Data exchange reads and writes the dialog's
// edits by the model's control ids. A derived face builds its controls
// with sizers in its constructor, then calls Finish. A face that goes
// before its widget takes the widget along: no handler runs on it after.
class CDialogFace : public wxEvtHandler, public IDataExchangeControls {
 public:
  CDialogFace(CDialog& model, wxWindow* parent);
  ~CDialogFace() override;
  CDialogFace(const CDialogFace&) = delete;
  CDialogFace& operator=(const CDialogFace&) = delete;

  wxDialog* Widget() const { return m_dialog; }
  CDialog* Model() const { return m_model; }

  bool HasControl(uint32_t id) const override;
  std::string GetControlText(uint32_t id) const override;
  void SetControlText(uint32_t id, const std::string& text) override;
  void FocusAndSelect(uint32_t id) override;
  bool HasCheckControl(uint32_t id) const override;
  bool GetControlCheck(uint32_t id) const override;
  void SetControlCheck(uint32_t id, bool checked) override;

 protected:
  // Lays the controls out above the buttons (wxOK, wxCANCEL; 0 for none),
  // loads the model's values and shows the dialog.
  void Finish(wxSizer* controls, long buttons = wxOK | wxCANCEL);
  // Runs forget when the dialog widget goes (with the model's end, or
  // before the model with its parent), while Model() still answers; never
  // once the face is gone.
  void WhenWidgetGoes(std::function<void()> forget);

 private:
  void OnButton(wxCommandEvent& event);
  void OnDestroyed(wxWindowDestroyEvent& event);
  // The widget outlives the face: silences it and its controls and has it destroyed.
  void LeaveWidget();

  // The window face, which also tells the dialog face when the model's window goes.
  class CWindowFace : public CWxWindowFace {
   public:
    CWindowFace(CDialogFace& owner, CDialog& model, wxWindow* widget) : CWxWindowFace(model, widget), m_owner(owner) {}
    void WindowDestroyed() override;

   private:
    CDialogFace& m_owner;
  };

  CDialog* m_model;
  wxDialog* m_dialog;
  std::unique_ptr<CWindowFace> m_windowFace;
  std::vector<std::function<void()>> m_forgetters;
};
