#include "tests/support/WalkRecordings.h"

namespace walkfiles {

std::vector<int16_t> Samples(uint32_t stamp) {
  std::vector<int16_t> samples(kItemSamples);
  for (int i = 0; i < kItemSamples; ++i) samples[size_t(i)] = static_cast<int16_t>(1 + (stamp / 10 + i) % 20);
  return samples;
}

namespace {

using namespace mapbuild;

int64_t Block(CMapFileBuilder& b, uint32_t stamp) {
  return b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(stamp), stamp));
}

SChannelFields ContinuousChannel() {
  SChannelFields c = Continuous(kContinuous, "Cont", kItemSamples + 2);
  c.rateKHz = kRateKHz;
  return c;
}

struct SLayout {
  SHeaderFields header;
  bool newBoardLayout = true;
  bool newDigitalLayout = true;
  int portLayout = 2;
  bool compact = false;
  bool versionRecord = false;  // a 'V' record after 'h' that links over padding
  char continuousLetter = '2';  // the type letter of the continuous channel's record
};

// Header, system, board, channels and port; gaps > 0 leaves that many bytes
// of padding after the continuous channel and after the last sub-group,
// which their links step over.
void Define(CMapFileBuilder& b, const SLayout& layout, size_t gap = 0) {
  // The recording starts with its first block, 1000 samples after the board clock's start.
  SHeaderFields header = layout.header;
  header.startTime = header.endTime = 1000 / (kRateKHz * 1000.0);
  b.Header(header);
  if (layout.versionRecord) {
    // Read back to back, the padding is a record of length 0.
    const int64_t v = b.Record('V', {0, 0, 0, 0, 'v', 'e', 'r', 's', 'i', 'o', 'n', 0});
    b.Raw(std::vector<uint8_t>(8, 0));
    b.SetLink(v, static_cast<int32_t>(v + 16 + 8));
  }
  b.System({.boards = 1, .groups = 1});
  b.Board({.channelRecords = static_cast<int16_t>(layout.compact ? 3 : 2),
           .analogIn = 1,
           .digitalIn = 16,
           .newLayout = layout.newBoardLayout,
           .portRecords = 1});
  const int64_t channel = b.Channel(ContinuousChannel());
  b.PatchU8(channel + 2, static_cast<uint8_t>(layout.continuousLetter));
  if (gap > 0) {
    const int64_t padding = b.Raw(std::vector<uint8_t>(gap, 0));
    b.SetLink(channel, static_cast<int32_t>(padding + int64_t(gap)));
  }
  SChannelFields digital = Digital(kDigital, "Dig", 1.0f);
  digital.newDigitalLayout = layout.newDigitalLayout;
  b.Channel(digital);
  if (layout.compact) b.CompactDigital(kCompact, 1.0f, "Events");
  b.Port({.layout = layout.portLayout, .id = 12000, .rateKHz = 1.0f, .name = "P0"});
  b.Group({.subGroupRecords = 1});
  const int64_t sub = b.SubGroup({.members = {int16_t(kContinuous)}, .name = "Cont"});
  if (gap > 0) {
    const int64_t padding = b.Raw(std::vector<uint8_t>(gap, 0));
    b.SetLink(sub, static_cast<int32_t>(padding + int64_t(gap)));
  }
}

SWalkRecording Plain(const std::string& name, const SLayout& layout) {
  SWalkRecording r;
  r.name = name;
  r.extension = layout.header.mapFormat >= 4 ? ".mpx" : ".map";
  r.mapFormat = layout.header.length <= 40 ? 1 : layout.header.mapFormat;
  r.portWord = layout.portLayout == 1 ? 0 : 12000;
  r.compact = layout.compact;
  return r;
}

}  // namespace

std::vector<SWalkRecording> WalkRecordings() {
  std::vector<SWalkRecording> table;
  const SLayout map3{.header = {.appVersion = 60, .mapFormat = 3}};

  {
    SWalkRecording r = Plain("MapFormat 3 as the writers lay it out", map3);
    Define(r.file, map3);
    for (uint32_t t : {1000u, 1010u, 1020u}) Block(r.file, t);
    r.file.ChannelData(12000, {0x0005, 51, 0});
    r.file.EndMark();
    r.stamps = {1000, 1010, 1020};
    table.push_back(std::move(r));
  }
  {
    const SLayout mpx{
        .header = {.appVersion = 60, .mapFormat = 4}, .portLayout = 4, .compact = true, .versionRecord = true};
    SWalkRecording r = Plain(".mpx whose 'V' record links over padding", mpx);
    CMapFileBuilder& b = r.file;
    Define(b, mpx);
    for (uint32_t t : {1000u, 1010u, 1020u}) Block(b, t);
    b.ChannelData(12000, {0x0005, 51, 0});
    b.EndMark();
    r.stamps = {1000, 1010, 1020};
    table.push_back(std::move(r));
  }
  {
    SWalkRecording r = Plain("definition records linked over gaps", map3);
    Define(r.file, map3, 6);
    for (uint32_t t : {1000u, 1010u}) Block(r.file, t);
    r.file.EndMark();
    r.stamps = {1000, 1010};
    table.push_back(std::move(r));
  }
  {
    SWalkRecording r = Plain("records the data section steps over, control and marker items", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    b.Record('A', {1, 2, 3, 4});
    b.Record('0', {});
    b.Channel(ContinuousChannel());  // a definition met among the data
    b.Mark(kContinuous, 7);
    b.BoardData(1, CBoardItems()
                       .Code(-555)
                       .Code(-556)
                       .Code(-882, {1, 2})
                       .Code(-5, {1, 2})
                       .Code(-6, {1, 2})
                       .Analog(kContinuous, Samples(1010), 1010)
                       .Code(-666)
                       .Analog(kContinuous, Samples(1020), 1020));
    b.EndMark();
    r.stamps = {1000, 1010, 1020};
    table.push_back(std::move(r));
  }
  {
    // Header of 40 bytes: MapFormat 1; version 50: the old board and digital layouts.
    const SLayout old{.header = {.length = 40, .appVersion = 50},
                      .newBoardLayout = false,
                      .newDigitalLayout = false,
                      .portLayout = 1};
    SWalkRecording r = Plain("MapFormat 1 with the old layouts", old);
    Define(r.file, old);
    for (uint32_t t : {1000u, 1010u}) Block(r.file, t);
    r.file.EndMark();
    r.stamps = {1000, 1010};
    table.push_back(std::move(r));
  }
  {
    const SLayout two{.header = {.appVersion = 50, .mapFormat = 2}, .newBoardLayout = false, .newDigitalLayout = false};
    SWalkRecording r = Plain("MapFormat 2 with the old board layout", two);
    Define(r.file, two);
    for (uint32_t t : {1000u, 1010u}) Block(r.file, t);
    r.file.EndMark();
    r.stamps = {1000, 1010};
    table.push_back(std::move(r));
  }
  {
    // Only the new board layout has compact digital records.
    const SLayout oldS{.header = {.appVersion = 50, .mapFormat = 3},
                       .newBoardLayout = false,
                       .newDigitalLayout = false,
                       .continuousLetter = 'S'};
    SWalkRecording r = Plain("an 'S' record of the old board layout, read as a '2' record", oldS);
    Define(r.file, oldS);
    for (uint32_t t : {1000u, 1010u}) Block(r.file, t);
    r.file.EndMark();
    r.stamps = {1000, 1010};
    table.push_back(std::move(r));
  }
  {
    SWalkRecording r = Plain("a board block whose length word is damaged", map3);
    Define(r.file, map3);
    Block(r.file, 1000);
    const int64_t damaged = Block(r.file, 1010);
    Block(r.file, 1020);
    r.file.PatchU16(damaged, 33);  // odd: no record has that length
    r.file.EndMark();
    r.stamps = {1000, 1020};
    r.damaged = true;
    table.push_back(std::move(r));
  }
  {
    SWalkRecording r = Plain("a board block whose length word is beyond the reader's window", map3);
    Define(r.file, map3);
    Block(r.file, 1000);
    const int64_t damaged = Block(r.file, 1010);
    Block(r.file, 1020);
    r.file.PatchU16(damaged, 64002);
    r.file.EndMark();
    r.stamps = {1000, 1020};
    r.damaged = true;
    table.push_back(std::move(r));
  }
  {
    // Its length word leads over the block that follows it, onto the one
    // after: the damage is passed over at the next board block instead.
    SWalkRecording r = Plain("a damaged record whose length word leads over the next block", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t damaged = b.Raw({0, 0, 'R', 0, 0, 0, 0, 0});
    Block(b, 1010);
    const int64_t after = Block(b, 1020);
    b.PatchU16(damaged, static_cast<uint16_t>(after - damaged));
    b.EndMark();
    r.stamps = {1000, 1010, 1020};
    r.damaged = true;
    table.push_back(std::move(r));
  }
  return table;
}

std::string SaveWalkRecording(const SWalkRecording& recording, const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name + recording.extension;
  recording.file.Save(path);
  return path;
}

}  // namespace walkfiles
