#pragma once

#include <string>
#include <vector>

#include "dialogs/CreateOptions.h"
#include "platform/Clock.h"
#include "platform/Profile.h"

// "Sorvale.ini" in the program folder.
std::string ProgramSettingsPath();

// Reads "Strobe Event" and the MATLAB options into the settings; missing
// keys take their defaults. Padding segments without zero is always 1.
void LoadMainSettings(const std::string& iniPath, SProgramSettings& settings);
// The same from a settings file read once. A "Strobe Event" that cannot be a
// port code keeps the settings' one; the texts name each refused key and value.
std::vector<std::string> LoadMainSettings(const CProfileSnapshot& ini, SProgramSettings& settings);

// "Strobe Event" and the MATLAB options as settings-file entries.
std::vector<SProfileEntry> MainSettingsEntries(const SProgramSettings& settings);

// Writes "Strobe Event" and the MATLAB options. False when the file cannot be written.
bool SaveMainSettings(const std::string& iniPath, const SProgramSettings& settings);

// Writes the main settings and the stream-command rows with one write of the
// file. False when it cannot be written.
bool SaveProgramSettings(const std::string& iniPath, const SProgramSettings& settings);

// A report line as the main frame shows and logs it: the line and ": h:m:s".
std::string StampReportLine(const std::string& line, const SLocalTime& now);

// Appends the line and "\n" to "convert.log" in the folder. False when the log
// cannot be opened or written.
bool AppendToConvertLog(const std::string& folder, const std::string& line);
