/*
 * Builds one merge input's channel map from the first recording its list file names, retrying that
 * name relative to the list's folder. The definitions are walked in file order and keyed by the
 * original number. Success then also needs a data record of type '5' or '7'.
 */
#include "merging/MergeChannelMap.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/ShellServices.h"
#include "recording/ListFile.h"
#include "recording/MapRecordWalk.h"

namespace {

// Compares case-insensitively, so "A.MPX" counts as .mpx.
bool IsMpx(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".mpx";
}

// A port's rate: that of the first of its sixteen lines in the map.
double PortRate(const CMergeChannelMap& map, uint16_t port, const SRecordView& record, bool mpx) {
  const int first = port + (port % 1000) * 15 - 999;
  for (int line = first; line < first + 16; ++line) {
    const auto it = map.find(static_cast<uint16_t>(line));
    if (it != map.end()) return it->second.m_dSamplingRate;
  }
  // With no line found, an .mpx port record carries its own rate at offset 12; other formats give
  // 0.
  return mpx ? record.F32(12) : 0.0;
}

}  // namespace

int BuildChannelMap(const std::string& listPath, IPipe* pipe, int d, double shift, CMergeChannelMaps& maps) {
  const SListFile list = ReadListFile(listPath);
  // A line that can name no file leaves the list unplayable (its source refuses it).
  if (list.status != EListFileStatus::eOk || !list.refused.empty() || list.entries.empty()) return 0;
  const std::string& entry = list.entries.front();
  CMergeChannelMap& map = maps[pipe];
  map.clear();

  CMapRecordWalk file;
  std::string path = entry;
  if (!file.Open(path, ShowOnShell)) {
    path = ListEntryInListFolder(listPath, entry);
    if (!file.Open(path, ShowOnShell)) return 0;
  }
  const bool mpx = IsMpx(path);
  const double shiftMs = shift * 1000.0;
  const bool read = file.ReadDefinitions([&](EMapDefinition role, const SRecordView& r) {
    // Compact digital channels keep their own number, read at offset 8.
    if (role == EMapDefinition::eChannel && file.Version().IsCompactDigital(r.Type())) {
      map[r.U16(8)] = ChannelNewNumAndSamplingRate(r.U16(8), r.F32(10), shiftMs);
    } else if (role == EMapDefinition::eChannel) {
      const uint16_t key = r.U16(12);
      const bool analog = r.I16(8) != 0;
      // Key 5 with d = 2 becomes 133 when analog and 261 when digital; the result is truncated to
      // 16 bits.
      const int moved = key + (analog ? 64 : 128) * d;
      map[key] = ChannelNewNumAndSamplingRate(static_cast<uint16_t>(moved), analog ? r.F32(24) : r.F32(18), shiftMs);
    } else if (role == EMapDefinition::ePort) {
      const uint16_t port = static_cast<uint16_t>(file.VisitedPortCode(r));
      map[port] =
          ChannelNewNumAndSamplingRate(static_cast<uint16_t>(port + 8 * d), PortRate(map, port, r, mpx), shiftMs);
    }
  });
  // Damaged definitions or a recording without data cannot be merged.
  if (!read || !file.DefinitionError().empty()) return 0;
  SRecordView record;
  // The walk stops at the first data record of type '5' or '7'; records of other types are passed
  // over.
  while (file.NextData(record))
    if (record.Type() == '5' || record.Type() == '7') return 1;
  return 0;
}
