#pragma once

#include "dialogs/DlgBatchMode.h"
#include "ui/wx/DialogFace.h"

class wxListCtrl;
class wxListEvent;
class wxKeyEvent;
class wxCheckBox;

// The face of "Multi Format Converter": the map-file and channel lists with
// check boxes, the target folder, the six format boxes and the buttons.
class CDlgBatchModeFace : public CDialogFace, public IDlgBatchModeView {
 public:
  CDlgBatchModeFace(CDlgBatchMode& model, wxWindow* parent);
  ~CDlgBatchModeFace() override;

  wxListCtrl* FileList() const { return m_files; }
  wxListCtrl* ChannelList() const { return m_channels; }
  void ListsChanged() override;

 private:
  void Fill(wxListCtrl* widget, const CListCtrlModel& rows);
  void OnKey(wxKeyEvent& event);

  CDlgBatchMode* m_pModel;
  wxListCtrl* m_files = nullptr;
  wxListCtrl* m_channels = nullptr;
  bool m_bFilling = false;
};
