#pragma once

#include <cstdint>
#include <string>

#include "platform/window/Window.h"
#include "ui/DataExchange.h"

inline constexpr uint32_t IDOK = 1;
inline constexpr uint32_t IDCANCEL = 2;

// Base of the dialog models: OK and Cancel commands, the close box as
// Cancel, and data exchange with the controls of the face.
class CDialog : public CWindow {
 public:
  // templateId: the dialog's resource id (its IDD), which names it; faces
  // are found by the model's class, so nothing here keeps it.
  CDialog(IEventLoop& loop, uint32_t templateId) : CWindow(loop) {}
  CDialog(CWindow& parent, uint32_t templateId) : CWindow(parent) {}

  // Set by the face while it shows the dialog.
  void SetExchangeControls(IDataExchangeControls* controls) { m_pControls = controls; }
  // Saving: controls into members, validated; false when a check failed.
  // Loading: members into controls.
  bool UpdateData(bool saveAndValidate = true);
  // IDOK or IDCANCEL once ended, 0 before.
  int GetResult() const { return m_nResult; }
  // Fills lists and other state the face shows; a dialog calls it when it
  // is made, before its face exists.
  virtual void OnInitDialog() {}

  bool OnCommand(uint32_t id) override;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX) {}
  // The text of a control of the face ("" without one); writing does nothing without one.
  std::string ControlText(uint32_t id) const {
    return m_pControls && m_pControls->HasControl(id) ? m_pControls->GetControlText(id) : std::string();
  }
  void SetControlText(uint32_t id, const std::string& text) {
    if (m_pControls && m_pControls->HasControl(id)) m_pControls->SetControlText(id, text);
  }
  // Default: validate, then end with IDOK.
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  void OnClose() override { OnCancel(); }

 private:
  IDataExchangeControls* m_pControls = nullptr;
  int m_nResult = 0;
};
