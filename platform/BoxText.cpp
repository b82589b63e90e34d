/*
 * FitTextToBox splits the text at newlines, breaks each word longer than a row into lines of its
 * own, and counts the rows each line wraps to. Text within maxRows is returned joined. Otherwise
 * the leading lines that fit in one row fewer are kept, and a last row tells how many lines were
 * left out. BoxCaption shortens a caption to a file name or an elided path and keeps the whole
 * caption beside it.
 */
#include "platform/BoxText.h"

#include <algorithm>
#include <vector>

#include "platform/FormatText.h"
#include "platform/Paths.h"

namespace {

bool StartsCharacter(const std::string& text, size_t at) {
  // UTF-8 continuation bytes have their top bits 10; the end of the text also counts as a start.
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The word broken into rows of at most rowChars.
std::string BreakWord(const std::string& word, size_t rowChars) {
  std::string broken;
  size_t start = 0;
  while (word.size() - start > rowChars) {
    size_t end = start + rowChars;
    // With rowChars 10 from start 0, a '/' at 7 (past half the row) ends the row after it, 8
    // bytes; a '/' at 3 is ignored and the cut at 10 moves back to a character start.
    const size_t slash = word.rfind('/', end - 1);
    if (slash != std::string::npos && slash > start + rowChars / 2) {
      end = slash + 1;
    } else {
      while (end > start + 1 && !StartsCharacter(word, end)) --end;
    }
    broken += word.substr(start, end - start) + "\n";
    start = end;
  }
  return broken + word.substr(start);
}

// The line with its words longer than a row broken.
std::string BreakLongWords(const std::string& line, size_t rowChars) {
  std::string result;
  size_t start = 0;
  for (;;) {
    const size_t blank = line.find(' ', start);
    // Consecutive blanks give empty words, which are kept so the spacing stays as it was.
    const std::string word = line.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    result += word.size() > rowChars ? BreakWord(word, rowChars) : word;
    if (blank == std::string::npos) return result;
    result += ' ';
    start = blank + 1;
  }
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    // A text ending in a newline gives a last empty line.
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

}  // namespace

std::string FitTextToBox(const std::string& text, size_t maxRows, size_t rowChars) {
  // The box has at least 2 rows, one for text and one for the note, of at least 10 characters.
  maxRows = std::max<size_t>(maxRows, 2);
  rowChars = std::max<size_t>(rowChars, 10);
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(text)) {
    const std::vector<std::string> broken = SplitLines(BreakLongWords(line, rowChars));
    lines.insert(lines.end(), broken.begin(), broken.end());
  }
  const auto rowsOf = [&](const std::string& line) {
    // Rows a line wraps to, rounded up: 25 characters at 10 per row take 3; an empty line takes 1.
    return std::max<size_t>(1, (line.size() + rowChars - 1) / rowChars);
  };
  size_t rows = 0;
  for (const std::string& line : lines) rows += rowsOf(line);
  std::string fitted;
  if (rows <= maxRows) {
    for (size_t i = 0; i < lines.size(); ++i) fitted += (i ? "\n" : "") + lines[i];
    return fitted;
  }
  // Keep what fits with a row left for the note.
  size_t kept = 0;
  rows = 0;
  for (const std::string& line : lines) {
    // The first line that does not fit ends the kept part, even when a shorter one follows.
    if (rows + rowsOf(line) > maxRows - 1) break;
    fitted += (kept ? "\n" : "") + line;
    rows += rowsOf(line);
    ++kept;
  }
  if (kept == 0) {
    // One line longer than the box: its beginning.
    size_t end = (maxRows - 1) * rowChars;
    while (end > 0 && !StartsCharacter(lines[0], end)) --end;
    fitted = lines[0].substr(0, end) + "...";
    kept = 1;
  }
  // The note counts lines left out, not rows.
  const size_t more = lines.size() - kept;
  if (more == 0) return fitted;
  return fitted + "\n" + FormatText("... and %zu more line%s", more, more == 1 ? "" : "s");
}

SBoxCaption BoxCaption(const std::string& caption, size_t titleChars) {
  // A caption that fits is its own title, with no whole.
  if (caption.size() <= titleChars) return {caption, {}};
  const std::string name = FileNameOfPath(caption);
  // A caption with a '/' and a file name is a path: its title is the name when that fits, else the
  // path elided at its start.
  const bool isPath = caption.find('/') != std::string::npos && !name.empty();
  return {isPath && name.size() <= titleChars ? name : ElidePathStart(caption, titleChars), caption};
}
