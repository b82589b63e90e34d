/*
 * Tests the online-to-offline tagging stage, which gives spikes of a configured channel a unit
 * taken from events on its digital channels. An event within the tolerance of a spike's time gives
 * the digital channel's position in the entry (first = 1), and otherwise the unit stays 0. Helpers
 * build a definition section, spike and event records, and a rig that keeps one stage between two
 * pipes so input can be fed in steps. Tests cover the tolerance formula, the matching window and
 * shifts, which records pass, how long spikes are held, and the statistics text. They also check
 * that a small output pipe changes nothing, and that the parameters keep and copy their entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/FilterOnLineToOffLineTagging.h"
#include "filters/PipeRecords.h"
#include "tests/filters/support/StageRun.h"

namespace {

using pipebuild::Bytes;

constexpr uint16_t kContinuous = 1;
constexpr uint16_t kSpike = 601;
constexpr double kSpikeRate = 24000;  // 24 samples per ms
constexpr double kEventRate = 10000;  // 10 per ms
// Four samples, so a spike stamped t has its last sample at t + 3.
const std::vector<int16_t> kShape = {10, 20, 30, 40};

pipebuild::SHead Head(uint16_t number, uint16_t kind, double rate, const std::string& name) {
  pipebuild::SHead h;
  h.number = number;
  h.flags = static_cast<uint16_t>(0x20 | kind);
  h.rate = rate;
  h.name = name;
  return h;
}

// Digital channels 7, 9 and 11 in entry slots 0 to 2, matched as units 1 to 3, all with the same
// shift.
CFilterOnLineToOffLineTaggingParams Params(int digitalShiftMs = 0) {
  STaggingChannelOptions entry;
  entry.spikeChannel = kSpike;
  entry.digitalCount = 3;
  entry.digital[0] = {7, digitalShiftMs};
  entry.digital[1] = {9, digitalShiftMs};
  entry.digital[2] = {11, digitalShiftMs};
  CFilterOnLineToOffLineTaggingParams p;
  p.Create(1);
  p.AddChannel(entry);
  return p;
}

// Header, a continuous channel, the spike channel and digital channels 7, 9, 11.
Bytes Definitions(double spikeRate = kSpikeRate) {
  // The digital channels run at 10 samples per ms; the spike channel's rate can be changed to test
  // other tolerances.
  return pipebuild::Concat({pipebuild::WorkspaceHeader(5), pipebuild::StartOfSaving(0, "recPost"),
                            pipebuild::Continuous(Head(kContinuous, 1, kSpikeRate, "A1"), 24),
                            pipebuild::Level(Head(kSpike, 2, spikeRate, "S1"), 4, 1, 1, 0.1f, 0.1f, 100),
                            pipebuild::Digital(Head(7, 5, kEventRate, "D7")),
                            pipebuild::Digital(Head(9, 5, kEventRate, "D9")),
                            pipebuild::Digital(Head(11, 5, kEventRate, "D11"))});
}

Bytes Spike(uint32_t timeStamp) { return pipebuild::Data(kSpike, kShape, timeStamp); }
// A one-sample record; a value of 0 is no event.
Bytes Event(uint16_t channel, uint32_t timeStamp, int16_t value = 1) {
  return pipebuild::Data(channel, {value}, timeStamp);
}

// The parameters are taken by value, so the copy Init sees lives for the whole RunStage call.
SStageRun Tag(const Bytes& stream, CFilterOnLineToOffLineTaggingParams params = Params()) {
  CFilterOnLineToOffLineTagging stage;
  EXPECT_EQ(stage.Init(&params), eOK);
  return RunStage(stage, stream);
}

// A tagging stage between an input pipe with a feeder and an output pipe.
struct STagRig {
  // Input is declared before feeder, so the feeder is built on a pipe that already exists. Init
  // runs in the body, after params has been set up.
  STagRig(int outputBlockSize, int outputBlocks)
      : input(4096, 64), output(outputBlockSize, outputBlocks), feeder(input) {
    EXPECT_EQ(stage.Init(&params), eOK);
    stage.SetInputPipe(&input);
    stage.SetOutputPipe(&output);
  }
  // Feeds with 4096-byte cuts, matching the input block size, and commits at once.
  void Queue(const Bytes& stream) {
    feeder.Queue(stream, pipefeed::WriterCuts(stream, 4096));
    feeder.CommitAll();
  }
  CFilterOnLineToOffLineTaggingParams params = Params();
  CFilterOnLineToOffLineTagging stage;
  CPipe input, output;
  pipefeed::CPipeFeeder feeder;
};

// Keeps only data records (type byte 'd') of the spike channel, in output order.
std::vector<piperec::SDataHeader> SpikesOut(const std::vector<Bytes>& records) {
  std::vector<piperec::SDataHeader> spikes;
  for (const Bytes& r : records)
    if (r[2] == 'd' && piperec::ReadDataHeader(r.data()).number == kSpike)
      spikes.push_back(piperec::ReadDataHeader(r.data()));
  return spikes;
}

}  // namespace

TEST(Tagging, ToleranceIsFiveSpikeSamplesButAtLeastHalfAMillisecond) {
  // Five spike samples in ms, but at least 0.5: 5/24 ≈ 0.21 becomes 0.5, while 5/5 = 1.0 and 5/1 =
  // 5.0 stand.
  EXPECT_DOUBLE_EQ(CFilterOnLineToOffLineTagging::Tolerance(24000), 0.5);
  EXPECT_DOUBLE_EQ(CFilterOnLineToOffLineTagging::Tolerance(5000), 1.0);
  EXPECT_DOUBLE_EQ(CFilterOnLineToOffLineTagging::Tolerance(1000), 5.0);
}

TEST(Tagging, SpikeTakesTheUnitOfAnEventWithinTheTolerance) {
  // The spike at 100.0 ms (2400 at 24 kHz); events in 10 kHz samples.
  struct SCase {
    const char* what;
    uint16_t digital;
    uint32_t eventAt;
    bool eventFirst;
    int digitalShiftMs;
    double spikeRate;
    uint8_t unit;
  } cases[] = {
      {"100.3 ms, event later", 9, 1003, false, 0, kSpikeRate, 2},
      {"100.3 ms, event earlier", 9, 1003, true, 0, kSpikeRate, 2},
      {"99.7 ms", 9, 997, true, 0, kSpikeRate, 2},
      {"100.6 ms", 9, 1006, false, 0, kSpikeRate, 0},
      {"99.4 ms", 9, 994, true, 0, kSpikeRate, 0},
      {"first digital channel", 7, 1000, false, 0, kSpikeRate, 1},
      {"third digital channel", 11, 1000, true, 0, kSpikeRate, 3},
      {"shifted 1 ms, 101.3 ms", 9, 1013, false, 1, kSpikeRate, 2},
      {"shifted 1 ms, 100.3 ms", 9, 1003, true, 1, kSpikeRate, 0},
      // At 5 kHz the spike (at 500) is at 100 ms too, with a 1 ms tolerance.
      {"5 kHz, 100.8 ms", 9, 1008, false, 0, 5000, 2},
      {"5 kHz, 101.1 ms", 9, 1011, true, 0, 5000, 0},
  };
  for (const SCase& c : cases) {
    // spikeRate / 10 samples is 100 ms at any rate, e.g. 2400 at 24 kHz.
    const Bytes spike = Spike(static_cast<uint32_t>(c.spikeRate / 10));
    const Bytes event = Event(c.digital, c.eventAt);
    Bytes stream = Definitions(c.spikeRate);
    // Swapping the order checks that a match is found whether the event arrives before or after
    // the spike.
    pipebuild::Append(stream, c.eventFirst ? event : spike);
    pipebuild::Append(stream, c.eventFirst ? spike : event);
    pipebuild::Append(stream, pipebuild::StopOfSaving(1.0));
    // The shifted cases show the shift taken off the event time: 101.3 - 1 = 100.3 matches, while
    // 100.3 - 1 = 99.3 is outside 0.5.
    const SStageRun run = Tag(stream, Params(c.digitalShiftMs));
    const auto spikes = SpikesOut(run.records);
    ASSERT_EQ(spikes.size(), 1u) << c.what;
    EXPECT_EQ(spikes[0].unit, c.unit) << c.what;
    EXPECT_EQ(spikes[0].timeStamp, static_cast<uint32_t>(c.spikeRate / 10)) << c.what;
  }
}

TEST(Tagging, ADigitalRecordOfZeroIsNoEventAndEveryRecordButStatusPasses) {
  const Bytes zero = Event(9, 1000, 0);
  const Bytes status = pipebuild::Command('S', 1, {0, 0});
  const Bytes continuous = pipebuild::Data(kContinuous, std::vector<int16_t>(24, 5), 0);
  const Bytes stream =
      pipebuild::Concat({Definitions(), zero, status, continuous, Spike(2400), pipebuild::StopOfSaving(1.0)});
  const SStageRun run = Tag(stream);
  const auto spikes = SpikesOut(run.records);
  ASSERT_EQ(spikes.size(), 1u);
  EXPECT_EQ(spikes[0].unit, 0);
  // Definitions, the zero, the continuous block, the spike, statistics, stop.
  std::vector<Bytes> expected = pipebuild::SplitRecords(Definitions());
  expected.push_back(zero);
  expected.push_back(continuous);
  expected.push_back(Spike(2400));
  // Two records beyond the expected ones: the statistics text and the stop record.
  ASSERT_EQ(run.records.size(), expected.size() + 2);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.records[i], expected[i]) << i;
  EXPECT_EQ(piperec::GetSubType(run.records[expected.size()].data()), piperec::kDisplayText);
  EXPECT_EQ(run.records.back(), pipebuild::StopOfSaving(1.0));
}

TEST(Tagging, SpikesAreHeldForASecondOfDataTimeOrUntilTheStopRecord) {
  STagRig rig(65536, 16);
  std::vector<Bytes> out;
  // Each step feeds more input, drains the output, and returns how many spikes have come out so
  // far.
  auto feed = [&](const Bytes& stream) {
    rig.Queue(stream);
    EXPECT_EQ(rig.stage.Process(), eEmptyPipe);
    for (Bytes& r : pipebuild::SplitRecords(pipefeed::Join(pipefeed::TakeBlocks(rig.output)))) out.push_back(r);
    return SpikesOut(out).size();
  };
  // The spike's last sample at 5000 ms: 120000 at 24 kHz.
  EXPECT_EQ(feed(pipebuild::Concat({Definitions(), Spike(119997)})), 0u);
  // Data ending at 5999.5 ms keeps it; data ending at 6000 ms releases it.
  EXPECT_EQ(feed(pipebuild::Data(kContinuous, std::vector<int16_t>(24, 0), 143964)), 0u);
  // Data ending at 143988 (5999.5 ms) keeps the spike ending at 5000 ms. Data ending at 144000
  // (6000 ms) is a full second later and releases it.
  EXPECT_EQ(feed(pipebuild::Data(kContinuous, std::vector<int16_t>(24, 0), 143976)), 1u);
  // A late event no longer tags a released spike; the stop record writes
  // the next spike at once.
  EXPECT_EQ(feed(pipebuild::Concat({Event(9, 50000), Spike(200000)})), 1u);
  // The event on channel 9 at 50000 (5000 ms) arrives after that spike was released. The stop
  // record then releases the spike at 200000 without waiting a second.
  EXPECT_EQ(feed(pipebuild::StopOfSaving(9.0)), 2u);
  const auto spikes = SpikesOut(out);
  EXPECT_EQ(spikes[0].unit, 0);
  EXPECT_EQ(spikes[1].timeStamp, 200000u);
  EXPECT_EQ(out.back(), pipebuild::StopOfSaving(9.0));
}

TEST(Tagging, StatisticsCountSpikesMatchesAndUnsortedSpikes) {
  // Spike 1 matched on channel 9, spike 2 unmatched.
  const Bytes stream =
      pipebuild::Concat({Definitions(), Event(9, 1002), Spike(2400), Spike(4800), pipebuild::StopOfSaving(1.0)});
  const SStageRun run = Tag(stream);
  std::vector<std::string> texts;
  for (const Bytes& r : run.records)
    if (r[2] == 'M' && piperec::GetSubType(r.data()) == piperec::kDisplayText) {
      // The text starts at byte 6 of the record.
      texts.emplace_back(r.begin() + 6, r.end());
      // The first two bytes hold the record size, low byte first.
      EXPECT_EQ(r.size(), static_cast<size_t>(r[0] | r[1] << 8));
    }
  // 105 characters: odd, so the text and its terminator.
  const std::string text =
      "Channel=S1&Potential Spike=2&Matched As D7=0&Matched As D9=1&Matched As D11=0&Potential Unsorted Spikes=1";
  ASSERT_EQ(texts.size(), 1u);
  // The text is padded to an even length: 105 characters take only the zero, while an even length
  // would take "\n" and the zero.
  EXPECT_EQ(texts[0], text.size() % 2 == 1 ? text + '\0' : text + "\n" + '\0');
}

TEST(Tagging, AFullOutputNeverDuplicatesOrLosesASpike) {
  // Spikes every 50 ms with events for every third, continuous data
  // between: the same records come out through a pipe of two small blocks,
  // drained between calls, as through a large one.
  Bytes stream = Definitions();
  for (uint32_t k = 0; k < 60; ++k) {
    // An event every third spike at 500k + 1 (50k ms + 0.1 ms, within 0.5 ms of spike k). The
    // channel alternates 7 and 9 by parity, so 20 of 60 spikes are tagged.
    if (k % 3 == 0) pipebuild::Append(stream, Event(static_cast<uint16_t>(7 + 2 * (k % 2)), 500 * k + 1));
    pipebuild::Append(stream, Spike(1200 * k));
    pipebuild::Append(stream, pipebuild::Data(kContinuous, std::vector<int16_t>(24, 1), 1200 * k + 600));
  }
  pipebuild::Append(stream, pipebuild::StopOfSaving(3.0));
  auto withoutStatistics = [](std::vector<Bytes> records) {
    // Statistics records are left out of both runs before they are compared.
    std::erase_if(records, [](const Bytes& r) { return r[2] == 'M' && piperec::GetSubType(r.data()) == 5; });
    return records;
  };
  const std::vector<Bytes> expected = withoutStatistics(Tag(stream).records);
  ASSERT_EQ(SpikesOut(expected).size(), 60u);
  int tagged = 0;
  for (const piperec::SDataHeader& h : SpikesOut(expected)) tagged += h.unit != 0;
  EXPECT_EQ(tagged, 20);

  // Two 256-byte output blocks fill quickly, so Process has to stop with eNoEnoughSpaceInPipe and
  // resume after the output is drained.
  STagRig rig(256, 2);
  rig.Queue(stream);
  std::vector<Bytes> blocks;
  int rc = 0;
  int refused = 0;
  // The cap on calls ends the loop if the stage never reaches eEmptyPipe.
  for (int i = 0; i < 10000 && rc != eEmptyPipe; ++i) {
    rc = rig.stage.Process();
    ASSERT_TRUE(rc == eEmptyPipe || rc == eNoEnoughSpaceInPipe) << rc;
    refused += rc == eNoEnoughSpaceInPipe;
    for (Bytes& b : pipefeed::TakeBlocks(rig.output)) blocks.push_back(b);
  }
  EXPECT_GT(refused, 10);
  EXPECT_EQ(withoutStatistics(pipebuild::SplitRecords(pipefeed::Join(blocks))), expected);
}

TEST(Tagging, ParametersHoldTheirEntriesAndInitChecksThem) {
  CFilterOnLineToOffLineTaggingParams p;
  EXPECT_EQ(p.GetLastIndex(), -1);
  ASSERT_EQ(p.Create(2), eOK);
  STaggingChannelOptions entry;
  entry.spikeChannel = 5;
  entry.digitalCount = 14;
  // 14 digital channels are refused with eIllegalValues.
  EXPECT_EQ(p.AddChannel(entry), eIllegalValues);
  entry.digitalCount = 1;
  entry.digital[0] = {3, -2};
  EXPECT_EQ(p.AddChannel(entry), eOK);
  entry.spikeChannel = 6;
  EXPECT_EQ(p.AddChannel(entry), eOK);
  // Create(2) allows two entries, so a third returns eNoEnoughSpaceInBuffer.
  EXPECT_EQ(p.AddChannel(entry), eNoEnoughSpaceInBuffer);
  EXPECT_EQ(p.FindChannel(6), p.GetEntry(1));
  EXPECT_EQ(p.FindChannel(4), nullptr);
  EXPECT_EQ(p.GetEntry(2), nullptr);
  CFilterOnLineToOffLineTaggingParams copy;
  copy.Copy(p);
  ASSERT_NE(copy.FindChannel(5), nullptr);
  EXPECT_EQ(copy.FindChannel(5)->digital[0].shiftMs, -2);
  p.Clear();
  EXPECT_EQ(p.GetEntry(0), nullptr);
  // After Clear no entry is found and no entry can be added.
  EXPECT_EQ(p.AddChannel(entry), eNoEnoughSpaceInBuffer);

  CFilterOnLineToOffLineTagging stage;
  EXPECT_EQ(stage.Init(nullptr), eNullPointer);
  struct COther : AParams {
    COther() : AParams(eParamsSorter) {}
  } other;
  EXPECT_EQ(stage.Init(&other), eInvalidType);
  // Unlike the sorter, this stage keeps the error from a refused Init.
  EXPECT_EQ(stage.GetError(), eInvalidType);
  ASSERT_EQ(stage.Init(&copy), eOK);
  // Channel 3 is the first digital channel of the copied entry, so it maps to unit 1; an unlisted
  // channel maps to 0.
  EXPECT_EQ(stage.FindUnit(3), 1);
  EXPECT_EQ(stage.FindUnit(4), 0);
}
