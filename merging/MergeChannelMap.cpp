#include "merging/MergeChannelMap.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "merging/MapRecordReader.h"
#include "recording/ListFile.h"

namespace {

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
  return mpx ? record.F32(12) : 0.0;
}

}  // namespace

int BuildChannelMap(const std::string& listPath, IPipe* pipe, int d, double shift, CMergeChannelMaps& maps) {
  const SListFile list = ReadListFile(listPath);
  if (list.status != EListFileStatus::eOk || list.entries.empty()) return 0;
  const std::string& entry = list.entries.front();
  CMergeChannelMap& map = maps[pipe];
  map.clear();

  CMapRecordReader file;
  std::string path = entry;
  if (!file.Open(path)) {
    path = ListEntryInListFolder(listPath, entry);
    if (!file.Open(path)) return 0;
  }
  const bool mpx = IsMpx(path);
  const double shiftMs = shift * 1000.0;
  SRecordView r;
  while (true) {
    const CMapRecordReader::EResult result = file.Next(r);
    if (result != CMapRecordReader::EResult::eRecord) return 0;
    switch (r.Type()) {
      case '2': {
        if (r.I16(10) == 0) break;  // not an input
        const uint16_t key = r.U16(12);
        const bool analog = r.I16(8) != 0;
        const int moved = key + (analog ? 64 : 128) * d;
        map[key] = ChannelNewNumAndSamplingRate(static_cast<uint16_t>(moved), analog ? r.F32(24) : r.F32(18), shiftMs);
        break;
      }
      case 'S':
        map[r.U16(8)] = ChannelNewNumAndSamplingRate(r.U16(8), r.F32(10), shiftMs);
        break;
      case 'b': {
        const uint16_t port = r.U16(8);
        map[port] =
            ChannelNewNumAndSamplingRate(static_cast<uint16_t>(port + 8 * d), PortRate(map, port, r, mpx), shiftMs);
        break;
      }
      case '5':
      case '7':
        return 1;
      default:
        break;
    }
  }
}
