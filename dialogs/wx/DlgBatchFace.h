#pragma once

#include "dialogs/DlgBatch.h"
#include "ui/wx/DialogFace.h"

class wxListCtrl;
class wxListEvent;

// The face of "Batch mode options ": the file list with its buttons, the
// pin lists, the target folder and the options-file buttons.
class CDlgBatchFace : public CDialogFace, public IDlgBatchView {
 public:
  CDlgBatchFace(CDlgBatch& model, wxWindow* parent);
  ~CDlgBatchFace() override;

  wxListCtrl* FileList() const { return m_list; }
  void RowsChanged() override;
  void RowsAppended(int first) override;

 private:
  void OnSelection(wxListEvent& event, bool selected);
  // Inserts the model's rows from first on at the list's end.
  void ShowRows(int first);

  CDlgBatch* m_pModel;
  wxListCtrl* m_list = nullptr;
  bool m_bFilling = false;
};
