/*
 * Keeps the list's item strings; each drop-down sets the dropped width to the widest item plus the
 * scroll bar plus one "0".
 */
#include "ui/ComboBoxWidth.h"

#include <algorithm>

int CComboBoxWidth::AddString(const std::string& text) {
  m_items.push_back(text);
  return GetCount() - 1;
}

void CComboBoxWidth::OnDropDown(const ITextMeasure& measure) {
  int width = 0;
  int scrollBar = measure.VerticalScrollBarWidth();
  for (const std::string& item : m_items) width = std::max(width, measure.TextWidth(item) + scrollBar);
  m_nDroppedWidth = width + measure.TextWidth("0");
}
