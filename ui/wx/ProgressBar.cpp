/*
 * Draws a bar whose highlighted fill grows with its value, inside a one-pixel frame over the
 * window colour.
 */
#include "ui/wx/ProgressBar.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>

// A range below 1 becomes 1, so FilledWidth never divides by zero.
CProgressBar::CProgressBar(wxWindow* parent, wxWindowID id, int range)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), m_range(std::max(range, 1)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CProgressBar::OnPaint, this);
}

void CProgressBar::SetValue(int value) {
  value = std::clamp(value, 0, m_range);
  if (value == m_value) return;
  m_value = value;
  Refresh(false);
}

int CProgressBar::FilledWidth() const {
  const int inner = std::max(GetClientSize().GetWidth() - 2, 0);
  // The product is taken in long long so wide bars with large ranges do not overflow. Example: a
  // width of 102 leaves 100 inside the frame, and a value of 30 out of a range of 200 fills 15.
  return static_cast<int>(static_cast<long long>(inner) * m_value / m_range);
}

void CProgressBar::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
  const int filled = FilledWidth();
  // An empty fill, or a bar too low to have room inside its frame, shows only the trough.
  if (filled <= 0 || size.GetHeight() <= 2) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
  dc.DrawRectangle(1, 1, filled, size.GetHeight() - 2);
}
