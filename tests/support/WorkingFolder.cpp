/*
 * Returns each test to the working folder it started in: OnTestStart records the folder, and
 * OnTestEnd moves back there if it changed, printing to stderr when it cannot.
 */
#include "tests/support/WorkingFolder.h"

#include <cstdio>
#include <system_error>

void CWorkingFolderKept::OnTestStart(const ::testing::TestInfo& /*test*/) {
  std::error_code error;
  m_start = std::filesystem::current_path(error);
}

void CWorkingFolderKept::OnTestEnd(const ::testing::TestInfo& test) {
  // A start folder that could not be read leaves nothing to restore.
  if (m_start.empty()) return;
  std::error_code error;
  if (std::filesystem::current_path(error) == m_start && !error) return;
  std::filesystem::current_path(m_start, error);
  if (error)
    std::fprintf(stderr, "%s.%s: the working folder %s could not be restored (%s)\n", test.test_suite_name(),
                 test.name(), m_start.c_str(), error.message().c_str());
}
