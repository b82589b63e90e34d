/*
 * Shows a CKVListCtrl in a report-view wxListCtrl and carries the user's checks, selection, focus
 * and header clicks back to the model. The constructor makes a two-image list of native check box
 * drawings, binds the widget's events, becomes the model's view and its header's face, then fills
 * the widget with Refresh. Later model changes come in through ItemCheckChanged and
 * CheckBoxChanged. m_bShowing is set while the face writes to the widget, so the events those
 * writes raise are not sent back to the model.
 */
#include "ui/wx/KVListCtrlFace.h"

#include <wx/dcmemory.h>
#include <wx/renderer.h>

namespace {

// Paints the platform's check box, checked or empty, on the window's background colour. The bitmap
// is taken out of the DC before it is returned, so it can go into an image list.
wxBitmap CheckBoxBitmap(wxWindow* window, bool checked) {
  wxSize size = wxRendererNative::Get().GetCheckBoxSize(window);
  wxBitmap bitmap(size);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(window->GetBackgroundColour()));
  dc.Clear();
  wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(size), checked ? int(wxCONTROL_CHECKED) : 0);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

CKVListCtrlFace::CKVListCtrlFace(CKVListCtrl& model, wxWindow* parent)
    : CControlFace(model, new wxListCtrl(parent, static_cast<int>(model.GetDlgCtrlID()), wxDefaultPosition,
                                         wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN)) {
  wxListCtrl* list = Widget();
  wxSize box = wxRendererNative::Get().GetCheckBoxSize(list);
  // Image 0 is the checked box and image 1 the empty one; CheckBoxChanged picks the header image
  // by this order.
  auto* boxes = new wxImageList(box.x, box.y, true, 2);
  boxes->Add(CheckBoxBitmap(list, true));
  boxes->Add(CheckBoxBitmap(list, false));
  list->AssignImageList(boxes, wxIMAGE_LIST_SMALL);  // the list owns it
  list->Bind(wxEVT_LIST_ITEM_CHECKED, &CKVListCtrlFace::OnChecked, this);
  list->Bind(wxEVT_LIST_ITEM_UNCHECKED, &CKVListCtrlFace::OnUnchecked, this);
  list->Bind(wxEVT_LIST_ITEM_SELECTED, &CKVListCtrlFace::OnSelected, this);
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CKVListCtrlFace::OnDeselected, this);
  list->Bind(wxEVT_LIST_ITEM_FOCUSED, &CKVListCtrlFace::OnFocused, this);
  list->Bind(wxEVT_LIST_COL_CLICK, &CKVListCtrlFace::OnColumnClick, this);
  list->Bind(wxEVT_LIST_COL_RIGHT_CLICK, &CKVListCtrlFace::OnColumnRightClick, this);
  model.SetView(this);
  model.GetHeaderCtrl().SetFace(this);
  Refresh();
}

CKVListCtrlFace::~CKVListCtrlFace() {
  if (m_model) ModelGone();
}

void CKVListCtrlFace::ModelGone() {
  m_model->SetView(nullptr);
  m_model->GetHeaderCtrl().SetFace(nullptr);
}

void CKVListCtrlFace::Refresh() {
  wxListCtrl* list = Widget();
  if (!list || !m_model) return;
  m_bShowing = true;
  list->ClearAll();
  m_headerImage = kHeaderImageUnknown;  // the columns went, with the header's check box
  list->EnableCheckBoxes((m_model->GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0);
  for (int c = 0; c < m_model->GetColumnCount(); ++c) {
    list->InsertColumn(c, ToWx(m_model->GetColumn(c).title), wxLIST_FORMAT_LEFT, m_model->GetColumnWidth(c));
  }
  for (int r = 0; r < m_model->GetItemCount(); ++r) {
    list->InsertItem(r, ToWx(m_model->GetItemText(r, 0)), -1);
    for (int c = 1; c < m_model->GetColumnCount(); ++c) list->SetItem(r, c, ToWx(m_model->GetItemText(r, c)));
    if (list->HasCheckBoxes()) list->CheckItem(r, m_model->GetCheck(r));
  }
  m_bShowing = false;
  const CKVHeaderCtrl& header = m_model->GetHeaderCtrl();
  // This runs after m_bShowing is cleared. Because the header image was reset to an unknown value,
  // the header's state is always written, even when it has no check box (-1).
  CheckBoxChanged(header.IsCheckBoxShown(), header.GetCheck() != 0);
}

void CKVListCtrlFace::ItemCheckChanged(int row, bool checked) {
  wxListCtrl* list = Widget();
  // Rows the widget does not have yet, and checks it already shows, are left alone, so no
  // redundant check event is raised.
  if (!list || !list->HasCheckBoxes() || row >= list->GetItemCount() || list->IsItemChecked(row) == checked) return;
  m_bShowing = true;
  list->CheckItem(row, checked);
  m_bShowing = false;
}

void CKVListCtrlFace::CheckBoxChanged(bool shown, bool checked) {
  wxListCtrl* list = Widget();
  int image = shown ? (checked ? 0 : 1) : -1;
  // With no columns there is no header to draw on, and m_headerImage keeps its old value, so the
  // image is still applied once columns exist. Example: shown and unchecked gives 1; not shown
  // gives -1 whatever checked says.
  if (!list || list->GetColumnCount() == 0 || image == m_headerImage) return;
  m_headerImage = image;
  wxListItem column;
  column.SetMask(wxLIST_MASK_IMAGE);
  column.SetImage(image);
  list->SetColumn(0, column);
}

void CKVListCtrlFace::OnChecked(wxListEvent& event) {
  if (m_model && !m_bShowing) m_model->SetCheck(static_cast<int>(event.GetIndex()), true);
}

void CKVListCtrlFace::OnUnchecked(wxListEvent& event) {
  if (m_model && !m_bShowing) m_model->SetCheck(static_cast<int>(event.GetIndex()), false);
}

void CKVListCtrlFace::OnSelected(wxListEvent& event) {
  event.Skip();
  if (m_model && !m_bShowing) m_model->SetSelected(static_cast<int>(event.GetIndex()), true);
}

void CKVListCtrlFace::OnDeselected(wxListEvent& event) {
  event.Skip();
  if (m_model && !m_bShowing) m_model->SetSelected(static_cast<int>(event.GetIndex()), false);
}

void CKVListCtrlFace::OnFocused(wxListEvent& event) {
  event.Skip();
  // An index below zero names no row and is not passed on.
  if (m_model && !m_bShowing && event.GetIndex() >= 0) m_model->SetFocused(static_cast<int>(event.GetIndex()));
}

void CKVListCtrlFace::OnColumnClick(wxListEvent& event) {
  // The second argument tells the model which button clicked: 0 here for the left, 1 in
  // OnColumnRightClick for the right.
  if (m_model) m_model->OnHeaderItemClick(event.GetColumn(), 0);
}

void CKVListCtrlFace::OnColumnRightClick(wxListEvent& event) {
  if (m_model) m_model->OnHeaderItemClick(event.GetColumn(), 1);
}
