/*
 * Builds the wx face of the all-channels model: a board choice, a checkable six-column channel
 * list, the check buttons, a new-rate edit with All and Current buttons, and a grid of recording
 * times and desired times. Board choices, check marks, activations, selections and leaving the
 * rate edit all go to the model. The model calls RowsChanged, which copies the current board, the
 * rows, the check marks, the selection and the rate back into the widgets. m_bFilling drops the
 * events that this copying raises, so they are not sent back.
 */
#include "dialogs/wx/DlgDrawListFace.h"

#include <algorithm>
#include <cstdlib>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

CDlgDrawListFace::CDlgDrawListFace(CDlgDrawList& model, wxWindow* parent)
    : CDialogFace(model, parent), m_pModel(&model) {
  wxDialog* dialog = Widget();
  // Each button takes the model's command id as its window id.
  auto button = [dialog](uint32_t id, const char* label) { return new wxButton(dialog, static_cast<int>(id), label); };
  auto* top = new wxBoxSizer(wxVERTICAL);

  m_boards = new wxChoice(dialog, CDlgDrawList::IDC_BOARD);
  // The boards are appended in the model's order, so the choice index passed to SelectBoard is the
  // model's board index.
  for (const std::string& text : model.GetBoardTexts()) m_boards->Append(Wx(text));
  top->Add(m_boards, 0, wxBOTTOM, 6);

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  m_list = new wxListCtrl(dialog, CDlgDrawList::IDC_CHANNEL_LIST, wxDefaultPosition, wxSize(940, 260),
                          wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  m_list->EnableCheckBoxes(true);
  // One title per column. Name and Mode are left-aligned, the number columns right-aligned.
  const char* titles[] = {"Name", "Sampling rate (KHz)", "Mode", "PreTrigger (samples)", "Blocksize (samples)",
                          "New Sampling rate (KHz)"};
  // Every column as wide as its title at least.
  for (int c = 0; c < CDlgDrawList::kColumns; ++c)
    m_list->AppendColumn(titles[c], c == 0 || c == 2 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT,
                         std::max(c == 0 ? 140 : 110, m_list->GetTextExtent(titles[c]).GetWidth() + 28));
  middle->Add(m_list, 1, wxEXPAND | wxRIGHT, 10);
  auto* checks = new wxBoxSizer(wxVERTICAL);
  checks->Add(button(CDlgDrawList::IDC_SELECT, "Select"), 0, wxEXPAND | wxBOTTOM, 4);
  checks->Add(button(CDlgDrawList::IDC_UNSELECT, "UnSelect"), 0, wxEXPAND | wxBOTTOM, 10);
  checks->Add(button(CDlgDrawList::IDC_SELECT_ALL, "Select All"), 0, wxEXPAND | wxBOTTOM, 4);
  checks->Add(button(CDlgDrawList::IDC_UNSELECT_ALL, "UnSelect All"), 0, wxEXPAND);
  middle->Add(checks, 0);
  top->Add(middle, 1, wxEXPAND | wxBOTTOM, 8);

  auto* rate = new wxBoxSizer(wxHORIZONTAL);
  rate->Add(new wxStaticText(dialog, wxID_ANY, "New Sampling rate (KHz):"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* rateEdit = new wxTextCtrl(dialog, CDlgDrawList::IDC_NEW_RATE, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
  rate->Add(rateEdit, 0, wxRIGHT, 6);
  rate->Add(button(CDlgDrawList::IDC_RATE_ALL, "All"), 0, wxRIGHT, 4);
  rate->Add(button(CDlgDrawList::IDC_RATE_CURRENT, "Current"));
  top->Add(rate, 0, wxBOTTOM, 8);

  // Times in seconds: the recording's on the left, the conversion's on the right.
  const wxSize timeSize(dialog->GetTextExtent("-00000000.000000").GetWidth() + 24, -1);
  // Four columns with gaps of 6 and 8 pixels. The first row puts spacers over the label and button
  // columns, then come the Start row and the End row.
  auto* times = new wxFlexGridSizer(4, 6, 8);
  auto label = [dialog](const char* text) { return new wxStaticText(dialog, wxID_ANY, text); };
  auto readOnly = [dialog, timeSize](uint32_t id) {
    return new wxTextCtrl(dialog, static_cast<int>(id), wxEmptyString, wxDefaultPosition, timeSize, wxTE_READONLY);
  };
  auto desired = [dialog, timeSize](uint32_t id) {
    return new wxTextCtrl(dialog, static_cast<int>(id), wxEmptyString, wxDefaultPosition, timeSize);
  };
  times->AddSpacer(0);
  times->Add(label("Recording (s)"), 0, wxALIGN_BOTTOM);
  times->AddSpacer(0);
  times->Add(label("Convert (s)"), 0, wxALIGN_BOTTOM);
  times->Add(label("Start:"), 0, wxALIGN_CENTER_VERTICAL);
  times->Add(readOnly(CDlgDrawList::IDC_RECORDING_START));
  times->Add(button(CDlgDrawList::IDC_MINIMUM, "Minimum  --> "));
  times->Add(desired(CDlgDrawList::IDC_DESIRED_START));
  times->Add(label("End:"), 0, wxALIGN_CENTER_VERTICAL);
  times->Add(readOnly(CDlgDrawList::IDC_RECORDING_END));
  times->Add(button(CDlgDrawList::IDC_MAXIMUM, "Maximum --> "));
  times->Add(desired(CDlgDrawList::IDC_DESIRED_END));
  top->Add(times, 0);

  m_boards->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    if (!m_bFilling && Model()) m_pModel->SelectBoard(event.GetSelection());
  });
  // The model offers only ToggleRow, so the check state asked for is compared with the model's
  // first; a row already in that state is left alone instead of being flipped back.
  auto toggleTo = [this](long row, bool checked) {
    if (m_bFilling || !Model() || m_pModel->IsRowChecked(static_cast<int>(row)) == checked) return;
    m_pModel->ToggleRow(static_cast<int>(row));
  };
  m_list->Bind(wxEVT_LIST_ITEM_CHECKED, [toggleTo](wxListEvent& event) { toggleTo(event.GetIndex(), true); });
  m_list->Bind(wxEVT_LIST_ITEM_UNCHECKED, [toggleTo](wxListEvent& event) { toggleTo(event.GetIndex(), false); });
  // Activating a row, by double-click or Enter, flips its check mark in the model.
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
    if (!m_bFilling && Model()) m_pModel->ToggleRow(static_cast<int>(event.GetIndex()));
  });
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    if (m_bFilling || !Model()) return;
    // A selected row also becomes the model's current row.
    m_pModel->SetRowSelected(static_cast<int>(event.GetIndex()), true);
    m_pModel->SetCurrentRow(static_cast<int>(event.GetIndex()));
  });
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& event) {
    if (!m_bFilling && Model()) m_pModel->SetRowSelected(static_cast<int>(event.GetIndex()), false);
  });
  // Leaving the rate edit gives its value to the current channel.
  rateEdit->Bind(wxEVT_KILL_FOCUS, [this, rateEdit](wxFocusEvent& event) {
    // Skipped, so the edit still handles losing the focus as usual.
    event.Skip();
    double value = 0;
    // ToCDouble parses with a '.' separator whatever the locale. Text that does not parse leaves
    // the model's rate unchanged.
    if (Model() && rateEdit->GetValue().ToCDouble(&value)) m_pModel->CommitNewRate(static_cast<float>(value));
  });
  model.SetView(this);
  // Once the dialog widget goes, the view is unset and both widget pointers are nulled, so
  // RowsChanged returns early.
  WhenWidgetGoes([this] {
    if (Model()) m_pModel->SetView(nullptr);
    m_list = nullptr;
    m_boards = nullptr;
  });
  // The first fill, made before Finish is called.
  RowsChanged();
  Finish(top);
}

CDlgDrawListFace::~CDlgDrawListFace() {
  // Unsets the view too when the face goes while its widget is still there.
  if (Model()) m_pModel->SetView(nullptr);
}

void CDlgDrawListFace::RowsChanged() {
  if (!m_list || !Model()) return;
  m_bFilling = true;
  // The board choice follows the model's current board.
  m_boards->SetSelection(m_pModel->GetCurrentBoard());
  m_list->Freeze();
  // Items are rebuilt only when the counts differ: with 8 items and 8 model rows the items are
  // kept and only rewritten; with 8 and 10, all are deleted and 10 empty ones inserted.
  if (m_list->GetItemCount() != m_pModel->GetRowCount()) {
    m_list->DeleteAllItems();
    for (int r = 0; r < m_pModel->GetRowCount(); ++r) m_list->InsertItem(r, wxString());
  }
  for (int r = 0; r < m_pModel->GetRowCount(); ++r) {
    const std::vector<std::string> texts = m_pModel->RowTexts(r);
    for (int c = 0; c < CDlgDrawList::kColumns; ++c) m_list->SetItem(r, c, Wx(texts[static_cast<size_t>(c)]));
    // CheckItem is called only when the mark differs, which limits the check events this raises.
    if (m_list->IsItemChecked(r) != m_pModel->IsRowChecked(r)) m_list->CheckItem(r, m_pModel->IsRowChecked(r));
    // The selection is set or cleared on every row, so the list's selection matches the model's
    // exactly.
    m_list->SetItemState(r, m_pModel->IsRowSelected(r) ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
  m_list->Thaw();
  // The rate edit shows the current channel's new rate.
  if (auto* rate = dynamic_cast<wxTextCtrl*>(Widget()->FindWindow(CDlgDrawList::IDC_NEW_RATE)))
    rate->ChangeValue(wxString::FromCDouble(m_pModel->m_fNewRate, 3));
  // Cleared only after the rate edit has been written as well.
  m_bFilling = false;
}
