/*
 * Keeps the list's strings in a vector and the horizontal extent in step with them. Adding or
 * inserting only widens the extent to the new string's width, deleting and Dir remeasure every
 * string, and clearing sets the extent to 0. Each change tells the face, when one is set, first
 * about the strings and then about the extent.
 */
#include "ui/HScrollListBox.h"

#include <glob.h>

#include <algorithm>

#include "platform/Paths.h"

int CHScrollListBox::AddString(const std::string& text) {
  m_strings.push_back(text);
  if (m_pFace) m_pFace->StringsChanged();
  WidenExtent(text);
  return GetCount() - 1;
}

int CHScrollListBox::InsertString(int index, const std::string& text) {
  // -1 and the current count both append; with 3 strings, index 3 appends and index 4 returns
  // LB_ERR.
  if (index < -1 || index > GetCount()) return LB_ERR;
  if (index == -1) index = GetCount();
  m_strings.insert(m_strings.begin() + index, text);
  if (m_pFace) m_pFace->StringsChanged();
  WidenExtent(text);
  return index;
}

int CHScrollListBox::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) return LB_ERR;
  m_strings.erase(m_strings.begin() + index);
  if (m_pFace) m_pFace->StringsChanged();
  RecomputeExtent();
  // Returns the number of strings left.
  return GetCount();
}

void CHScrollListBox::ResetContent() {
  m_strings.clear();
  if (m_pFace) m_pFace->StringsChanged();
  SetHorizontalExtent(0);
}

int CHScrollListBox::Dir(const std::string& pattern) {
  glob_t matches{};
  // A pattern with no match makes glob fail, so nothing is added and LB_ERR is returned.
  if (glob(pattern.c_str(), 0, nullptr, &matches) != 0) {
    globfree(&matches);
    return LB_ERR;
  }
  // glob sorts the matched paths; only their file names are appended, after any existing strings.
  for (size_t i = 0; i < matches.gl_pathc; ++i) m_strings.push_back(FileNameOfPath(matches.gl_pathv[i]));
  globfree(&matches);
  if (m_pFace) m_pFace->StringsChanged();
  RecomputeExtent();
  return GetCount() - 1;
}

int CHScrollListBox::MeasureItemText(const std::string& text) const {
  // Headless, every character is 8 pixels plus 2 with tab stops or 3 without: "abc" gives 26 or
  // 27.
  if (!m_pMeasure) return static_cast<int>(text.size()) * 8 + (m_bUseTabStops ? 2 : 3);
  return m_bUseTabStops ? m_pMeasure->TabbedTextWidth(text) + 2 : m_pMeasure->TextWidth(text) + 3;
}

void CHScrollListBox::WidenExtent(const std::string& text) {
  int width = MeasureItemText(text);
  if (m_nExtent < width) SetHorizontalExtent(width);
}

void CHScrollListBox::RecomputeExtent() {
  int widest = 0;
  for (const std::string& text : m_strings) widest = std::max(widest, MeasureItemText(text));
  SetHorizontalExtent(widest);
}

void CHScrollListBox::SetHorizontalExtent(int extent) {
  m_nExtent = extent;
  if (m_pFace) m_pFace->ExtentChanged(extent);
}
