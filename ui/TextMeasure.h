#pragma once

#include <string>

// Pixel widths of texts in a control's font (its face measures them).
class ITextMeasure {
 public:
  virtual ~ITextMeasure() = default;
  virtual int TextWidth(const std::string& text) const = 0;
  // Width with tab characters expanded to the default tab stops.
  virtual int TabbedTextWidth(const std::string& text) const { return TextWidth(text); }
  virtual int VerticalScrollBarWidth() const { return 0; }
};
