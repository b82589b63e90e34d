/*
 * Builds the conversion options dialog over a CDlgConversionOptions model: three channel lists
 * with check boxes, the two pass boxes, the template path line and the file buttons. Data goes
 * both ways. List events (check, select, focus, Ctrl+A, double click) go to the model's handlers,
 * and the model calls back through its change listener, which either relabels the template path or
 * refills all three lists from the model's rows. m_filling is set while refilling, so that events
 * the refill raises are not sent back to the model. The listener is cleared both when the widget
 * goes and in the destructor.
 */
#include "postprocessing/wx/DlgConversionOptionsFace.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "postprocessing/DlgConversionOptions.h"
#include "ui/wx/ComboListCtrlFace.h"
#include "ui/wx/ControlFace.h"
#include "ui/wx/ListRowsFace.h"

namespace {

using Dlg = CDlgConversionOptions;

// Report view with row and column rules; the event list takes this style without wxLC_REPORT.
constexpr long kListStyle = wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN;
const wxSize kListSize(540, 120);

// Columns at least as wide as their headings in the toolkit's font; the
// model keeps the widths the widget uses (the drop-down cells are placed by them).
void FitColumnsToHeadings(wxWindow* dialog, CListCtrlModel& rows) {
  for (int c = 0; c < rows.GetColumnCount(); ++c) {
    // A heading's text width plus 24 pixels: a heading 100 pixels wide asks for 124. Widths only
    // grow here, never shrink.
    const int heading = dialog->GetTextExtent(ToWx(rows.GetColumn(c).title)).x + 24;
    if (rows.GetColumnWidth(c) < heading) rows.SetColumnWidth(c, heading);
  }
}

// Columns are added with the widths the model holds, so FitColumnsToHeadings must have run first
// for them to fit their headings.
wxListCtrl* MakeList(wxWindow* parent, uint32_t id, const CListCtrlModel& rows) {
  auto* list = new wxListCtrl(parent, static_cast<int>(id), wxDefaultPosition, kListSize, kListStyle);
  for (int c = 0; c < rows.GetColumnCount(); ++c)
    list->AppendColumn(ToWx(rows.GetColumn(c).title), wxLIST_FORMAT_LEFT, rows.GetColumnWidth(c));
  return list;
}

// Read when the check event arrives and passed to OnRowChecked.
bool ShiftOrCtrl() { return wxGetKeyState(WXK_SHIFT) || wxGetKeyState(WXK_CONTROL); }

}  // namespace

CDlgConversionOptionsFace::CDlgConversionOptionsFace(CDlgConversionOptions& model, wxWindow* parent)
    : CDialogFace(model, parent), m_options(&model) {
  wxDialog* d = Widget();
  // Runs before the lists are made, because MakeList reads these widths.
  for (uint32_t id : {Dlg::kContinuousList, Dlg::kSegmentedList, Dlg::kEventList})
    FitColumnsToHeadings(d, *model.List(id));
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto addLabel = [&](const char* text) { column->Add(new wxStaticText(d, wxID_ANY, text), 0, wxBOTTOM, 3); };
  auto addPassBox = [&](uint32_t id) {
    column->Add(new wxCheckBox(d, static_cast<int>(id), "Pass Information of unselected channels."), 0,
                wxTOP | wxBOTTOM, 4);
  };

  addLabel("Continuous channels:");
  m_continuous = MakeList(d, Dlg::kContinuousList, *model.List(Dlg::kContinuousList));
  m_continuous->EnableCheckBoxes(true);
  column->Add(m_continuous, 1, wxEXPAND);
  addPassBox(Dlg::kPassContinuous);

  addLabel("Segmented channels:");
  m_segmented = MakeList(d, Dlg::kSegmentedList, *model.List(Dlg::kSegmentedList));
  m_segmented->EnableCheckBoxes(true);
  column->Add(m_segmented, 1, wxEXPAND);
  addPassBox(Dlg::kPassSegmented);

  addLabel("Event channels:");
  // The event list is made by its own face from the model's EventList; it is not made with
  // kListSize, so its minimum size is set afterwards.
  m_eventFace = std::make_unique<CComboListCtrlFace>(model.EventList(), d, kListStyle & ~wxLC_REPORT);
  wxListCtrl* events = m_eventFace->Widget();
  events->SetMinSize(kListSize);
  events->EnableCheckBoxes(true);
  column->Add(events, 1, wxEXPAND | wxBOTTOM, 8);

  auto* templateRow = new wxBoxSizer(wxHORIZONTAL);
  templateRow->Add(new wxStaticText(d, wxID_ANY, "Template:"), 0, wxRIGHT, 6);
  m_templatePath = new wxStaticText(d, Dlg::kTemplatePath, "", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
  templateRow->Add(m_templatePath, 1);
  column->Add(templateRow, 0, wxEXPAND | wxBOTTOM, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  const std::pair<uint32_t, const char*> fileButtons[] = {
      {Dlg::kOpen, "Open"}, {Dlg::kSaveAs, "Save As"}, {Dlg::kSave, "Save"}, {Dlg::kProperties, "Properties"}};
  for (const auto& [id, label] : fileButtons) buttons->Add(new wxButton(d, static_cast<int>(id), label), 0, wxRIGHT, 6);
  column->Add(buttons, 0);

  BindList(m_continuous, Dlg::kContinuousList);
  BindList(m_segmented, Dlg::kSegmentedList);
  BindList(events, Dlg::kEventList);
  // The plain lists tell the model their selection; the event list's face does that itself.
  for (auto [list, id] : {std::pair{m_continuous, Dlg::kContinuousList}, std::pair{m_segmented, Dlg::kSegmentedList}}) {
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [this, id = id](wxListEvent& event) {
      event.Skip();
      // Skip keeps the list's own selection handling; while FillLists runs, the selection it sets
      // is not echoed to the model.
      if (!m_filling && OptionsModel()) m_options->SetRowSelected(id, static_cast<int>(event.GetIndex()), true);
    });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this, id = id](wxListEvent& event) {
      event.Skip();
      if (!m_filling && OptionsModel()) m_options->SetRowSelected(id, static_cast<int>(event.GetIndex()), false);
    });
  }

  // Every model change reaches OnModelChanged; clearing the listener when the widget goes stops
  // the model from calling into controls that no longer exist.
  model.SetChangeListener([this](EConversionOptionsChange change) { OnModelChanged(change); });
  WhenWidgetGoes([this] {
    if (OptionsModel()) m_options->SetChangeListener({});
  });
  // Filled only after the listener is set and all three lists exist, since FillLists reads each
  // list.
  FillLists();
  m_templatePath->SetLabel(ToWx(model.GetTemplatePathText()));
  Finish(column);
}

CDlgConversionOptionsFace::~CDlgConversionOptionsFace() {
  if (OptionsModel()) m_options->SetChangeListener({});
}

// Null whenever Model() is null, so every handler that checks it does nothing then.
CDlgConversionOptions* CDlgConversionOptionsFace::OptionsModel() const { return Model() ? m_options : nullptr; }

// Maps a list id to its widget; the event list's widget comes from its face. Any other id gives
// null, so FillLists must only pass the three list ids.
wxListCtrl* CDlgConversionOptionsFace::List(uint32_t id) const {
  switch (id) {
    case Dlg::kContinuousList:
      return m_continuous;
    case Dlg::kSegmentedList:
      return m_segmented;
    case Dlg::kEventList:
      return m_eventFace ? m_eventFace->Widget() : nullptr;
    default:
      return nullptr;
  }
}

// Binds the same check, focus, key and activation handling to any one of the three lists, with the
// list's id carried in each handler.
void CDlgConversionOptionsFace::BindList(wxListCtrl* list, uint32_t id) {
  list->Bind(wxEVT_LIST_ITEM_CHECKED, [this, id](wxListEvent& event) { OnChecked(event, id, true); });
  list->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this, id](wxListEvent& event) { OnChecked(event, id, false); });
  // Going into a list clears the selection of the other two.
  auto focus = [this, id](wxFocusEvent& event) {
    event.Skip();
    if (!m_filling && OptionsModel()) m_options->OnListFocus(id);
  };
  list->Bind(wxEVT_SET_FOCUS, focus);
  // When RowsWindowOf gives a window other than the list itself, that window gets the same focus
  // handler too, so focus landing on the rows also counts.
  if (wxWindow* rows = RowsWindowOf(list); rows != list) rows->Bind(wxEVT_SET_FOCUS, focus);
  list->Bind(wxEVT_LIST_KEY_DOWN, [this, id](wxListEvent& event) {
    // Ctrl+A goes to the model's OnSelectAll without Skip, so the list's own handling of it does
    // not run; every other key is skipped on.
    if (!OptionsModel() || event.GetKeyCode() != 'A' || !wxGetKeyState(WXK_CONTROL)) return event.Skip();
    m_options->OnSelectAll(id);
  });
  // A double click opens the properties once the list's own handling is done.
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
    // CallAfter defers the Properties command until the current event is done; the model is
    // checked again then, as it may be gone by that time.
    CallAfter([this] {
      if (OptionsModel()) m_options->ExecuteCommand(Dlg::kProperties);
    });
  });
}

// The event goes on with Skip in every case; the model hears of it only outside a refill, with
// whether Shift or Ctrl was held.
void CDlgConversionOptionsFace::OnChecked(wxListEvent& event, uint32_t id, bool checked) {
  event.Skip();
  if (m_filling || !OptionsModel()) return;
  m_options->OnRowChecked(id, static_cast<int>(event.GetIndex()), checked, ShiftOrCtrl());
}

// The template path change only relabels and lays the dialog out again for the new text; any other
// change refills all three lists.
void CDlgConversionOptionsFace::OnModelChanged(EConversionOptionsChange change) {
  if (!OptionsModel() || !Widget()) return;
  if (change == EConversionOptionsChange::eTemplatePath) {
    m_templatePath->SetLabel(ToWx(m_options->GetTemplatePathText()));
    Widget()->Layout();
  } else {
    FillLists();
  }
}

// m_filling stays true for the whole refill so the check and selection events it causes are
// ignored.
void CDlgConversionOptionsFace::FillLists() {
  m_filling = true;
  for (uint32_t id : {Dlg::kContinuousList, Dlg::kSegmentedList, Dlg::kEventList})
    ShowListRows(*List(id), *m_options->List(id));
  m_filling = false;
}
