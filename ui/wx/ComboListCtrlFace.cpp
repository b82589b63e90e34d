/*
 * Joins a CComboListCtrl model to a report-view wxListCtrl and serves as the model's
 * IComboListView. Clicks and scrolling on the rows window go to the model first, and selection,
 * focus and column-width changes are written back to it. The model calls back for row geometry,
 * hit tests, scrolling and to open a CInPlaceComboFace over a cell. Coordinates shared with the
 * model are those of the rows window, which may be a child of the list, so conversions shift by
 * that child's position. The combo face is owned here and dropped before the link to the model is
 * cut.
 */
#include "ui/wx/ComboListCtrlFace.h"

#include <wx/scrolwin.h>
#include <wx/utils.h>

#include "ui/InPlaceCombo.h"
#include "ui/wx/InPlaceComboFace.h"

CComboListCtrlFace::CComboListCtrlFace(CComboListCtrl& model, wxWindow* parent, long listStyle)
    : CControlFace(model, new wxListCtrl(parent, static_cast<int>(model.GetDlgCtrlID()), wxDefaultPosition,
                                         wxDefaultSize, wxLC_REPORT | listStyle | wxBORDER_SUNKEN)) {
  wxListCtrl* list = Widget();
  // The rows window is found once here; every mouse and scroll handler is bound to it.
  m_rows = RowsWindowOf(list);
  m_rows->Bind(wxEVT_LEFT_DOWN, &CComboListCtrlFace::OnLeftDown, this);
  m_rows->Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CComboListCtrlFace::OnScrollWin, this);
  m_rows->Bind(wxEVT_SCROLLWIN_LINEUP, &CComboListCtrlFace::OnScrollWin, this);
  m_rows->Bind(wxEVT_SCROLLWIN_LINEDOWN, &CComboListCtrlFace::OnScrollWin, this);
  m_rows->Bind(wxEVT_SCROLLWIN_PAGEUP, &CComboListCtrlFace::OnScrollWin, this);
  m_rows->Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CComboListCtrlFace::OnScrollWin, this);
  list->Bind(wxEVT_LIST_ITEM_SELECTED, &CComboListCtrlFace::OnSelected, this);
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CComboListCtrlFace::OnDeselected, this);
  list->Bind(wxEVT_LIST_ITEM_FOCUSED, &CComboListCtrlFace::OnFocused, this);
  list->Bind(wxEVT_LIST_COL_END_DRAG, &CComboListCtrlFace::OnColumnDragged, this);
  // The model now calls this face for geometry; the destructor unhooks it only if it is still the
  // model's view.
  model.SetView(this);
  Refresh();
}

CComboListCtrlFace::~CComboListCtrlFace() {
  // The combo face goes first, while the model can still be reached.
  m_comboFace.reset();
  if (m_model && m_model->GetView() == this) m_model->SetView(nullptr);
}

// Runs from WindowDestroyed before m_model is cleared, so the model is still valid here.
void CComboListCtrlFace::ModelGone() {
  m_comboFace.reset();
  if (m_model) m_model->SetView(nullptr);
}

void CComboListCtrlFace::Refresh() {
  wxListCtrl* list = Widget();
  if (!list || !m_model) return;
  // ClearAll removes columns as well as items, so each Refresh rebuilds the whole list from the
  // model.
  list->ClearAll();
  for (int c = 0; c < m_model->GetColumnCount(); ++c) {
    list->InsertColumn(c, ToWx(m_model->GetColumn(c).title), wxLIST_FORMAT_LEFT, m_model->GetColumnWidth(c));
  }
  for (int r = 0; r < m_model->GetItemCount(); ++r) {
    // Column 0 is set by InsertItem, the other columns by SetItem.
    list->InsertItem(r, ToWx(m_model->GetItemText(r, 0)));
    for (int c = 1; c < m_model->GetColumnCount(); ++c) list->SetItem(r, c, ToWx(m_model->GetItemText(r, c)));
    if (m_model->IsSelected(r)) list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
}

wxWindow* CComboListCtrlFace::RowsWindow() const { return m_rows; }

bool CComboListCtrlFace::GetItemBounds(int row, SRect& rect) const {
  wxListCtrl* list = Widget();
  wxRect bounds;
  if (!list || !list->GetItemRect(row, bounds, wxLIST_RECT_BOUNDS)) return false;
  // Row rectangles come in the list's coordinates; clicks arrive in the rows window's.
  wxPoint offset = m_rows == list ? wxPoint() : m_rows->GetPosition();
  // E.g. with a header 24 pixels high the rows window sits at y = 24, and a row at list y = 24
  // becomes y = 0.
  bounds.Offset(-offset);
  rect = {bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height};
  return true;
}

SRect CComboListCtrlFace::GetClientRect() const {
  wxSize size = m_rows->GetClientSize();
  return {0, 0, size.x, size.y};
}

int CComboListCtrlFace::HitTest(SPoint point) const {
  wxListCtrl* list = Widget();
  if (!list) return -1;
  int flags = 0;
  // Hit tests take the rows window's coordinates.
  long row = list->HitTest(wxPoint(point.x, point.y), flags);
  // Clicks off every item, such as in the blank area below the last row, give -1.
  return (flags & wxLIST_HITTEST_ONITEM) ? static_cast<int>(row) : -1;
}

int CComboListCtrlFace::Scroll(int dx) {
  // The list scrolls sideways in whole scroll units: round so that the
  // column ends up inside the client area.
  auto* scroller = dynamic_cast<wxScrollHelper*>(Widget());
  if (!scroller || dx == 0) return 0;
  int unitX = 0, unitY = 0, startX = 0, startY = 0;
  scroller->GetScrollPixelsPerUnit(&unitX, &unitY);
  scroller->GetViewStart(&startX, &startY);
  if (unitX <= 0) return 0;
  // The magnitude is rounded up: with 10-pixel units, dx = 25 gives 3 units and dx = -25 gives -3.
  int units = dx > 0 ? (dx + unitX - 1) / unitX : -((-dx + unitX - 1) / unitX);
  // The requested start never goes below 0.
  if (dx < 0 && startX + units < 0) units = -startX;
  scroller->Scroll(startX + units, -1);
  int endX = 0;
  scroller->GetViewStart(&endX, &startY);
  // The returned pixels are what the view actually moved, which can be less than asked at either
  // end.
  return (endX - startX) * unitX;
}

bool CComboListCtrlFace::EnsureVisible(int row) { return Widget() && Widget()->EnsureVisible(row); }

void CComboListCtrlFace::CellChanged(int row, int column) {
  if (Widget() && m_model) Widget()->SetItem(row, column, ToWx(m_model->GetItemText(row, column)));
}

bool CComboListCtrlFace::CreateComboWindow(CInPlaceCombo& combo, const SRect& rect, uint32_t) {
  if (!Widget()) return false;
  // Any open combo is destroyed before the new one is made.
  m_comboFace.reset();
  // The rectangle comes in rows-window coordinates and is shifted into the list's coordinates,
  // where the combo is placed.
  wxPoint offset = m_rows == Widget() ? wxPoint() : m_rows->GetPosition();
  m_comboFace = std::make_unique<CInPlaceComboFace>(
      combo, *this, wxRect(wxPoint(rect.left, rect.top) + offset, wxSize(rect.Width(), rect.Height())));
  return true;
}

void CComboListCtrlFace::FocusList() {
  if (Widget()) Widget()->SetFocus();
}

void CComboListCtrlFace::ComboClosed() {
  // Called from the model while no handler of the combo runs.
  m_comboFace.reset();
}

void CComboListCtrlFace::OnLeftDown(wxMouseEvent& event) {
  if (!m_model) return event.Skip();
  // The widget's own click handling runs only when the model does not handle the click.
  bool handled = m_model->OnLButtonDown({event.GetX(), event.GetY()}, event.ShiftDown(), event.ControlDown());
  if (!handled) event.Skip();
}

void CComboListCtrlFace::OnScrollWin(wxScrollWinEvent& event) {
  event.Skip();
  if (m_model) m_model->OnScroll();
}

void CComboListCtrlFace::OnSelected(wxListEvent& event) {
  event.Skip();
  if (m_model) m_model->SetSelected(static_cast<int>(event.GetIndex()), true);
}

void CComboListCtrlFace::OnDeselected(wxListEvent& event) {
  event.Skip();
  if (m_model) m_model->SetSelected(static_cast<int>(event.GetIndex()), false);
}

void CComboListCtrlFace::OnFocused(wxListEvent& event) {
  event.Skip();
  if (m_model) m_model->SetFocused(static_cast<int>(event.GetIndex()));
}

void CComboListCtrlFace::OnColumnDragged(wxListEvent& event) {
  event.Skip();
  if (m_model && Widget()) {
    // The width stored is the one the widget reports after the drag.
    m_model->SetColumnWidth(event.GetColumn(), Widget()->GetColumnWidth(event.GetColumn()));
  }
}
