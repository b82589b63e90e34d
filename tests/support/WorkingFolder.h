#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// Every test ends in the working folder it started in. The program's folder
// choosers move the working folder, as the program does, often into a
// temporary folder the test then removes: the next test of the same process
// would start in a folder that is gone. Installed by the tests' mains.
class CWorkingFolderKept : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;

 private:
  std::filesystem::path m_start;
};
