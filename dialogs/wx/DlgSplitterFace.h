#pragma once

#include "dialogs/DlgSplitter.h"
#include "ui/wx/DialogFace.h"

// "Splitter": size and time limits of a piece and the outputs to write.
class CDlgSplitterFace : public CDialogFace {
 public:
  CDlgSplitterFace(CDlgSplitter& model, wxWindow* parent);
};
