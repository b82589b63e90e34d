#pragma once

#include <string>
#include <vector>

#include "platform/Profile.h"

// The stream-command selection of the text conversion, kept in the
// "Convert To Text Options" section of the settings file.

// Reads "CMD Count" and the "CMD%d" rows ("id,status") into the library's
// command table. A row that does not scan keeps the values of the row before.
void LoadStreamCommandSettings(const std::string& iniPath);
// The same from a settings file read once. Rows naming a command the library
// does not know are refused; the texts name each of them.
std::vector<std::string> LoadStreamCommandSettings(const CProfileSnapshot& ini);

// "CMD Count" and every row of the library's command table as settings-file entries.
std::vector<SProfileEntry> StreamCommandSettingsEntries();

// Writes every row of the library's command table. False when the file cannot be written.
bool SaveStreamCommandSettings(const std::string& iniPath);
