#pragma once

#include <wx/window.h>

// A progress bar the program draws itself: a framed trough and a filled part
// as wide as the value's share of the range. It shows its fill at whatever
// height it is given (a status bar pane is too low for some themes' bars).
class CProgressBar : public wxWindow {
 public:
  CProgressBar(wxWindow* parent, wxWindowID id, int range);

  // The value is kept within 0..range; a change repaints the bar.
  void SetValue(int value);
  int GetValue() const { return m_value; }
  // The width of the filled part for the bar's present size.
  int FilledWidth() const;

 private:
  void OnPaint(wxPaintEvent& event);

  int m_range;
  int m_value = 0;
};
