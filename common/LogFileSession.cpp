/*
 * Switches the program-wide log on, into a chosen folder, and off again after listing the
 * allocations still live.
 */
#include "common/LogFileSession.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "common/DebugInfo.h"
#include "common/MemoryManager.h"

bool EnableLogFile(const char* folder) {
  CDebugInfo& log = GetLogFile();
  log.SetLogName("Global", "LogFile");
  log.SetFileName("LogFile.txt");
  std::string prefix;
  if (folder) {
    prefix = folder;
    while (prefix.size() > 1 && (prefix.back() == '/' || prefix.back() == '\\')) prefix.pop_back();
    std::error_code ec;
    std::filesystem::create_directories(prefix, ec);
    prefix += '/';
  }
  SetLogFolder(prefix);
  log.SetEnabled(1);
  return true;
}

bool EndLogFile() {
  DumpAllocations();
  GetLogFile().SetEnabled(0);
  return true;
}
