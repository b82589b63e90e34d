#pragma once

#include <wx/listctrl.h>

#include "ui/ListCtrlModel.h"

// The rows of a list model into a report-view widget: texts, check boxes
// (when the widget has them) and selection. Rows are added or removed only
// when the counts differ, so an open in-place editor stays over its cell.
void ShowListRows(wxListCtrl& widget, const CListCtrlModel& rows);
