/*
 * Builds a test dialog whose model fills a combo list, a checkbox list and a combo box with fixed
 * rows, and logs the notifications its controls send so tests can read them back. The face lays
 * the same controls out in sizers, with one toolkit face per model control, and adds the two edits
 * under the ids that DoDataExchange passes. The destructor hands the last size and rate to
 * whatever m_pFinalValues points at.
 */
#include "tests/gui/support/ControlsTestDialog.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CControlsTestDialog::CControlsTestDialog(IEventLoop& loop, CControlsTestDialog** owner)
    : CModelessDialog(loop, 300, owner) {
  SetWindowText("Conversion Options");
  // Each column is appended at the current column count, so the columns land in the listed order:
  // Channel, Map to, Gain, Comment.
  for (auto [title, width] : {std::pair{"Channel", 110}, {"Map to", 110}, {"Gain", 70}, {"Comment", 160}}) {
    m_mapping.InsertColumn(m_mapping.GetColumnCount(), title, width);
  }
  // Row r gets channel 10001 + r and gain x(r + 1), so row 2 reads "Channel 10003", "Unit B",
  // "x3", "electrode 3".
  for (int r = 0; r < 4; ++r) {
    m_mapping.InsertItem(r, "Channel " + std::to_string(10001 + r));
    m_mapping.SetItemText(r, 1, "Unit B");
    m_mapping.SetItemText(r, 2, "x" + std::to_string(r + 1));
    m_mapping.SetItemText(r, 3, "electrode " + std::to_string(r + 1));
  }
  // Column 1 (Map to) is edited through a combo, and OnMessage's WM_COMBOLIST_SETITEMS answer
  // supplies its choices.
  m_mapping.SetComboColumn(1, true);
  m_mapping.EnableHScroll(true);
  m_mapping.EnableVScroll(true);

  m_channels.InsertColumn(0, "Channel", 140);
  m_channels.InsertColumn(1, "Rate (kHz)", 90);
  for (int r = 0; r < 4; ++r) {
    m_channels.InsertItem(r, "Analog " + std::to_string(r + 1));
    m_channels.SetItemText(r, 1, "44.0");
  }
  m_channels.SetExtendedStyle(LVS_EX_CHECKBOXES);
  m_channels.SetNotifyParent(true);

  for (const char* unit : {"Unit A", "Unit B", "Noise and everything else"}) m_units.AddString(unit);
  m_units.SetCurSel(0);
}

CControlsTestDialog::~CControlsTestDialog() {
  // This runs as the dialog is destroyed, so a test that set m_pFinalValues still gets the last
  // size and rate.
  if (m_pFinalValues) *m_pFinalValues = {m_nSize, m_dRate};
}

void CControlsTestDialog::DoDataExchange(CDataExchange* pDX) {
  // Size is passed with a minimum of 1, and rate with the range 0.5 to 50.0.
  DDX_TextPositiveIntMin(pDX, kSizeEdit, "File limit by: Size (MB)", m_nSize, 1);
  DDX_TextRealRange(pDX, kRateEdit, "Rate (kHz)", m_dRate, 0.5, 50.0);
}

intptr_t CControlsTestDialog::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string&) {
  switch (message) {
    case WM_COMBOLIST_SETITEMS:
      // wParam is logged as given, and the list the caller passes through lParam is then
      // overwritten with three fixed choices.
      choicesAsked.push_back(static_cast<int>(wParam));
      *reinterpret_cast<CStringList*>(lParam) = {"Unit A", "Unit B", "Noise"};
      break;
    case WM_COMBOLIST_CELL_EDITED:
      // The edit info is copied into the vector, so the caller's structure need not outlive the
      // message.
      cellsEdited.push_back(*reinterpret_cast<const SListEditInfo*>(lParam));
      break;
    case WM_KVLIST_CHECK_CHANGED:
      checkChanges.emplace_back(wParam, lParam);
      break;
    default:
      break;
  }
  return 0;
}

CControlsTestDialogFace::CControlsTestDialogFace(CControlsTestDialog& model, wxWindow* parent)
    : CDialogFace(model, parent) {
  wxDialog* dialog = Widget();
  auto* controls = new wxBoxSizer(wxVERTICAL);

  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  auto* mappingBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Event channels");
  mapping = std::make_unique<CComboListCtrlFace>(model.m_mapping, mappingBox->GetStaticBox());
  mapping->Widget()->SetMinSize(wxSize(300, 150));
  mappingBox->Add(mapping->Widget(), 1, wxEXPAND | wxALL, 5);
  lists->Add(mappingBox, 3, wxEXPAND | wxRIGHT, 10);

  auto* channelBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Channels");
  channels = std::make_unique<CKVListCtrlFace>(model.m_channels, channelBox->GetStaticBox());
  channels->Widget()->SetMinSize(wxSize(260, 150));
  channelBox->Add(channels->Widget(), 1, wxEXPAND | wxALL, 5);
  lists->Add(channelBox, 2, wxEXPAND);
  controls->Add(lists, 1, wxEXPAND | wxBOTTOM, 10);

  auto* fileBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Files");
  files = std::make_unique<CHScrollListBoxFace>(model.m_files, fileBox->GetStaticBox());
  files->Widget()->SetMinSize(wxSize(200, 90));
  fileBox->Add(files->Widget(), 1, wxEXPAND | wxALL, 5);
  controls->Add(fileBox, 1, wxEXPAND | wxBOTTOM, 10);

  auto* fields = new wxFlexGridSizer(2, 5, 10);
  fields->AddGrowableCol(1);
  fields->Add(new wxStaticText(dialog, wxID_ANY, "Unit:"), 0, wxALIGN_CENTER_VERTICAL);
  units = std::make_unique<CComboBoxWidthFace>(model.m_units, dialog);
  fields->Add(units->Widget(), 1, wxEXPAND);
  fields->Add(new wxStaticText(dialog, wxID_ANY, "File limit by: Size (MB):"), 0, wxALIGN_CENTER_VERTICAL);
  // The edits carry the model's kSizeEdit and kRateEdit ids, which are the ids DoDataExchange
  // passes.
  fields->Add(new wxTextCtrl(dialog, CControlsTestDialog::kSizeEdit), 1, wxEXPAND);
  fields->Add(new wxStaticText(dialog, wxID_ANY, "Rate (kHz):"), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(new wxTextCtrl(dialog, CControlsTestDialog::kRateEdit), 1, wxEXPAND);
  controls->Add(fields, 0, wxEXPAND);

  Finish(controls);
}
