// End to end: planted spikes in a continuous channel -> RMS detection stage
// -> writer sink -> map file, read back through the recording model.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/FilterLoggingHandler.h"
#include "filters/FilterRMSSpikeDetection.h"
#include "filters/Pipe.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/PipeRecordBuilder.h"
#include "tests/support/TempDir.h"

namespace {

using mapblocks::ReadBlocks;
using mapblocks::SBlock;
using pipebuild::Bytes;

// Channel numbers above 10000 fit in the 16-bit numbers of the records.
constexpr uint16_t kSource = 10001;
constexpr uint16_t kSpike = 10501;
constexpr uint16_t kBlock = 250;
constexpr uint32_t kT0 = 0;  // time stamp of the first sample

}  // namespace

TEST(SpikeDetectionToMap, PlantedSpikesReadBackAsTheSpikeChannel) {
  // Noise of +-100 counts (RMS 100, threshold 5 x RMS) and spikes crossing
  // at known positions; one small bump stays below threshold.
  std::vector<int16_t> signal(6000);
  std::mt19937 rng(11);
  for (int16_t& v : signal) v = (rng() & 1) ? 100 : -100;
  const std::vector<int16_t> shape = {1500, 3000, 1500, 400};
  // 2249 is one sample before the block boundary at 2250, so that spike's samples span two data
  // records.
  const std::vector<uint32_t> planted = {1200, 2249, 3333, 4800};
  for (uint32_t at : planted)
    for (size_t k = 0; k < shape.size(); ++k) signal[at + k] = shape[k];
  // Four samples of 300 stay under the threshold of 5 × 100 and must not be reported.
  for (size_t k = 0; k < 4; ++k) signal[2700 + k] = 300;

  pipebuild::SHead source;
  source.number = kSource;
  source.rate = 20000.0;
  source.name = "A1";
  // The name given to StartOfSaving names the map file the sink writes, read back later as
  // "spikes.map".
  Bytes stream = pipebuild::Concat({pipebuild::WorkspaceHeader(1), pipebuild::Continuous(source, kBlock, 0, 12, 2.5f),
                                    pipebuild::StartOfSaving(0.0, "spikes")});
  for (size_t at = 0; at < signal.size(); at += kBlock) {
    const std::vector<int16_t> block(signal.begin() + long(at), signal.begin() + long(at + kBlock));
    pipebuild::Append(stream, pipebuild::Data(kSource, block, kT0 + uint32_t(at)));
  }
  pipebuild::Append(stream, pipebuild::StopOfSaving(0.8));

  SRMSChannelOptions entry;
  entry.sourceChannel = kSource;
  entry.spikeChannel = kSpike;
  // With writeContinuous set, the source's continuous data reaches the map file as well as the
  // spikes.
  entry.writeContinuous = 1;
  entry.channelName = "A1";
  entry.spikeName = "S1";
  entry.windowMs = 50.01f;  // 1000 samples
  entry.preMs = 0.51f;      // 10
  entry.postMs = 1.01f;     // 20
  entry.deadMs = 1.01f;
  entry.rmsFactor = 5;
  CFilterRMSSpikeDetectionParams params;
  params.Create(1, 0);
  params.AddChannel(entry);

  // 700-byte input blocks split many records across blocks, and 512 blocks hold the whole stream
  // at once.
  CPipe input(700, 512);
  CPipe middle(4096, 512);
  pipefeed::CPipeFeeder feeder(input);
  feeder.Queue(stream, pipefeed::WriterCuts(stream, 700));
  feeder.CommitAll();
  CFilterRMSSpikeDetection stage;
  ASSERT_EQ(stage.Init(&params), eOK);
  stage.SetInputPipe(&input);
  stage.SetOutputPipe(&middle);
  EXPECT_EQ(stage.Process(), eEmptyPipe);

  CTempDir dir;
  CFilterLoggingHandler sink(nullptr);
  CFilterLoggingHandlerParams sinkParams;
  sinkParams.m_sOutputFolder = dir.Path();
  sinkParams.m_bMapEnable = 1;
  ASSERT_EQ(sink.Init(&sinkParams), 0);
  ASSERT_EQ(sink.SetInputPipe(&middle), 0);
  // The test expects 56 from the sink's Process.
  EXPECT_EQ(sink.Process(), 56);
  sink.Close();

  std::vector<SBlock> spikes;
  std::map<uint32_t, int16_t> continuous;
  // Continuous samples are keyed by their own time stamp (block stamp + index). The size check
  // therefore fails if any sample is missing, and repeated samples cannot add to the count.
  for (const SBlock& b : ReadBlocks(dir.File("spikes.map"))) {
    if (b.id == kSpike) spikes.push_back(b);
    if (b.id == kSource)
      for (size_t i = 0; i < b.samples.size(); ++i) continuous[b.timeStamp + uint32_t(i)] = b.samples[i];
  }
  ASSERT_EQ(spikes.size(), planted.size());
  for (size_t i = 0; i < spikes.size(); ++i) {
    EXPECT_EQ(spikes[i].timeStamp, kT0 + planted[i]) << "spike " << i;
    EXPECT_EQ(spikes[i].unit, 0);
    // Each spike carries 10 samples before its crossing and 20 from it on.
    const std::vector<int16_t> expected(signal.begin() + long(planted[i] - 10), signal.begin() + long(planted[i] + 20));
    EXPECT_EQ(spikes[i].samples, expected) << "spike " << i;
  }
  ASSERT_EQ(continuous.size(), signal.size());
  // Every stored continuous sample equals the signal at that time.
  for (const auto& [t, v] : continuous) ASSERT_EQ(v, signal.at(t - kT0)) << "time stamp " << t;
}
