/*
 * Keeps the header box's state and visibility and pushes both to the face after each change; any
 * nonzero state counts as checked.
 */
#include "ui/KVHeaderCtrl.h"

void CKVHeaderCtrl::SetCheck(int state) {
  m_nCheckState = state;
  Show();
}

void CKVHeaderCtrl::ShowCheckBox(bool show) {
  m_bCheckBoxShown = show;
  Show();
}

void CKVHeaderCtrl::Show() const {
  if (m_pFace) m_pFace->CheckBoxChanged(m_bCheckBoxShown, m_nCheckState != 0);
}
