#pragma once

// The lines of a list file that gave nothing, gathered while its lines are
// taken, and named in one message in line order, each with its number and
// cause. Every dialog that takes a list's lines words them alike.

#include <cstddef>
#include <string>
#include <vector>

#include "recording/ListFile.h"

class CListLineRefusals {
 public:
  CListLineRefusals() = default;
  // Starts with the lines the list's reader refused and the list's own
  // reading problem, if any.
  CListLineRefusals(std::string listPath, const SListFile& list);

  // A line that gave nothing: what it names (shown as a list line is) and why.
  void Add(size_t line, const std::string& named, const std::string& cause);

  bool Empty() const { return m_lines.empty() && m_sListProblem.empty(); }
  // "Lines of <list> that were not added:" then "line <n> (<named>): <cause>"
  // per line in line order; "" when nothing was refused.
  std::string Message() const;

 private:
  struct SLine {
    size_t number;
    std::string named;
    std::string cause;
  };
  std::string m_sListPath;
  std::string m_sListProblem;
  std::vector<SLine> m_lines;
};
