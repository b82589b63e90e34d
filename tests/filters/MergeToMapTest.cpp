// End to end: two recordings -> two list-file sources -> merger -> writer
// sink -> one map file, read back through the recording model.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/FilterFileLsm.h"
#include "filters/FilterLoggingHandler.h"
#include "filters/FilterMerging.h"
#include "filters/Pipe.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

namespace {

// Returns n samples that count up by one from first, so a sample's value minus its index is always
// first; for example, Ramp(3, 1000) gives 1000, 1001, 1002. The values used here stay below 1600,
// well inside int16_t.
std::vector<int16_t> Ramp(size_t n, int first) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(first + static_cast<int>(i));
  return v;
}

// One analog channel 10001 named name at rateKHz: two blocks of 300 samples.
std::string SaveRecording(const CTempDir& dir, const std::string& name, float rateKHz, int first) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 1.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
  mapbuild::SChannelFields channel = mapbuild::Continuous(10001, name, 302);
  channel.rateKHz = rateKHz;
  b.Channel(channel);
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, Ramp(300, first), 0));
  // The second block starts at time stamp 300 and its values continue the ramp at first + 300, so
  // across both blocks the sample at time t always holds first + t, which is the rule the final
  // check tests.
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, Ramp(300, first + 300), 300));
  b.EndMark();
  b.Save(dir.File(name + ".map"));
  // The list file names only this one map file, and its path is what gets returned, because the
  // sources below open list files rather than map files.
  mapbuild::WriteListFile(dir.File(name + ".lsm"), {dir.File(name + ".map")});
  return dir.File(name + ".lsm");
}

}  // namespace

TEST(MergeToMap, TwoRecordingsMergeIntoOneMapFileWithTheChannelsOfBoth) {
  CTempDir dir;
  // The ramps start at 0 and 1000, so the two channels' values stay distinct after they share one
  // file.
  const std::string lists[2] = {SaveRecording(dir, "A", 40.0f, 0), SaveRecording(dir, "B", 20.0f, 1000)};
  CFilterFileLsm sources[2];
  CPipe pipes[2] = {CPipe(20000, 10), CPipe(20000, 10)};
  // Side by side: the second input's channels move up by 64.
  CMergeChannelMaps maps;
  // Each rate matches the rate its recording was saved with, and a shift of 0 leaves time stamps
  // unchanged; the final value check depends on both.
  maps[&pipes[0]][10001] = ChannelNewNumAndSamplingRate(10001, 40.0, 0);
  maps[&pipes[1]][10001] = ChannelNewNumAndSamplingRate(10065, 20.0, 0);
  CFilterMerging merger;
  CFilterMergingParams params;
  params.m_pChannelMaps = &maps;
  params.m_uInputCount = 2;
  // There is one stop record per recording, so two in total.
  params.m_uExpectedStopRecords = 2;
  ASSERT_EQ(merger.Init(&params), eOK);
  // Each source writes into its own pipe, and that same pipe pointer is both a merger input and
  // the key of its channel map.
  for (int i = 0; i < 2; ++i) {
    CFilterFileParams sourceParams;
    sourceParams.SetFileName(lists[i]);
    ASSERT_EQ(sources[i].Init(&sourceParams), eOK);
    ASSERT_EQ(sources[i].SetOutputPipe(&pipes[i]), eOK);
    ASSERT_EQ(merger.SetInputPipe(&pipes[i]), eOK);
  }
  CPipe merged(20000, 16);
  ASSERT_EQ(merger.SetOutputPipe(&merged), eOK);
  CFilterLoggingHandler sink(nullptr);
  CFilterLoggingHandlerParams sinkParams;
  sinkParams.m_sOutputFolder = dir.Path();
  sinkParams.SetOutputName("merged");
  // With map output on, the sink is expected to write merged.map in the output folder, which is
  // read back below.
  sinkParams.m_bMapEnable = 1;
  ASSERT_EQ(sink.Init(&sinkParams), eOK);
  ASSERT_EQ(sink.SetInputPipe(&merged), eOK);

  bool ended[2] = {false, false};
  // In each step, every unfinished source pushes once, then the merger and the sink each run one
  // pass. The loop ends when the merger has no inputs left, and the 1000 cap stops it if an input
  // never finishes.
  for (int step = 0; step < 1000 && merger.GetInputCount() > 0; ++step) {
    for (int i = 0; i < 2; ++i) {
      if (ended[i]) continue;
      const int rc = sources[i].Process();
      // eNoEnoughSpaceInPipe is accepted because a full pipe only means the source tries again in
      // the next step, after the merger has read from it.
      ASSERT_TRUE(rc == eEndOfFrame || rc == eEndOfFile || rc == eNoEnoughSpaceInPipe) << rc;
      if (rc == eEndOfFile) {
        ended[i] = true;
        // The merger only learns that an input ended through SetInputDone; without this call,
        // GetInputCount would never reach 0.
        ASSERT_EQ(merger.SetInputDone(&pipes[i]), eOK);
      }
    }
    ASSERT_EQ(merger.Process(), eEmptyPipe);
    ASSERT_EQ(sink.Process(), eEmptyPipe);
  }
  EXPECT_EQ(merger.GetInputCount(), 0);
  sink.Close();
  for (CFilterFileLsm& source : sources) source.Close();

  // Samples are keyed by channel and then by absolute time (block time stamp plus index in the
  // block), so blocks split in a different way still compare the same.
  std::map<uint16_t, std::map<uint32_t, int16_t>> samples;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(dir.File("merged.map")))
    for (size_t i = 0; i < b.samples.size(); ++i) samples[b.id][b.timeStamp + uint32_t(i)] = b.samples[i];
  ASSERT_EQ(samples.size(), 2u);
  // Each channel must have all 600 samples (two blocks of 300), and the value at t must equal
  // first + t; for example, channel 10065 at t = 450 must hold 1450.
  for (const auto& [id, first] : std::map<uint16_t, int>{{10001, 0}, {10065, 1000}}) {
    ASSERT_EQ(samples[id].size(), 600u) << id;
    for (const auto& [t, v] : samples[id]) ASSERT_EQ(v, first + static_cast<int>(t)) << id << " at " << t;
  }
}
