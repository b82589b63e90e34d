#include "dialogs/wx/ReportList.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/settings.h>

#include "ui/TextWrap.h"

namespace {

constexpr int kMargin = 3;
const char kIndent[] = "    ";

wxString Wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

}  // namespace

CReportList::CReportList(wxWindow* parent, wxWindowID id)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME | wxALWAYS_SHOW_SB) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
  // The rows follow the list's width (the vertical scroll bar is always there,
  // so the width does not change with the number of lines).
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (RowWidth() == m_nRowWidth) return;
    // A list that showed its end shows it again in its new rows.
    const bool atEnd = GetVisibleRowsEnd() >= GetCount();
    m_nRowWidth = RowWidth();
    for (size_t i = 0; i < m_lines.size(); ++i) m_rows[i] = Rows(m_lines[i]);
    SetItemCount(m_lines.size());
    RefreshAll();
    if (atEnd && GetCount() > 0) ScrollToRow(GetCount() - 1);
  });
}

void CReportList::Append(const std::string& line) {
  if (m_nRowWidth == 0) m_nRowWidth = RowWidth();
  m_lines.push_back(line);
  m_rows.push_back(Rows(line));
  // A new count alone draws nothing: the new line's place is drawn again.
  SetItemCount(m_lines.size());
  RefreshRow(m_lines.size() - 1);
}

void CReportList::Clear() {
  m_lines.clear();
  m_rows.clear();
  wxVListBox::Clear();
  RefreshAll();
}

wxString CReportList::GetString(unsigned n) const {
  if (n >= m_rows.size()) return wxString();
  std::string text = m_rows[n].front();
  for (size_t i = 1; i < m_rows[n].size(); ++i) text += "\n" + m_rows[n][i];
  return Wx(text);
}

void CReportList::EnsureVisible(unsigned n) {
  if (n >= GetCount()) return;
  // The row of the end, partly shown perhaps, is scrolled to as well: the
  // scrolling goes no further than the last item's bottom.
  if (n < GetVisibleRowsBegin() || n + 1 >= GetVisibleRowsEnd()) ScrollToRow(n);
}

void CReportList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  if (n >= m_rows.size()) return;
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
  const int height = GetCharHeight();
  for (size_t i = 0; i < m_rows[n].size(); ++i)
    dc.DrawText(Wx(m_rows[n][i]), rect.x + kMargin, rect.y + kMargin + static_cast<int>(i) * height);
}

void CReportList::OnDrawBackground(wxDC&, const wxRect&, size_t) const {}

wxCoord CReportList::OnMeasureItem(size_t n) const {
  const size_t rows = n < m_rows.size() ? m_rows[n].size() : 1;
  return static_cast<wxCoord>(rows) * GetCharHeight() + 2 * kMargin;
}

int CReportList::TextWidth(const std::string& text) const { return GetTextExtent(Wx(text)).GetWidth(); }

int CReportList::RowWidth() const { return std::max(GetClientSize().GetWidth() - 2 * kMargin, 1); }

std::vector<std::string> CReportList::Rows(const std::string& line) const {
  return WrapTextToWidth(line, m_nRowWidth, *this, kIndent);
}
