#pragma once

#include "dialogs/DlgScanInfo.h"
#include "ui/wx/DialogFace.h"

class wxListBox;

// "Result of scanning": the recording's path over its trace lines.
class CDlgScanInfoFace : public CDialogFace {
 public:
  CDlgScanInfoFace(CDlgScanInfo& model, wxWindow* parent);

  wxListBox* lines = nullptr;
};
