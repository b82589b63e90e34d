#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "merging/DlgMerging.h"
#include "ui/wx/DialogFace.h"

// The face of "Merging": folders, output name and limits, the merge mode,
// the rows to merge, the run's status and progress, Start/Stop and Cancel.
class CDlgMergingFace : public CDialogFace, public IMergingView {
 public:
  CDlgMergingFace(CDlgMerging& model, wxWindow* parent);
  ~CDlgMergingFace() override;

  void RowsShown() override;
  void RunShown() override;

  wxListCtrl* mergeList = nullptr;
  wxButton* moveUp = nullptr;
  wxButton* moveDown = nullptr;
  wxRadioButton* parallel = nullptr;
  wxRadioButton* consecutive = nullptr;
  wxCheckBox* useFirstFileStart = nullptr;
  wxStaticText* status = nullptr;
  wxGauge* progress = nullptr;
  wxButton* startStop = nullptr;
  wxButton* cancel = nullptr;

 private:
  CDlgMerging* m_pModel;
};
