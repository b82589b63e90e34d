// Post-processing a folder end to end through the program: generated
// recordings with planted spikes, a workspace in the program settings,
// outputs read back through the recording model and the PLX reader.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Profile.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/RecentFiles.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/BackStampedEvent.h"
#include "tests/support/CompactDigitalRecording.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/OldRecording.h"
#include "tests/support/PlxReader.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

using namespace mapbuild;

namespace {

using planted::kBlock;
using planted::kSource;
using planted::WriteRecording;
constexpr uint16_t kSpikeChannel = 10002;  // the first new channel above the recording's channels

// The workspace of the run, made the most recent one of the program settings.
void MakeRecent(const CScopedProgramHome& home, const std::string& path) {
  CRecentFiles recent(10);
  recent.AddToFront(path);
  ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
}

void WriteWorkspace(const CScopedProgramHome& home, const std::string& outputFolder, const std::string& channelName,
                    int convert = 1, const std::string& detectionsName = "Det1") {
  ASSERT_TRUE(planted::WriteWorkspace(home.File("job.ini"), outputFolder, channelName, convert, detectionsName));
  MakeRecent(home, home.File("job.ini"));
}

// The spike segments of the output map file: (time stamp, sample count).
std::vector<std::pair<uint32_t, size_t>> SpikesIn(const std::string& path) {
  std::vector<std::pair<uint32_t, size_t>> spikes;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(path))
    if (b.id == kSpikeChannel) spikes.push_back({b.timeStamp, b.samples.size()});
  return spikes;
}

// Fills the file system of path with a file there until about freeLeft bytes
// are left free; false when it cannot.
bool LeaveFree(const std::string& path, uint64_t freeLeft) {
  struct statvfs fs {};
  if (::statvfs(FolderOfPath(path).c_str(), &fs) != 0) return false;
  const uint64_t free = uint64_t{fs.f_bavail} * fs.f_frsize;
  if (free < freeLeft) return false;
  std::ofstream out(path, std::ios::binary);
  const std::string chunk(1 << 16, 'x');
  for (uint64_t left = free - freeLeft; left > 0 && out;) {
    const uint64_t n = std::min<uint64_t>(left, chunk.size());
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return static_cast<bool>(out.flush());
}

SProgramRun RunFolder(const CScopedProgramHome& home, const std::string& folder) {
  // Without a display the folder runs unattended.
  return RunProgram(SorvaleBinary(), {folder + "/"},
                    {{"SORVALE_HOME", home.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 60);
}

TEST(FolderPostProcessing, PlantedSpikesBecomeASpikeChannelInMapAndPlexonOutputs) {
  CScopedProgramHome home;
  CTempDir in, out;
  const std::vector<uint32_t> planted = {1200, 2249, 3333, 4800};
  WriteRecording(in.File("rec.map"), planted, 24);
  WriteWorkspace(home, out.Path(), "Elec1");

  const SProgramRun run = RunFolder(home, in.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;

  std::vector<mapblocks::SBlock> spikes;
  size_t continuousSamples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map"))) {
    if (b.id == kSpikeChannel) spikes.push_back(b);
    if (b.id == kSource) continuousSamples += b.samples.size();
  }
  ASSERT_EQ(spikes.size(), planted.size());
  for (size_t i = 0; i < planted.size(); ++i) {
    EXPECT_EQ(spikes[i].timeStamp, planted[i]);
    EXPECT_EQ(spikes[i].unit, 0);              // no online detections mapped: unsorted
    ASSERT_EQ(spikes[i].samples.size(), 30u);  // 10 before, 20 from the crossing
    EXPECT_EQ(spikes[i].samples[11], 3000);
  }
  EXPECT_EQ(continuousSamples, 24u * kBlock);

  const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("recPost.plx")));
  ASSERT_TRUE(plx.wellFormed);
  size_t plxSpikes = 0;
  for (const SPlxFile::SBlock& b : plx.blocks) plxSpikes += b.type == 1 ? 1 : 0;
  EXPECT_EQ(plxSpikes, planted.size());

  const std::string log = ReadFileText(home.File("ConvertLog.txt"));
  EXPECT_EQ(log.rfind("Convert Log File\nDate ", 0), 0u);
  EXPECT_EQ(log.find("Channel "), std::string::npos);  // the workspace matches
}

// Spikes that an online detection confirms take its unit; the others stay unsorted.
TEST(FolderPostProcessing, OnlineDetectionsGiveTheSpikesTheirUnits) {
  CScopedProgramHome home;
  CTempDir in, out;
  const std::vector<uint32_t> planted = {1200, 2249, 3333, 4800};
  WriteRecording(in.File("rec.map"), planted, 24, {2249, 4800});
  WriteWorkspace(home, out.Path(), "Elec1");
  const SProgramRun run = RunFolder(home, in.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  std::vector<std::pair<uint32_t, int>> units;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map")))
    if (b.id == kSpikeChannel) units.push_back({b.timeStamp, b.unit});
  EXPECT_EQ(units, (std::vector<std::pair<uint32_t, int>>{{1200, 0}, {2249, 1}, {3333, 0}, {4800, 1}}));

  const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("recPost.plx")));
  ASSERT_TRUE(plx.wellFormed);
  std::vector<int> plxUnits;
  for (const SPlxFile::SBlock& b : plx.blocks)
    if (b.type == 1) plxUnits.push_back(b.unit);
  EXPECT_EQ(plxUnits, (std::vector<int>{0, 1, 0, 1}));
}

// Ten online detections, one every 1000 samples from 923 on, the one at
// 8923 stamped 9990 in the file (a damaged stamp, still inside the data,
// ahead of the data around it and of the next detection): the damaged one
// is left out and said to be, every other detection reaches both outputs,
// the one after it included, and still gives its spike the unit.
TEST(FolderPostProcessing, ADetectionStampedAheadCostsNoDetectionAfterIt) {
  CScopedProgramHome home;
  CTempDir in, out;
  std::vector<uint32_t> events;
  for (uint32_t at = 923; at < 10000; at += 1000) events.push_back(at);
  WriteRecording(in.File("rec.map"), {9923}, 44, events);
  // The '5' record of the detection at 8923: channel 11001, then the stamp's two words.
  std::string bytes = ReadFileText(in.File("rec.map"));
  const size_t at = bytes.find(std::string("\xF9\x2A\xDB\x22\x00\x00\x01\x00", 8));
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes[at - 2], '5');
  bytes[at + 2] = '\x06';  // 9990 = 0x2706
  bytes[at + 3] = '\x27';
  WriteFileText(in.File("rec.map"), bytes);
  WriteWorkspace(home, out.Path(), "Elec1");

  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
  EXPECT_NE((run.out + run.err).find("time stamps fall on samples already read"), std::string::npos)
      << run.out << run.err;
  const std::vector<uint32_t> expected = {923, 1923, 2923, 3923, 4923, 5923, 6923, 7923, 9923};

  std::vector<uint32_t> mapEvents;
  std::vector<std::pair<uint32_t, int>> units;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map"))) {
    if (b.id == planted::kDetections) mapEvents.push_back(b.timeStamp);
    if (b.id == kSpikeChannel) units.push_back({b.timeStamp, b.unit});
  }
  EXPECT_EQ(mapEvents, expected);
  EXPECT_EQ(units, (std::vector<std::pair<uint32_t, int>>{{9923, 1}}));

  const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("recPost.plx")));
  ASSERT_TRUE(plx.wellFormed);
  int channel = -1;
  for (const SPlxFile::SEvent& e : plx.events)
    if (e.name == "Det1") channel = e.channel;
  ASSERT_GE(channel, 0);
  std::vector<uint32_t> plxEvents;
  for (const SPlxFile::SBlock& b : plx.blocks)
    if (b.type == 4 && b.channel == channel) plxEvents.push_back(b.timeStamp);
  EXPECT_EQ(plxEvents, expected);
}

// A board block whose head is damaged (its length word and its type): the
// run goes on at the next block, and the recording is reported as incomplete.
TEST(FolderPostProcessing, DamagedBlockIsPassedOverAndTheRunSaysTheRecordingIsIncomplete) {
  CScopedProgramHome home;
  CTempDir in, out;
  const std::vector<uint32_t> planted = {1200, 2249, 3333, 4800};
  constexpr int kBlocks = 24;
  WriteRecording(in.File("rec.map"), planted, kBlocks);
  // The blocks are the last records before the end mark, each 6 + 2 x (1 + 250 + 2) bytes.
  std::vector<uint8_t> bytes = ReadFileBytes(in.File("rec.map"));
  const size_t blockBytes = 6 + 2 * (1 + kBlock + 2);
  const size_t block6 = bytes.size() - 5 - (kBlocks - 6) * blockBytes;
  ASSERT_EQ(bytes[block6 + 2], '7');
  bytes[block6] = static_cast<uint8_t>(blockBytes - 1);  // odd: no record has that length
  bytes[block6 + 2] = 0;
  WriteFileBytes(in.File("rec.map"), bytes);
  WriteWorkspace(home, out.Path(), "Elec1");

  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
  EXPECT_NE(run.out.find("(" + in.File("rec.map") + ")Output incomplete: the input file is corrupted"),
            std::string::npos)
      << run.err;
  // Every block but the damaged one (samples 1500 to 1749, no spike there).
  std::vector<uint32_t> spikes;
  size_t continuousSamples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map"))) {
    if (b.id == kSpikeChannel) spikes.push_back(b.timeStamp);
    if (b.id == kSource) continuousSamples += b.samples.size();
  }
  EXPECT_EQ(continuousSamples, size_t(kBlocks - 1) * kBlock);
  EXPECT_EQ(spikes, planted);
}

// An .mpx whose writer put a 'V' record after 'h' that links over padding.
TEST(FolderPostProcessing, MpxWhoseVersionRecordLinksOverPaddingIsProcessed) {
  CScopedProgramHome home;
  CTempDir in, out;
  const std::vector<uint32_t> planted = {1200, 2249, 3333, 4800};
  constexpr int kBlocks = 24;
  CMapFileBuilder b;
  b.Header({.endTime = kBlocks * kBlock / 20000.0, .mapFormat = 4});
  const int64_t v = b.Record('V', {0, 0, 0, 0, 'v', '1', 0, 0});
  b.Raw(std::vector<uint8_t>(6, 0));
  b.SetLink(v, static_cast<int32_t>(v + 12 + 6));
  b.System({.boards = 1});
  b.Board({.channelRecords = 1, .analogIn = 1});
  SChannelFields channel = Continuous(kSource, "Elec1", kBlock + 2);
  channel.rateKHz = 20.0f;
  b.Channel(channel);
  b.Group({});
  std::vector<int16_t> signal(size_t(kBlocks) * kBlock);
  for (size_t i = 0; i < signal.size(); ++i) signal[i] = i % 3 ? 100 : -100;
  for (uint32_t at : planted)
    for (uint32_t k = 0; k < 4; ++k) signal[at + k] = static_cast<int16_t>(k == 1 ? 3000 : 1500);
  for (int i = 0; i < kBlocks; ++i) {
    const std::vector<int16_t> block(signal.begin() + i * kBlock, signal.begin() + (i + 1) * kBlock);
    b.BoardData(1, CBoardItems().Analog(kSource, block, static_cast<uint32_t>(i * kBlock)));
  }
  b.EndMark();
  b.Save(in.File("rec.mpx"));
  WriteWorkspace(home, out.Path(), "Elec1");

  const SProgramRun run = RunFolder(home, in.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  std::vector<uint32_t> spikes;
  size_t continuousSamples = 0;
  for (const mapblocks::SBlock& block : mapblocks::ReadBlocks(out.File("recPost.map"))) {
    if (block.id == kSpikeChannel) spikes.push_back(block.timeStamp);
    if (block.id == kSource) continuousSamples += block.samples.size();
  }
  EXPECT_EQ(spikes, planted);
  EXPECT_EQ(continuousSamples, size_t(kBlocks) * kBlock);
}

// An .mpx whose compact digital channel has events inside its board blocks:
// every continuous sample and every event reach both outputs, the events as
// a digital channel of the map file and an event channel of the Plexon file.
TEST(FolderPostProcessing, CompactDigitalEventsReachBothOutputs) {
  CScopedProgramHome home;
  CTempDir in, out;
  const compactrec::SCompactRecording recording = compactrec::BuildCompactRecording();
  recording.file.Save(in.File("rec.mpx"));
  WriteWorkspace(home, out.Path(), "Elec1");

  const SProgramRun run = RunFolder(home, in.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;

  std::map<uint32_t, int16_t> samples;
  std::vector<compactrec::SEvent> events;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map"))) {
    if (b.id == compactrec::kContinuous)
      for (size_t k = 0; k < b.samples.size(); ++k) samples[b.timeStamp + uint32_t(k)] = b.samples[k];
    if (b.id == compactrec::kCompact) {
      ASSERT_EQ(b.samples.size(), 1u);
      events.push_back({b.timeStamp, b.samples[0]});
    }
  }
  EXPECT_EQ(samples, recording.samples);
  EXPECT_EQ(events, recording.events);

  // The file starts at the recording's first sample: Plexon time stamps are its samples.
  const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("recPost.plx")));
  ASSERT_TRUE(plx.wellFormed);
  ASSERT_EQ(plx.adFrequency, 20000);
  int channel = -1;
  for (const SPlxFile::SEvent& e : plx.events)
    if (e.name == compactrec::kCompactName) channel = e.channel;
  ASSERT_GE(channel, 0);
  std::vector<compactrec::SEvent> plxEvents;
  for (const SPlxFile::SBlock& b : plx.blocks) {
    if (b.type != 4 || b.channel != channel) continue;
    ASSERT_EQ(b.words.size(), 1u);  // the event's value
    plxEvents.push_back({b.timeStamp, b.words[0]});
  }
  EXPECT_EQ(plxEvents, recording.events);
}

// Old recordings (no time stamps in their continuous blocks, an erase inside
// one, the old digital layout): the run reads the digital channel's name
// where the reader does and places every continuous sample where the text
// conversion places it.
TEST(FolderPostProcessing, OldRecordingsKeepEverySampleWhereTheTextPlacesIt) {
  for (const oldrec::SOldForm& form : oldrec::kOldForms) {
    SCOPED_TRACE(form.name);
    CScopedProgramHome home;
    CTempDir in, out;
    oldrec::OldRecording(oldrec::kBlocks, form, true).Save(in.File("rec.map"));
    WriteWorkspace(home, out.Path(), "A1", 1, "D1");

    const SProgramRun run = RunFolder(home, in.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    std::map<uint32_t, int16_t> samples, digital, port;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map"))) {
      for (size_t k = 0; k < b.samples.size() && b.id == oldrec::kContinuous; ++k)
        EXPECT_TRUE(samples.emplace(b.timeStamp + uint32_t(k), b.samples[k]).second) << b.timeStamp + k;
      if (b.id == oldrec::kDigital && b.samples.size() == 1) digital.emplace(b.timeStamp, b.samples[0]);
      if (b.id == oldrec::kPort && b.samples.size() == 1) port.emplace(b.timeStamp, b.samples[0]);
    }
    EXPECT_EQ(samples, oldrec::PlacedSamples());
    EXPECT_EQ(digital, oldrec::DigitalItems());
    EXPECT_EQ(port, oldrec::PortItems());
  }
}

// The last digital and port items of an old recording after every
// continuous sample, within its span: both outputs keep them.
TEST(FolderPostProcessing, EventsAfterTheDataReachTheMapAndPlexonOutputs) {
  const oldrec::SLateEvents late{.digital = 60, .port = 120};
  for (const oldrec::SOldForm& form : oldrec::kOldForms) {
    SCOPED_TRACE(form.name);
    CScopedProgramHome home;
    CTempDir in, out;
    oldrec::OldRecording(oldrec::kBlocks, form, false, late).Save(in.File("rec.map"));
    WriteWorkspace(home, out.Path(), "A1", 1, "D1");

    const SProgramRun run = RunFolder(home, in.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_EQ(run.out.find("incomplete"), std::string::npos) << run.out;
    std::map<uint32_t, int16_t> digital, port;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map"))) {
      if (b.id == oldrec::kDigital && b.samples.size() == 1) digital.emplace(b.timeStamp, b.samples[0]);
      if (b.id == oldrec::kPort && b.samples.size() == 1) port.emplace(b.timeStamp, b.samples[0]);
    }
    EXPECT_EQ(digital, oldrec::DigitalItems(oldrec::kBlocks, late));
    EXPECT_EQ(port, oldrec::PortItems(oldrec::kBlocks, late));

    // The Plexon file counts at the recording's rate.
    const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("recPost.plx")));
    ASSERT_TRUE(plx.wellFormed);
    ASSERT_EQ(plx.adFrequency, int32_t(oldrec::kRateKHz * 1000));
    std::map<std::string, std::vector<uint32_t>> events;
    for (const SPlxFile::SEvent& e : plx.events)
      for (const SPlxFile::SBlock& b : plx.blocks)
        if (b.type == 4 && b.channel == e.channel) events[e.name].push_back(b.timeStamp);
    const auto stamps = [](const std::map<uint32_t, int16_t>& items) {
      std::vector<uint32_t> out;
      for (const auto& item : items) out.push_back(item.first);
      return out;
    };
    EXPECT_EQ(events["D1"], stamps(oldrec::DigitalItems(oldrec::kBlocks, late)));
    EXPECT_EQ(events["P0"], stamps(oldrec::PortItems(oldrec::kBlocks, late)));
  }
}

TEST(FolderPostProcessing, MismatchingWorkspaceIsLoggedAndNothingRuns) {
  CScopedProgramHome home;
  CTempDir in, out;
  WriteRecording(in.File("rec.map"), {1200}, 8);
  WriteWorkspace(home, out.Path(), "Other");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("does not match"), std::string::npos) << run.err;
  const std::string log = ReadFileText(home.File("ConvertLog.txt"));
  EXPECT_NE(log.find("Channel 10001 - Original name in template Other           and the original name in map file "
                     "is Elec1          \n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(FileExists(out.File("recPost.map")));
}

// Two runs at once keep each its comparison in the log: the first, held up
// (reading its recording never ends) after it compared, and a second that
// finds its workspace does not match while the first holds the log.
TEST(FolderPostProcessing, TwoRunsAtOnceKeepEachItsComparisonInTheLog) {
  CScopedProgramHome home;
  CTempDir in, out;
  std::filesystem::create_directory(in.File("a"));
  std::filesystem::create_directory(in.File("b"));
  WriteRecording(in.File("a/rec.map"), {1200}, 8);
  // The same recording, its channel named otherwise.
  std::string renamed = ReadFileText(WriteRecording(in.File("b/rec.map"), {1200}, 8));
  const size_t name = renamed.find("Elec1");
  ASSERT_NE(name, std::string::npos);
  renamed.replace(name, 5, "Elec9");
  WriteFileText(in.File("b/rec.map"), renamed);
  WriteWorkspace(home, out.Path(), "Elec1");
  const std::string log = home.File("ConvertLog.txt");

  SProgramRun second;
  const auto whileFirstRuns = [&](int pid) {
    for (int i = 0; i < 1000 && ReadFileText(log).empty(); ++i) ::usleep(10000);
    second = RunFolder(home, in.File("b"));
    ::kill(pid, SIGKILL);
  };
  RunProgram(SorvaleBinary(), {in.File("a") + "/"},
             {{"SORVALE_HOME", home.Path()},
              {"LD_PRELOAD", ReadFailureLibrary()},
              {"SORVALE_FAULT_ON_OPEN_OF", "/a/rec.map"},
              {"SORVALE_FAULT", "sleep"}},
             60, whileFirstRuns);
  EXPECT_EQ(second.exitCode, 1) << second.err;
  const std::string text = ReadFileText(log);
  const size_t first = text.find("Convert Log File\nDate ");
  const size_t next = text.find("Convert Log File\nDate ", first + 1);
  EXPECT_EQ(first, 0u) << text;
  ASSERT_NE(next, std::string::npos) << text;
  EXPECT_EQ(text.find("Channel "), text.find("Channel 10001 - Original name in template Elec1"));
  EXPECT_GT(text.find("Channel 10001 - Original name in template Elec1"), next) << text;

  // Alone, a run starts the log anew.
  RunFolder(home, in.File("b"));
  EXPECT_EQ(ReadFileText(log).find("Convert Log File\nDate ", 1), std::string::npos) << ReadFileText(log);
}

// The workspace is compared with the recordings the run plays: one left out
// (not closed, and naming its channel otherwise) neither stops the run with
// a mismatch nor names the outputs' channels.
TEST(FolderPostProcessing, TheWorkspaceIsComparedWithTheRecordingsPlayedOnly) {
  CScopedProgramHome home;
  CTempDir in, out;
  CMapFileBuilder other;
  other.Header({.endTime = 1.0});
  other.System({.boards = 1});
  other.Board({.channelRecords = 1, .analogIn = 1});
  SChannelFields sine = Continuous(kSource, "Sine997Hz", kBlock + 2);
  sine.rateKHz = 44.0f;
  other.Channel(sine);
  other.Group({});
  for (int i = 0; i < 8; ++i)
    other.BoardData(1, CBoardItems().Analog(kSource, std::vector<int16_t>(kBlock, 5), uint32_t(i * kBlock)));
  other.Save(in.File("a.map"));  // no end mark
  WriteRecording(in.File("rec.map"), {1200, 3333}, 24);
  WriteWorkspace(home, out.Path(), "Elec1");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find("(" + in.File("a.map") + ")Not processed: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("does not match"), std::string::npos) << run.err;
  EXPECT_EQ(SpikesIn(out.File("recPost.map")), (std::vector<std::pair<uint32_t, size_t>>{{1200, 30}, {3333, 30}}));
  EXPECT_EQ(ReadFileText(home.File("ConvertLog.txt")).find("Channel "), std::string::npos);
  EXPECT_FALSE(FileExists(out.File("aPost.map")));
}

TEST(FolderPostProcessing, FoldersThatCannotBeProcessedFailWithAMessage) {
  CScopedProgramHome home;
  CTempDir in, out;
  WriteWorkspace(home, out.Path(), "Elec1");
  struct SCase {
    const char* what;
    std::string folder;
    const char* message;
  };
  CTempDir empty, damaged;
  WriteFileText(damaged.File("bad.map"), "");
  WriteFileText(damaged.File("list.lsm"), "bad.map\nmissing.map\n");
  const SCase cases[] = {
      {"no map files", empty.Path(), "No map files found"},
      {"missing folder", empty.File("absent"), "does not exist"},
      {"damaged recording", damaged.Path(), "bad.map"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SProgramRun run = RunFolder(home, c.folder);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.err;
  }
}

// A folder the run cannot take (the recordings' folder or the workspace's
// target folder missing, or a plain file) fails with one report line on
// standard output giving its true cause, exit status 1, nothing written.
TEST(FolderPostProcessing, AFolderThatCannotBeTakenIsOneLineWithItsTrueCause) {
  CTempDir dir;
  std::filesystem::create_directory(dir.File("in"));
  WriteRecording(dir.File("in/rec.map"), {1200}, 8);
  WriteFileText(dir.File("plain"), "a file");
  struct SCase {
    const char* what;
    std::string in, out;
    std::string line;
  };
  const SCase cases[] = {
      {"target missing", dir.File("in"), dir.File("absent"),
       "The output folder <" + dir.File("absent") + "> does not exist."},
      {"target a plain file", dir.File("in"), dir.File("plain"),
       "The output folder <" + dir.File("plain") + "> is a file, not a folder."},
      {"recordings' folder a plain file", dir.File("plain"), dir.Path(),
       "The input folder <" + dir.File("plain") + "> is a file, not a folder."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CScopedProgramHome home;
    WriteWorkspace(home, c.out, "Elec1");
    const SProgramRun run = RunFolder(home, c.in);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.out, c.line + "\n") << run.err;
    EXPECT_FALSE(FileExists(dir.File("in/recPost.map")));
  }
}

TEST(FolderPostProcessing, FullDiskFailsAndSaysSo) {
  CScopedTmpfs disk(64 * 1024, false);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
  CScopedProgramHome home;
  CTempDir in;
  WriteRecording(in.File("rec.map"), {1200, 30000}, 400);  // 200 KB of samples
  WriteWorkspace(home, disk.Path(), "Elec1");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + disk.Path() +
                         "/recPost.map)The output could not be written whole: Less than the 30 MB the writer keeps "
                         "free is left on the disk."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("recordings written to"), std::string::npos) << run.out;
  // What could not be written whole is not left behind, nor a list naming it.
  EXPECT_TRUE(std::filesystem::is_empty(disk.Path()));
}

// The outputs of the recording that filled the disk never take their names:
// the earlier files of those names stay byte for byte, and the list of the
// outputs names only those of the recording before it, written whole.
TEST(FolderPostProcessing, FullDiskKeepsTheListOfTheOutputsThatStay) {
  // The writer stops when less than 30 MB would be left.
  CScopedTmpfs disk(31 * 1024 * 1024, false);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
  CScopedProgramHome home;
  CTempDir in;
  WriteRecording(in.File("a.map"), {1200}, 40);    // 20 KB of samples
  WriteRecording(in.File("b.map"), {1200}, 8000);  // 4 MB
  WriteWorkspace(home, disk.Path(), "Elec1");
  const std::string list = disk.Path() + "/iPost.lsm";
  WriteFileText(disk.Path() + "/bPost.map", "earlier bPost.map");
  WriteFileText(disk.Path() + "/bPost.plx", "earlier bPost.plx");
  WriteFileText(list, disk.Path() + "/aPost.map\n" + disk.Path() + "/bPost.map\n");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + disk.Path() + "/bPost.map)The output could not be written whole: "), std::string::npos)
      << run.err;
  std::map<std::string, std::string> left = FolderContents(disk.Path());
  EXPECT_EQ(left["bPost.map"], "earlier bPost.map");
  EXPECT_EQ(left["bPost.plx"], "earlier bPost.plx");
  EXPECT_EQ(left["iPost.lsm"], disk.Path() + "/aPost.map\n");
  EXPECT_EQ(SpikesIn(disk.Path() + "/aPost.map"), (std::vector<std::pair<uint32_t, size_t>>{{1200, 30}}));
  std::vector<std::string> names;
  for (const auto& [name, bytes] : left) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"aPost.map", "aPost.plx", "bPost.map", "bPost.plx", "iPost.lsm"}));
}

// The first recording of the run fails, on a small disk or on one with just
// more room than the writer keeps free: its line names its own output and the
// cause, the next recording is not played, and every earlier output of the
// folder, with the list naming them, stays byte for byte beside nothing new.
TEST(FolderPostProcessing, AFailedRecordingLeavesEveryEarlierOutputAsItWas) {
  struct SCase {
    const char* what;
    size_t diskBytes;
    uint64_t freeLeft;  // made so by a file of the test's own; 0: the disk as it is
  };
  const SCase cases[] = {
      {"2 MB disk", 2u << 20, 0},
      {"just above the 30 MB kept free", 34u << 20, (30u << 20) + (256u << 10)},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CScopedTmpfs disk(c.diskBytes, false);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
    CScopedProgramHome home;
    CTempDir in;
    WriteRecording(in.File("r01.map"), {1200, 30000}, 3000);  // 1.5 MB of samples
    WriteRecording(in.File("r02.map"), {1200}, 40);
    WriteWorkspace(home, disk.Path(), "Elec1");
    for (const char* name : {"r01Post.map", "r01Post.plx", "r02Post.map", "r02Post.plx"})
      WriteFileText(disk.Path() + "/" + name, std::string("earlier ") + name);
    WriteFileText(disk.Path() + "/i01Post.lsm", disk.Path() + "/r01Post.map\n" + disk.Path() + "/r02Post.map\n");
    if (c.freeLeft) {
      ASSERT_TRUE(LeaveFree(disk.Path() + "/filler", c.freeLeft));
    }
    const std::map<std::string, std::string> before = FolderContents(disk.Path());

    const SProgramRun run = RunFolder(home, in.Path());
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("(" + disk.Path() +
                           "/r01Post.map)The output could not be written whole: Less than the 30 MB the writer keeps "
                           "free is left on the disk."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("r02Post"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("(" + in.File("r02.map") + ")Not processed: "), std::string::npos) << run.err;
    EXPECT_TRUE(FolderContents(disk.Path()) == before);
  }
}

// With the detected channel's samples left out, the first records the writer
// gets are the online detections, which detection does not hold back: the
// outputs still open at the recording's start and keep the earlier spikes.
TEST(FolderPostProcessing, SpikesBeforeTheFirstRecordPassedOnAreKept) {
  for (const uint32_t start : {0u, 20000u}) {  // the recording starts at 0 or at 1 s
    SCOPED_TRACE(start);
    CScopedProgramHome home;
    CTempDir in, out;
    WriteRecording(in.File("rec.map"), {1200, 2249, 3333, 4800}, 24, {2249, 4800}, start);
    WriteWorkspace(home, out.Path(), "Elec1", 0);
    const SProgramRun run = RunFolder(home, in.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::vector<std::pair<uint32_t, size_t>> expected = {
        {start + 1200, 30}, {start + 2249, 30}, {start + 3333, 30}, {start + 4800, 30}};
    EXPECT_EQ(SpikesIn(out.File("recPost.map")), expected);
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map"))) EXPECT_NE(b.id, kSource);
    const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("recPost.plx")));
    ASSERT_TRUE(plx.wellFormed);
    size_t plxSpikes = 0;
    for (const SPlxFile::SBlock& b : plx.blocks) plxSpikes += b.type == 1 ? 1 : 0;
    EXPECT_EQ(plxSpikes, 4u);
    // The header keeps the recording's date, as the writer engine's own conversion does.
    EXPECT_EQ((std::vector<int>{plx.year, plx.month, plx.day, plx.hour, plx.minute, plx.second}),
              (std::vector<int>{2020, 1, 1, 12, 30, 15}));
  }
}

// No detection came before the recording's start: the first spike is found
// however soon it comes (dead time 1 ms, 20 samples), whether the recording
// starts at 0 or later, and whether it falls in the first block or just after
// the second one starts.
TEST(FolderPostProcessing, SpikesInTheFirstDeadTimeAreFound) {
  struct SCase {
    uint32_t start;
    std::vector<uint32_t> spikes;  // from the start
  };
  const SCase cases[] = {
      {0, {15, kBlock + 5, 1200}},
      {0, {kBlock + 5, 1200}},
      {20000, {15, kBlock + 5, 1200}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " first at " + std::to_string(c.spikes.front()));
    CScopedProgramHome home;
    CTempDir in, out;
    WriteRecording(in.File("rec.map"), c.spikes, 24, {}, c.start);
    WriteWorkspace(home, out.Path(), "Elec1");
    const SProgramRun run = RunFolder(home, in.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    std::vector<std::pair<uint32_t, size_t>> expected;
    for (const uint32_t at : c.spikes) expected.push_back({c.start + at, 30});
    EXPECT_EQ(SpikesIn(out.File("recPost.map")), expected);
  }
}

// A workspace saved as a new one is made runs: RMS detection, 1 ms before and
// 2 ms after the crossing (20 and 40 samples at 20 kHz).
TEST(FolderPostProcessing, ANewWorkspaceRunsOnItsDefaults) {
  CScopedProgramHome home;
  CTempDir in, out;
  const std::vector<uint32_t> planted = {1200, 9000, 21000, 33000};
  WriteRecording(in.File("rec.map"), planted, 160);  // 2 s
  CConversionWorkspace w;
  w.SetPath(home.File("new.ini"));
  w.SetOutputFolder(out.Path());
  w.SetSaveAsPlx(1);
  ASSERT_EQ(w.Save(), 1);
  MakeRecent(home, home.File("new.ini"));
  const SProgramRun run = RunFolder(home, in.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  std::vector<std::pair<uint32_t, size_t>> expected;
  for (uint32_t at : planted) expected.push_back({at, 60});
  EXPECT_EQ(SpikesIn(out.File("recPost.map")), expected);
  size_t continuous = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map")))
    if (b.id == kSource) continuous += b.samples.size();
  EXPECT_EQ(continuous, 160u * kBlock);
}

// Settings no detection can run on are refused before anything is written,
// naming the channel and the key; so is a workspace that asks for no output.
TEST(FolderPostProcessing, SettingsThatCannotRunAreRefusedByChannelAndKey) {
  struct SCase {
    const char* message;
    std::vector<std::pair<const char*, const char*>> keys;  // of the channel's section, as a user writes them
    const char* section = "PP Channel 1";
  };
  const SCase cases[] = {
      {"Channel 10001 (Elec1) cannot be segmented: its \"Length Time\" of 0 ms",
       {{"Detection Option", "0"}, {"Length Time", "0"}}},
      {"Channel 10001 (Elec1) cannot be segmented: its \"Test Time\" of 0 ms", {{"Test Time", "0"}}},
      {"Channel 10001 (Elec1) cannot be segmented: its \"Detection Option\" 7", {{"Detection Option", "7"}}},
      {"Channel 10001 (Elec1) cannot be segmented: its \"RMS Factor\" of 0 cannot be used", {{"RMS Factor", "0"}}},
      {"Channel 10001 (Elec1) cannot be segmented: its \"Pre Time\" of 1000 ms", {{"Pre Time", "1000"}}},
      {"Channel 10001 (Elec1) cannot be segmented: its \"T1\" of 1e+30 ms is more than a count of samples holds",
       {{"Detection Option", "0"}, {"Offset Time_t1", "1e30"}}},
      {"There is no output to write", {{"Save As Map", "False"}, {"Save As Plx", "False"}}, "Post Processing Output"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.message);
    CScopedProgramHome home;
    CTempDir in, out;
    WriteRecording(in.File("rec.map"), {1200}, 8, {1200});  // its online detections mapped to the channel
    WriteWorkspace(home, out.Path(), "Elec1");
    for (const auto& [key, value] : c.keys)
      ASSERT_TRUE(WritePrivateProfileString(c.section, key, value, home.File("job.ini")));
    const SProgramRun run = RunFolder(home, in.Path());
    EXPECT_EQ(run.exitCode, 1) << run.out;
    // A report line, and the question's box on standard error.
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("recordings written to"), std::string::npos) << run.out;
    EXPECT_FALSE(FileExists(out.File("recPost.map")));
  }
}

// A recording whose data ends in the middle of a block (the end mark
// written after the cut) is named with that cause, not as skipped damage.
TEST(FolderPostProcessing, ARecordCutByTheEndOfTheFileIsNamedAsSuch) {
  CScopedProgramHome home;
  CTempDir in, out;
  WriteRecording(in.File("rec.map"), {1200, 3333}, 40);
  std::string bytes = ReadFileText(in.File("rec.map"));
  // 300 bytes into the last block of 250 samples, before the end mark.
  bytes.resize(bytes.size() - 5 - 300);
  WriteFileText(in.File("rec.map"), bytes + std::string(5, '\xFF'));
  WriteWorkspace(home, out.Path(), "Elec1");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.out.find("(" + in.File("rec.map") +
                         ")Output incomplete: the input file is corrupted, its last record is cut off by the end of "
                         "the file"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(SpikesIn(out.File("recPost.map")), (std::vector<std::pair<uint32_t, size_t>>{{1200, 30}, {3333, 30}}));
}

// A recording with an item no reader can decode ends the unattended run
// with a message naming the file and the cause in words, as every reader
// names it; the run reads past it, and what was read is closed whole.
TEST(FolderPostProcessing, ADamagedRecordingIsNamedWithItsCause) {
  CScopedProgramHome home;
  CTempDir in, out;
  WriteRecording(in.File("rec.map"), {1200, 3333}, 40);
  planted::PlantUndefinedChannelItem(in.File("rec.map"));
  WriteWorkspace(home, out.Path(), "Elec1");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.out.find("(" + in.File("rec.map") +
                         ")Output incomplete: the input file is corrupted, data blocks hold items that could not be "
                         "decoded"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("recordings written to"), std::string::npos) << run.out;
  const std::string map = ReadFileText(out.File("recPost.map"));
  ASSERT_GE(map.size(), 5u);
  EXPECT_EQ(map.substr(map.size() - 5), std::string(5, '\xFF'));
}

// Digital events the writer engine cannot place are a loss of the recording
// (an event stamped back behind events of its channel already written);
// a recording whose stamps run up to the clock's last time stamp is
// written whole, its files closed at its end.
TEST(FolderPostProcessing, EventsTheWriterCannotPlaceAreALossOfTheRecording) {
  // Continuous A1 and digital D1 at 44 kHz, 100 blocks of 220 samples and an
  // event every 1000 samples, ending 8000 samples before the clock does.
  const uint32_t lateFirst = UINT32_MAX - 30000;
  mapbuild::CMapFileBuilder late;
  late.Header({.appVersion = 60,
               .startTime = lateFirst / 44000.0,
               .endTime = (lateFirst + 22000 - 1) / 44000.0,
               .mapFormat = 3});
  late.System({.boards = 1, .groups = 0});
  late.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  SChannelFields a = Continuous(backstamped::kContinuous, "A1", 222);
  a.rateKHz = 44.0f;
  late.Channel(a);
  late.Channel(Digital(backstamped::kDigital, "D1", 44.0f));
  for (uint32_t block = 0; block < 100; ++block) {
    const uint32_t at = lateFirst + 220 * block;
    late.BoardData(1, CBoardItems().Analog(backstamped::kContinuous, std::vector<int16_t>(220, int16_t(block)), at));
    if (block % 5 == 4) late.ChannelData(backstamped::kDigital, {uint16_t(at), uint16_t(at >> 16), 1});
  }
  late.EndMark();

  struct SCase {
    const char* what;
    mapbuild::CMapFileBuilder recording;
    std::string loss;  // "" when none
    size_t samples, events;
  } cases[] = {
      {"an event stamped behind written ones", backstamped::Recording(),
       "the input file is corrupted, blocks whose time stamps fall on samples already read were left out",
       backstamped::kBlocks * 220, backstamped::kEvents - 1},
      {"stamps up to the clock's end", late, "", 100 * 220, 20},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CScopedProgramHome home;
    CTempDir in, out;
    c.recording.Save(in.File("rec.map"));
    CConversionWorkspace w;
    w.SetPath(home.File("new.ini"));
    w.SetOutputFolder(out.Path());
    w.SetSaveAsMap(1);
    w.SetSaveAsPlx(1);
    ASSERT_EQ(w.Save(), 1);
    MakeRecent(home, home.File("new.ini"));
    const SProgramRun run = RunFolder(home, in.Path());
    EXPECT_EQ(run.exitCode, c.loss.empty() ? 0 : 1) << run.err << run.out;
    if (!c.loss.empty()) {
      EXPECT_NE(run.out.find("(" + in.File("rec.map") + ")Output incomplete: " + c.loss), std::string::npos) << run.err;
    }
    size_t samples = 0, events = 0;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map"))) {
      if (b.id == backstamped::kContinuous) samples += b.samples.size();
      if (b.id == backstamped::kDigital) ++events;
    }
    EXPECT_EQ(samples, c.samples);
    EXPECT_EQ(events, c.events);
  }
}

TEST(FolderPostProcessing, AMissingWorkspaceIsNamedAndNothingRuns) {
  CScopedProgramHome home;
  CTempDir in;
  WriteRecording(in.File("rec.map"), {1200}, 8);
  MakeRecent(home, home.File("gone.ini"));
  SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("(" + home.File("gone.ini") + ")The workspace cannot be read: the file does not exist."),
            std::string::npos)
      << run.err;
}

// A workspace cut before its channel records runs with a new record's values
// for each channel it counts, and says which sections took them.
TEST(FolderPostProcessing, ACutShortWorkspaceRunsOnDefaultRecordsAndSaysSo) {
  CScopedProgramHome home;
  CTempDir in, out;
  WriteRecording(in.File("rec.map"), {1200}, 8);
  WriteWorkspace(home, out.Path(), "Elec1");
  const std::string text = ReadFileText(home.File("job.ini"));
  const size_t cut = text.find("[PP Channel 1]");
  ASSERT_NE(cut, std::string::npos);
  const std::string count =
      GetPrivateProfileString("Post Processing Channels", "Channels Count", "", home.File("job.ini"));
  ASSERT_EQ(count, "2");
  WriteFileText(home.File("job.ini"), text.substr(0, cut));
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + home.File("job.ini") +
                         ")The workspace counts 2 channels but has no section [PP Channel 1] to [PP Channel 2]: those "
                         "channels take default values\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(FileExists(out.File("recPost.map")));
}

}  // namespace

namespace {

// A Sorvale.ini too large to be a settings file is refused by name: the
// recent workspaces it holds are not taken for none (which would run on a new
// workspace's defaults), and nothing is written.
TEST(FolderPostProcessing, SettingsFileThatCannotBeReadIsRefusedByName) {
  CScopedProgramHome home;
  CTempDir in, out;
  WriteRecording(in.File("rec.map"), {1200}, 24);
  WriteWorkspace(home, out.Path(), "Elec1");
  const std::string ini = home.File("Sorvale.ini");
  WriteFileText(ini, ReadFileText(ini) + std::string(kMaxProfileFileBytes, ' ') + "\n");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
  EXPECT_NE(run.out.find(ini + ": the settings file is too large"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

}  // namespace

// Every recording of the walk table through the folder run: its map and
// Plexon outputs hold the samples every other reader keeps (the document's
// conversions answering Yes to going on, the pipeline source, merging), and
// a loss ends the run with its cause, as every reader names it.
TEST(FolderPostProcessing, EveryRecordingOfTheWalkTableKeepsWhatEveryReaderKeeps) {
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    CScopedProgramHome home;
    CTempDir in, out;
    const std::string path = walkfiles::SaveWalkRecording(recording, in.Path(), "walk");
    WriteWorkspace(home, out.Path(), "Cont", 1, "Dig");
    const SProgramRun run = RunFolder(home, in.Path());
    const bool lost = recording.loss != EDataLoss::eNone;
    EXPECT_EQ(run.exitCode, lost ? 1 : 0) << run.err << run.out;
    if (lost) {
      EXPECT_NE(run.out.find("(" + path + ")Output incomplete: " + DataLossCause(recording.loss)), std::string::npos)
          << run.err;
    }
    std::map<int64_t, int16_t> cells;
    std::vector<std::pair<uint16_t, uint32_t>> events;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("walkPost.map"))) {
      if (b.id == walkfiles::kContinuous)
        for (size_t k = 0; k < b.samples.size(); ++k) cells[int64_t(b.timeStamp) + int64_t(k)] = b.samples[k];
      if (b.id == walkfiles::kDigital || b.id == walkfiles::kCompact || b.id == walkfiles::kPortCode)
        events.push_back({b.id, b.timeStamp});
    }
    EXPECT_EQ(cells, walkfiles::SampleCells(recording.stamps));  // at the recording's own stamps
    // The output's events in time order.
    auto inTime = recording.events;
    std::stable_sort(inTime.begin(), inTime.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(events, inTime);
    const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("walkPost.plx")));
    ASSERT_TRUE(plx.wellFormed);
    // The Plexon file counts its time from the recording's start.
    EXPECT_EQ(PlxSlowSamples(plx, "Elec1", walkfiles::kRateKHz * 1000.0), walkfiles::SampleCellsFromStart(recording, 2));
  }
}

// rec.map and rec.mpx both give recPost.map: the first keeps its outputs,
// the second is left out before anything is written for it, with a line
// naming the clash, and the list names the output once.
TEST(FolderPostProcessing, TwoRecordingsOfOneOutputNameGiveItOnce) {
  CScopedProgramHome home;
  CTempDir in, out;
  WriteRecording(in.File("rec.map"), {1200}, 24);
  WriteRecording(in.File("rec.mpx"), {2400}, 24);
  WriteWorkspace(home, out.Path(), "Elec1");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const std::string output = out.File("recPost.map");
  EXPECT_NE(run.out.find("(" + in.File("rec.mpx") + ")Not processed: its output " + output +
                         " cannot be written: an earlier output of the run took the name (" + output + ", from " +
                         in.File("rec.map") + ")"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(SpikesIn(output), (std::vector<std::pair<uint32_t, size_t>>{{1200, 30}}));
  EXPECT_EQ(ReadFileText(out.File("iecPost.lsm")), output + "\n");
}

// Written into the folder it reads, rec.map would replace the recording
// recPost.map: it is left out with a line naming both, recPost.map stays byte
// for byte, and the other recordings are processed.
TEST(FolderPostProcessing, AnOutputNeverReplacesARecordingOfTheRun) {
  CScopedProgramHome home;
  CTempDir in;
  WriteRecording(in.File("rec.map"), {1200}, 24);
  WriteRecording(in.File("recPost.map"), {2400}, 24);
  const std::string bytes = ReadFileText(in.File("recPost.map"));
  WriteWorkspace(home, in.Path(), "Elec1");
  const SProgramRun run = RunFolder(home, in.Path());
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(
      run.out.find("(" + in.File("rec.map") + ")Not processed: its output " + in.File("recPost.map") +
                   " cannot be written: it is the same file as " + in.File("recPost.map") + ", which the run reads"),
      std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFileText(in.File("recPost.map")), bytes);
  EXPECT_EQ(SpikesIn(in.File("recPostPost.map")), (std::vector<std::pair<uint32_t, size_t>>{{2400, 30}}));
}
