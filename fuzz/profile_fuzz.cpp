// libFuzzer target: arbitrary bytes as an ini (profile) file. Reads every
// section and key and writes them all to another file, loads the program's
// settings and recent-file list from it, then writes, reads back and deletes
// a key with names from the input.
//
// Input: the file, whole; the section, key and value are taken from its last
// bytes (each up to a NUL), so a kept settings file is read as it is.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ProgramSettings.h"
#include "app/StreamCommandSettings.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Profile.h"
#include "platform/window/RecentFileList.h"

namespace {

std::string TakeName(FuzzedDataProvider& input) {
  std::string name;
  while (input.remaining_bytes() > 0 && name.size() < 64) {
    const char c = input.ConsumeIntegral<char>();
    if (c == '\0') break;
    name.push_back(c);
  }
  return name;
}

// Names that an ini line can hold unchanged: printable, no brackets, '=',
// quotes or ';', no blanks at either end.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name) {
    if (c < 0x20 || c > 0x7E || c == '[' || c == ']' || c == '=' || c == ';' || c == '"' || c == '\'') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string section = TakeName(input);
  const std::string key = TakeName(input);
  const std::string value = TakeName(input);
  const std::string path = fuzzing::WriteInputFile("Sorvale.ini", data, size);
  FUZZ_CHECK(!path.empty());

  // Whatever is read can be written back: no section, key or value read
  // holds a line break. Each look-up by name reads the whole file: the
  // first ones are made that way and must agree with the snapshot, which
  // reads the rest (a large file's thousands of keys in one pass).
  CProfileSnapshot snapshot;
  snapshot.Read(path);
  size_t lookups = 8;
  std::vector<SProfileEntry> read;
  for (const std::string& name : GetPrivateProfileSectionNames(path)) {
    const std::vector<std::string> keys = lookups > 0 ? GetPrivateProfileKeys(name, path) : snapshot.GetKeys(name);
    for (const std::string& k : keys) {
      read.push_back({name, k, snapshot.GetString(name, k, "")});
      if (lookups == 0) continue;
      --lookups;
      FUZZ_CHECK(GetPrivateProfileString(name, k, "", path) == read.back().value);
      FUZZ_CHECK(GetPrivateProfileInt(name, k, 0, path) == snapshot.GetInt(name, k, 0));
    }
  }
  FUZZ_CHECK(WritePrivateProfileStrings(read, fuzzing::WorkFolder() + "/copy.ini"));

  SProgramSettings settings;
  LoadMainSettings(path, settings);
  LoadStreamCommandSettings(path);
  CRecentFileList recent(path);
  recent.ReadList();
  FUZZ_CHECK(recent.GetCount() <= recent.GetMaxSize());

  if (IsPlainName(section) && IsPlainName(key) && (value.empty() || IsPlainName(value))) {
    FUZZ_CHECK(WritePrivateProfileString(section, key, value, path));
    FUZZ_CHECK(GetPrivateProfileString(section, key, "\x01", path) == value);
    FUZZ_CHECK(DeletePrivateProfileKey(section, key, path));
    FUZZ_CHECK(GetPrivateProfileString(section, key, "\x01", path) == "\x01");
    FUZZ_CHECK(DeletePrivateProfileSection(section, path));
  }
  return 0;
}
