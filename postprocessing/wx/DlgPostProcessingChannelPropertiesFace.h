#pragma once

#include "ui/wx/DialogFace.h"

class CDlgPostProcessingChannelProperties;
class wxCheckBox;
class wxRadioButton;

// The segmentation properties dialog: segment start and duration, detection
// parameters and matching parameters in their group boxes, with the edits
// greyed where the rows disagree until edited.
class CDlgPostProcessingChannelPropertiesFace : public CDialogFace {
 public:
  CDlgPostProcessingChannelPropertiesFace(CDlgPostProcessingChannelProperties& model, wxWindow* parent);

 private:
  void ShowChoices();
  void Recolour();
  CDlgPostProcessingChannelProperties* m_properties;
  wxRadioButton* m_online = nullptr;
  wxRadioButton* m_rms = nullptr;
  wxRadioButton* m_neither = nullptr;  // hidden: checked when no mode is shown
  wxCheckBox* m_keepOverlap = nullptr;
};
