#pragma once

#include "dialogs/DlgStatus.h"
#include "ui/wx/DialogFace.h"

class wxGauge;
class wxStaticText;

// The progress window of the command-line batch: step, file count, bar and
// current file, redrawn when the model changes. The program keeps that
// window hidden and makes no face for it.
class CDlgStatusFace : public CDialogFace {
 public:
  CDlgStatusFace(CDlgStatus& model, wxWindow* parent);
  // The model's lines and bar into the widgets.
  void ShowState();

  wxStaticText* step = nullptr;
  wxStaticText* fileCount = nullptr;
  wxGauge* progress = nullptr;
  wxStaticText* currentFile = nullptr;

 private:
  CDlgStatus& m_status;
};
