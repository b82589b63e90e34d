#include "tests/support/WalkRecordings.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>

namespace walkfiles {

std::vector<int16_t> Samples(uint32_t stamp) {
  std::vector<int16_t> samples(kItemSamples);
  for (int i = 0; i < kItemSamples; ++i) samples[size_t(i)] = static_cast<int16_t>(1 + (stamp / 10 + i) % 20);
  return samples;
}

std::map<int64_t, int16_t> SampleCells(const std::vector<uint32_t>& stamps, int shift) {
  std::map<int64_t, int16_t> cells;
  for (uint32_t stamp : stamps) {
    const std::vector<int16_t> samples = Samples(stamp);
    for (size_t k = 0; k < samples.size(); ++k)
      cells[int64_t(stamp) + int64_t(k)] = static_cast<int16_t>(samples[k] >> shift);
  }
  return cells;
}

std::map<int64_t, int16_t> SampleCellsFromStart(const SWalkRecording& recording, int shift) {
  std::map<int64_t, int16_t> cells;
  for (const auto& [index, value] : SampleCells(recording.stamps, shift)) cells[index - recording.PlacedFrom()] = value;
  return cells;
}

namespace {

using namespace mapbuild;

int64_t Block(CMapFileBuilder& b, uint32_t stamp) {
  return b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(stamp), stamp));
}

// Offsets inside a board block of one item of kContinuous.
constexpr int64_t kBoardWord = 4;
constexpr int64_t kFirstSample = 8;  // after the item's code
constexpr int64_t kStampWord = kFirstSample + 2 * kItemSamples;
constexpr int64_t kBlockBytes = kStampWord + 4;  // the whole record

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
  uint32_t lastStamp = 0;       // of the last block: the header's end time is its last sample's (else none)
  uint32_t firstStamp = 1000;   // of the first block: the header's start time
};

// Header, system, board, channels and port; gaps > 0 leaves that many bytes
// of padding after the continuous channel and after the last sub-group,
// which their links step over. The offset of the port record.
int64_t Define(CMapFileBuilder& b, const SLayout& layout, size_t gap = 0) {
  // The recording starts with its first block, 1000 samples after the board clock's start.
  SHeaderFields header = layout.header;
  header.startTime = header.endTime = layout.firstStamp / (kRateKHz * 1000.0);
  if (layout.lastStamp > 0) header.endTime = (layout.lastStamp + kItemSamples - 1) / (kRateKHz * 1000.0);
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
  const int64_t port = b.Port({.layout = layout.portLayout, .id = 12000, .rateKHz = 1.0f, .name = "P0"});
  b.Group({.subGroupRecords = 1});
  const int64_t sub = b.SubGroup({.members = {int16_t(kContinuous)}, .name = "Cont"});
  if (gap > 0) {
    const int64_t padding = b.Raw(std::vector<uint8_t>(gap, 0));
    b.SetLink(sub, static_cast<int32_t>(padding + int64_t(gap)));
  }
  return port;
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
    r.events = {{kPortCode, 51}};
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
    r.events = {{kPortCode, 51}};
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
    b.Record('6', {1, 2, 3, 4});  // a trigger definition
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
    // The second part of a split recording: its first block begins with the
    // erase item written with it, stamped just before the header's start.
    SLayout timed = map3;
    timed.lastStamp = 1020;
    SWalkRecording r = Plain("an erase item stamped just before the first block, the header's times borne out", timed);
    Define(r.file, timed);
    r.file.BoardData(1, CBoardItems().Code(-555).Erase(kContinuous, 990, 997).Analog(kContinuous, Samples(1000), 1000));
    for (uint32_t t : {1010u, 1020u}) Block(r.file, t);
    r.file.EndMark();
    r.stamps = {1000, 1010, 1020};
    r.erases = {{990, 997}};
    table.push_back(std::move(r));
  }
  // ---- damage: each row the same blocks, 1000, 1010, 1020 (and 1030) ----
  // Builds the blocks, keeps the clean file, then damages it.
  using FDamage = std::function<void(CMapFileBuilder&, const std::vector<int64_t>&)>;
  auto damaged = [&](const std::string& name, const std::vector<uint32_t>& blocks, const FDamage& damage,
                     std::vector<uint32_t> kept, EDataLoss loss, SLayout layout = {}, bool ownSamples = false,
                     const std::vector<int16_t>& samples = {}) {
    SWalkRecording r = Plain(name, layout);
    CMapFileBuilder& b = r.file;
    Define(b, layout);
    std::vector<int64_t> at;
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (ownSamples && i == 1)
        at.push_back(b.BoardData(1, CBoardItems().Analog(kContinuous, samples, blocks[i])));
      else
        at.push_back(Block(b, blocks[i]));
    }
    b.EndMark();
    r.clean = b;
    damage(b, at);
    r.stamps = std::move(kept);
    r.loss = loss;
    table.push_back(std::move(r));
  };
  const std::vector<uint32_t> three = {1000, 1010, 1020}, four = {1000, 1010, 1020, 1030};
  // A damaged length word: the block's items say where it ends, and the
  // next record is there.
  for (const auto& [what, length] :
       std::vector<std::pair<std::string, uint16_t>>{{"odd", 33},  // no record has it
                                                     {"2, shorter than any record", 2},
                                                     {"beyond the reader's window", 64002},
                                                     {"the largest there is", 65535},
                                                     {"past the end of the closed file", 60000}}) {
    const uint16_t word = length;
    damaged(
        "a board block whose length word is " + what, three,
        [word](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchU16(at[1], word); }, three,
        EDataLoss::eNone);
  }
  damaged(
      "an end mark over a board block's head, data after it", three,
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) {
        for (int64_t i = 0; i < 5; ++i) b.PatchU8(at[1] + i, 0xFF);
      },
      {1000, 1020}, EDataLoss::eSkipped);
  {
    // Inside the damaged block, at sample 2, bytes that look like a board
    // block: length 52 (leading over the next block onto the one after),
    // type '7', board 2, which the recording does not have.
    std::vector<int16_t> samples = Samples(1010);
    samples[2] = 52;
    samples[3] = '7';
    samples[4] = 2;
    damaged(
        "a length word of 1 and no type, with bytes inside the block that look like a board block", four,
        [](CMapFileBuilder& b, const std::vector<int64_t>& at) {
          b.PatchU16(at[1], 1);
          b.PatchU8(at[1] + 2, 0);
        },
        {1000, 1020, 1030}, EDataLoss::eSkipped, {}, true, samples);
  }
  {
    // An odd length, and from its first sample on bytes that look like a
    // board block longer than the rest of the file.
    std::vector<int16_t> samples = Samples(1010);
    samples[0] = static_cast<int16_t>(40000);
    samples[1] = '7';
    samples[2] = 1;
    damaged(
        "an odd length word and no type, with bytes inside the block that look like a block past the end", four,
        [](CMapFileBuilder& b, const std::vector<int64_t>& at) {
          b.PatchU16(at[1], 35085);
          b.PatchU8(at[1] + 2, 0);
        },
        {1000, 1020, 1030}, EDataLoss::eSkipped, {}, true, samples);
  }
  {
    // Its length word leads over the block that follows it, onto the one
    // after: the damage is passed over at the next board block instead.
    SWalkRecording r = Plain("a damaged record whose length word leads over the next block", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t damagedAt = b.Raw({0, 0, 'R', 0, 0, 0, 0, 0});
    Block(b, 1010);
    const int64_t after = Block(b, 1020);
    b.PatchU16(damagedAt, static_cast<uint16_t>(after - damagedAt));
    b.EndMark();
    Define(r.clean, map3);
    for (uint32_t t : three) Block(r.clean, t);
    r.clean.EndMark();
    r.stamps = {1000, 1010, 1020};
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  damaged(
      "a board block whose type letter is none a map file has", three,
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchU8(at[1] + 2, 'Q'); }, {1000, 1020},
      EDataLoss::eUnknownType);
  // A data block whose type letter turned into a definition's: the block
  // of this recording it still is (its board, items that fill it, stamps
  // that go on its channel's sequence) is damage, lost and said.
  for (const char letter : {'2', 'S'}) {
    damaged(
        std::string("a board block whose type letter turned into a definition's ('") + letter + "')", three,
        [letter](CMapFileBuilder& b, const std::vector<int64_t>& at) {
          b.PatchU8(at[1] + 2, static_cast<uint8_t>(letter));
        },
        {1000, 1020}, EDataLoss::eSkipped);
  }
  {
    SWalkRecording r = Plain("a channel record whose type letter turned into a channel definition's ('2')", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    std::vector<int64_t> at;
    for (uint32_t t : three) at.push_back(b.AnalogData(kContinuous, Samples(t), t));
    b.EndMark();
    r.clean = b;
    b.PatchU8(at[1] + 2, '2');
    r.stamps = {1000, 1020};
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  // Damage in the last record: no board block follows it, and the data end
  // there with everything read before it. The header's times keep the
  // recording's place (a merge puts the next input after them).
  {
    SLayout timed = map3;
    timed.lastStamp = 1020;
    damaged(
        "the last board block's length word cutting its item short", three,
        [](CMapFileBuilder& b, const std::vector<int64_t>& at) {
          b.PatchU16(at[2], static_cast<uint16_t>(kStampWord + 4 - 2));
        },
        {1000, 1010}, EDataLoss::eSkipped, timed);
    table.back().placedTo = 1020 + kItemSamples - 1;
    damaged(
        "the last board block's type byte damaged", three,
        [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchU8(at[2] + 2, 0xB7); }, {1000, 1010},
        EDataLoss::eSkipped, timed);
    table.back().placedTo = 1020 + kItemSamples - 1;
    SWalkRecording r = Plain("the last channel record's type byte damaged", timed);
    CMapFileBuilder& b = r.file;
    Define(b, timed);
    Block(b, 1000);
    Block(b, 1010);
    const int64_t last = b.AnalogData(kContinuous, Samples(1020), 1020);
    b.EndMark();
    r.clean = b;
    b.PatchU8(last + 2, 0xB7);
    r.stamps = {1000, 1010};
    r.loss = EDataLoss::eSkipped;
    r.placedTo = 1020 + kItemSamples - 1;
    table.push_back(std::move(r));
  }
  {
    // Read before its damage: the digital item that comes first in the last
    // block is kept, the block of 10001 after it is cut short.
    SLayout timed = map3;
    timed.lastStamp = 1020;
    SWalkRecording r = Plain("the last board block's length word cutting its second item short", timed);
    CMapFileBuilder& b = r.file;
    Define(b, timed);
    Block(b, 1000);
    Block(b, 1010);
    const int64_t last = b.BoardData(1, CBoardItems().Digital(kDigital, 51, 1).Analog(kContinuous, Samples(1020), 1020));
    b.EndMark();
    r.clean = b;
    b.PatchU16(last, static_cast<uint16_t>(kBlockBytes + 8 - 2));  // the digital item takes 8 bytes
    r.stamps = {1000, 1010};
    r.events = {{kDigital, 51}};
    r.loss = EDataLoss::eSkipped;
    r.placedTo = 1020 + kItemSamples - 1;
    table.push_back(std::move(r));
  }
  damaged(
      "a board block of a board the recording does not have", three,
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchU16(at[1] + kBoardWord, 2); }, {1000, 1020},
      EDataLoss::eUndecoded);
  {
    SLayout timed = map3;
    timed.lastStamp = 1030;
    damaged(
        "the first block's stamp damaged beyond the header's times", four,
        [](CMapFileBuilder& b, const std::vector<int64_t>& at) {
          b.PatchI32(at[0] + kStampWord, 100000);  // 5 s: the recording lasts 2 ms
        },
        {1010, 1020, 1030}, EDataLoss::eOutsideSpan, timed);
    table.back().placedFrom = 1000;
    damaged(
        "the first block's stamp damaged to the last stamp there is", four,
        [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchI32(at[0] + kStampWord, -1); },
        {1010, 1020, 1030}, EDataLoss::eOutsideSpan, timed);
    table.back().placedFrom = 1000;
    damaged(
        "the last block's stamp damaged beyond the header's times", four,
        [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchI32(at[3] + kStampWord, 100000); },
        {1000, 1010, 1020}, EDataLoss::eOutsideSpan, timed);
    table.back().placedTo = 1039;
    // Stamped 0: before the header's start time (1000), outside the recording.
    damaged(
        "a block stamped back before its channel's first block", four,
        [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchI32(at[2] + kStampWord, 0); },
        {1000, 1010, 1030}, EDataLoss::eOutsideSpan, timed);
    damaged(
        "the first block stamped back before the header's start time", four,
        [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchI32(at[0] + kStampWord, 0); },
        {1010, 1020, 1030}, EDataLoss::eOutsideSpan, timed);
    table.back().placedFrom = 1000;
  }
  damaged(
      "without header times, a block stamped far from every other", four,
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) {
        b.PatchI32(at[2] + kStampWord, 2000000);  // 100 s after the others
      },
      {1000, 1010, 1030}, EDataLoss::eOutsideSpan);
  // Bytes put in or taken out of a block's samples: its stamp is damaged, and
  // the records after it lie at odd offsets, where they are found again.
  damaged(
      "one byte inserted into a block", four,
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.Insert(at[1] + kFirstSample + 5, {0x5A}); },
      {1000, 1020, 1030}, EDataLoss::eSkipped);
  damaged(
      "three bytes deleted from a block", {1000, 1010, 1020, 1030, 1040},
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.Erase(at[1] + kFirstSample + 5, 3); },
      {1000, 1020, 1030, 1040}, EDataLoss::eSkipped);
  {
    // Channel records ('5'): the length word of the second leads onto the
    // head of the fourth; its item's own length says where it ends.
    SWalkRecording r = Plain("a channel record whose length word leads onto a later record's head", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    std::vector<int64_t> at;
    for (uint32_t t : four) at.push_back(b.AnalogData(kContinuous, Samples(t), t));
    b.EndMark();
    r.clean = b;
    b.PatchU16(at[1], static_cast<uint16_t>(at[3] - at[1]));
    r.stamps = four;
    table.push_back(std::move(r));
  }
  damaged(
      "a board block whose length word reaches over the records after it", four,
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) {
        b.PatchU16(at[1], static_cast<uint16_t>(at[3] - at[1] + 10));
      },
      four, EDataLoss::eNone);
  {
    // Its length word ends inside its last item (a port item): the channel
    // item before it is read, the port item is lost.
    SWalkRecording r = Plain("a board block whose length word cuts its last item short", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t block = b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(1010), 1010).Port(12000, 6, 52));
    Block(b, 1020);
    b.EndMark();
    r.clean = b;
    b.PatchU16(block, static_cast<uint16_t>(kStampWord + 4 + 4));  // the port's code and value
    r.stamps = three;
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  {
    // A header whose times are no number, and one whose times lie far beyond
    // the data: the data's span stands for them.
    SLayout timed = map3;
    timed.lastStamp = 1020;
    for (const auto& [what, times] : std::vector<std::pair<std::string, std::pair<double, double>>>{
             {"no number", {std::nan(""), std::nan("")}}, {"far beyond the data", {1e300, 1e301}}}) {
      const std::pair<double, double> header = times;
      damaged(
          "header times that are " + what, three,
          [header](CMapFileBuilder& b, const std::vector<int64_t>&) { b.SetHeaderTimes(header.first, header.second); },
          three, EDataLoss::eNone, timed);
    }
  }
  {
    // Without header times, both stamps of one block damaged to about one
    // time far from the data (its channel item's and its digital item's).
    SWalkRecording r = Plain("without header times, both stamps of one block damaged to one far-off time", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t block =
        b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(1010), 1010).Digital(kDigital, 51, 1));
    Block(b, 1020);
    Block(b, 1030);
    b.EndMark();
    r.clean = b;
    b.PatchI32(block + kStampWord, 2000000);         // 100 s at 20 kHz
    b.PatchI32(block + kStampWord + 4 + 2, 100000);  // 100 s at 1 kHz
    r.stamps = {1000, 1020, 1030};
    r.loss = EDataLoss::eOutsideSpan;
    table.push_back(std::move(r));
  }
  {
    // A port record and a port item of a board block stamped far beyond the
    // recording (the largest stamp there is), with sound ones around them.
    SWalkRecording r = Plain("port items stamped far beyond the recording", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t record = b.ChannelData(12000, {0x0005, 51, 0});
    const int64_t block = b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(1010), 1010).Port(12000, 6, 52));
    Block(b, 1020);
    b.ChannelData(12000, {0x0007, 53, 0});
    b.EndMark();
    r.clean = b;
    b.PatchI32(record + 8, -1);
    b.PatchI32(block + kStampWord + 4 + 4, -1);  // after the analog item: the port's code and value
    r.stamps = {1000, 1010, 1020};
    r.events = {{kPortCode, 53}};
    r.loss = EDataLoss::eOutsideSpan;
    table.push_back(std::move(r));
  }
  {
    SWalkRecording r = Plain("a digital item stamped far beyond the recording", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t block =
        b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(1010), 1010).Digital(kDigital, 51, 1));
    b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(1020), 1020).Digital(kDigital, 52, 0));
    b.EndMark();
    r.clean = b;
    b.PatchI32(block + kStampWord + 4 + 2, -1);  // after the analog item: the digital item's code
    r.stamps = {1000, 1010, 1020};
    r.events = {{kDigital, 52}};
    r.loss = EDataLoss::eOutsideSpan;
    table.push_back(std::move(r));
  }
  // Without header times the span is the data's: an event stamped up to a
  // second past the data, in a block that blocks follow, while its
  // channel's events before it lie among the data, has a damaged stamp (a
  // digital channel's last event, a port's). Written after the last block,
  // such an event is sound (a port's only a reader that is no writer
  // engine keeps: the engine runs over the channels' items).
  for (const bool port : {false, true}) {
    for (const bool last : {false, true}) {
      if (port && last) continue;
      const uint16_t code = port ? kPortCode : kDigital;
      SWalkRecording r = Plain(std::string("without header times, ") + (port ? "a port's" : "a digital channel's") +
                                   " last event stamped half a second past the data" +
                                   (last ? ", after the last block" : ", blocks after it"),
                               map3);
      CMapFileBuilder& b = r.file;
      Define(b, map3);
      auto event = [&](CBoardItems& items, uint32_t stamp, int16_t value) {
        if (port) items.Port(kPortCode, uint16_t(5 + value), stamp);
        else items.Digital(kDigital, stamp, value);
      };
      int64_t damagedBlock = 0;
      for (uint32_t i = 0; i < 6; ++i) {
        const uint32_t stamp = 1000 + 10 * i;
        CBoardItems items = CBoardItems().Analog(kContinuous, Samples(stamp), stamp);
        if (i < 2) event(items, 50 + i, int16_t(i % 2));  // 50 and 51 ms, among the data (to 52.95 ms)
        if (i == 2 && !last) event(items, 52, 0);
        const int64_t at = b.BoardData(1, items);
        if (i == 2) damagedBlock = at;
        r.stamps.push_back(stamp);
      }
      if (last) {
        CBoardItems items;
        event(items, 500, 0);
        b.BoardData(1, items);
      }
      b.EndMark();
      r.clean = b;
      r.events = {{code, 50}, {code, 51}};
      if (last) {
        r.events.push_back({code, 500});
        r.placedTo = 10000;  // the event's time (0.5 s) at 20 kHz
      } else {
        // After the analog item: the event's code, then a port's value, then its stamp.
        b.PatchI32(damagedBlock + kStampWord + 4 + 2 + (port ? 2 : 0), 500);  // 0.5 s at 1 kHz
        r.loss = EDataLoss::eOutsideSpan;
      }
      table.push_back(std::move(r));
    }
  }
  // Events of one channel come in time order: one stamped back is damage.
  for (const bool port : {false, true}) {
    const uint16_t code = port ? kPortCode : kDigital;
    SWalkRecording r = Plain(std::string(port ? "a port item" : "a digital item") + " stamped back in its sequence", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    std::vector<int64_t> at;
    for (uint32_t i = 0; i < 4; ++i) {
      CBoardItems items = CBoardItems().Analog(kContinuous, Samples(1000 + 10 * i), 1000 + 10 * i);
      at.push_back(b.BoardData(1, port ? items.Port(kPortCode, 5, 51 + i) : items.Digital(kDigital, 51 + i, 1)));
    }
    b.EndMark();
    r.clean = b;
    // After the analog item: the event's code, then a port's value, then its stamp.
    b.PatchI32(at[2] + kStampWord + 4 + 2 + (port ? 2 : 0), 40);
    r.stamps = {1000, 1010, 1020, 1030};
    r.events = {{code, 51}, {code, 52}, {code, 54}};
    r.loss = EDataLoss::eCollision;
    table.push_back(std::move(r));
  }
  damaged(
      "a block stamped ahead onto a later block's samples", {1000, 1010, 1020, 1030, 1040},
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchI32(at[1] + kStampWord, 1030); },
      {1000, 1020, 1030, 1040}, EDataLoss::eCollision);
  damaged(
      "a block stamped ahead partly onto the next block's samples", {1000, 1010, 1020, 1030, 1040},
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchI32(at[1] + kStampWord, 1015); },
      {1000, 1020, 1030, 1040}, EDataLoss::eCollision);
  damaged(
      "a block stamped onto an earlier block's samples", four,
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchI32(at[2] + kStampWord, 1000); },
      {1000, 1010, 1030}, EDataLoss::eCollision);
  damaged(
      "without header times, a block stamped back into a gap of its channel", {1000, 1010, 1030, 1040, 1050},
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchI32(at[3] + kStampWord, 1020); },
      {1000, 1010, 1030, 1050}, EDataLoss::eCollision);
  // Length words of definition records that reach over the first data
  // record: the header's (its link says where it ends), a port record's
  // (stepped over by its length; its name says where it ends), and that of
  // a channel record met among the data (its link says where it ends).
  for (const bool old : {false, true}) {
    const SLayout layout = old ? SLayout{.header = {.length = 40, .appVersion = 50},
                                         .newBoardLayout = false,
                                         .newDigitalLayout = false,
                                         .portLayout = 1}
                               : map3;
    const std::string form = old ? ", MapFormat 1 with the old layouts" : "";
    for (const bool header : {false, true}) {
      if (header && old) continue;  // a header of 40 bytes has no link to follow
      SWalkRecording r = Plain(std::string(header ? "the header's" : "a port record's") +
                                   " length word reaching over the first data record" + form,
                               layout);
      CMapFileBuilder& b = r.file;
      const int64_t port = Define(b, layout);
      const int64_t first = Block(b, 1000);
      for (uint32_t t : {1010u, 1020u}) Block(b, t);
      b.EndMark();
      r.clean = b;
      const int64_t at = header ? 0 : port;
      b.PatchU16(at, static_cast<uint16_t>(first + kBlockBytes - at));  // onto the second block
      r.stamps = three;
      table.push_back(std::move(r));
    }
  }
  {
    SWalkRecording r = Plain("a channel record among the data whose length word reaches over the next block", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t channel = b.Channel(ContinuousChannel());
    const int64_t next = Block(b, 1010);
    Block(b, 1020);
    b.EndMark();
    r.clean = b;
    b.PatchU16(channel, static_cast<uint16_t>(next + kBlockBytes - channel));  // onto the block after it
    r.stamps = three;
    table.push_back(std::move(r));
  }
  // A port's channel record whose number is damaged into one that names no
  // channel and no control item: its event is lost, and said to be.
  for (const int16_t number : {int16_t(0), int16_t(-1)}) {
    SWalkRecording r = Plain("a channel record whose number is damaged to " + std::to_string(number), map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t event = b.ChannelData(12000, {0x0005, 51, 0});
    Block(b, 1010);
    Block(b, 1020);
    b.ChannelData(12000, {0x0005, 52, 0});
    b.EndMark();
    r.clean = b;
    b.PatchU16(event + 4, static_cast<uint16_t>(number));
    r.stamps = three;
    r.events = {{kPortCode, 52}};
    r.loss = EDataLoss::eUndecoded;
    table.push_back(std::move(r));
  }
  {
    // The stream record's own size says where the record ends: nothing lost.
    SWalkRecording r = Plain("a stream event record whose length word reaches over the next block", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t event = b.StreamEvent(1005, CMapFileBuilder::TextMessageRecord(1, 1005, "note"));
    const int64_t next = Block(b, 1010);
    Block(b, 1020);
    b.EndMark();
    r.clean = b;
    b.PatchU16(event, static_cast<uint16_t>(next + kBlockBytes - event));
    r.stamps = three;
    r.stream = true;
    table.push_back(std::move(r));
  }
  {
    // The restart item's value and the marker after it damaged to -1: a
    // negative code no map file has, which holds no words.
    SWalkRecording r = Plain("a board block's control items damaged into a code no map file has", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    b.BoardData(1, CBoardItems()
                       .Code(-111, {1})
                       .Restart(0xFFFF)
                       .Code(-1)
                       .Erase(kContinuous, 990, 999)
                       .Analog(kContinuous, Samples(1000), 1000));
    for (uint32_t t : {1010u, 1020u}) Block(b, t);
    b.EndMark();
    r.stamps = three;
    r.erases = {{990, 999}};
    table.push_back(std::move(r));
  }
  // An event's stamp zeroed: its channel's first event, of a digital
  // channel, a port or a compact digital channel. A recording that starts 3 s
  // after the board clock (more than the span's margin of 1 s) has no data
  // at 0, whether its header's times say so or its data's span: the event
  // lies outside the recording.
  for (const uint16_t code : {kDigital, kPortCode, kCompact}) {
    for (const bool timed : {true, false}) {
      const uint32_t first = 60000;  // 3 s at 20 kHz
      SLayout layout = map3;
      if (code == kCompact) layout = {.header = {.appVersion = 60, .mapFormat = 4}, .portLayout = 4, .compact = true};
      layout.firstStamp = first;
      if (timed) layout.lastStamp = first + 30;
      const std::string kind = code == kDigital ? "a digital" : code == kPortCode ? "a port" : "a compact digital";
      SWalkRecording r = Plain(kind + " channel's first event stamped 0, " +
                                   (timed ? "the header's times borne out" : "without header times"),
                               layout);
      CMapFileBuilder& b = r.file;
      Define(b, layout);
      std::vector<int64_t> at;
      for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t stamp = first + 10 * i, event = first / 20 + i;  // the event at 1 kHz
        CBoardItems items = CBoardItems().Analog(kContinuous, Samples(stamp), stamp);
        at.push_back(b.BoardData(1, code == kPortCode ? items.Port(int16_t(code), 5, event)
                                                      : items.Digital(int16_t(code), event, int16_t(i % 2))));
        r.stamps.push_back(stamp);
        if (i > 0) r.events.push_back({code, event});
      }
      b.EndMark();
      r.clean = b;
      // After the analog item: the event's code, then a port's value, then its stamp.
      b.PatchI32(at[0] + kStampWord + 4 + 2 + (code == kPortCode ? 2 : 0), 0);
      r.loss = EDataLoss::eOutsideSpan;
      table.push_back(std::move(r));
    }
  }
  // ---- Bytes put into or taken out of a block whose items still fill its
  // length word: the word now leads into the bytes around the next record.
  // The block's damaged item is lost; the records after it, of any kind,
  // are found where they lie ----
  {
    // The item's stamp, read 6 bytes early, lies far beyond the recording.
    SWalkRecording r = Plain("six bytes inserted into a block's item, a port record after the block", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t hit = Block(b, 1010);
    b.ChannelData(12000, {0x0005, 51, 0});
    Block(b, 1020);
    Block(b, 1030);
    b.EndMark();
    r.clean = b;
    b.Insert(hit + kFirstSample + 5, {0xCF, 0x1D, 0x33, 0x39, 0x4B, 0x87});
    r.stamps = {1000, 1020, 1030};
    r.events = {{kPortCode, 51}};
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  {
    // The block's length word now reaches into the port record after it.
    SWalkRecording r = Plain("three bytes deleted from a block's item, a port record after the block", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t hit = Block(b, 1010);
    b.ChannelData(12000, {0x0005, 51, 0});
    for (uint32_t t : {1020u, 1030u, 1040u}) Block(b, t);  // enough records for the data's span
    b.EndMark();
    r.clean = b;
    b.Erase(hit + kFirstSample + 5, 3);
    r.stamps = {1000, 1020, 1030, 1040};
    r.events = {{kPortCode, 51}};
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  {
    // A byte of the stamp of a digital item, the block's last: the channel
    // item before it is kept, the next block is found one byte early.
    SWalkRecording r = Plain("one byte deleted from the stamp of a block's last item", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t hit = b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(1010), 1010).Digital(kDigital, 51, 1));
    b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(1020), 1020).Digital(kDigital, 52, 0));
    Block(b, 1030);
    b.EndMark();
    r.clean = b;
    b.Erase(hit + kBlockBytes + 2 + 1, 1);  // after the analog item and the digital item's code
    r.stamps = {1000, 1010, 1020, 1030};
    r.events = {{kDigital, 52}};
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  {
    // A stream event after the damaged block is found too.
    SWalkRecording r = Plain("two bytes inserted into a block's stamp, a stream event after the block", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t hit = Block(b, 1010);
    b.StreamEvent(1015, CMapFileBuilder::TextMessageRecord(1, 1015, "note"));
    Block(b, 1020);
    b.EndMark();
    r.clean = b;
    b.Insert(hit + kStampWord + 1, {0x7F, 0x7F});
    r.stamps = {1000, 1020};
    r.stream = true;
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  // ---- Bytes taken out of a block that pull the next record into its
  // length word: nothing of the block after its damaged item is read ----
  {
    // The code's high byte: the item reads as another code, and the block
    // seems to fill its length.
    SWalkRecording r = Plain("one byte deleted from the code of a block's item, a port record after the next block", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t hit = Block(b, 1010);
    b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(1020), 1020).Digital(kDigital, 52, 1));
    b.ChannelData(12000, {0x0005, 53, 0});
    for (uint32_t t : {1030u, 1040u}) Block(b, t);
    b.EndMark();
    r.clean = b;
    b.Erase(hit + kFirstSample - 1, 1);
    r.stamps = {1000, 1020, 1030, 1040};
    r.events = {{kDigital, 52}, {kPortCode, 53}};
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  {
    // The samples of the last block, as many bytes as the end mark: its
    // stamp reads bytes of the digital item, a time the data could hold.
    SWalkRecording r = Plain("five bytes deleted from the last block's samples", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    for (uint32_t t : {1000u, 1010u, 1020u}) Block(b, t);
    const int64_t hit = b.BoardData(1, CBoardItems().Analog(kContinuous, Samples(1030), 1030).Digital(kDigital, 61, 1));
    b.StreamEvent(1035, CMapFileBuilder::TextMessageRecord(1, 1035, "note"));
    b.EndMark();
    r.clean = b;
    b.Erase(hit + kFirstSample + 8, 5);
    r.stamps = {1000, 1010, 1020};
    r.stream = true;
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  // ---- header times and stamps judged to the tick ----
  {
    // Header times the data do not bear out: far before the data (the data
    // run past a second after them), or one block after the data's own.
    // The data's span stands for them, whatever lies within a second.
    const std::vector<uint32_t> paused = {1000, 1010, 1020, 1030, 30000, 30010, 30020};
    struct SHeaderCase {
      std::string what;
      std::vector<uint32_t> blocks;
      double start, end;
    };
    for (const SHeaderCase& c : std::vector<SHeaderCase>{
             {"a tiny fraction of a second, the data running past a second", paused, 1e-300, 2e-300},
             {"one block later than the data's", four, 1010 / 20000.0, 1049 / 20000.0}}) {
      SLayout timed = map3;
      timed.lastStamp = c.blocks.back();
      const std::pair<double, double> header = {c.start, c.end};
      damaged(
          "header times that are " + c.what, c.blocks,
          [header](CMapFileBuilder& b, const std::vector<int64_t>&) { b.SetHeaderTimes(header.first, header.second); },
          c.blocks, EDataLoss::eNone, timed);
    }
  }
  // Events stamped outside the recording the header's times bear out, by
  // less than a second: its first event stamped 0, 50 ms before the first
  // sample, an event 0.5 s after the last sample. Each is left out, and the
  // recording's start stays where its samples begin.
  for (const uint16_t code : {kDigital, kPortCode}) {
    for (const bool late : {false, true}) {
      SLayout layout = map3;
      layout.lastStamp = 1030;
      const std::string kind = code == kDigital ? "a digital" : "a port";
      SWalkRecording r = Plain(kind + (late ? " event stamped half a second after the last sample"
                                            : " channel's first event stamped 0, 50 ms before the first sample"),
                               layout);
      CMapFileBuilder& b = r.file;
      Define(b, layout);
      std::vector<int64_t> at;
      for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t stamp = 1000 + 10 * i, event = 50 + i / 2;  // the event at 1 kHz
        CBoardItems items = CBoardItems().Analog(kContinuous, Samples(stamp), stamp);
        at.push_back(b.BoardData(1, code == kPortCode ? items.Port(int16_t(code), uint16_t(5 + i), event)
                                                      : items.Digital(int16_t(code), event, int16_t(i % 2))));
        r.stamps.push_back(stamp);
        if (late ? i < 3 : i > 0) r.events.push_back({code, event});
      }
      b.EndMark();
      r.clean = b;
      // After the analog item: the event's code, then a port's value, then its stamp.
      const int64_t stamp = kStampWord + 4 + 2 + (code == kPortCode ? 2 : 0);
      b.PatchI32((late ? at[3] : at[0]) + stamp, late ? 551 : 0);
      r.loss = EDataLoss::eOutsideSpan;
      table.push_back(std::move(r));
    }
  }
  // An event stamped ahead of the data around it, past the next event of
  // its channel: it is the damaged one, the sound one after it is kept.
  for (const uint16_t code : {kDigital, kPortCode}) {
    for (const size_t moved : {size_t(0), size_t(1)}) {
      SWalkRecording r = Plain(std::string(code == kDigital ? "a digital" : "a port") + " channel's " +
                                   (moved == 0 ? "first" : "second") + " event stamped forward past the next one",
                               map3);
      CMapFileBuilder& b = r.file;
      Define(b, map3);
      std::vector<int64_t> at;
      for (uint32_t i = 0; i < 6; ++i) {
        const uint32_t stamp = 1000 + 100 * i, event = 50 + 5 * i;  // the event at 1 kHz
        CBoardItems items = CBoardItems().Analog(kContinuous, Samples(stamp), stamp);
        at.push_back(b.BoardData(1, code == kPortCode ? items.Port(int16_t(code), uint16_t(5 + i), event)
                                                      : items.Digital(int16_t(code), event, int16_t(i % 2))));
        r.stamps.push_back(stamp);
        if (i != moved) r.events.push_back({code, event});
      }
      b.EndMark();
      r.clean = b;
      b.PatchI32(at[moved] + kStampWord + 4 + 2 + (code == kPortCode ? 2 : 0), 62);  // between the third and fourth
      r.loss = EDataLoss::eCollision;
      table.push_back(std::move(r));
    }
  }
  // Erase items whose stamps are damaged to 0 or to the last stamp there is.
  for (const uint32_t stamp : {0u, UINT32_MAX}) {
    SLayout timed = map3;
    timed.lastStamp = 1020;
    SWalkRecording r = Plain("an erase item stamped " + std::to_string(stamp), timed);
    CMapFileBuilder& b = r.file;
    Define(b, timed);
    Block(b, 1000);
    const int64_t block =
        b.BoardData(1, CBoardItems().Erase(kContinuous, 1005, 1008).Analog(kContinuous, Samples(1010), 1010));
    Block(b, 1020);
    b.EndMark();
    r.clean = b;
    b.PatchI32(block + 6 + 4, static_cast<int32_t>(stamp));  // the item's code and target, then first and last
    b.PatchI32(block + 6 + 8, static_cast<int32_t>(stamp));
    r.stamps = three;
    r.loss = EDataLoss::eOutsideSpan;
    table.push_back(std::move(r));
  }
  {
    // Bytes put into the first block after a pause, eight bytes in: its item
    // reads two made-up samples and a stamp inside the pause. The block is
    // left out, never written; the blocks after it are found.
    SLayout timed = map3;
    timed.lastStamp = 21020;
    SWalkRecording r = Plain("four bytes inserted into the first block after a pause of a second", timed);
    CMapFileBuilder& b = r.file;
    Define(b, timed);
    for (uint32_t t : {1000u, 1010u, 1020u}) Block(b, t);
    const int64_t hit = Block(b, 21000);
    for (uint32_t t : {21010u, 21020u}) Block(b, t);
    b.EndMark();
    r.clean = b;
    b.Insert(hit + kFirstSample, {0x6C, 0xDF, 0xCD, 0x45});
    r.stamps = {1000, 1010, 1020, 21010, 21020};
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  // Records whose type byte turned into another record's type, their bytes
  // still theirs: damage, lost and said, never passed over unsaid.
  damaged(
      "a board block whose type letter turned into a stream event's ('E')", three,
      [](CMapFileBuilder& b, const std::vector<int64_t>& at) { b.PatchU8(at[1] + 2, 'E'); }, {1000, 1020},
      EDataLoss::eSkipped);
  for (const char letter : {'2', 'E'}) {
    SWalkRecording r = Plain(std::string("a mark whose type letter turned into '") + letter + "'", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t mark = b.Mark(kContinuous, 7);
    for (uint32_t t : {1010u, 1020u}) Block(b, t);
    b.EndMark();
    r.clean = b;
    b.PatchU8(mark + 2, static_cast<uint8_t>(letter));
    r.stamps = three;
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  {
    SWalkRecording r = Plain("a stream event whose type letter turned into a definition's ('2')", map3);
    CMapFileBuilder& b = r.file;
    Define(b, map3);
    Block(b, 1000);
    const int64_t event = b.StreamEvent(1005, CMapFileBuilder::TextMessageRecord(1, 1005, "note"));
    for (uint32_t t : {1010u, 1020u}) Block(b, t);
    b.EndMark();
    r.clean = b;
    b.PatchU8(event + 2, '2');
    r.stamps = three;
    r.loss = EDataLoss::eSkipped;
    table.push_back(std::move(r));
  }
  // Erase items whose stamps contradict each other or the recording, one
  // stamp damaged: left out.
  for (const auto& [what, first] :
       std::vector<std::pair<std::string, uint32_t>>{{"past its last", 1009}, {"0, its last inside", 0}}) {
    SLayout timed = map3;
    timed.lastStamp = 1020;
    SWalkRecording r = Plain("an erase item whose first stamp is " + what, timed);
    CMapFileBuilder& b = r.file;
    Define(b, timed);
    Block(b, 1000);
    const int64_t block =
        b.BoardData(1, CBoardItems().Erase(kContinuous, 1003, 1008).Analog(kContinuous, Samples(1010), 1010));
    Block(b, 1020);
    b.EndMark();
    r.clean = b;
    b.PatchI32(block + 6 + 4, static_cast<int32_t>(first));  // the item's code and target, then its first stamp
    r.stamps = three;
    r.loss = EDataLoss::eOutsideSpan;
    table.push_back(std::move(r));
  }
  for (SWalkRecording& r : table)
    if (r.clean.Bytes().empty()) r.clean = r.file;
  return table;
}

std::string SaveWalkRecording(const SWalkRecording& recording, const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name + recording.extension;
  recording.file.Save(path);
  return path;
}

}  // namespace walkfiles
