#pragma once

#include <memory>

#include "dialogs/DlgConvertToTxtOpts.h"
#include "ui/wx/DialogFace.h"
#include "ui/wx/KVListCtrlFace.h"

// "Stream Format Definition": the checked command list and its four buttons.
class CDlgConvertToTxtOptsFace : public CDialogFace {
 public:
  CDlgConvertToTxtOptsFace(CDlgConvertToTxtOpts& model, wxWindow* parent);

  std::unique_ptr<CKVListCtrlFace> list;
};
