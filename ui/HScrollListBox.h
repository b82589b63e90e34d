#pragma once

#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/TextMeasure.h"

// What the list box face shows of the model.
class IListBoxFace {
 public:
  virtual ~IListBoxFace() = default;
  virtual void StringsChanged() = 0;
  virtual void ExtentChanged(int extent) = 0;
};

// Errors of the list box operations.
inline constexpr int LB_ERR = -1;

// A list box whose horizontal scroll extent always equals the width of its
// widest string, so long strings can be scrolled into view.
class CHScrollListBox : public CControl {
 public:
  CHScrollListBox(CWindow& parent, uint32_t id, bool useTabStops = false)
      : CControl(parent, id), m_bUseTabStops(useTabStops) {}

  // The face measures in the list box's font; headless every character is 8 pixels.
  void SetMeasure(const ITextMeasure* measure) { m_pMeasure = measure; }
  void SetView(IListBoxFace* face) { m_pFace = face; }

  int AddString(const std::string& text);
  int InsertString(int index, const std::string& text);
  int DeleteString(int index);
  void ResetContent();
  // Adds the names of the files that match the pattern ("/data/*.map"), sorted.
  int Dir(const std::string& pattern);

  int GetCount() const { return static_cast<int>(m_strings.size()); }
  const std::string& GetText(int index) const { return m_strings[index]; }
  int GetHorizontalExtent() const { return m_nExtent; }

  int MeasureItemText(const std::string& text) const;
  void WidenExtent(const std::string& text);
  void RecomputeExtent();

 private:
  void SetHorizontalExtent(int extent);

  std::vector<std::string> m_strings;
  int m_nExtent = 0;
  bool m_bUseTabStops;
  const ITextMeasure* m_pMeasure = nullptr;
  IListBoxFace* m_pFace = nullptr;
};
