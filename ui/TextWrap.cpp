/*
 * Breaks a text into rows by measuring candidate pieces through ITextMeasure. FittingEnd
 * binary-searches the UTF-8 character ends for the longest piece that fits after the prefix. The
 * loop in WrapTextToWidth then moves the break back to a blank, '/' or ')' when that keeps at
 * least a third of the piece.
 */
#include "ui/TextWrap.h"

namespace {

// A byte starts a character unless it is a UTF-8 continuation byte (10xxxxxx); the end of the text
// also counts as a boundary.
bool StartsCharacter(const std::string& text, size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The end of the longest piece of text from start on that fits the width
// after the prefix: at least one character.
size_t FittingEnd(const std::string& text, size_t start, const std::string& prefix, int width,
                  const ITextMeasure& measure) {
  std::vector<size_t> ends;  // where each character after start ends
  for (size_t at = start + 1; at <= text.size(); ++at)
    if (StartsCharacter(text, at)) ends.push_back(at);
  // ends[0] is taken without measuring, so the result holds at least one character even when that
  // character alone is too wide.
  size_t low = 0, high = ends.size() - 1;
  while (low < high) {
    // Rounding mid up makes low = mid always advance, so the search ends.
    const size_t mid = (low + high + 1) / 2;
    if (measure.TextWidth(prefix + text.substr(start, ends[mid] - start)) <= width)
      low = mid;
    else
      high = mid - 1;
  }
  return ends[low];
}

}  // namespace

std::vector<std::string> WrapTextToWidth(const std::string& text, int width, const ITextMeasure& measure,
                                         const std::string& indent) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (true) {
    // The check on rows lets an empty text still give one (empty) row.
    if (!rows.empty() && start >= text.size()) return rows;
    const std::string& prefix = rows.empty() ? std::string() : indent;
    if (measure.TextWidth(prefix + text.substr(start)) <= width) {
      rows.push_back(prefix + text.substr(start));
      return rows;
    }
    size_t end = FittingEnd(text, start, prefix, width, measure);
    const size_t breakAt = text.find_last_of(" /)", end - 1);
    // The break must keep a third of the piece: with a 30-byte piece, a blank at offset 5 gives
    // 6*3 = 18 < 30 and is ignored; one at offset 12 gives 39 >= 30 and is used.
    if (breakAt != std::string::npos && breakAt >= start && (breakAt + 1 - start) * 3 >= end - start) end = breakAt + 1;
    rows.push_back(prefix + text.substr(start, end - start));
    start = end;
  }
}
