#pragma once

#include "dialogs/DlgOptions.h"
#include "ui/wx/DialogFace.h"

// "Options": four groups of check boxes and the strobed port's board and port.
class CDlgOptionsFace : public CDialogFace {
 public:
  CDlgOptionsFace(CDlgOptions& model, wxWindow* parent);
};
