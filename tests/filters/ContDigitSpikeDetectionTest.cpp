/*
 * Tests the stage that cuts spike windows from a continuous channel at the times of digital
 * events, one unit per digital channel. Each test builds a record stream with the pipebuild
 * helpers. RunParts feeds the stream through input and output pipes one part per Process call and
 * collects the records written. The tests then check the emitted spike records, the announcing
 * level record, the statistics text and the refused offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/FilterContDigitSpikeDetection.h"
#include "filters/Pipe.h"
#include "filters/PipeRecords.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/PipeRecordBuilder.h"

namespace {

using pipebuild::Bytes;

constexpr uint16_t kSource = 1;
// Output channel number of the cut spikes, which Spikes uses to pick them out.
constexpr uint16_t kSpike = 601;
constexpr double kRate = 24000;

SContDigitChannelOptions Entry(int keepOverlap = 0) {
  SContDigitChannelOptions e;
  e.sourceChannel = kSource;
  e.spikeChannel = kSpike;
  e.spikeName = "S1";
  e.keepOverlap = keepOverlap;
  // At 24000 samples per second, -0.5 ms is -12 samples, 1.5 ms is 36 and 100 ms is 2400.
  e.t2Ms = -0.5f;      // -12 samples
  e.lengthMs = 1.5f;   // 36
  e.bufferMs = 100;    // 2400
  e.digitalCount = 3;
  // Digital channels 11, 12 and 13 stand for units 1, 2 and 3; an event on channel 12 yields unit
  // 2 below.
  e.digital[0] = 11;
  e.digital[1] = 12;
  e.digital[2] = 13;
  return e;
}

CFilterContDigitSpikeDetectionParams Params(const SContDigitChannelOptions& entry) {
  CFilterContDigitSpikeDetectionParams p;
  p.Create(1, 0);
  p.AddChannel(entry);
  return p;
}

// Each sample's value is its position mod 1000, so any cut sample can be checked against its
// position.
int16_t SampleAt(uint32_t position) { return static_cast<int16_t>(position % 1000); }

// Builds one data record for the source channel whose time stamp is its first position.
Bytes ContinuousBlock(uint32_t first, uint32_t n) {
  std::vector<int16_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = SampleAt(first + i);
  return pipebuild::Data(kSource, v, first);
}

Bytes Definitions(uint16_t blockSize) {
  pipebuild::SHead c;
  c.number = kSource;
  c.rate = kRate;
  Bytes out = pipebuild::Concat({pipebuild::WorkspaceHeader(4), pipebuild::Continuous(c, blockSize)});
  for (uint16_t k = 0; k < 3; ++k) {
    pipebuild::SHead d;
    d.number = static_cast<uint16_t>(11 + k);
    // The names D1..D3 set here are the ones the statistics text reports as "Matched As D1" and so
    // on.
    d.flags = 0x25;
    d.rate = kRate;
    d.name = "D" + std::to_string(k + 1);
    pipebuild::Append(out, pipebuild::Digital(d));
  }
  return out;
}

// Feeds the parts one Process call each; returns the records written.
std::vector<Bytes> RunParts(const std::vector<Bytes>& parts, const SContDigitChannelOptions& entry,
                            std::vector<size_t>* recordsAfterPart = nullptr) {
  // Each pipe is built with 70000 and 64, room for the full 2400-sample buffer of the tests.
  CPipe input(70000, 64);
  CPipe output(70000, 64);
  CFilterContDigitSpikeDetection stage;
  auto params = Params(entry);
  EXPECT_EQ(stage.Init(&params), eOK);
  stage.SetInputPipe(&input);
  stage.SetOutputPipe(&output);
  pipefeed::CPipeFeeder feeder(input);
  std::vector<Bytes> records;
  for (const Bytes& part : parts) {
    feeder.QueueBlock(part);
    feeder.CommitAll();
    // Each part is committed whole, so every Process call is expected to run until the input is
    // empty.
    EXPECT_EQ(stage.Process(), eEmptyPipe);
    for (Bytes& r : pipebuild::SplitRecords(pipefeed::Join(pipefeed::TakeBlocks(output)))) records.push_back(r);
    // Keeps the running count of records after each part, so a test can see when a spike first
    // appears.
    if (recordsAfterPart) recordsAfterPart->push_back(records.size());
  }
  return records;
}

std::vector<Bytes> Spikes(const std::vector<Bytes>& records) {
  std::vector<Bytes> out;
  for (const Bytes& r : records)
    if (r[2] == 'd' && piperec::ReadDataHeader(r.data()).number == kSpike) out.push_back(r);
  return out;
}

}  // namespace

TEST(ContDigitSpikeDetection, CutsTheUnitsWindowOnceItHasArrived) {
  // An event of unit 2 at 1.0 s: samples 23988..23999+24 once position 24024 is in.
  std::vector<Bytes> parts = {Definitions(24)};
  Bytes blocks;
  // Blocks start at 23904 and run through 24023, so the window 23988..24023 is complete after this
  // part.
  for (uint32_t at = 23904; at < 24024; at += 24) pipebuild::Append(blocks, ContinuousBlock(at, 24));
  parts.push_back(pipebuild::Concat({blocks, pipebuild::Data(12, {1}, 24000)}));
  parts.push_back(ContinuousBlock(24024, 24));
  std::vector<size_t> after;
  const std::vector<Bytes> records = RunParts(parts, Entry(), &after);
  const std::vector<Bytes> spikes = Spikes(records);
  ASSERT_EQ(spikes.size(), 1u);
  // Not before the block holding 24024.
  EXPECT_EQ(Spikes(std::vector<Bytes>(records.begin(), records.begin() + static_cast<long>(after[1]))).size(), 0u);
  const piperec::SDataHeader h = piperec::ReadDataHeader(spikes[0].data());
  // 24000 minus the 12-sample offset gives 23988.
  EXPECT_EQ(h.timeStamp, 23988u);
  EXPECT_EQ(h.unit, 2);
  ASSERT_EQ(piperec::GetSampleCount(spikes[0].data()), 36u);
  for (uint32_t k = 0; k < 36; ++k) {
    int16_t v = 0;
    std::memcpy(&v, spikes[0].data() + piperec::kDataHeaderSize + 2 * k, 2);
    EXPECT_EQ(v, SampleAt(23988 + k));
  }
  // The trigger record itself passes; the spike channel is announced.
  int triggers = 0, levels = 0;
  for (const Bytes& r : records) {
    if (r[2] == 'd' && piperec::ReadDataHeader(r.data()).number == 12) ++triggers;
    if (r[2] == 'L') {
      ++levels;
      EXPECT_EQ(piperec::ReadLevelTail(r.data()).blockSize, 36);
    }
  }
  EXPECT_EQ(triggers, 1);
  EXPECT_EQ(levels, 1);
}

TEST(ContDigitSpikeDetection, OverlapsAreDroppedUnlessKeptAndStatisticsCountUnits) {
  Bytes data;
  for (uint32_t at = 0; at < 2400; at += 100) pipebuild::Append(data, ContinuousBlock(at, 100));
  // Unit 1 fires at 1000 and again at 1010, which falls inside the first 36-sample window; channel
  // 12 carries the value 0.
  const Bytes events = pipebuild::Concat({pipebuild::Data(11, {1}, 1000), pipebuild::Data(11, {1}, 1010),
                                          pipebuild::Data(13, {1}, 1500), pipebuild::Data(12, {0}, 1700)});
  for (int keep : {0, 1}) {
    const std::vector<Bytes> records = RunParts({Definitions(100), events, data}, Entry(keep));
    const std::vector<Bytes> spikes = Spikes(records);
    // Without keepOverlap the event at 1010 is dropped, leaving 1000 and 1500; with it there are
    // three spikes, and unit 2 has none.
    ASSERT_EQ(spikes.size(), keep ? 3u : 2u);
    EXPECT_EQ(piperec::ReadDataHeader(spikes[0].data()).unit, 1);
    EXPECT_EQ(piperec::ReadDataHeader(spikes.back().data()).unit, 3);
    // The last statistics record.
    std::string text;
    uint16_t size = 0;
    for (const Bytes& r : records)
      if (r[2] == 'M' && piperec::GetSubType(r.data()) == 5) {
        size = piperec::GetSize(r.data());
        text.assign(r.begin() + 6, r.begin() + size);
      }
    const std::string expected = keep ? "Channel=S1&Potential Spike=3&Matched As D1=2&Matched As D2=0&Matched As D3=1&"
                                        "Potential Unsorted Spikes=0"
                                      : "Channel=S1&Potential Spike=2&Matched As D1=1&Matched As D2=0&Matched As D3=1&"
                                        "Potential Unsorted Spikes=0";
    ASSERT_EQ(expected.size(), 104u);
    // Six header bytes, 104 text bytes and the newline plus NUL give 112.
    EXPECT_EQ(size, 112);
    EXPECT_EQ(text, expected + std::string("\n\0", 2));
  }
}

TEST(ContDigitSpikeDetection, WaitingTriggerIsKeptWhenALaterOneIsCut) {
  // Unit 1 cuts 120 samples after its event, unit 2 before it: the later
  // unit-2 trigger is cut first and the unit-1 trigger still follows.
  SContDigitChannelOptions entry = Entry();
  // Unit 1 cuts from 1000+120=1120, but unit 2 cuts from 1010-12=998, so the later trigger's
  // window is complete first.
  entry.t1Ms = 5;  // 120 samples
  Bytes first;
  for (uint32_t at = 0; at < 1100; at += 100) pipebuild::Append(first, ContinuousBlock(at, 100));
  const Bytes events = pipebuild::Concat({pipebuild::Data(11, {1}, 1000), pipebuild::Data(12, {1}, 1010)});
  Bytes rest;
  for (uint32_t at = 1100; at < 1400; at += 100) pipebuild::Append(rest, ContinuousBlock(at, 100));
  std::vector<uint32_t> times;
  for (const Bytes& r : Spikes(RunParts({Definitions(100), events, first, rest}, entry)))
    times.push_back(piperec::ReadDataHeader(r.data()).timeStamp);
  EXPECT_EQ(times, (std::vector<uint32_t>{998, 1120}));
}

TEST(ContDigitSpikeDetection, FourteenthUnitIsIgnored) {
  CChannelContDigitDetectionFifo fifo;
  fifo.SetName("S");
  // Registers 14 units, and the text is expected to name only the first 13.
  for (int k = 1; k <= 14; ++k) fifo.RegisterUnit("U" + std::to_string(k));
  const std::string text = fifo.StatisticsText();
  EXPECT_NE(text.find("Matched As U13=0&"), std::string::npos);
  EXPECT_EQ(text.find("U14"), std::string::npos);
}

// An offset of more samples, either way, than a count of samples holds is
// never cut anywhere else (at the event itself, say): the channel is refused.
TEST(ContDigitSpikeDetection, OffsetBeyondACountOfSamplesCutsNoSegment) {
  // Huge offsets either way must produce no spike records.
  for (const float offset : {1e30f, -1e30f}) {
    SCOPED_TRACE(offset);
    SContDigitChannelOptions entry = Entry();
    entry.t2Ms = offset;
    Bytes blocks;
    for (uint32_t at = 0; at < 1400; at += 100) pipebuild::Append(blocks, ContinuousBlock(at, 100));
    const std::vector<Bytes> records = RunParts({Definitions(100), pipebuild::Data(12, {1}, 1000), blocks}, entry);
    EXPECT_TRUE(Spikes(records).empty());
  }
}
