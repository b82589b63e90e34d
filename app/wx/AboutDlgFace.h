#pragma once

#include "ui/wx/DialogFace.h"

class CAboutDlg;

// The About box: an icon, the version line and the maker's lines, and OK.
class CAboutDlgFace : public CDialogFace {
 public:
  CAboutDlgFace(CAboutDlg& model, wxWindow* parent);
};
