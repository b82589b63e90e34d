#include "app/ProgramSettings.h"

#include "app/StreamCommandSettings.h"

#include <cstdio>
#include <memory>

#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "platform/Profile.h"
#include "recording/ExportOptions.h"

namespace {
const char kSettings[] = "Settings";
const char kMatlab[] = "Matlab options";
}  // namespace

std::string ProgramSettingsPath() { return ProgramFilePath("Sorvale.ini"); }

void LoadMainSettings(const std::string& iniPath, int& strobeEvent) {
  CProfileSnapshot ini;
  ini.Read(iniPath);
  LoadMainSettings(ini, strobeEvent);
}

std::vector<std::string> LoadMainSettings(const CProfileSnapshot& ini, int& strobeEvent) {
  std::vector<std::string> problems;
  // Written back with "%u": a negative code would come back as another one.
  const int strobe = ini.GetInt(kSettings, "Strobe Event", 12000);
  if (strobe >= 0) {
    strobeEvent = strobe;
  } else {
    problems.push_back("[Settings] Strobe Event=" + ini.GetString(kSettings, "Strobe Event", "") +
                       " is not a port code; " + std::to_string(strobeEvent) + " is kept");
  }
  g_bPadSegmentsWithoutZero = 1;
  g_bSpkWithGapsList = ini.GetInt(kMatlab, "Spk with gaps list", 0);
  g_nMinGapSize = ini.GetInt(kMatlab, "min gap size", 10000);
  g_bVariablesInStruct = ini.GetInt(kMatlab, "Variables in struct", 0);
  return problems;
}

std::vector<SProfileEntry> MainSettingsEntries(int strobeEvent) {
  return {{kSettings, "Strobe Event", std::to_string(static_cast<unsigned>(strobeEvent))},
          {kMatlab, "Padding Segments without zero", std::to_string(g_bPadSegmentsWithoutZero)},
          {kMatlab, "Spk with gaps list", std::to_string(g_bSpkWithGapsList)},
          {kMatlab, "min gap size", std::to_string(g_nMinGapSize)},
          {kMatlab, "Variables in struct", std::to_string(g_bVariablesInStruct)}};
}

bool SaveMainSettings(const std::string& iniPath, int strobeEvent) {
  return WritePrivateProfileStrings(MainSettingsEntries(strobeEvent), iniPath);
}

bool SaveProgramSettings(const std::string& iniPath, int strobeEvent) {
  std::vector<SProfileEntry> entries = MainSettingsEntries(strobeEvent);
  const std::vector<SProfileEntry> commands = StreamCommandSettingsEntries();
  entries.insert(entries.end(), commands.begin(), commands.end());
  return WritePrivateProfileStrings(entries, iniPath);
}

std::string StampReportLine(const std::string& line, const SLocalTime& now) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, ": %d:%d:%d", now.hour, now.minute, now.second);
  return line + stamp;
}

bool AppendToConvertLog(const std::string& folder, const std::string& line) {
  std::string path = JoinPath(folder, "convert.log");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::fopen(path.c_str(), "a"), &std::fclose);
  if (!log) return false;
  bool ok = std::fputs(line.c_str(), log.get()) >= 0 && std::fputc('\n', log.get()) != EOF;
  return std::fclose(log.release()) == 0 && ok;
}
