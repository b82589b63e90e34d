/*
 * Copies a list model's rows into a report-view wxListCtrl. Only what differs is written, so
 * unchanged cells, checks and selection raise no toolkit events.
 */
#include "ui/wx/ListRowsFace.h"

#include "ui/wx/ControlFace.h"

void ShowListRows(wxListCtrl& widget, const CListCtrlModel& rows) {
  // Freeze and Thaw bracket the updates so the widget repaints once.
  widget.Freeze();
  if (widget.GetItemCount() != rows.GetItemCount()) {
    // A count mismatch rebuilds every row with its first text. The loop below then finds that
    // column equal and writes only the rest.
    widget.DeleteAllItems();
    for (int r = 0; r < rows.GetItemCount(); ++r) widget.InsertItem(r, ToWx(rows.GetItemText(r, 0)));
  }
  const bool checks = widget.HasCheckBoxes();
  for (int r = 0; r < rows.GetItemCount(); ++r) {
    for (int c = 0; c < rows.GetColumnCount(); ++c)
      if (widget.GetItemText(r, c) != ToWx(rows.GetItemText(r, c))) widget.SetItem(r, c, ToWx(rows.GetItemText(r, c)));
    if (checks && widget.IsItemChecked(r) != rows.IsChecked(r)) widget.CheckItem(r, rows.IsChecked(r));
    const bool selected = widget.GetItemState(r, wxLIST_STATE_SELECTED) != 0;
    if (selected != rows.IsSelected(r))
      widget.SetItemState(r, rows.IsSelected(r) ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
  widget.Thaw();
}
