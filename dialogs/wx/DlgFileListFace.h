#pragma once

#include "dialogs/DlgFileList.h"
#include "ui/wx/DialogFace.h"

class wxListBox;

// The face of "Select files for conversion": the documents in a list box
// with multiple selection.
class CDlgFileListFace : public CDialogFace, public IDlgFileListView {
 public:
  CDlgFileListFace(CDlgFileList& model, wxWindow* parent);
  ~CDlgFileListFace() override;

  wxListBox* List() const { return m_list; }
  void SelectionChanged() override;

 private:
  CDlgFileList* m_pModel;
  wxListBox* m_list = nullptr;
  bool m_bFilling = false;
};
