#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/DatedTrace.h"
#include "platform/Clock.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

// A program folder of its own, a manual clock on 9 March 2026 and the trace
// table pointed at <program folder>/traces/ with every file closed.
class CTraceTest : public ::testing::Test {
 protected:
  CTraceTest() : m_clockScope(m_clock) {
    SLocalTime day;
    day.year = 2026;
    day.month = 3;
    day.day = 9;
    m_clock.SetLocal(day);
    SetTraceFolder("");
  }
  ~CTraceTest() override { SetTraceFolder(""); }

  std::string TraceDir() const { return m_home.Path() + "/traces/"; }
  std::string DatedFile(const std::string& name) const { return TraceDir() + "2026_03_09_" + name; }

  // The lines of a trace file, each without its leading tick count.
  std::vector<std::string> TraceLines(const std::string& path) {
    CloseTraceFiles();
    std::vector<std::string> lines;
    std::istringstream in(ReadFileText(path));
    for (std::string line; std::getline(in, line);) {
      const size_t blank = line.find(' ');
      lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return lines;
  }
  std::vector<std::string> LogLines() { return TraceLines(DatedFile("log_trace.txt")); }
  void ClearLog() {
    CloseTraceFiles();
    std::filesystem::remove(DatedFile("log_trace.txt"));
  }

  CScopedProgramHome m_home;
  CManualClock m_clock;
  CScopedClock m_clockScope;
};
