/*
 * Runs a dialog's data exchange and turns the OK and Cancel commands into a result. OK ends the
 * dialog only when saving the controls passes every check; EndDialog records the result before it
 * destroys the window.
 */
#include "ui/Dialog.h"

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange(*this, m_pControls, saveAndValidate);
  DoDataExchange(&exchange);
  return !exchange.Failed();
}

bool CDialog::OnCommand(uint32_t id) {
  switch (id) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    default:
      return false;
  }
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  m_nResult = result;
  DestroyWindow();
}
