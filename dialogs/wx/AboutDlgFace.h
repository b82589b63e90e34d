#pragma once

#include "dialogs/AboutDlg.h"
#include "ui/wx/DialogFace.h"

// The About box: the program's icon, name, version and copyright.
class CAboutDlgFace : public CDialogFace {
 public:
  CAboutDlgFace(CAboutDlg& model, wxWindow* parent);
};
