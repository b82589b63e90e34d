/*
 * Collects the refused lines of a list, both from its reader and from later steps, and words them
 * as one message sorted by line number, with the list's own reading problem last.
 */
#include "recording/ListLineRefusals.h"

#include <algorithm>

CListLineRefusals::CListLineRefusals(std::string listPath, const SListFile& list)
    : m_sListPath(std::move(listPath)), m_sListProblem(list.problem) {
  // Each line keeps its bare cause, because the message itself names the line and the list.
  for (const SRefusedListLine& line : list.refused) m_lines.push_back({line.line, line.shown, line.cause});
}

void CListLineRefusals::Add(size_t line, const std::string& named, const std::string& cause) {
  m_lines.push_back({line, ShownListLine(named), cause});
}

std::string CListLineRefusals::Message() const {
  if (Empty()) return {};
  std::vector<SLine> lines = m_lines;
  // The stable sort keeps lines with the same number in the order they were added.
  std::stable_sort(lines.begin(), lines.end(), [](const SLine& a, const SLine& b) { return a.number < b.number; });
  std::string text = "Lines of " + m_sListPath + " that were not added:";
  for (const SLine& line : lines)
    text += "\nline " + std::to_string(line.number) + " (" + line.named + "): " + line.cause;
  // A list with a reading problem but no refused lines still gets the heading followed by the
  // problem.
  if (!m_sListProblem.empty()) text += "\n" + m_sListProblem;
  return text;
}
