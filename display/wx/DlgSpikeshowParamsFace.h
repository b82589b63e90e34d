#pragma once

#include "display/DlgSpikeshowParams.h"
#include "ui/wx/DialogFace.h"

// "Segmentation results options": one edit per legend unit with its colour box.
class CDlgSpikeshowParamsFace : public CDialogFace {
 public:
  CDlgSpikeshowParamsFace(CDlgSpikeshowParams& model, wxWindow* parent);
};
