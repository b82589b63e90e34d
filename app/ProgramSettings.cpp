/*
 * Reads and writes the program's settings file: "Strobe Event" in the "Settings" section and the
 * export options in the "Matlab options" section. It also appends time-stamped report lines to
 * "convert.log". Loading reads the file once into a profile snapshot and takes each key from it.
 * Saving turns the settings into a list of entries and writes that list in one call, which lets
 * SaveProgramSettings add the stream-command rows to the same write.
 */
#include "app/ProgramSettings.h"

#include "app/StreamCommandSettings.h"

#include <cstdio>
#include <memory>

#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "platform/Profile.h"

namespace {
const char kSettings[] = "Settings";
const char kMatlab[] = "Matlab options";
}  // namespace

std::string ProgramSettingsPath() { return ProgramFilePath("Sorvale.ini"); }

void LoadMainSettings(const std::string& iniPath, SProgramSettings& settings) {
  CProfileSnapshot ini;
  ini.Read(iniPath);
  // Any problem texts the snapshot overload returns are dropped here.
  LoadMainSettings(ini, settings);
}

std::vector<std::string> LoadMainSettings(const CProfileSnapshot& ini, SProgramSettings& settings) {
  int& strobeEvent = settings.m_nStrobeEvent;
  std::vector<std::string> problems;
  // Written back with "%u": a negative code would come back as another one.
  const int strobe = ini.GetInt(kSettings, "Strobe Event", 12000);
  // Only a negative value is refused: for example, -5 leaves m_nStrobeEvent at whatever value it
  // had before loading.
  if (strobe >= 0) {
    strobeEvent = strobe;
  } else {
    // The text quotes the raw string from the file rather than the parsed number.
    problems.push_back("[Settings] Strobe Event=" + ini.GetString(kSettings, "Strobe Event", "") +
                       " is not a port code; " + std::to_string(strobeEvent) + " is kept");
  }
  SExportOptions& exports = settings.exports;
  // Every load sets this to 1. The "Padding Segments without zero" key that the save writes is
  // never read back.
  exports.padSegmentsWithoutZero = 1;
  exports.spkWithGapsList = ini.GetInt(kMatlab, "Spk with gaps list", 0);
  exports.minGapSize = ini.GetInt(kMatlab, "min gap size", 10000);
  exports.variablesInStruct = ini.GetInt(kMatlab, "Variables in struct", 0);
  return problems;
}

std::vector<SProfileEntry> MainSettingsEntries(const SProgramSettings& settings) {
  const SExportOptions& exports = settings.exports;
  // The unsigned cast matches the "%u" rule noted in LoadMainSettings.
  return {{kSettings, "Strobe Event", std::to_string(static_cast<unsigned>(settings.m_nStrobeEvent))},
          {kMatlab, "Padding Segments without zero", std::to_string(exports.padSegmentsWithoutZero)},
          {kMatlab, "Spk with gaps list", std::to_string(exports.spkWithGapsList)},
          {kMatlab, "min gap size", std::to_string(exports.minGapSize)},
          {kMatlab, "Variables in struct", std::to_string(exports.variablesInStruct)}};
}

bool SaveMainSettings(const std::string& iniPath, const SProgramSettings& settings) {
  return WritePrivateProfileStrings(MainSettingsEntries(settings), iniPath);
}

bool SaveProgramSettings(const std::string& iniPath, const SProgramSettings& settings) {
  std::vector<SProfileEntry> entries = MainSettingsEntries(settings);
  const std::vector<SProfileEntry> commands = StreamCommandSettingsEntries();
  // The stream-command rows go after the main entries, so both sets reach the file in a single
  // write.
  entries.insert(entries.end(), commands.begin(), commands.end());
  return WritePrivateProfileStrings(entries, iniPath);
}

std::string StampReportLine(const std::string& line, const SLocalTime& now) {
  char stamp[48];
  // The fields are not padded, so 9:05:03 gives ": 9:5:3". Three ints plus the separators need at
  // most 37 characters, which fits in 48.
  std::snprintf(stamp, sizeof stamp, ": %d:%d:%d", now.hour, now.minute, now.second);
  return line + stamp;
}

bool AppendToConvertLog(const std::string& folder, const std::string& line) {
  std::string path = JoinPath(folder, "convert.log");
  // The file is closed through std::fclose on every early return.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::fopen(path.c_str(), "a"), &std::fclose);
  if (!log) return false;
  bool ok = std::fputs(line.c_str(), log.get()) >= 0 && std::fputc('\n', log.get()) != EOF;
  // release() hands the file to this one fclose call, so a failed final flush is still reported as
  // false.
  return std::fclose(log.release()) == 0 && ok;
}
