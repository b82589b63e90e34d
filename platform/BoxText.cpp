#include "platform/BoxText.h"

#include <algorithm>
#include <vector>

#include "platform/FormatText.h"

namespace {

// The first n bytes of the line, never cutting inside a UTF-8 character.
std::string CutLine(const std::string& line, size_t n) {
  if (line.size() <= n) return line;
  while (n > 0 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) --n;
  return line.substr(0, n) + "...";
}

}  // namespace

std::string FitTextToBox(const std::string& text, size_t maxRows, size_t rowChars) {
  maxRows = std::max<size_t>(maxRows, 2);
  rowChars = std::max<size_t>(rowChars, 10);
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const auto rowsOf = [&](const std::string& line) {
    return std::max<size_t>(1, (line.size() + rowChars - 1) / rowChars);
  };
  size_t rows = 0;
  bool cut = false;
  for (std::string& line : lines) {
    std::string shown = CutLine(line, 3 * rowChars);
    cut = cut || shown.size() != line.size();
    line = std::move(shown);
    rows += rowsOf(line);
  }
  if (rows <= maxRows) {
    if (!cut) return text;
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    return joined;
  }
  // Keep what fits with a row left for the note.
  std::string fitted;
  size_t kept = 0;
  rows = 0;
  for (const std::string& line : lines) {
    if (rows + rowsOf(line) > maxRows - 1) break;
    fitted += (kept ? "\n" : "") + line;
    rows += rowsOf(line);
    ++kept;
  }
  const size_t more = lines.size() - kept;
  return fitted + (kept ? "\n" : "") + FormatText("... and %zu more line%s", more, more == 1 ? "" : "s");
}
