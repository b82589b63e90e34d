#include "app/StreamCommandSettings.h"

#include <algorithm>
#include <cstdio>

#include "platform/Profile.h"
#include "velloc/Velloc.h"

namespace {
const char kSection[] = "Convert To Text Options";

std::string RowKey(int row) { return "CMD" + std::to_string(row); }
}  // namespace

void LoadStreamCommandSettings(const std::string& iniPath) {
  CProfileSnapshot ini;
  ini.Read(iniPath);
  LoadStreamCommandSettings(ini);
}

std::vector<std::string> LoadStreamCommandSettings(const CProfileSnapshot& ini) {
  std::vector<std::string> problems;
  // Rows are written for the command table's indexes only: a larger count
  // (a damaged or hand-edited file) names rows that cannot exist.
  const int count = std::clamp(ini.GetInt(kSection, "CMD Count", 0), 0, GetCommandsCount());
  int id = 0, status = 0;
  for (int row = 0; row < count; ++row) {
    std::string value = ini.GetString(kSection, RowKey(row), "");
    if (value.empty()) continue;
    int scannedId = id, scannedStatus = status;
    int fields = std::sscanf(value.c_str(), "%d,%d", &scannedId, &scannedStatus);
    if (fields >= 1) id = scannedId;
    if (fields >= 2) status = scannedStatus;
    // Only commands the library knows take a status: another id would join
    // the table and be written back.
    if (GetCommandStatus(id) == -1) {
      problems.push_back("[" + std::string(kSection) + "] " + RowKey(row) + "=" + value + ": " + std::to_string(id) +
                         " is not a known command");
      continue;
    }
    SetCommandStatus(id, status == 1);
  }
  return problems;
}

std::vector<SProfileEntry> StreamCommandSettingsEntries() {
  const int count = GetCommandsCount();
  std::vector<SProfileEntry> entries{{kSection, "CMD Count", std::to_string(count)}};
  for (int row = 0; row < count; ++row) {
    const int id = GetCommandByIdx(row);
    if (id == -1) continue;
    const int status = GetCommandStatus(id);
    if (status == -1) continue;
    entries.push_back({kSection, RowKey(row), std::to_string(id) + "," + std::to_string(status)});
  }
  return entries;
}

bool SaveStreamCommandSettings(const std::string& iniPath) {
  return WritePrivateProfileStrings(StreamCommandSettingsEntries(), iniPath);
}
