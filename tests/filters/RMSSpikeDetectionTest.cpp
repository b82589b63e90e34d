/*
 * Tests the RMS spike detection stage on synthetic pipe streams. The signal is noise of exactly
 * ±100 counts with four large spikes planted at known positions and one small bump, cut into data
 * records of 250 samples after a definition section for the source and one other channel. RunStage
 * feeds a stream into an input pipe in writer-sized cuts, runs the stage until its input is empty,
 * and splits the output pipe back into records. The tests check spike positions and the 30 samples
 * each spike carries, the rewritten definitions and channel count, and results that do not depend
 * on the input cuts. They also cover routing of other record kinds, the parameter capacity, and
 * the refusal of time settings that give impossible sample counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/FilterRMSSpikeDetection.h"
#include "filters/Pipe.h"
#include "filters/PipeRecords.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/PipeRecordBuilder.h"

namespace {

using pipebuild::Bytes;

constexpr uint16_t kSource = 1;
// Channel number the detected spikes are written under.
constexpr uint16_t kSpike = 501;
constexpr uint16_t kOther = 2;
// 20 samples per ms, which turns the settings' milliseconds into the sample counts noted in Entry.
constexpr double kRate = 20000;
constexpr uint16_t kBlock = 250;

// One detection entry; each spike record holds pre 10 + post 20 = 30 samples. rmsFactor 5 on noise
// of RMS 100 sets a threshold of 500, which the 300 bump stays under and the 1500 and 3000 peaks
// cross.
SRMSChannelOptions Entry() {
  SRMSChannelOptions e;
  e.sourceChannel = kSource;
  e.spikeChannel = kSpike;
  e.channelName = "Renamed";
  e.spikeName = "Spikes1";
  e.windowMs = 50.01f;  // 1000 samples
  e.preMs = 0.51f;      // 10
  e.postMs = 1.01f;     // 20
  e.deadMs = 1.01f;     // 20
  e.rmsFactor = 5;
  return e;
}

// Capacity for one detection channel and one pass channel; channel 7 is renamed "Passed" when its
// definition goes through.
CFilterRMSSpikeDetectionParams Params(const SRMSChannelOptions& entry) {
  CFilterRMSSpikeDetectionParams p;
  p.Create(1, 1);
  p.AddChannel(entry);
  SPassChannelOptions pass;
  pass.channel = 7;
  pass.name = "Passed";
  p.AddPassChannel(pass);
  return p;
}

// Runs the stream through a detection stage whose input blocks are
// inputBlockSize bytes; returns the records it wrote.
std::vector<Bytes> RunStage(const Bytes& stream, CFilterRMSSpikeDetectionParams params, size_t inputBlockSize = 700) {
  // 256 input blocks must hold the whole stream, because everything is committed before the stage
  // runs once.
  CPipe input(static_cast<int>(inputBlockSize), 256);
  CPipe output(4096, 256);
  pipefeed::CPipeFeeder feeder(input);
  feeder.Queue(stream, pipefeed::WriterCuts(stream, inputBlockSize));
  // The feeder is expected to commit one block more than there are cuts.
  EXPECT_EQ(feeder.CommitAll(), static_cast<int>(pipefeed::WriterCuts(stream, inputBlockSize).size() + 1));
  CFilterRMSSpikeDetection stage;
  EXPECT_EQ(stage.Init(&params), eOK);
  stage.SetInputPipe(&input);
  stage.SetOutputPipe(&output);
  // A single Process call consumes all input and stops on eEmptyPipe.
  EXPECT_EQ(stage.Process(), eEmptyPipe);
  // Output blocks are joined back into one byte stream and split at record boundaries, so records
  // that span blocks are compared whole.
  return pipebuild::SplitRecords(pipefeed::Join(pipefeed::TakeBlocks(output)));
}

struct SPlanted {
  std::vector<int16_t> signal;
  std::vector<uint32_t> found;  // crossing positions of the spikes above threshold
};

// Noise of +-100 counts (RMS 100) with spikes planted at known positions.
SPlanted PlantedSignal() {
  SPlanted s;
  s.signal.resize(4500);
  std::mt19937 rng(7);
  // Every sample is exactly +100 or -100, so the RMS is 100 whatever bits the generator yields.
  for (int16_t& v : s.signal) v = (rng() & 1) ? 100 : -100;
  const std::vector<int16_t> big = {1500, 3000, 1500, 400};
  const std::vector<int16_t> small = {300, 300, 300, 300};  // stays below 5 x RMS
  // Blocks are 250 samples long, so the spike at 1498 runs over the boundary at 1500 into the next
  // data record. Its crossing time is stored as the expected time stamp.
  for (uint32_t at : {300u, 1498u, 2600u, 3700u}) {
    for (size_t k = 0; k < big.size(); ++k) s.signal[at + k] = big[k];
    s.found.push_back(at);
  }
  // Peaks of 300 stay under the threshold of 500, so no spike may be reported near 2100.
  for (size_t k = 0; k < small.size(); ++k) s.signal[2100 + k] = small[k];
  return s;
}

// The source definition announces blocks of kBlock samples and a gain of 2.5, which the spike
// definition must copy. The other channel reuses it with a new number and name.
Bytes Definitions(uint16_t channelTotal) {
  pipebuild::SHead source;
  source.number = kSource;
  source.rate = kRate;
  pipebuild::SHead other = source;
  other.number = kOther;
  other.name = "Other";
  return pipebuild::Concat({pipebuild::WorkspaceHeader(channelTotal), pipebuild::Continuous(source, kBlock, 0, 12, 2.5f),
                            pipebuild::Continuous(other, kBlock)});
}

Bytes Blocks(uint16_t channel, const std::vector<int16_t>& signal) {
  Bytes out;
  // Assumes the signal length is a multiple of kBlock (4500 = 18 × 250). Each record's time stamp
  // is the index of its first sample.
  for (size_t at = 0; at < signal.size(); at += kBlock) {
    std::vector<int16_t> block(signal.begin() + static_cast<long>(at), signal.begin() + static_cast<long>(at + kBlock));
    pipebuild::Append(out, pipebuild::Data(channel, block, static_cast<uint32_t>(at)));
  }
  return out;
}

}  // namespace

TEST(RMSSpikeDetection, FindsExactlyThePlantedSpikesAboveThreshold) {
  const SPlanted planted = PlantedSignal();
  std::vector<int16_t> other(planted.signal.size());
  // A ramp that repeats every 97 samples, so a reordered or altered record of the other channel
  // would show.
  for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<int16_t>(i % 97);
  Bytes stream = Definitions(2);
  const Bytes sourceData = Blocks(kSource, planted.signal);
  const Bytes otherData = Blocks(kOther, other);
  pipebuild::Append(stream, sourceData);
  pipebuild::Append(stream, otherData);
  const std::vector<Bytes> records = RunStage(stream, Params(Entry()));

  std::vector<Bytes> spikes, passed;
  std::map<char, int> kinds;
  for (const Bytes& r : records) {
    ++kinds[piperec::GetType(r.data())];
    if (piperec::GetType(r.data()) != 'd') continue;
    const uint16_t number = piperec::ReadDataHeader(r.data()).number;
    EXPECT_NE(number, kSource);  // the source's data stays in the stage
    (number == kSpike ? spikes : passed).push_back(r);
  }
  // Exactly the four planted spikes: the bump under threshold adds none.
  ASSERT_EQ(spikes.size(), planted.found.size());
  for (size_t i = 0; i < spikes.size(); ++i) {
    const piperec::SDataHeader h = piperec::ReadDataHeader(spikes[i].data());
    EXPECT_EQ(h.timeStamp, planted.found[i]);
    EXPECT_EQ(h.unit, 0);
    // 30 samples = 10 before the crossing + 20 from it on; e.g. the spike at 300 carries
    // signal[290..319].
    ASSERT_EQ(piperec::GetSampleCount(spikes[i].data()), 30u);
    for (size_t k = 0; k < 30; ++k) {
      int16_t v = 0;
      std::memcpy(&v, spikes[i].data() + piperec::kDataHeaderSize + 2 * k, 2);
      ASSERT_EQ(v, planted.signal[planted.found[i] - 10 + k]) << "spike " << i << " sample " << k;
    }
  }
  // The unconfigured channel passes untouched.
  Bytes passedBytes;
  for (const Bytes& r : passed) pipebuild::Append(passedBytes, r);
  // Records of the unconfigured channel come out byte for byte and in the same order.
  EXPECT_EQ(passedBytes, otherData);

  // Header total, renamed source definition and the spike channel's definition.
  EXPECT_EQ(kinds['h'], 1);
  // The added spike channel raises the total announced in the header from 2 to 3.
  EXPECT_EQ(piperec::ReadWorkspaceHeader(records[0].data()).channelCount, 3);
  const piperec::SDefinitionHeadRead c = piperec::ReadDefinitionHead(records[1].data());
  EXPECT_EQ(c.name, "Renamed");
  // The renamed source definition is expected to carry the spike channel's number in
  // sourceChannelId.
  EXPECT_EQ(c.sourceChannelId, kSpike);
  const Bytes& l = records[2];
  ASSERT_EQ(piperec::GetType(l.data()), 'L');
  ASSERT_EQ(piperec::GetSize(l.data()), 90);
  const piperec::SDefinitionHeadRead lh = piperec::ReadDefinitionHead(l.data());
  EXPECT_EQ(lh.number, kSpike);
  EXPECT_EQ(lh.sourceChannelId, kSource);
  EXPECT_EQ(lh.samplingRate, kRate);
  EXPECT_EQ(lh.units, "VOLT");
  EXPECT_EQ(lh.name, "Spikes1");
  const piperec::SLevelTail lt = piperec::ReadLevelTail(l.data());
  // Sample counts come from the entry's times at 20 samples per ms; the gain comes from the source
  // definition.
  EXPECT_EQ(lt.blockSize, 30);
  EXPECT_EQ(lt.preSamples, 10);
  EXPECT_FLOAT_EQ(lt.preTime, 0.51f);
  EXPECT_FLOAT_EQ(lt.postTime, 1.01f);
  EXPECT_FLOAT_EQ(lt.gain, 2.5f);
}

TEST(RMSSpikeDetection, SpikeAcrossABlockBoundaryIsFoundOnceWhateverTheInputCuts) {
  const SPlanted planted = PlantedSignal();
  Bytes stream = Definitions(2);
  pipebuild::Append(stream, Blocks(kSource, planted.signal));
  // Input cuts of 600, 1100 and 4096 bytes move where the spike at 1498 falls relative to the pipe
  // blocks. Each run must still report it once and four spikes in all.
  for (size_t blockSize : {600u, 1100u, 4096u}) {
    int at1498 = 0, total = 0;
    for (const Bytes& r : RunStage(stream, Params(Entry()), blockSize)) {
      if (piperec::GetType(r.data()) != 'd') continue;
      ++total;
      if (piperec::ReadDataHeader(r.data()).timeStamp == 1498) ++at1498;
    }
    EXPECT_EQ(at1498, 1) << blockSize;
    EXPECT_EQ(total, 4) << blockSize;
  }
}

TEST(RMSSpikeDetection, BlocksLongerThanTheDefinitionAreTakenInPieces) {
  // The definition announces blocks of 250; the data comes in one record of 4500.
  const SPlanted planted = PlantedSignal();
  Bytes stream = Definitions(2);
  // One data record with all 4500 samples, against a definition that announces 250 per block. The
  // 10000-byte input blocks let it travel whole.
  pipebuild::Append(stream, pipebuild::Data(kSource, planted.signal, 0));
  std::vector<uint32_t> times;
  for (const Bytes& r : RunStage(stream, Params(Entry()), 10000))
    if (piperec::GetType(r.data()) == 'd') times.push_back(piperec::ReadDataHeader(r.data()).timeStamp);
  EXPECT_EQ(times, planted.found);
}

TEST(RMSSpikeDetection, ConstantWindowGivesItsRms) {
  CChannelRMSDetectionParams p;
  // Block 250, window 1000: six blocks give 1500 samples, so the window has filled by the last
  // block.
  p.blockSamples = 250;
  p.windowSamples = 1000;
  p.postSamples = 10;
  CChannelRMSDetectionFifo fifo;
  ASSERT_EQ(fifo.Init(&p), eOK);
  CFilterRMSSpikeDetection stage;
  const std::vector<int16_t> block(250, 3277);
  for (uint32_t k = 0; k < 6; ++k) fifo.AddBlock(stage, block.data(), 250, 250 * k, 0);
  // A constant signal's RMS is its own level, expected here as 3277 / 6553.5.
  EXPECT_NEAR(fifo.GetRms(), 3277 / 6553.5, 1e-9);
  // Init refuses a null pointer and refuses parameters of another detection type.
  EXPECT_EQ(fifo.Init(nullptr), eNullPointer);
  CChannelSegmentedDetectionParams other;
  EXPECT_EQ(fifo.Init(&other), eInvalidType);
}

TEST(RMSSpikeDetection, RoutesRecordsByKind) {
  SRMSChannelOptions entry = Entry();
  // The kept name is 29 characters, and byte 65 of the rewritten definition must be zero.
  entry.channelName = std::string(30, 'x');  // cut to 29 and terminated
  pipebuild::SHead passed;
  passed.number = 7;
  // Channel 7 is the configured pass channel; channel 8 copies its head but is not configured.
  passed.flags = 0x25;
  pipebuild::SHead plain = passed;
  plain.number = 8;
  plain.name = "Plain";
  pipebuild::SHead source;
  source.number = kSource;
  const Bytes stream = pipebuild::Concat(
      {pipebuild::WorkspaceHeader(10), pipebuild::Continuous(source, kBlock), pipebuild::Digital(passed),
       pipebuild::Digital(plain), pipebuild::StartOfSaving(0, "recPost"), pipebuild::Command('M', 7, {0, 0}),
       pipebuild::Command('S', 1, {0, 0}), pipebuild::Record('T', Bytes(26, 0)), pipebuild::DisplayText("hi"),
       pipebuild::StopOfSaving(1.0)});
  const std::vector<Bytes> out = RunStage(stream, Params(entry));
  std::string kinds;
  for (const Bytes& r : out)
    kinds += r[2] == 'M' ? static_cast<char>('0' + piperec::GetSubType(r.data())) : static_cast<char>(r[2]);
  // Order as in the input, with the spike definition L inserted after the source's C. The M record
  // with subtype 7 and the S record do not come out.
  EXPECT_EQ(kinds, "hCLDD3T54");
  // One detection channel raises the announced total from 10 to 11.
  EXPECT_EQ(piperec::ReadWorkspaceHeader(out[0].data()).channelCount, 11);
  EXPECT_EQ(piperec::ReadDefinitionHead(out[1].data()).name, std::string(29, 'x'));
  EXPECT_EQ(out[1][65], 0);
  EXPECT_EQ(piperec::ReadDefinitionHead(out[3].data()).name, "Passed");
  EXPECT_EQ(piperec::ReadDefinitionHead(out[4].data()).name, "Plain");
}

TEST(RMSSpikeDetection, ParametersKeepTheirCapacityAndRefuseBadSettings) {
  CFilterRMSSpikeDetectionParams p;
  // Room for two detection channels and no pass channel. A third AddChannel and any AddPassChannel
  // return 30 instead of 0.
  p.Create(2, 0);
  EXPECT_EQ(p.AddChannel(Entry()), 0);
  EXPECT_EQ(p.AddChannel(Entry()), 0);
  EXPECT_EQ(p.AddChannel(Entry()), 30);
  EXPECT_EQ(p.AddPassChannel({}), 30);
  CFilterRMSSpikeDetectionParams none;
  // Default-constructed parameters hold no entries to find.
  EXPECT_EQ(none.FindChannel(kSource), nullptr);

  CFilterRMSSpikeDetection stage;
  EXPECT_EQ(stage.Init(nullptr), eNullPointer);
  CChannelRMSDetectionParams wrong;
  EXPECT_EQ(stage.Init(&wrong), eInvalidType);

  // A zero window leaves the channel undetected: no spike definition, data dropped.
  SRMSChannelOptions entry = Entry();
  // Only the header and the two C definitions come out. No L definition and no data record are
  // written for the source.
  entry.windowMs = 0;
  Bytes stream = Definitions(2);
  pipebuild::Append(stream, Blocks(kSource, PlantedSignal().signal));
  std::string kinds;
  for (const Bytes& r : RunStage(stream, Params(entry))) kinds += static_cast<char>(r[2]);
  EXPECT_EQ(kinds, "hCC");
}

// Times from a damaged workspace: counts beyond any recording keep their
// sign (never wrap into another count) and are refused by the checks.
TEST(RMSSpikeDetection, TimesBeyondAnyRecordingKeepTheirSignAndAreRefused) {
  // 2.5 ms × 20 samples per ms = 50. Huge, negative and NaN times must stay out of range instead
  // of wrapping into a usable count.
  EXPECT_GT(MsToSamples(1e30, 20000.0), int64_t(UINT32_MAX));
  EXPECT_LT(MsToSamples(-1e30, 20000.0), 0);
  EXPECT_LT(MsToSamples(NAN, 20000.0), 0);
  EXPECT_EQ(MsToSamples(2.5, 20000.0), 50);

  // Each case sets one field through a pointer to member. RMSSettingsProblem must then return the
  // key naming that field, including for a finite pre time of 1000 ms.
  const struct {
    float SRMSChannelOptions::*field;
    float value;
    const char* key;
  } cases[] = {{&SRMSChannelOptions::windowMs, 1e30f, "Test Time"}, {&SRMSChannelOptions::postMs, 1e30f, "Post Time"},
               {&SRMSChannelOptions::preMs, 1e30f, "Pre Time"},     {&SRMSChannelOptions::preMs, 1000.0f, "Pre Time"},
               {&SRMSChannelOptions::preMs, -1e30f, "Pre Time"},    {&SRMSChannelOptions::deadMs, NAN, "Dead Time"}};
  for (const auto& c : cases) {
    SRMSChannelOptions entry = Entry();
    entry.*c.field = c.value;
    const char* problem = RMSSettingsProblem(entry, 20000.0);
    ASSERT_NE(problem, nullptr) << c.key << " " << c.value;
    EXPECT_STREQ(problem, c.key) << c.value;
  }
}
