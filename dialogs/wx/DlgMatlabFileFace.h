#pragma once

#include "dialogs/DlgMatlabFile.h"
#include "ui/wx/DialogFace.h"

class wxButton;
class wxGauge;
class wxListCtrl;

// The face of the "Matlab file" import dialog: the wait line, the source and
// target paths, the channel list, the progress bar and Cancel (Exit once
// the import has stopped). No OK button: Enter does nothing.
class CDlgMatlabFileFace : public CDialogFace, public IDlgMatlabFileView {
 public:
  CDlgMatlabFileFace(CDlgMatlabFile& model, wxWindow* parent);
  ~CDlgMatlabFileFace() override;

  void ImportChanged() override;

  wxListCtrl* List() const { return m_list; }
  wxGauge* Progress() const { return m_progress; }
  wxButton* CancelButton() const;

 private:
  CDlgMatlabFile* m_pModel;
  wxListCtrl* m_list = nullptr;
  wxGauge* m_progress = nullptr;
};
