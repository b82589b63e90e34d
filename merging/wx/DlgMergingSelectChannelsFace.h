#pragma once

#include <memory>

#include <wx/checkbox.h>

#include "merging/DlgMergingSelectChannels.h"
#include "ui/wx/ComboBoxWidthFace.h"
#include "ui/wx/DialogFace.h"
#include "ui/wx/KVListCtrlFace.h"

// The face of "Select Channels": the file combo, the channel list with its
// check boxes and the check box that applies one file's choice to all.
class CDlgMergingSelectChannelsFace : public CDialogFace, public IMergeSelectChannelsView {
 public:
  CDlgMergingSelectChannelsFace(CDlgMergingSelectChannels& model, wxWindow* parent);
  ~CDlgMergingSelectChannelsFace() override;

  void FilesShown() override;
  void ChannelsShown() override;

  std::unique_ptr<CComboBoxWidthFace> files;
  std::unique_ptr<CKVListCtrlFace> channels;
  wxCheckBox* useForAll = nullptr;

 private:
  CDlgMergingSelectChannels* m_pModel;
};
