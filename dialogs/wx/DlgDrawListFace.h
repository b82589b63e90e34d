#pragma once

#include "dialogs/DlgDrawList.h"
#include "ui/wx/DialogFace.h"

class wxChoice;
class wxListCtrl;

// The face of "All Channels": the board's channels and ports with their
// check boxes and six columns, the new-rate edit, the selection buttons and
// the desired time range.
class CDlgDrawListFace : public CDialogFace, public IDlgDrawListView {
 public:
  CDlgDrawListFace(CDlgDrawList& model, wxWindow* parent);
  ~CDlgDrawListFace() override;

  wxListCtrl* List() const { return m_list; }
  void RowsChanged() override;

 private:
  CDlgDrawList* m_pModel;
  wxChoice* m_boards = nullptr;
  wxListCtrl* m_list = nullptr;
  bool m_bFilling = false;
};
