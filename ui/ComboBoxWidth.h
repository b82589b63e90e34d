#pragma once

#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/TextMeasure.h"

// A drop-down list whose list is widened, each time it drops down, to show
// its widest item whole.
class CComboBoxWidth : public CControl {
 public:
  CComboBoxWidth(CWindow& parent, uint32_t id) : CControl(parent, id) {}

  int AddString(const std::string& text);
  void ResetContent() { m_items.clear(); }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  const std::string& GetItem(int index) const { return m_items[index]; }
  int GetCurSel() const { return m_nCurSel; }
  void SetCurSel(int index) { m_nCurSel = index >= 0 && index < GetCount() ? index : -1; }

  // The list drops down: the widest item plus a scroll bar, plus the width of "0".
  void OnDropDown(const ITextMeasure& measure);
  int GetDroppedWidth() const { return m_nDroppedWidth; }

 private:
  std::vector<std::string> m_items;
  int m_nCurSel = -1;
  int m_nDroppedWidth = 0;
};
