#pragma once

#include "dialogs/DlgMatlab.h"
#include "ui/wx/DialogFace.h"

// "MatLab file creating options": two radio groups, three check boxes and
// the minimal gap.
class CDlgMatlabFace : public CDialogFace {
 public:
  CDlgMatlabFace(CDlgMatlab& model, wxWindow* parent);
};
