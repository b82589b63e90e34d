#include "ui/ModelessDialog.h"

void CModelessDialog::OnOK() {
  if (UpdateData(true)) DestroyWindow();
}

void CModelessDialog::OnCancel() { DestroyWindow(); }

void CModelessDialog::OnDestroy() {
  CDialog::OnDestroy();
  PostNcDestroy();
}

void CModelessDialog::PostNcDestroy() {
  if (m_ppOwnerRef) m_ppOwnerRef();
  // The dialog may be inside one of its own handlers: delete it afterwards.
  Loop().CallWhenUnwound([this] { delete this; });
}
