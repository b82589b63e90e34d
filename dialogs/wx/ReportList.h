#pragma once

#include <string>
#include <vector>

#include <wx/vlbox.h>

#include "ui/TextMeasure.h"

// The report window's list: a line an item, in the order added, shown whole
// in rows no wider than the list (a long path does not hide the result at
// the end of its line); nothing is selected.
class CReportList : public wxVListBox, private ITextMeasure {
 public:
  CReportList(wxWindow* parent, wxWindowID id);

  void Append(const std::string& line);
  void Clear();
  unsigned GetCount() const { return static_cast<unsigned>(m_lines.size()); }
  // Item n as shown: its rows, separated by '\n'.
  wxString GetString(unsigned n) const;
  // Scrolls item n whole into view.
  void EnsureVisible(unsigned n);

 private:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;
  int TextWidth(const std::string& text) const override;
  // The width a row shows whole in.
  int RowWidth() const;
  std::vector<std::string> Rows(const std::string& line) const;

  std::vector<std::string> m_lines;
  std::vector<std::vector<std::string>> m_rows;
  int m_nRowWidth = 0;
};
