#pragma once

#include "dialogs/DlgSound.h"
#include "ui/wx/DialogFace.h"

class wxChoice;
class wxListCtrl;

// "Convert signal to wave": the board, its analog channels (name, rate,
// mode) and the target file.
class CDlgSoundFace : public CDialogFace {
 public:
  CDlgSoundFace(CDlgSound& model, wxWindow* parent);

  wxChoice* boards = nullptr;
  wxListCtrl* channels = nullptr;

 private:
  // The channels of the board the model shows, the chosen one selected.
  void FillChannels();

  CDlgSound& m_sound;
};
