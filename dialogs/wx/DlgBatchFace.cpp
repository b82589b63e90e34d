/*
 * Builds the wx face of the batch dialog model: a report list of source files copied from the
 * model's CListCtrlModel, a column of list buttons, the two pin-list edits, the target folder and
 * the options-file buttons, each control taking the model's id. Selection changes in the list go
 * to the model through OnSelection. The model calls RowsChanged to rebuild the list or
 * RowsAppended to add rows at its end. m_bFilling is set while the face writes rows, so the
 * selection events it raises are not sent back. The view is unset when the widget goes and in the
 * destructor, and m_list is nulled so later calls do nothing.
 */
#include "dialogs/wx/DlgBatchFace.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Model texts are UTF-8 std::string; this turns them into wxString for the widgets.
wxString Wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// Column widths on screen: the file name gets the room a full path needs.
constexpr int kWidths[] = {56, 330, 60, 60, 60};

}  // namespace

CDlgBatchFace::CDlgBatchFace(CDlgBatch& model, wxWindow* parent) : CDialogFace(model, parent), m_pModel(&model) {
  wxDialog* dialog = Widget();
  // Each command button takes the model's command id as its window id, so one helper serves every
  // button below.
  auto button = [dialog](uint32_t id, const char* label) {
    return new wxButton(dialog, static_cast<int>(id), Wx(label));
  };

  auto* top = new wxBoxSizer(wxVERTICAL);

  // Source files with the list's own buttons beside them.
  auto* filesRow = new wxBoxSizer(wxHORIZONTAL);
  auto* listColumn = new wxBoxSizer(wxVERTICAL);
  listColumn->Add(new wxStaticText(dialog, wxID_ANY, "Source files:"), 0, wxBOTTOM, 4);
  // The list's columns come from the model's column titles, so the model's column indexes and the
  // widget's agree.
  m_list = new wxListCtrl(dialog, CDlgBatch::IDC_FILE_LIST, wxDefaultPosition, wxSize(620, 220),
                          wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  const CListCtrlModel& rows = model.FileList();
  for (int c = 0; c < rows.GetColumnCount(); ++c) {
    // The number column is left-aligned; every other column is centred.
    m_list->AppendColumn(Wx(rows.GetColumn(c).title), c == CDlgBatch::eColNumber ? wxLIST_FORMAT_LEFT
                                                                                   : wxLIST_FORMAT_CENTRE,
                         kWidths[c]);
  }
  listColumn->Add(m_list, 1, wxEXPAND);
  filesRow->Add(listColumn, 1, wxEXPAND | wxRIGHT, 10);

  auto* listButtons = new wxBoxSizer(wxVERTICAL);
  listButtons->AddSpacer(20);
  listButtons->Add(button(CDlgBatch::IDC_ADD_FILES, "<-- Add file(s)"), 0, wxEXPAND | wxBOTTOM, 4);
  listButtons->Add(button(CDlgBatch::IDC_REMOVE_FILES, "Remove file(s)"), 0, wxEXPAND | wxBOTTOM, 10);
  listButtons->Add(button(CDlgBatch::IDC_SELECT_ALL, "Select All"), 0, wxEXPAND | wxBOTTOM, 4);
  listButtons->Add(button(CDlgBatch::IDC_UNSELECT_ALL, "UnSelect All"), 0, wxEXPAND | wxBOTTOM, 10);
  // Two columns: each entry of pairs puts its Yes button beside its No button, giving three rows.
  auto* yesNo = new wxFlexGridSizer(2, 4, 4);
  const std::pair<uint32_t, const char*> pairs[][2] = {
      {{CDlgBatch::IDC_YES_TEXT, "Yes ''Text\""}, {CDlgBatch::IDC_NO_TEXT, "No ''Text\""}},
      {{CDlgBatch::IDC_YES_MATRIX, "Yes ''Matrix\""}, {CDlgBatch::IDC_NO_MATRIX, "No ''Matrix\""}},
      {{CDlgBatch::IDC_YES_MATLAB, "Yes ''Matlab\""}, {CDlgBatch::IDC_NO_MATLAB, "No ''Matlab\""}},
  };
  for (const auto& pair : pairs) {
    yesNo->Add(button(pair[0].first, pair[0].second), 0, wxEXPAND);
    yesNo->Add(button(pair[1].first, pair[1].second), 0, wxEXPAND);
  }
  listButtons->Add(yesNo, 0, wxEXPAND);
  filesRow->Add(listButtons, 0, wxEXPAND);
  top->Add(filesRow, 1, wxEXPAND | wxBOTTOM, 10);

  // Pin lists.
  top->Add(new wxStaticText(dialog, wxID_ANY,
                            "Enter analog pin numbers and/or pin ranges separated by  commas. For example, 0,3,5-12 :"),
           0, wxBOTTOM, 2);
  top->Add(new wxTextCtrl(dialog, CDlgBatch::IDC_ANALOG_PINS), 0, wxEXPAND | wxBOTTOM, 8);
  top->Add(new wxStaticText(dialog, wxID_ANY,
                            "Enter digital pin numbers and/or pin ranges separated by  commas. For example, 0,3,5-12 :"),
           0, wxBOTTOM, 2);
  top->Add(new wxTextCtrl(dialog, CDlgBatch::IDC_DIGITAL_PINS), 0, wxEXPAND | wxBOTTOM, 8);

  // Target folder and the options file.
  top->Add(new wxStaticText(dialog, wxID_ANY, "Target Folder:"), 0, wxBOTTOM, 2);
  auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
  folderRow->Add(new wxTextCtrl(dialog, CDlgBatch::IDC_TARGET_FOLDER, wxEmptyString, wxDefaultPosition,
                                wxSize(-1, 44), wxTE_MULTILINE | wxTE_READONLY),
                 1, wxEXPAND | wxRIGHT, 10);
  folderRow->Add(button(CDlgBatch::IDC_SELECT_FOLDER, "Select folder"), 0, wxALIGN_TOP);
  top->Add(folderRow, 0, wxEXPAND | wxBOTTOM, 10);
  auto* optionsRow = new wxBoxSizer(wxHORIZONTAL);
  optionsRow->Add(button(CDlgBatch::IDC_READ_OPTIONS, "Read options from file"), 0, wxRIGHT, 10);
  optionsRow->Add(button(CDlgBatch::IDC_SAVE_OPTIONS, "Save options to file"));
  top->Add(optionsRow, 0);

  // Both events go through OnSelection, which drops them while the face itself is filling the
  // list.
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) { OnSelection(event, true); });
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& event) { OnSelection(event, false); });
  // From here the model can call RowsChanged and RowsAppended on this face.
  model.SetView(this);
  // The face may outlive its dialog widget: once the widget goes, the view is unset and m_list
  // nulled, so model calls return early.
  WhenWidgetGoes([this] {
    if (Model()) m_pModel->SetView(nullptr);
    m_list = nullptr;
  });
  // The first fill, made before Finish is called.
  RowsChanged();
  Finish(top);
}

CDlgBatchFace::~CDlgBatchFace() {
  // Unsets the view too when the face goes while the widget is still there.
  if (Model()) m_pModel->SetView(nullptr);
}

void CDlgBatchFace::OnSelection(wxListEvent& event, bool selected) {
  // ShowRows sets item states, which raises selection events; without this guard they would reach
  // the model as if the user had made them.
  if (m_bFilling || !Model()) return;
  m_pModel->SetRowSelected(static_cast<int>(event.GetIndex()), selected);
}

void CDlgBatchFace::RowsChanged() {
  if (!m_list || !Model()) return;
  // The flag stays set for the whole rebuild, and Freeze/Thaw keep the list from redrawing after
  // each inserted row.
  m_bFilling = true;
  m_list->Freeze();
  m_list->DeleteAllItems();
  ShowRows(0);
  m_list->Thaw();
  m_bFilling = false;
}

void CDlgBatchFace::RowsAppended(int first) {
  if (!m_list || !Model()) return;
  // Rows the list does not hold yet are shown; a list out of step is shown anew.
  if (m_list->GetItemCount() != first) return RowsChanged();
  m_bFilling = true;
  m_list->Freeze();
  ShowRows(first);
  m_list->Thaw();
  m_bFilling = false;
}

void CDlgBatchFace::ShowRows(int first) {
  const CListCtrlModel& rows = m_pModel->FileList();
  // The list holds exactly first items here, so each InsertItem at r lands at the list's end.
  // Column 0 comes with the insert, the others come through SetItem, and the model's selected
  // state is copied last.
  for (int r = first; r < rows.GetItemCount(); ++r) {
    const long item = m_list->InsertItem(r, Wx(rows.GetItemText(r, 0)));
    for (int c = 1; c < rows.GetColumnCount(); ++c) m_list->SetItem(item, c, Wx(rows.GetItemText(r, c)));
    if (rows.IsSelected(r)) m_list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
}
