#pragma once

#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include "merging/DlgMerging.h"
#include "merging/wx/ListCtrlEditableFace.h"
#include "ui/wx/DialogFace.h"
#include "ui/wx/KVListCtrlFace.h"

// The face of "Merging": the input folder and its files, the moves between
// "Files selection" and "Files for merging", the rows' order, shifts and
// channels, the merge mode, the output folder, name and limits, the run's
// status and progress, Start/Stop and Cancel.
class CDlgMergingFace : public CDialogFace, public IMergingView {
 public:
  CDlgMergingFace(CDlgMerging& model, wxWindow* parent);
  ~CDlgMergingFace() override;

  void RowsShown() override;
  void SourceShown() override;
  void OptionsShown() override;
  void RunShown() override;

  std::unique_ptr<CKVListCtrlFace> sourceList;
  std::unique_ptr<CListCtrlEditableFace> mergeList;
  wxRadioButton* inputTypes[3] = {};
  wxButton* allToMerge = nullptr;
  wxButton* toMerge = nullptr;
  wxButton* toSource = nullptr;
  wxButton* allToSource = nullptr;
  wxButton* moveUp = nullptr;
  wxButton* moveDown = nullptr;
  wxButton* selectChannels = nullptr;
  wxButton* browseInput = nullptr;
  wxButton* browseOutput = nullptr;
  wxSpinButton* sizeSpin = nullptr;
  wxSpinButton* timeSpin = nullptr;
  wxRadioButton* parallel = nullptr;
  wxRadioButton* consecutive = nullptr;
  wxCheckBox* useFirstFileStart = nullptr;
  wxStaticText* status = nullptr;
  wxGauge* progress = nullptr;
  wxButton* startStop = nullptr;
  wxButton* cancel = nullptr;

 private:
  void OnRadio(wxCommandEvent& event);
  void OnUseFirstFileStart(wxCommandEvent& event);
  void OnCancelUpdate(wxUpdateUIEvent& event);
  // A header click sorts the rows by that column.
  void OnMergeHeaderClick(wxListEvent& event);
  // Ctrl+A in a list selects all of its items.
  void OnSourceKey(wxKeyEvent& event);
  void OnMergeKey(wxKeyEvent& event);
  void OnListKey(wxKeyEvent& event, uint32_t listId);

  CDlgMerging* m_pModel;
};
