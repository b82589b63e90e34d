// Post-processing runs over several recordings, through the program without a
// display: folders of bare recordings and folders with a list file, outputs
// read back block by block.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "postprocessing/RecentFiles.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using planted::kBlock;
using planted::kSource;
constexpr uint16_t kSpikeChannel = 10002;  // the first new channel above the recording's continuous channels

void MakeRecent(const CScopedProgramHome& home, const std::string& path) {
  CRecentFiles recent(10);
  recent.AddToFront(path);
  ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
}

SProgramRun RunFolder(const CScopedProgramHome& home, const std::string& folder,
                      std::map<std::string, std::string> env = {}) {
  env.insert({{"SORVALE_HOME", home.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  return RunProgram(SorvaleBinary(), {folder + "/"}, env, 120);
}

std::vector<mapblocks::SBlock> BlocksOf(const std::string& path, uint16_t channel) {
  std::vector<mapblocks::SBlock> blocks;
  for (mapblocks::SBlock& b : mapblocks::ReadBlocks(path))
    if (b.id == channel) blocks.push_back(std::move(b));
  return blocks;
}

// Every copy of a recording segmented around its online detections gives the
// segments the recording holds: 30 samples from 5 before each event, with
// the unit of the channel that marked it.
TEST(ManyRecordings, EveryCopyOfARecordingIsSegmentedAroundItsOnlineDetections) {
  CScopedProgramHome home;
  CTempDir in, out;
  constexpr int kBlocks = 80;  // 1 s
  const std::vector<std::string> names = {"a", "b", "c"};
  for (const std::string& name : names) planted::WriteThreeUnitRecording(in.File(name + ".map"), kBlocks);
  ASSERT_TRUE(planted::WriteThreeUnitWorkspace(home.File("job.ini"), out.Path()));
  MakeRecent(home, home.File("job.ini"));

  // The recording: a spike every 1000 samples from 500 on, units 1, 2, 3 in
  // turn, each marked at its first sample.
  std::vector<std::pair<uint32_t, uint8_t>> expected;
  int unit = 0;
  for (uint32_t at = 500; at + 40 < kBlocks * kBlock; at += 1000, unit = (unit + 1) % 3)
    expected.push_back({at - 5, static_cast<uint8_t>(unit + 1)});
  const std::vector<int16_t> source = [&] {
    std::vector<int16_t> samples;
    for (const mapblocks::SBlock& b : BlocksOf(in.File("a.map"), kSource))
      samples.insert(samples.end(), b.samples.begin(), b.samples.end());
    return samples;
  }();
  ASSERT_EQ(source.size(), size_t(kBlocks) * kBlock);

  const SProgramRun run = RunFolder(home, in.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::vector<mapblocks::SBlock> segments = BlocksOf(out.File(name + "Post.map"), kSpikeChannel);
    ASSERT_EQ(segments.size(), expected.size());
    for (size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].timeStamp, expected[i].first);
      EXPECT_EQ(segments[i].unit, expected[i].second);
      const std::vector<int16_t> cut(source.begin() + expected[i].first, source.begin() + expected[i].first + 30);
      EXPECT_EQ(segments[i].samples, cut);
    }
  }
}

// Lines of the text that hold the given part.
size_t LinesWith(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A recording in the middle of a folder that cannot be played with the
// first one is left out before anything is written for it, named once with
// its cause; the recordings around it are processed whole, and the run says
// it failed. So for a folder of bare recordings and for one with a list file
// (which may name a recording that is not there).
TEST(ManyRecordings, ARecordingThatCannotBePlayedIsNamedAndTheOthersAreProcessedWhole) {
  const std::vector<uint32_t> spikes = {1200, 2249, 3333, 4800};
  struct SCase {
    const char* what;
    std::function<void(const std::string&)> write;
    const char* cause;
    // Lines naming it: a recording that is not closed is also the caption of
    // the question to go on (0: not counted, a failed read tells of itself).
    size_t namings;
    bool listOnly = false;
    // The bytes whose reads fail, of the file's size; none when empty.
    std::function<std::pair<int64_t, int64_t>(int64_t)> unreadable = {};
  };
  const SCase cases[] = {
      {"other channels",  // the online detections of a digital channel besides the continuous one
       [&](const std::string& path) { planted::WriteRecording(path, spikes, 24, {2249}); },
       "its channels differ from those of ", 1},
      {"no recording", [](const std::string& path) { WriteFileText(path, "not a recording\n"); },
       "it cannot be read as a recording: ", 1},
      {"cut short",  // the last blocks and the end mark are missing
       [&](const std::string& path) {
         planted::WriteRecording(path, spikes, 24);
         std::vector<uint8_t> bytes = ReadFileBytes(path);
         bytes.resize(bytes.size() - 2000);
         WriteFileBytes(path, bytes);
       },
       "the file is not closed", 2},
      {"not there", [](const std::string&) {}, "the file does not exist.", 1, true},
      // Bad sectors: where the end mark is, or among the definitions (the
      // recording larger than the reader's first window).
      {"its end unreadable", [&](const std::string& path) { planted::WriteRecording(path, spikes, 400); },
       "it cannot be read as a recording: its end could not be read: There was a hardware error.", 0, false,
       [](int64_t size) { return std::make_pair(size - 5, size); }},
      {"its definitions unreadable", [&](const std::string& path) { planted::WriteRecording(path, spikes, 400); },
       "it cannot be read as a recording: its definitions could not be read: There was a hardware error.", 0, false,
       [](int64_t) { return std::make_pair(int64_t(100), int64_t(164)); }},
  };
  for (const bool withList : {false, true}) {
    for (const SCase& c : cases) {
      if (c.listOnly && !withList) continue;
      SCOPED_TRACE(std::string(c.what) + (withList ? ", list" : ", folder"));
      CScopedProgramHome home;
      CTempDir in, out;
      planted::WriteRecording(in.File("a.map"), spikes, 24);
      c.write(in.File("b.map"));
      planted::WriteRecording(in.File("c.map"), spikes, 24);
      if (withList) WriteFileText(in.File("job.lsm"), "a.map\nb.map\nc.map\n");
      ASSERT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
      MakeRecent(home, home.File("job.ini"));

      std::map<std::string, std::string> env;
      if (c.unreadable) {
        const auto [from, to] = c.unreadable(static_cast<int64_t>(std::filesystem::file_size(in.File("b.map"))));
        env = {{"LD_PRELOAD", ReadFailureLibrary()},
               {"SORVALE_FAIL_READS_OF", "/b.map"},
               {"SORVALE_FAIL_READS_FROM", std::to_string(from)},
               {"SORVALE_FAIL_READS_TO", std::to_string(to)}};
      }
      const SProgramRun run = RunFolder(home, in.Path(), env);
      EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
      EXPECT_EQ(LinesWith(run.out, "(" + in.File("b.map") + ")Not processed: " + c.cause), 1u) << run.out;
      if (c.namings > 0) {
        EXPECT_EQ(LinesWith(run.out + run.err, in.File("b.map")), c.namings) << run.out << run.err;
      }
      EXPECT_EQ(run.out.find("recordings written to"), std::string::npos) << run.out;
      EXPECT_FALSE(FileExists(out.File("bPost.map")));
      EXPECT_FALSE(FileExists(out.File("bPost.plx")));
      for (const std::string name : {"a", "c"}) {
        SCOPED_TRACE(name);
        std::vector<uint32_t> times;
        for (const mapblocks::SBlock& b : BlocksOf(out.File(name + "Post.map"), kSpikeChannel))
          times.push_back(b.timeStamp);
        EXPECT_EQ(times, spikes);
        size_t continuous = 0;
        for (const mapblocks::SBlock& b : BlocksOf(out.File(name + "Post.map"), kSource))
          continuous += b.samples.size();
        EXPECT_EQ(continuous, 24u * kBlock);
      }
    }
  }
}

}  // namespace
