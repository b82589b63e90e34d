/*
 * Builds the wave-conversion dialog and forwards the user's choices to the CDlgSound model. The
 * dialog has a board choice, a three-column channel list, and a read-only target path with a
 * Change button. Picking a board tells the model first and then refills the list from the model's
 * data. Selecting a row passes its index to the model, and losing the last selection passes -1.
 * FillChannels runs once during construction and again after each board change.
 */
#include "dialogs/wx/DlgSoundFace.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "recording/Channel.h"
#include "ui/wx/ControlFace.h"

CDlgSoundFace::CDlgSoundFace(CDlgSound& model, wxWindow* parent) : CDialogFace(model, parent), m_sound(model) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);

  auto* boardBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Board:");
  boards = new wxChoice(boardBox->GetStaticBox(), static_cast<int>(CDlgSound::IDC_BOARD));
  for (const std::string& item : model.m_data.BoardItems()) boards->Append(ToWx(item));
  // The choice is filled from BoardItems before the model's board index is applied, so that the
  // index points into those entries.
  boards->SetSelection(model.GetBoardIndex());
  boardBox->Add(boards, 0, wxEXPAND | wxALL, 4);
  controls->Add(boardBox, 0, wxEXPAND | wxBOTTOM, 8);

  // The list's own header carries the column titles of the header button.
  auto* channelBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Select channel");
  channels = new wxListCtrl(channelBox->GetStaticBox(), static_cast<int>(CDlgSound::IDC_CHANNELS), wxDefaultPosition,
                            wxSize(480, 200), wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VRULES | wxBORDER_SUNKEN);
  channels->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 160);
  channels->InsertColumn(1, "Sampling rate (KHz)", wxLIST_FORMAT_RIGHT, 160);
  channels->InsertColumn(2, "Mode", wxLIST_FORMAT_LEFT, 150);
  channelBox->Add(channels, 1, wxEXPAND | wxALL, 4);
  controls->Add(channelBox, 1, wxEXPAND | wxBOTTOM, 8);

  auto* targetBox = new wxStaticBoxSizer(wxHORIZONTAL, dialog, "File name distanation:");
  targetBox->Add(new wxTextCtrl(targetBox->GetStaticBox(), static_cast<int>(CDlgSound::IDC_TARGET), "",
                                wxDefaultPosition, wxSize(360, -1), wxTE_READONLY),
                 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  targetBox->Add(new wxButton(targetBox->GetStaticBox(), static_cast<int>(CDlgSound::IDC_CHANGE), "Change ..."), 0,
                 wxALL, 4);
  controls->Add(targetBox, 0, wxEXPAND);

  // The model is told first, so that FillChannels reads the channels of the newly chosen board.
  boards->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    m_sound.OnSelectBoard(event.GetSelection());
    FillChannels();
  });
  channels->Bind(wxEVT_LIST_ITEM_SELECTED,
                 [this](wxListEvent& event) { m_sound.OnSelectChannel(static_cast<int>(event.GetIndex())); });
  // -1 is sent only when no row stays selected, so a deselection that leaves another row selected
  // does not clear the model's choice.
  channels->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) {
    if (channels->GetSelectedItemCount() == 0) m_sound.OnSelectChannel(-1);
  });
  FillChannels();
  Finish(controls);
}

void CDlgSoundFace::FillChannels() {
  // The list is rebuilt from scratch on every call, so rows from a previous board never remain.
  channels->DeleteAllItems();
  const auto& list = m_sound.m_data.Channels();
  for (size_t i = 0; i < list.size(); ++i) {
    const std::vector<std::string> texts = CDlgSoundData::RowTexts(*list[i]);
    const long row = channels->InsertItem(static_cast<long>(i), ToWx(texts[0]));
    // The first text fills the item, and the remaining texts fill columns 1 onward in order.
    for (size_t c = 1; c < texts.size(); ++c) channels->SetItem(row, static_cast<int>(c), ToWx(texts[c]));
  }
  const int selected = m_sound.m_data.GetSelectedRow();
  // A negative row from the model leaves nothing selected.
  if (selected >= 0) channels->SetItemState(selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}
