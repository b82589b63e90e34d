/*
 * Builds the wx face of the multi-format converter model: two checkable report lists, for map
 * files and for channels, filled from the model's CListCtrlModels through ShowListRows, plus the
 * target folder, six format check boxes and the Start and Set As Default buttons. Check, uncheck,
 * select and deselect events in either list go to the model's file or channel setters, Ctrl+A goes
 * to its select-all calls, and format boxes send their ids to ExecuteCommand. The model calls
 * ListsChanged to refill both lists, with m_bFilling set so that the events raised by the filling
 * are not sent back. An update-UI handler enables Start, OK and Remove from the model's counts.
 */
#include "dialogs/wx/DlgBatchModeFace.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/wx/ListRowsFace.h"

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// Creates a report list with check boxes whose columns follow the model's titles and widths.
wxListCtrl* MakeList(wxWindow* parent, uint32_t id, const CListCtrlModel& rows, wxSize size) {
  auto* list = new wxListCtrl(parent, static_cast<int>(id), wxDefaultPosition, size,
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  list->EnableCheckBoxes(true);
  for (int c = 0; c < rows.GetColumnCount(); ++c) {
    const int width = rows.GetColumn(c).width;
    // A full folder needs more room than its share of the dialog.
    const bool path = rows.GetColumn(c).title == "File Path";
    // Column 0 gets 30 pixels, a "File Path" column gets 240, and any other gets one and a half
    // times the model's width: a width of 60 becomes 90.
    list->AppendColumn(Wx(rows.GetColumn(c).title), wxLIST_FORMAT_LEFT, c == 0 ? 30 : path ? 240 : width * 3 / 2);
  }
  return list;
}

}  // namespace

CDlgBatchModeFace::CDlgBatchModeFace(CDlgBatchMode& model, wxWindow* parent)
    : CDialogFace(model, parent), m_pModel(&model) {
  wxDialog* dialog = Widget();
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  auto* filesBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Map files:");
  // The list's parent is the static box of its sizer, as wx expects for controls inside a
  // wxStaticBoxSizer.
  m_files = MakeList(filesBox->GetStaticBox(), CDlgBatchMode::IDC_FILE_LIST, model.FileList(), wxSize(420, 220));
  filesBox->Add(m_files, 1, wxEXPAND | wxALL, 4);
  auto* fileButtons = new wxBoxSizer(wxHORIZONTAL);
  fileButtons->Add(new wxButton(filesBox->GetStaticBox(), CDlgBatchMode::IDC_ADD, "Add"), 0, wxRIGHT, 6);
  fileButtons->Add(new wxButton(filesBox->GetStaticBox(), CDlgBatchMode::IDC_REMOVE, "Remove"));
  filesBox->Add(fileButtons, 0, wxALL, 4);
  lists->Add(filesBox, 1, wxEXPAND | wxRIGHT, 10);

  auto* channelsBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Channels:");
  m_channels =
      MakeList(channelsBox->GetStaticBox(), CDlgBatchMode::IDC_CHANNEL_LIST, model.ChannelList(), wxSize(420, 220));
  channelsBox->Add(m_channels, 1, wxEXPAND | wxALL, 4);
  lists->Add(channelsBox, 1, wxEXPAND);
  top->Add(lists, 1, wxEXPAND | wxBOTTOM, 10);

  auto* lower = new wxBoxSizer(wxHORIZONTAL);
  auto* targetBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Target:");
  auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
  folderRow->Add(new wxStaticText(targetBox->GetStaticBox(), wxID_ANY, "Folder:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 6);
  folderRow->Add(new wxTextCtrl(targetBox->GetStaticBox(), CDlgBatchMode::IDC_OUTPUT_FOLDER, wxEmptyString,
                                wxDefaultPosition, wxSize(300, -1), wxTE_READONLY),
                 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  folderRow->Add(new wxButton(targetBox->GetStaticBox(), CDlgBatchMode::IDC_BROWSE, "...", wxDefaultPosition,
                              wxSize(36, -1)));
  targetBox->Add(folderRow, 0, wxEXPAND | wxALL, 4);
  lower->Add(targetBox, 1, wxEXPAND | wxRIGHT, 10);

  auto* formatsBox = new wxStaticBoxSizer(wxVERTICAL, dialog, "Output formats:");
  // Two columns with gaps of 4 and 12 pixels: the six boxes fill three rows of two.
  auto* formats = new wxGridSizer(2, 4, 12);
  const std::pair<uint32_t, const char*> boxes[] = {
      {CDlgBatchMode::IDC_CED, "CED file format."},       {CDlgBatchMode::IDC_MATLAB, "Matlab file format."},
      {CDlgBatchMode::IDC_MATRIX, "Matrix file format."}, {CDlgBatchMode::IDC_PLEXON, "Plexon file format. "},
      {CDlgBatchMode::IDC_TEXT, "Text file format."},     {CDlgBatchMode::IDC_WAVE, "Wave file format."},
  };
  // Parallel to boxes, index by index. A box starts checked when the model's int flag is nonzero.
  const int* flags[] = {&model.m_bCED, &model.m_bMatlab, &model.m_bMatrix, &model.m_bPlexon, &model.m_bText,
                        &model.m_bWave};
  for (size_t i = 0; i < std::size(boxes); ++i) {
    auto* box = new wxCheckBox(formatsBox->GetStaticBox(), static_cast<int>(boxes[i].first), Wx(boxes[i].second));
    box->SetValue(*flags[i] != 0);
    // A click sends only the box's id to ExecuteCommand; the face writes nothing to the model's
    // flags itself.
    box->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent&) {
      if (Model()) m_pModel->ExecuteCommand(static_cast<uint32_t>(box->GetId()));
    });
    formats->Add(box);
  }
  formatsBox->Add(formats, 0, wxALL, 4);
  lower->Add(formatsBox, 0, wxEXPAND);
  top->Add(lower, 0, wxEXPAND | wxBOTTOM, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(dialog, CDlgBatchMode::IDC_START, "Start"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(dialog, CDlgBatchMode::IDC_SET_DEFAULT, "Set As Default"));
  top->Add(buttons, 0);

  // Checks and selection go to the model; a check of a selected row reaches all selected rows.
  for (wxListCtrl* list : {m_files, m_channels}) {
    // files picks the model's file setters or its channel setters, so both lists share the same
    // four handlers.
    const bool files = list == m_files;
    list->Bind(wxEVT_LIST_ITEM_CHECKED, [this, files](wxListEvent& event) {
      if (m_bFilling || !Model()) return;
      files ? m_pModel->SetFileChecked(static_cast<int>(event.GetIndex()), true)
            : m_pModel->SetChannelChecked(static_cast<int>(event.GetIndex()), true);
    });
    list->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this, files](wxListEvent& event) {
      if (m_bFilling || !Model()) return;
      files ? m_pModel->SetFileChecked(static_cast<int>(event.GetIndex()), false)
            : m_pModel->SetChannelChecked(static_cast<int>(event.GetIndex()), false);
    });
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [this, files](wxListEvent& event) {
      if (m_bFilling || !Model()) return;
      files ? m_pModel->SetFileSelected(static_cast<int>(event.GetIndex()), true)
            : m_pModel->SetChannelSelected(static_cast<int>(event.GetIndex()), true);
    });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this, files](wxListEvent& event) {
      if (m_bFilling || !Model()) return;
      files ? m_pModel->SetFileSelected(static_cast<int>(event.GetIndex()), false)
            : m_pModel->SetChannelSelected(static_cast<int>(event.GetIndex()), false);
    });
    // Both lists share OnKey, which tells them apart by the event's object.
    list->Bind(wxEVT_KEY_DOWN, &CDlgBatchModeFace::OnKey, this);
  }
  // From here the model can call ListsChanged on this face.
  model.SetView(this);
  // Once the dialog widget goes, the view is unset and both list pointers are nulled, so Fill
  // skips them.
  WhenWidgetGoes([this] {
    if (Model()) m_pModel->SetView(nullptr);
    m_files = m_channels = nullptr;
  });
  // The first fill, made before Finish is called.
  ListsChanged();
  Finish(top);
  // Bound after the window face, so it answers these ids first.
  // Start, OK and Remove follow the model's counts.
  dialog->Bind(wxEVT_UPDATE_UI, [this, dialog](wxUpdateUIEvent& event) {
    // With no model, the event is skipped, so the other handlers decide.
    if (!Model()) return event.Skip();
    switch (event.GetId()) {
      // OK and Start both follow CanStart.
      case wxID_OK: case CDlgBatchMode::IDC_START: {
        const bool canStart = m_pModel->CanStart();
        event.Enable(canStart);
        // A button disabled while it has the focus (OK when the dialog
        // opens) takes the keys with it, Escape too: the file list gets it.
        if (!canStart && m_files && wxWindow::FindFocus() == dialog->FindWindow(event.GetId())) m_files->SetFocus();
        return;
      }
      case CDlgBatchMode::IDC_REMOVE: event.Enable(m_pModel->CanRemove()); return;
      // Other ids are skipped and left to the other handlers.
      default: event.Skip();
    }
  });
}

CDlgBatchModeFace::~CDlgBatchModeFace() {
  // Unsets the view too when the face goes while its widget is still there.
  if (Model()) m_pModel->SetView(nullptr);
}

void CDlgBatchModeFace::OnKey(wxKeyEvent& event) {
  // Ctrl+A selects every row of the list that has the key.
  if (Model() && event.ControlDown() && (event.GetKeyCode() == 'A' || event.GetKeyCode() == 'a')) {
    // OnKey is bound only to the two lists, so any object other than m_files is the channel list.
    event.GetEventObject() == m_files ? m_pModel->SelectAllFiles() : m_pModel->SelectAllChannels();
    return;
  }
  // Every other key is skipped, so the list keeps its own key handling.
  event.Skip();
}

void CDlgBatchModeFace::Fill(wxListCtrl* widget, const CListCtrlModel& rows) {
  // The widget is null once the dialog has gone.
  if (widget) ShowListRows(*widget, rows);
}

void CDlgBatchModeFace::ListsChanged() {
  if (!Model()) return;
  // ShowListRows changes check marks and selection, which raise list events; the flag makes the
  // handlers drop them.
  m_bFilling = true;
  Fill(m_files, m_pModel->FileList());
  Fill(m_channels, m_pModel->ChannelList());
  m_bFilling = false;
}
