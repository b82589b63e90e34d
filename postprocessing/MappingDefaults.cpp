/*
 * Reads the acquisition defaults' mapping of digital channels to analog channels from section
 * "PostProcessing" of an ini file, and applies it to a workspace. ReadMappingDefaults reads the
 * count, then each Analog%d/Digital%d pair, carrying a name forward across entries.
 * LoadMappingDefaults first adds the missing channel records, then reads, then rewrites the first
 * record of each digital id.
 */
#include "postprocessing/MappingDefaults.h"

#include "platform/FormatText.h"
#include "platform/Profile.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/IniValues.h"

namespace {

const char kSection[] = "PostProcessing";
constexpr size_t kValueLength = 99;  // values are read into 100-character buffers
constexpr size_t kNameLength = 39;   // names into 40-character ones
constexpr int kMaxEntries = 65536;

// Cuts the value to what the fixed buffers hold, so parsing sees the same text a buffer read
// would.
std::string Value(const CProfileSnapshot& file, const std::string& key, const char* missing) {
  std::string value = file.GetString(kSection, key, missing);
  if (value.size() > kValueLength) value.resize(kValueLength);
  return value;
}

}  // namespace

bool ReadMappingDefaults(const std::string& iniPath, std::vector<SDefaultMappingEntry>& entries, std::string& error) {
  entries.clear();
  error.clear();
  CProfileSnapshot file;
  if (!file.Read(iniPath) && !file.Error().empty()) {
    error = file.Error();
    return false;
  }
  int32_t count = 0;
  const std::string countText = Value(file, "Default Mapping Count", "0");
  const EIniNumber countRead = ReadIniInt(countText, count);
  // A count over 65536 fails. A negative count passes and gives no entries.
  if (countRead == EIniNumber::eOutOfRange || count > kMaxEntries) {
    error = FormatText("%s: \"Default Mapping Count\" %s is out of range (at most %d entries).", iniPath.c_str(),
                       countText.c_str(), kMaxEntries);
    return false;
  }
  // Text with no number, such as "abc", leaves count 0: no entries, and success.
  if (countRead != EIniNumber::eRead) count = 0;
  std::string analogName;
  for (int i = 1; i <= count; ++i) {
    SDefaultMappingEntry entry;
    for (auto [key, field] : {std::pair{FormatText("Analog%d", i), &entry.analogId},
                              std::pair{FormatText("Digital%d", i), &entry.digitalId}}) {
      const std::string text = Value(file, key, "0");
      // Only out of range fails. Text with no number keeps the field at 0.
      if (ReadIniUnsigned(text, *field) == EIniNumber::eOutOfRange) {
        entries.clear();
        error = FormatText("%s: the channel id \"%s\" of \"%s\" is out of range.", iniPath.c_str(), text.c_str(), key.c_str());
        return false;
      }
    }
    // Entries with analog id 0 inherit the previous name: Analog1=5 named "A", then Analog2=0,
    // gives entry 2 the name "A".
    if (entry.analogId != 0) analogName = CutName(Value(file, FormatText("Analog%dName", i), ""), kNameLength);
    entry.analogName = analogName;
    entries.push_back(entry);
  }
  return true;
}

bool LoadMappingDefaults(CConversionWorkspace& workspace, const std::string& iniPath,
                         std::vector<SDefaultMappingEntry>& entries, std::string& error) {
  // Runs before the read, so a failed read still leaves the added records.
  workspace.AddMissingChannels();
  if (!ReadMappingDefaults(iniPath, entries, error)) return false;
  for (const SDefaultMappingEntry& entry : entries) {
    const int index = workspace.FindChannelParams(entry.digitalId);
    // Entries whose digital id has no record are skipped.
    if (index < 0) continue;
    SConversionChannelParams record = workspace.GetChannelParams(index);
    record.SetAnalogChannelId(entry.analogId);
    record.SetAnalogChannelName(entry.analogName);
    workspace.SetChannelParams(record, 1);
  }
  return true;
}
