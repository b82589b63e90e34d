// The causes of a loss as runs print them, and the README's table of them.

#include <gtest/gtest.h>

#include <string>

#include "recording/DataLoss.h"
#include "tests/support/Files.h"

namespace {

// The rows of the README's table of the causes of an incomplete output: the
// lines from its "| cause |" head to the first line after it that is no row.
std::string CauseTable() {
  const std::string readme = ReadFileText(std::string(SORVALE_SOURCE_DIR) + "/README.md");
  const size_t head = readme.find("| cause | what was lost |");
  if (head == std::string::npos) return {};
  size_t end = head;
  while (end < readme.size() && readme[end] == '|') {
    end = readme.find('\n', end);
    if (end == std::string::npos) return readme.substr(head);
    ++end;
  }
  return readme.substr(head, end - head);
}

}  // namespace

// Every cause a run can print has its row, with what it lost; the read
// error's cause stands for each failure it names.
TEST(DataLoss, EveryCauseHasItsRowInTheReadme) {
  const std::string table = CauseTable();
  ASSERT_FALSE(table.empty());
  for (int k = static_cast<int>(EDataLoss::eOutsideSpan); k <= static_cast<int>(EDataLoss::eReadError); ++k) {
    std::string cause = DataLossCause(static_cast<EDataLoss>(k));
    ASSERT_FALSE(cause.empty()) << k;
    if (static_cast<EDataLoss>(k) == EDataLoss::eReadError) cause = cause.substr(0, cause.find('(') + 1) + "...)";
    EXPECT_NE(table.find("| \"" + cause + "\" | "), std::string::npos) << cause;
  }
  EXPECT_NE(table.find("| \"the input file could not be read whole: ...\" | "), std::string::npos);
}
