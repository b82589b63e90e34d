#pragma once

#include "ui/wx/DialogFace.h"

class CDlgConversionChannelProperties;
class wxCheckBox;

// The channel properties dialog: Convert, the names and the rate, with the
// edits greyed where the records disagree until they are edited.
class CDlgConversionChannelPropertiesFace : public CDialogFace {
 public:
  CDlgConversionChannelPropertiesFace(CDlgConversionChannelProperties& model, wxWindow* parent);

 private:
  void Recolour();
  CDlgConversionChannelProperties* m_properties;
  wxCheckBox* m_convert = nullptr;
};
