#pragma once

#include "dialogs/DlgAnalIn.h"
#include "ui/wx/DialogFace.h"

class wxChoice;
class wxListBox;

// The face of "Analog Input": board choice, channel list and the details of
// the chosen channel, the controls of its kind shown.
class CDlgAnalInFace : public CDialogFace, public IDlgAnalInView {
 public:
  CDlgAnalInFace(CDlgAnalIn& model, wxWindow* parent);
  ~CDlgAnalInFace() override;

  wxChoice* Boards() const { return m_boards; }
  wxListBox* Channels() const { return m_channels; }
  void ContentChanged() override;

 private:
  CDlgAnalIn* m_pModel;
  wxChoice* m_boards = nullptr;
  wxListBox* m_channels = nullptr;
  bool m_bFilling = false;
};
