// The merge's readers over the table of recordings every reader reads alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "filters/Pipe.h"
#include "merging/DlgMergingSelectChannels.h"
#include "merging/MergeChannelMap.h"
#include "merging/MergeRun.h"
#include "merging/MergeScan.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

using namespace walkfiles;

TEST(MergeWalkTable, ChannelMapScanAndSelectionReadEveryRecordingAlike) {
  CTempDir dir;
  for (const SWalkRecording& recording : WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    const std::string path = SaveWalkRecording(recording, dir.Path(), "walk");

    mapbuild::WriteListFile(dir.File("walk.lsm"), {path});
    CPipe pipe(64, 2);
    CMergeChannelMaps maps;
    ASSERT_EQ(BuildChannelMap(dir.File("walk.lsm"), &pipe, 0, 0, maps), 1);
    std::vector<uint16_t> keys;
    for (const auto& [key, value] : maps.at(&pipe)) keys.push_back(key);
    std::vector<uint16_t> expected = {kPortCode, kContinuous, kDigital};
    if (recording.compact) expected.push_back(kCompact);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);

    // The scan's times: the first and the last sample of 10001 it reads, or
    // of a digital or port item after them (at 1 kHz).
    CScriptedShell shell;
    CScopedShell scoped(shell);
    std::vector<SDataFileInfo> rows{{.m_sPath = path}};
    CMergeScan scan(rows);
    int percent = 0;
    for (int step = 0; step < 1000 && scan.ScanStep(percent) == 1; ++step) {
    }
    EXPECT_TRUE(shell.prompts.empty());
    EXPECT_DOUBLE_EQ(rows[0].m_dStartTime, recording.PlacedFrom() / (kRateKHz * 1000.0));
    double end = recording.PlacedTo() / (kRateKHz * 1000.0);
    for (const auto& [code, stamp] : recording.events) end = std::max(end, stamp / 1000.0);
    EXPECT_DOUBLE_EQ(rows[0].m_dEndTime, end);

    std::vector<SMergeFileInfo> selection;
    CHeadlessEventLoop loop;
    CDlgMergingSelectChannels dialog(loop, selection, {path});
    dialog.OnInitDialog();
    const SMergeFileInfo& entry = dialog.GetWorkingList().at(0);
    ASSERT_GE(entry.GetChannelCount(), 1);
    EXPECT_EQ(entry.GetChannel(0).m_nChannelId, kContinuous);  // the continuous channel carries data
  }
}

// Every recording of the walk table merged: the merged file holds the
// samples every other reader keeps, and an input that lost data ends the
// run "Incomplete" with a line naming the recording and the cause, as every
// reader names it (never a failure of the whole merge).
TEST(MergeWalkTable, MergeRunKeepsWhatEveryReaderKeeps) {
  for (const SWalkRecording& recording : WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    CTempDir dir;
    const std::string path = SaveWalkRecording(recording, dir.Path(), "walk");
    std::vector<SDataFileInfo> rows{{.m_sPath = path}};
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    SMergeSettings settings;
    settings.m_sOutputFolder = dir.Path();
    settings.m_sOutputFile = "merged";
    settings.m_eMode = EMergeMode::eParallel;
    ASSERT_TRUE(run.Start(settings));
    for (int tick = 0; tick < 5000 && run.IsRunning(); ++tick) run.OnTimer();
    ASSERT_FALSE(run.IsRunning());
    const bool lost = recording.loss != EDataLoss::eNone;
    EXPECT_EQ(run.GetStatusText(), lost ? "Incomplete" : "Done");
    if (lost) {
      ASSERT_EQ(shell.prompts.size(), 1u);
      EXPECT_EQ(shell.prompts[0].text, "(" + path + ")Output incomplete: " + DataLossCause(recording.loss) + "\n");
    } else {
      EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
    }
    // Side by side, the recording starts the merged one.
    std::map<int64_t, int16_t> cells;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(dir.File("merged" + recording.extension)))
      if (b.id == kContinuous)
        for (size_t k = 0; k < b.samples.size(); ++k) cells[int64_t(b.timeStamp) + int64_t(k)] = b.samples[k];
    EXPECT_EQ(cells, SampleCellsFromStart(recording));
  }
}

// Every recording of the walk table merged with a copy of itself, side by
// side and one after another: each damaged input costs the merge only what
// every reader leaves out of it, and the run names each input and the cause
// (never a failure of the whole merge, never a temporary list file).
TEST(MergeWalkTable, ADamagedInputCostsTheMergeOnlyItsOwnLoss) {
  for (const SWalkRecording& recording : WalkRecordings()) {
    CTempDir dir;
    const std::vector<std::string> paths = {SaveWalkRecording(recording, dir.Path(), "walk"),
                                            SaveWalkRecording(recording, dir.Path(), "copy")};
    for (const EMergeMode mode : {EMergeMode::eParallel, EMergeMode::eConsecutive}) {
      const bool parallel = mode == EMergeMode::eParallel;
      // Side by side, two compact digital channels would take one number.
      if (parallel && recording.compact) continue;
      SCOPED_TRACE(recording.name + (parallel ? ", side by side" : ", one after another"));
      std::vector<SDataFileInfo> rows{{.m_sPath = paths[0]}, {.m_sPath = paths[1]}};
      CScriptedShell shell;
      CMergeRun run(rows, shell);
      SMergeSettings settings;
      settings.m_sOutputFolder = dir.Path();
      settings.m_sOutputFile = parallel ? "side" : "after";
      settings.m_eMode = mode;
      ASSERT_TRUE(run.Start(settings));
      for (int tick = 0; tick < 5000 && run.IsRunning(); ++tick) run.OnTimer();
      ASSERT_FALSE(run.IsRunning());
      const bool lost = recording.loss != EDataLoss::eNone;
      EXPECT_EQ(run.GetStatusText(), lost ? "Incomplete" : "Done");
      if (lost) {
        ASSERT_EQ(shell.prompts.size(), 1u);
        std::string text;
        for (const std::string& path : paths)
          text += "(" + path + ")Output incomplete: " + DataLossCause(recording.loss) + "\n";
        EXPECT_EQ(shell.prompts[0].text, text);
      } else {
        EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
      }
      // Side by side the copy's channel is moved by 64; one after another it
      // follows on the same channel.
      std::map<uint16_t, size_t> samples;
      for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(dir.File(settings.m_sOutputFile + recording.extension)))
        samples[b.id] += b.samples.size();
      const size_t kept = recording.stamps.size() * kItemSamples;
      if (parallel) {
        EXPECT_EQ(samples[kContinuous], kept);
        EXPECT_EQ(samples[kContinuous + 64], kept);
      } else {
        EXPECT_EQ(samples[kContinuous], 2 * kept);
      }
    }
  }
}

namespace {

// Merges the recordings side by side or one after another; the samples of
// 10001 of each input in the merged file by their time, in the order of
// the inputs (side by side the second input's channel is moved by 64, one
// after another it follows on the same channel, after the first's samples:
// samplesOfFirst).
std::vector<std::map<int64_t, int16_t>> MergedInputs(const std::vector<std::string>& paths, EMergeMode mode,
                                                     size_t samplesOfFirst, const std::string& folder,
                                                     const std::string& name) {
  std::vector<SDataFileInfo> rows;
  for (const std::string& path : paths) rows.push_back({.m_sPath = path});
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  SMergeSettings settings;
  settings.m_sOutputFolder = folder;
  settings.m_sOutputFile = name;
  settings.m_eMode = mode;
  EXPECT_TRUE(run.Start(settings));
  for (int tick = 0; tick < 5000 && run.IsRunning(); ++tick) run.OnTimer();
  EXPECT_FALSE(run.IsRunning());
  std::vector<std::map<int64_t, int16_t>> inputs(2);
  std::map<int64_t, int16_t> sameChannel;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(folder + "/" + name + ".map")) {
    if (b.id != kContinuous && b.id != kContinuous + 64) continue;
    std::map<int64_t, int16_t>& cells = b.id == kContinuous ? sameChannel : inputs[1];
    for (size_t k = 0; k < b.samples.size(); ++k) cells[int64_t(b.timeStamp) + int64_t(k)] = b.samples[k];
  }
  size_t n = 0;
  for (const auto& [time, value] : sameChannel)
    inputs[mode == EMergeMode::eParallel || n++ < samplesOfFirst ? 0 : 1][time] = value;
  return inputs;
}

}  // namespace

// A damaged recording merged with a clean one, before or after it, side by
// side and one after another: each block it keeps lies in the merged file
// where the same block of the clean recording lies when the clean one is
// merged in its place, so that losing its first block never moves the
// input (its place comes from the recording's span, not from its first
// kept block), and the other input stays where it was. (Events lost move
// the recording's times with them: recordings that lose any are left out.)
TEST(MergeWalkTable, ADamagedInputKeepsItsPlaceInTheMerge) {
  for (const SWalkRecording& recording : WalkRecordings()) {
    if (recording.loss == EDataLoss::eNone || recording.extension != ".map") continue;
    CTempDir dir;
    SWalkRecording clean = recording;
    clean.file = recording.clean;
    const std::string damagedPath = SaveWalkRecording(recording, dir.Path(), "damaged");
    const std::string cleanPath = SaveWalkRecording(clean, dir.Path(), "clean");
    const std::string otherPath = SaveWalkRecording(clean, dir.Path(), "other");
    const std::set<uint32_t> kept(recording.stamps.begin(), recording.stamps.end());
    // The clean recording's blocks of 10001 in time order, and its events.
    std::vector<uint32_t> blocks;
    size_t events = 0;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(cleanPath))
      b.id == kContinuous ? blocks.push_back(b.timeStamp) : void(++events);
    if (events != recording.events.size()) continue;
    std::sort(blocks.begin(), blocks.end());
    for (const EMergeMode mode : {EMergeMode::eParallel, EMergeMode::eConsecutive}) {
      for (const size_t damagedAt : {size_t(0), size_t(1)}) {
        SCOPED_TRACE(recording.name + (mode == EMergeMode::eParallel ? ", side by side" : ", one after another") +
                     (damagedAt ? ", second" : ", first"));
        std::vector<std::string> paths = {otherPath, otherPath};
        paths[damagedAt] = cleanPath;
        const size_t all = blocks.size() * kItemSamples;
        const auto reference = MergedInputs(paths, mode, all, dir.Path(), "reference");
        paths[damagedAt] = damagedPath;
        const size_t keptSamples = kept.size() * kItemSamples;
        const auto merged = MergedInputs(paths, mode, damagedAt == 0 ? keptSamples : all, dir.Path(), "merged");
        EXPECT_EQ(merged[1 - damagedAt], reference[1 - damagedAt]);
        // The clean recording's cells of the blocks the damaged one keeps.
        std::map<int64_t, int16_t> expected;
        auto cell = reference[damagedAt].begin();
        for (uint32_t stamp : blocks)
          for (int k = 0; k < kItemSamples && cell != reference[damagedAt].end(); ++k, ++cell)
            if (kept.count(stamp)) expected.insert(*cell);
        EXPECT_EQ(merged[damagedAt], expected);
      }
    }
  }
}
