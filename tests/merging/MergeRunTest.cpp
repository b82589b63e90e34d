// Merge runs end to end: recordings -> scan -> list-file sources -> merger
// -> writer sink -> merged map file, read back through the recording model.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "merging/DlgMergingSelectChannels.h"
#include "merging/MergeRun.h"
#include "platform/FileCause.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "recording/MapRecordWalk.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/support/BackStampedEvent.h"
#include "tests/support/CallFailures.h"
#include "tests/support/CompactDigitalRecording.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/PlxReader.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kBlock = 300;  // samples per data record; two records per channel

// A recording whose channels are numbered as given, at 20 kHz; sample k of
// channel j holds first + 1000 j + k (so every value names its channel and
// place). Its header's times are those of its data.
std::string SaveRecording(const std::string& path, const std::vector<uint16_t>& channels, int first, int parts = 2,
                          float rateKHz = 20.0f, bool closed = true) {
  mapbuild::CMapFileBuilder b;
  const double end = (parts * kBlock - 1) / (rateKHz * 1000.0);
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = end, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = static_cast<int16_t>(channels.size()),
           .analogIn = static_cast<int16_t>(channels.size()), .digitalIn = 0, .portRecords = 0});
  for (uint16_t number : channels) {
    mapbuild::SChannelFields channel = mapbuild::Continuous(number, "C" + std::to_string(number), kBlock + 2);
    channel.rateKHz = rateKHz;
    b.Channel(channel);
  }
  for (int part = 0; part < parts; ++part) {
    mapbuild::CBoardItems items;
    for (size_t j = 0; j < channels.size(); ++j) {
      std::vector<int16_t> v(kBlock);
      for (int k = 0; k < kBlock; ++k) v[size_t(k)] = int16_t((first + 1000 * int(j) + part * kBlock + k) % 30000);
      items.Analog(static_cast<int16_t>(channels[j]), v, uint32_t(part * kBlock));
    }
    b.BoardData(1, items);
  }
  if (closed) b.EndMark();
  b.Save(path);
  return path;
}

// MapFormat 3: continuous channel 10001, digital channel 11001 and port
// 12000 (whose lines 11001-11016 give it 20 kHz); port item k of part p
// holds base + 10 p + k.
std::string SavePortRecording(const std::string& path, int base) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 1.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .portRecords = 1});
  mapbuild::SChannelFields channel = mapbuild::Continuous(10001, "C10001", kBlock + 2);
  channel.rateKHz = 20.0f;
  b.Channel(channel);
  b.Channel(mapbuild::Digital(11001, "D1", 20.0f));
  b.Port({.layout = 2, .id = 12000, .name = "P0"});  // the id as the recording program writes it
  for (int part = 0; part < 2; ++part) {
    mapbuild::CBoardItems items;
    items.Analog(10001, std::vector<int16_t>(kBlock, int16_t(base)), uint32_t(part * kBlock));
    for (int k = 0; k < 3; ++k) items.Port(12000, uint16_t(base + 10 * part + k), uint32_t(part * kBlock + k));
    b.BoardData(1, items);
  }
  b.EndMark();
  b.Save(path);
  return path;
}

SDataFileInfo Row(const std::string& path) {
  SDataFileInfo row;
  row.m_sPath = path;
  row.m_dEndTime = (2 * kBlock - 1) / 20000.0;
  return row;
}

// Samples by channel and time stamp.
using CSamples = std::map<uint16_t, std::map<uint32_t, int16_t>>;
CSamples ReadSamples(const std::string& path) {
  CSamples samples;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(path))
    for (size_t i = 0; i < b.samples.size(); ++i) samples[b.id][b.timeStamp + uint32_t(i)] = b.samples[i];
  return samples;
}

void RunToEnd(CMergeRun& run) {
  for (int tick = 0; tick < 5000 && run.IsRunning(); ++tick) run.OnTimer();
  ASSERT_FALSE(run.IsRunning());
}

SMergeSettings Settings(const std::string& folder, EMergeMode mode) {
  SMergeSettings s;
  s.m_sOutputFolder = folder;
  s.m_sOutputFile = "merged";
  s.m_eMode = mode;
  return s;
}

// Saves a recording of compactrec as <dir>/<name>.mpx; its row.
SDataFileInfo CompactRow(const CTempDir& dir, const std::string& name, const compactrec::SCompactRecording& r) {
  SDataFileInfo row;
  row.m_sPath = dir.File(name + ".mpx");
  r.file.Save(row.m_sPath);
  return row;
}

// The events of the compact digital channel of a map file, read back through the recording model.
std::vector<compactrec::SEvent> ReadCompactEvents(const std::string& path) {
  std::vector<compactrec::SEvent> events;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(path)) {
    if (b.id != compactrec::kCompact) continue;
    EXPECT_EQ(b.samples.size(), 1u);
    if (!b.samples.empty()) events.push_back({b.timeStamp, b.samples[0]});
  }
  return events;
}

// The record letter that defines a channel in a map file (0 when none does).
char DefinitionLetterOf(const std::string& path, uint16_t number) {
  char letter = 0;
  CMapRecordWalk walk;
  if (!walk.Open(path, ShowOnShell)) return 0;
  walk.ReadDefinitions([&](EMapDefinition role, const SRecordView& r) {
    if (role != EMapDefinition::eChannel) return;
    if ((r.Type() == 'S' ? r.U16(8) : r.U16(12)) == number) letter = static_cast<char>(r.Type());
  });
  return letter;
}

// How many definitions a map file has of a channel.
int DefinitionCountOf(const std::string& path, uint16_t number) {
  int count = 0;
  CMapRecordWalk walk;
  if (!walk.Open(path, ShowOnShell)) return 0;
  walk.ReadDefinitions([&](EMapDefinition role, const SRecordView& r) {
    if (role == EMapDefinition::eChannel && (r.Type() == 'S' ? r.U16(8) : r.U16(12)) == number) ++count;
  });
  return count;
}

}  // namespace

// An .mpx whose compact digital channel has events inside its board blocks,
// merged side by side with another recording and one after another with
// itself: the merged .mpx keeps every sample and every event, and the
// channel's compact definition.
TEST(MergeRun, CompactDigitalEventsAreMergedBothWays) {
  using compactrec::BuildCompactRecording;
  {
    SCOPED_TRACE("side by side");
    CTempDir dir;
    const compactrec::SCompactRecording a = BuildCompactRecording();
    const compactrec::SCompactRecording b = BuildCompactRecording({.valueBase = 5000, .compact = false});
    std::vector<SDataFileInfo> rows = {CompactRow(dir, "a", a), CompactRow(dir, "b", b)};
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
    RunToEnd(run);
    EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
    ASSERT_EQ(run.GetStatusText(), "Done");
    const std::string merged = dir.File("merged.mpx");
    CSamples samples = ReadSamples(merged);
    EXPECT_EQ(samples[compactrec::kContinuous], a.samples);
    EXPECT_EQ(samples[compactrec::kContinuous + 64], b.samples);
    EXPECT_EQ(ReadCompactEvents(merged), a.events);
    EXPECT_EQ(DefinitionLetterOf(merged, compactrec::kCompact), 'S');
  }
  {
    SCOPED_TRACE("one after another");
    CTempDir dir;
    const compactrec::SCompactRecording a = BuildCompactRecording();
    std::vector<SDataFileInfo> rows = {CompactRow(dir, "a", a), CompactRow(dir, "b", a)};
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eConsecutive)));
    RunToEnd(run);
    EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
    ASSERT_EQ(run.GetStatusText(), "Done");
    // The second recording starts one sample after the first one's last.
    const uint32_t length = static_cast<uint32_t>(a.samples.size());
    EXPECT_NEAR(rows[1].m_dShift, length / 20000.0, 1e-9);
    std::map<uint32_t, int16_t> expectedSamples = a.samples;
    std::vector<compactrec::SEvent> expectedEvents = a.events;
    for (const auto& [t, v] : a.samples) expectedSamples[t + length] = v;
    for (const compactrec::SEvent& e : a.events) expectedEvents.push_back({e.timeStamp + length, e.value});
    const std::string merged = dir.File("merged.mpx");
    EXPECT_EQ(ReadSamples(merged)[compactrec::kContinuous], expectedSamples);
    EXPECT_EQ(ReadCompactEvents(merged), expectedEvents);
  }
}

// Side by side: input i's channels move up by 64 i; a channel left out of the
// selection leaves nothing in the merged file.
TEST(MergeRun, SideBySideMergesEverySelectedChannelRenumbered) {
  for (int inputs : {2, 3}) {
    SCOPED_TRACE(inputs);
    CTempDir dir;
    std::vector<SDataFileInfo> rows;
    for (int i = 0; i < inputs; ++i)
      rows.push_back(Row(SaveRecording(dir.File("r" + std::to_string(i) + ".map"), {10001, 10002}, 10000 * i)));
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    for (int i = 0; i < inputs; ++i) {
      SMergeFileInfo file;
      file.m_sFileName = rows[size_t(i)].m_sPath;
      file.m_aChannels = {{10001, "C10001", 1}, {10002, "C10002", i == 1 ? 0 : 1}};
      run.Selection().push_back(file);
    }
    ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
    RunToEnd(run);
    EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
    EXPECT_EQ(run.GetStatusText(), "Done");
    EXPECT_TRUE(run.Selection().empty());
    ASSERT_EQ(run.GetMadeOutputs().size(), 1u);
    EXPECT_EQ(std::filesystem::path(run.GetMadeOutputs()[0]).filename(), "merged.map");

    CSamples samples = ReadSamples(dir.File("merged.map"));
    std::map<uint16_t, int> expected;  // new number -> first value
    for (int i = 0; i < inputs; ++i) {
      expected[uint16_t(10001 + 64 * i)] = 10000 * i;
      if (i != 1) expected[uint16_t(10002 + 64 * i)] = 10000 * i + 1000;
    }
    ASSERT_EQ(samples.size(), expected.size());
    for (const auto& [id, first] : expected) {
      ASSERT_EQ(samples[id].size(), size_t(2 * kBlock)) << id;
      for (const auto& [t, v] : samples[id]) ASSERT_EQ(v, first + int(t)) << id << " at " << t;
    }
  }
}

// One after another: each recording starts one sample after the previous one
// ended, under the same channel number, with no hole.
TEST(MergeRun, OneAfterAnotherJoinsThreeRecordingsWithoutAHole) {
  CTempDir dir;
  std::vector<SDataFileInfo> rows;
  for (int i = 0; i < 3; ++i)
    rows.push_back(Row(SaveRecording(dir.File("r" + std::to_string(i) + ".map"), {10001}, 2 * kBlock * i)));
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eConsecutive)));
  RunToEnd(run);
  EXPECT_EQ(run.GetStatusText(), "Done");
  const double length = 2 * kBlock / 20000.0;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rows[size_t(i)].m_dShift, i * length, 1e-9) << i;

  CSamples samples = ReadSamples(dir.File("merged.map"));
  ASSERT_EQ(samples.size(), 1u);
  ASSERT_EQ(samples[10001].size(), size_t(6 * kBlock));
  for (const auto& [t, v] : samples[10001]) ASSERT_EQ(v, int(t)) << t;
}

// Side by side, the second input's port 12000 becomes 12008; the merged
// MapFormat 3 file, converted to text by the program, holds the port items
// of both inputs under their codes.
TEST(MergeRun, SideBySideKeepsThePortsOfEveryInput) {
  CTempDir dir;
  std::vector<SDataFileInfo> rows = {Row(SavePortRecording(dir.File("a.map"), 100)),
                                     Row(SavePortRecording(dir.File("b.map"), 200))};
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
  RunToEnd(run);
  EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
  ASSERT_EQ(run.GetStatusText(), "Done");

  const std::string text = dir.File("text");
  std::filesystem::create_directory(text);
  const SProgramRun convert = RunProgram(SorvaleBinary(), {"=" + dir.File("merged.map") + "=Text=" + text + "="});
  ASSERT_EQ(convert.exitCode, 0) << convert.out << convert.err;
  std::map<int, std::vector<int>> ports;  // code -> values in file order
  std::istringstream lines(ReadFileText(text + "/merged.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("DigPort \t", 0) != 0) continue;
    int code = 0, stamp = 0, value = 0;
    char bits[32] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "DigPort \t%d \t%d \t%31s \t%d", &code, &stamp, bits, &value), 4) << line;
    ports[code].push_back(value);
  }
  const std::map<int, std::vector<int>> expected = {{12000, {100, 101, 102, 110, 111, 112}},
                                                    {12008, {200, 201, 202, 210, 211, 212}}};
  EXPECT_EQ(ports, expected);
}

TEST(MergeRun, SideBySideChannelNumberClashIsRefused) {
  CTempDir dir;
  // Input 0's 10065 and input 1's 10001 (moved up by 64) would meet.
  std::vector<SDataFileInfo> rows = {Row(SaveRecording(dir.File("a.map"), {10001, 10065}, 0)),
                                     Row(SaveRecording(dir.File("b.map"), {10001}, 0))};
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
  RunToEnd(run);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Merge Error");
  EXPECT_NE(shell.prompts[0].text.find("would both become channel 10065"), std::string::npos);
  EXPECT_EQ(run.GetStatusText(), "Failed");
  EXPECT_TRUE(run.GetMadeOutputs().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("merged.map")));
}

// Two .mpx recordings with the same compact digital channel side by side:
// both would keep its number, so the merge is refused and told how to
// resolve it; with the channel unchecked in one of them in "Select
// Channels", the merge takes the other one's events and both continuous
// channels.
TEST(MergeRun, CompactDigitalChannelOfBothInputsFollowsTheSelection) {
  CTempDir dir;
  const compactrec::SCompactRecording a = compactrec::BuildCompactRecording();
  const compactrec::SCompactRecording b = compactrec::BuildCompactRecording({.valueBase = 5000});
  std::vector<SDataFileInfo> rows = {CompactRow(dir, "a", a), CompactRow(dir, "b", b)};
  {
    SCOPED_TRACE("every channel");
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
    RunToEnd(run);
    EXPECT_EQ(run.GetStatusText(), "Failed");
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(shell.prompts[0].text,
              "Channel 11999 of " + rows[1].m_sPath + " and channel 11999 of " + rows[0].m_sPath +
                  " would both become channel 11999: uncheck one of them in \"Select Channels\", or merge the "
                  "recordings one after another. Canceling...");
    EXPECT_FALSE(std::filesystem::exists(dir.File("merged.mpx")));
  }
  for (const bool uncheckFirst : {false, true}) {
    SCOPED_TRACE(uncheckFirst ? "unchecked in a" : "unchecked in b");
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    // The user's choice: every channel but 11999 of one recording.
    CHeadlessEventLoop loop;
    CDlgMergingSelectChannels choose(loop, run.Selection(), {rows[0].m_sPath, rows[1].m_sPath});
    choose.OnInitDialog();
    for (int file = 0; file < 2; ++file) {
      choose.OnFileSelChange(file);
      std::vector<std::pair<std::string, std::string>> offered;
      for (int item = 0; item < choose.m_channelList.GetItemCount(); ++item) {
        offered.push_back({choose.m_channelList.GetItemText(item, 1), choose.m_channelList.GetItemText(item, 2)});
        const bool compact = choose.m_channelList.GetItemText(item, 2) == "11999";
        choose.m_channelList.SetCheck(item, !(compact && (file == 0) == uncheckFirst));
        loop.RunPending();
      }
      EXPECT_EQ(offered, (std::vector<std::pair<std::string, std::string>>{{compactrec::kContinuousName, "10001"},
                                                                           {compactrec::kCompactName, "11999"}}));
    }
    choose.ExecuteCommand(IDOK);
    ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
    RunToEnd(run);
    EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
    ASSERT_EQ(run.GetStatusText(), "Done");
    const std::string merged = dir.File("merged.mpx");
    CSamples samples = ReadSamples(merged);
    EXPECT_EQ(samples[compactrec::kContinuous], a.samples);
    EXPECT_EQ(samples[compactrec::kContinuous + 64], b.samples);
    EXPECT_EQ(ReadCompactEvents(merged), uncheckFirst ? b.events : a.events);
    EXPECT_EQ(DefinitionCountOf(merged, compactrec::kCompact), 1);
  }
}

// A size limit splits the merged recording where a file reaches it: every
// file but the last holds its limit and at most one more block of the merged
// recording, and no sample is lost or doubled between the files.
TEST(MergeRun, SplitBySizeKeepsEachFileWithinItsLimit) {
  CTempDir dir;
  const std::vector<uint16_t> channels = {10001, 10002, 10003, 10004};
  const int parts = 700;  // 2 x 4 channels x 300 samples x 2 bytes each: 3.4 MB merged
  std::vector<SDataFileInfo> rows;
  for (int i = 0; i < 2; ++i) {
    rows.push_back(Row(SaveRecording(dir.File("r" + std::to_string(i) + ".map"), channels, 5000 * i, parts)));
    rows.back().m_dEndTime = (parts * kBlock - 1) / 20000.0;
  }
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  SMergeSettings settings = Settings(dir.Path(), EMergeMode::eParallel);
  settings.m_nMaxFileSize = 1;  // MB
  ASSERT_TRUE(run.Start(settings));
  RunToEnd(run);
  EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
  ASSERT_EQ(run.GetStatusText(), "Done");
  const std::vector<std::string>& files = run.GetMadeOutputs();
  ASSERT_GE(files.size(), 3u);
  // One block: a data record of each of the 8 merged channels (10 bytes and
  // the samples), and the end mark.
  const uintmax_t limit = 1u << 20, block = 8 * (10 + 2 * kBlock) + 16;
  CSamples all;
  size_t count = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const uintmax_t size = std::filesystem::file_size(files[f]);
    if (f + 1 < files.size()) {
      EXPECT_GE(size, limit) << files[f];
      EXPECT_LE(size, limit + block) << files[f];
    }
    for (const auto& [id, samples] : ReadSamples(files[f])) {
      count += samples.size();
      all[id].insert(samples.begin(), samples.end());
    }
  }
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(count, size_t(8 * parts * kBlock));
  for (const auto& [id, samples] : all) {
    const int input = id >= 10065 ? 1 : 0;
    const int j = id - 10001 - 64 * input;
    ASSERT_EQ(samples.size(), size_t(parts * kBlock)) << id;
    for (const auto& [t, v] : samples) ASSERT_EQ(v, int16_t((5000 * input + 1000 * j + int(t)) % 30000)) << id << " at " << t;
  }
}

TEST(MergeRun, StopAnswersDecideWhatStays) {
  struct SCase {
    int answer;
    bool running;  // after Stop
    bool fileStays;
  };
  for (const SCase c : {SCase{eAnswerCancel, true, true}, SCase{eAnswerYes, false, true},
                        SCase{eAnswerNo, false, false}}) {
    SCOPED_TRACE(c.answer);
    CTempDir dir;
    std::vector<SDataFileInfo> rows;
    for (int i = 0; i < 2; ++i)
      rows.push_back(Row(SaveRecording(dir.File("r" + std::to_string(i) + ".map"), {10001}, 10000 * i, 400)));
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
    for (int step = 0; step < 10000 && run.GetCurrentOutput().empty() && run.IsRunning(); ++step) run.MergeStep();
    ASSERT_EQ(run.GetState(), EMergeState::eMerging);
    ASSERT_FALSE(run.GetCurrentOutput().empty());
    const std::string output = run.GetCurrentOutput();
    shell.QueueAnswer(c.answer);
    EXPECT_EQ(run.Stop(), !c.running);
    // Files kept at a stop are cut where the merge stopped, and said to be.
    const bool kept = c.answer == eAnswerYes;
    ASSERT_EQ(shell.prompts.size(), kept ? 2u : 1u);
    EXPECT_EQ(shell.prompts[0].caption, "Canceling Merge");
    if (kept) {
      EXPECT_EQ(shell.prompts[1].text,
                "(" + output + ")Output incomplete: the merge was stopped, the merged files kept end where it stopped");
    }
    EXPECT_EQ(run.IsRunning(), c.running);
    if (c.running) {
      RunToEnd(run);
      EXPECT_EQ(run.GetStatusText(), "Done");
    } else {
      EXPECT_EQ(run.GetStatusText(), "Cancelled");
      EXPECT_TRUE(run.GetMadeOutputs().empty());
    }
    EXPECT_EQ(std::filesystem::exists(output), c.fileStays);
    // A kept file is closed: it reads back, with a channel of the first input.
    if (c.fileStays) {
      EXPECT_FALSE(ReadSamples(output).empty());
    }
  }
}

// With Plexon output on, every file of the run follows the stop's answer:
// No leaves nothing of the run (map, Plexon or list file), Yes keeps each of
// them closed whole.
TEST(MergeRun, StopAnswerCoversThePlexonFilesToo) {
  CScopedProgramHome home;
  CTempDir in;
  std::vector<SDataFileInfo> rows;
  for (int i = 0; i < 2; ++i)
    rows.push_back(Row(SaveRecording(in.File("r" + std::to_string(i) + ".map"), {10001}, 10000 * i, 400)));
  struct SCase {
    bool map;
    int answer;
    std::vector<std::string> left;
  };
  const SCase cases[] = {
      {true, eAnswerNo, {}},
      {false, eAnswerNo, {}},
      {true, eAnswerYes, {"ierged.lsm", "merged.map", "merged.plx"}},
      {false, eAnswerYes, {"ierged.lsm", "merged.plx"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.map) + " " + std::to_string(c.answer));
    WriteFileText(home.File("merge.ini"), std::string("[SaveOptions]\nPlx=1\nMap=") + (c.map ? "1" : "0") + "\n");
    CTempDir out;
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(out.Path(), EMergeMode::eParallel)));
    for (int step = 0; step < 10000 && run.GetCurrentOutput().empty() && run.IsRunning(); ++step) run.MergeStep();
    ASSERT_EQ(run.GetState(), EMergeState::eMerging);
    run.MergeStep();  // some data in the files
    shell.QueueAnswer(c.answer);
    EXPECT_TRUE(run.Stop());
    EXPECT_EQ(run.GetStatusText(), "Cancelled");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    if (c.left.empty()) continue;
    const SPlxFile plx = ReadPlx(ReadFileBytes(out.File("merged.plx")));
    EXPECT_TRUE(plx.wellFormed);
    EXPECT_FALSE(plx.blocks.empty());
    EXPECT_EQ(ReadFileText(out.File("ierged.lsm")), out.File(c.map ? "merged.map" : "merged.plx") + "\n");
  }
}

namespace {

// A merge of rows into dir that the scan refuses: it fails with one
// message, without asking, and makes nothing. The message.
CScriptedShell::SPrompt RefusedMergeMessage(std::vector<SDataFileInfo> rows, const CTempDir& dir) {
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CMergeRun run(rows, shell);
  EXPECT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
  RunToEnd(run);
  EXPECT_EQ(run.GetStatusText(), "Failed");
  EXPECT_TRUE(run.GetMadeOutputs().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("merged.map")));
  EXPECT_EQ(shell.prompts.size(), 1u);
  return shell.prompts.empty() ? CScriptedShell::SPrompt{} : shell.prompts[0];
}

}  // namespace

TEST(MergeRun, ScanErrorStopsWithoutAskingAndNothingIsMade) {
  CTempDir dir;
  std::vector<SDataFileInfo> rows = {Row(SaveRecording(dir.File("a.map"), {10001}, 0)),
                                     Row(dir.File("missing.map"))};
  EXPECT_EQ(RefusedMergeMessage(rows, dir).caption, "Merge Error");
}

// A recording whose definitions cannot describe its data (a level channel
// whose rate or window is no number, a file that is no map file) is refused
// by the scan with its cause, as when it is opened; nothing is made.
TEST(MergeRun, RecordingWithUnusableDefinitionsIsRefusedWithItsCause) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::string damaged = "the definitions of the recording are damaged: channel 10002 of board 1 ";
  struct SCase {
    const char* what;
    float rateKHz, preMs, postMs;
    std::string cause;
  } cases[] = {
      {"rate no number", nan, 0.5f, 1.0f, damaged + "has no valid sampling rate"},
      {"pre window no number", 20.0f, nan, 1.0f, damaged + "has no usable spike window"},
      {"post window endless", 20.0f, 0.5f, inf, damaged + "has no usable spike window"},
      {"post window far beyond a record", 20.0f, 0.5f, 3.0e9f, damaged + "has no usable spike window"},
      {"no map file", 0, 0, 0, "it is not a map file (no header record)"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTempDir dir;
    const std::string bad = dir.File("bad.map");
    if (c.rateKHz == 0) {
      WriteFileText(bad, std::string(400, 'x'));
    } else {
      mapbuild::CMapFileBuilder b;
      b.Header({.appVersion = 60, .startTime = 0.0, .endTime = (2 * kBlock - 1) / 20000.0, .mapFormat = 3});
      b.System({.boards = 1, .groups = 0});
      b.Board({.channelRecords = 2, .analogIn = 2, .digitalIn = 0, .portRecords = 0});
      mapbuild::SChannelFields continuous = mapbuild::Continuous(10001, "C10001", kBlock + 2);
      continuous.rateKHz = 20.0f;
      b.Channel(continuous);
      mapbuild::SChannelFields level = mapbuild::Level(10002, "L10002", c.preMs, c.postMs);
      level.rateKHz = c.rateKHz;
      b.Channel(level);
      for (int part = 0; part < 2; ++part)
        b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(kBlock, 7), uint32_t(part * kBlock)));
      b.EndMark();
      b.Save(bad);
    }
    const CScriptedShell::SPrompt message =
        RefusedMergeMessage({Row(SaveRecording(dir.File("a.map"), {10001}, 0)), Row(bad)}, dir);
    EXPECT_EQ(message.caption, "Merge Error");
    EXPECT_EQ(message.text, "Can't merge " + bad + ": " + c.cause + ". Canceling...");
  }
}

// Runs that share a slot go one at a time: the second is refused while the
// first goes, and starts once the first ended; a run that goes with its
// owner frees the slot. A run of a slot of its own is not held up by them.
TEST(MergeRun, RunsSharingASlotGoOneAtATime) {
  CTempDir dir, outA, outB, outC, outD;
  std::vector<SDataFileInfo> rowsA = {Row(SaveRecording(dir.File("a.map"), {10001}, 0))};
  std::vector<SDataFileInfo> rowsB = {Row(SaveRecording(dir.File("b.map"), {10001}, 0))};
  std::vector<SDataFileInfo> rowsC = rowsB;
  CMergeRunSlot slot;
  CScriptedShell shell;
  CMergeRun first(rowsA, shell, &slot);
  ASSERT_TRUE(first.Start(Settings(outA.Path(), EMergeMode::eConsecutive)));
  {
    CMergeRun second(rowsB, shell, &slot);
    EXPECT_FALSE(second.Start(Settings(outB.Path(), EMergeMode::eConsecutive)));
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(shell.prompts[0].text, "A merge is already in progress.");
    EXPECT_FALSE(second.IsRunning());

    CMergeRun own(rowsC, shell);
    ASSERT_TRUE(own.Start(Settings(outC.Path(), EMergeMode::eConsecutive)));
    RunToEnd(own);
    EXPECT_EQ(own.GetStatusText(), "Done");

    RunToEnd(first);
    EXPECT_EQ(first.GetStatusText(), "Done");
    ASSERT_TRUE(second.Start(Settings(outB.Path(), EMergeMode::eConsecutive)));
    EXPECT_FALSE(first.Start(Settings(outD.Path(), EMergeMode::eConsecutive)));
    EXPECT_EQ(shell.prompts.size(), 2u);
  }
  EXPECT_FALSE(slot.IsTaken());
  ASSERT_TRUE(first.Start(Settings(outD.Path(), EMergeMode::eConsecutive)));
  RunToEnd(first);
  EXPECT_EQ(first.GetStatusText(), "Done");
  EXPECT_FALSE(slot.IsTaken());
  EXPECT_EQ(shell.prompts.size(), 2u);
  for (const CTempDir* out : {&outA, &outC, &outD}) EXPECT_TRUE(std::filesystem::exists(out->File("merged.map")));
}

// A folder that is full or cannot be written: the failure is told, no output
// is reported as made and no partial file is left.
TEST(MergeRun, UnwritableOrFullFolderFailsWithNothingMade) {
  CTempDir dir;
  std::vector<SDataFileInfo> rows;
  for (int i = 0; i < 2; ++i)
    rows.push_back(Row(SaveRecording(dir.File("r" + std::to_string(i) + ".map"), {10001, 10002, 10003}, 0)));
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    CScopedTmpfs fs(readOnly ? 64 * 1024 : 8 * 1024, readOnly);
    if (!fs.Mounted()) GTEST_SKIP() << fs.Problem();
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(fs.Path(), EMergeMode::eParallel)));
    RunToEnd(run);
    ASSERT_FALSE(shell.prompts.empty());
    EXPECT_EQ(shell.prompts.back().caption, "Merge Error");
    // The message names the file (or folder) and the cause.
    const std::string& text = shell.prompts.back().text;
    const std::string named =
        readOnly ? "The merged files in " + fs.Path() : "The merged file " + fs.Path() + "/merged.map";
    EXPECT_EQ(text, named + " could not be written whole: " +
                        (readOnly ? "The file system is read-only" : "The disk is full") + ". Canceling...");
    EXPECT_EQ(run.GetStatusText(), "Failed");
    EXPECT_TRUE(run.GetMadeOutputs().empty());
    // Nothing is left, the list of the merged files neither.
    EXPECT_TRUE(std::filesystem::is_empty(fs.Path()));
  }
}

namespace {

// The merge of the set test: two recordings of the inputs folder, side by
// side, in pieces of 1 MB into folder; the prompts, a line each.
std::vector<std::string> MergeIntoPieces(const std::string& inputs, const std::string& folder) {
  std::vector<SDataFileInfo> rows;
  const int parts = 400;  // 4 channels x 2 inputs x 300 samples x 2 bytes each: 1.9 MB merged
  for (int i = 0; i < 2; ++i) {
    const std::string path = inputs + "/r" + std::to_string(i) + ".map";
    if (!std::filesystem::exists(path)) SaveRecording(path, {10001, 10002, 10003, 10004}, 5000 * i, parts);
    rows.push_back(Row(path));
    rows.back().m_dEndTime = (parts * kBlock - 1) / 20000.0;
  }
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  SMergeSettings settings = Settings(folder, EMergeMode::eParallel);
  settings.m_nMaxFileSize = 1;  // MB
  if (!run.Start(settings)) return {"the merge did not start"};
  for (int tick = 0; tick < 5000 && run.IsRunning(); ++tick) run.OnTimer();
  std::vector<std::string> lines;
  for (const auto& prompt : shell.prompts) lines.push_back(prompt.caption + ": " + prompt.text);
  lines.push_back("status: " + run.GetStatusText());
  return lines;
}

}  // namespace

// Run by the set test in a child with a preloaded library.
TEST(FailedOutputsTable, DISABLED_MergeInAChild) {
  const char* inputs = std::getenv("SORVALE_MERGE_INPUTS");
  const char* folder = std::getenv("SORVALE_TABLE_FOLDER");
  if (!inputs || !folder) GTEST_SKIP() << "run by FailedOutputsTable.TheMergesFilesAreWhollyNewOrWhollyEarlier";
  for (const std::string& line : MergeIntoPieces(inputs, folder)) std::printf("REPORT:%s\n", line.c_str());
}

// A merge's pieces and list take their names together, replacing an earlier
// merge's whole set (four pieces, more than the new two): with any one
// rename or sync in the folder failing, the folder holds afterwards the
// earlier set or the new one, byte for byte, and nothing hidden; a failure is
// said, and a set kept whole ends the run as failed. With every call from one
// on failing, a set that could not be put back is said to be so, with where
// its files are, and the next naming there puts the earlier set back.
TEST(FailedOutputsTable, TheMergesFilesAreWhollyNewOrWhollyEarlier) {
  CTempDir dir;
  const std::string inputs = dir.File("in"), folder = dir.File("out");
  std::filesystem::create_directories(inputs);
  std::filesystem::create_directories(folder);
  // The names a merge gives its files, from a run without a fault.
  MergeIntoPieces(inputs, folder);
  std::vector<std::string> newSet;
  for (const auto& [name, text] : FolderContents(folder)) newSet.push_back(name);
  ASSERT_EQ(newSet, (std::vector<std::string>{"ierged0001.lsm", "merged0001.map", "merged0002.map"}));
  std::map<std::string, std::string> earlierSet;
  for (const char* name : {"merged0001.map", "merged0002.map", "merged0003.map", "merged0004.map", "ierged0001.lsm"})
    earlierSet[name] = std::string("earlier ") + name;
  callfailure::EachInTurn(folder, dir.File("mark"), [&](callfailure::SFault& fault) {
    SCOPED_TRACE(fault.Name());
    callfailure::LayOut(folder, earlierSet);
    std::map<std::string, std::string> env = fault.env;
    env["SORVALE_MERGE_INPUTS"] = inputs;
    env["SORVALE_TABLE_FOLDER"] = folder;
    const SProgramRun child = callfailure::RunTestInChild("FailedOutputsTable.DISABLED_MergeInAChild", env);
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    const callfailure::ESetState state = callfailure::ExpectSetWholeOrToldTruly(folder, earlierSet, newSet, child.out);
    const bool wasEarlier = state == callfailure::ESetState::eEarlier;
    if (!fault.Reached()) {
      EXPECT_FALSE(wasEarlier) << child.out;
      EXPECT_NE(child.out.find("status: Done"), std::string::npos) << child.out;
      return;
    }
    EXPECT_NE(child.out.find(wasEarlier ? "status: Failed" : "status: Incomplete"), std::string::npos) << child.out;
    if (!wasEarlier) {
      EXPECT_NE(child.out.find(kFolderNotSyncedCause), std::string::npos) << child.out;
    }
  });
}

// A merge refused by the scan leaves the rows with the times they had.
TEST(MergeRun, RefusedMergeLeavesTheRowsAsTheyWere) {
  CTempDir dir;
  // Channel 10001 at 20 kHz in one recording and at 10 kHz in the other.
  std::vector<SDataFileInfo> rows = {Row(SaveRecording(dir.File("a.map"), {10001}, 0, 2)),
                                     Row(SaveRecording(dir.File("b.map"), {10001}, 0, 2, 10.0f))};
  rows[1].m_dStartTime = 0.25;
  rows[1].m_dShift = rows[1].m_dEnteredShift = -0.25;
  const std::vector<SDataFileInfo> before = rows;
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CMergeRun run(rows, shell);
  ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
  RunToEnd(run);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text,
            "Can't merge files with different configurations of same channel [10001]. Canceling...");
  EXPECT_EQ(run.GetStatusText(), "Failed");
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].m_dStartTime, before[i].m_dStartTime);
    EXPECT_EQ(rows[i].m_dEndTime, before[i].m_dEndTime);
    EXPECT_EQ(rows[i].m_dShift, before[i].m_dShift);
  }
}

// A recording never closed: no end mark, header times 0, its data from 1 s
// on (time stamps from 20000 at 20 kHz); sample k holds 2 kBlock + k.
std::string SaveUnclosedRecording(const std::string& path) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 0.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
  mapbuild::SChannelFields channel = mapbuild::Continuous(10001, "C10001", kBlock + 2);
  channel.rateKHz = 20.0f;
  b.Channel(channel);
  for (int part = 0; part < 2; ++part) {
    std::vector<int16_t> v(kBlock);
    for (int k = 0; k < kBlock; ++k) v[size_t(k)] = int16_t(2 * kBlock + part * kBlock + k);
    b.BoardData(1, mapbuild::CBoardItems().Analog(10001, v, uint32_t(20000 + part * kBlock)));
  }
  b.Save(path);
  return path;
}

// An input that was never closed is asked about as when a recording is
// opened: No refuses the merge; Yes merges it at the times of its data (one
// after another right after the recording before it, side by side from 0).
TEST(MergeRun, UnclosedInputIsAskedAboutAndPlacedByItsData) {
  struct SCase {
    int answer;
    EMergeMode mode;
    uint16_t channel;     // of the unclosed input in the merged file
    uint32_t firstStamp;  // of its samples there
  };
  for (const SCase c : {SCase{eAnswerNo, EMergeMode::eConsecutive, 0, 0},
                        SCase{eAnswerYes, EMergeMode::eConsecutive, 10001, 2 * kBlock},
                        SCase{eAnswerYes, EMergeMode::eParallel, 10065, 0}}) {
    SCOPED_TRACE(testing::Message() << c.answer << " " << int(c.mode));
    CTempDir dir;
    std::vector<SDataFileInfo> rows = {Row(SaveRecording(dir.File("a.map"), {10001}, 0)),
                                       Row(SaveUnclosedRecording(dir.File("b.map")))};
    rows[1].m_dEndTime = 0;
    CScriptedShell shell;
    CScopedShell scoped(shell);
    shell.QueueAnswer(c.answer);
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(dir.Path(), c.mode)));
    RunToEnd(run);
    ASSERT_FALSE(shell.prompts.empty());
    EXPECT_EQ(shell.prompts[0].caption, dir.File("b.map"));
    EXPECT_EQ(shell.prompts[0].text, "Error in the input file (the file is not closed).\nContinue?");
    if (c.answer == eAnswerNo) {
      EXPECT_EQ(shell.prompts.size(), 1u);
      EXPECT_EQ(run.GetStatusText(), "Failed");
      EXPECT_FALSE(std::filesystem::exists(dir.File("merged.map")));
      continue;
    }
    EXPECT_EQ(run.GetStatusText(), "Done");
    EXPECT_DOUBLE_EQ(rows[1].m_dStartTime, 1.0);
    EXPECT_NEAR(rows[1].m_dEndTime, (20000 + 2 * kBlock - 1) / 20000.0, 1e-9);
    CSamples samples = ReadSamples(dir.File("merged.map"));
    const std::map<uint32_t, int16_t>& moved = samples[c.channel];
    ASSERT_EQ(moved.size() - (c.channel == 10001 ? 2 * kBlock : 0), size_t(2 * kBlock));
    for (int k = 0; k < 2 * kBlock; ++k) {
      const auto it = moved.find(c.firstStamp + uint32_t(k));
      ASSERT_NE(it, moved.end()) << k;
      ASSERT_EQ(it->second, 2 * kBlock + k) << k;
    }
  }
}

// A typed shift that no int of samples holds at a channel's rate is refused
// naming the recording; nothing is made.
TEST(MergeRun, ShiftOutOfRangeIsRefused) {
  CTempDir dir;
  std::vector<SDataFileInfo> rows = {Row(SaveRecording(dir.File("a.map"), {10001}, 0)),
                                     Row(SaveRecording(dir.File("b.map"), {10002}, 0))};
  rows[1].m_dEnteredShift = -1e38;
  rows[1].m_bShiftTyped = true;
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
  RunToEnd(run);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Merge Error");
  EXPECT_EQ(shell.prompts[0].text, "The shift of -1e+38 s at 20 kHz of channel 10002 of " + dir.File("b.map") +
                                       " is out of range. Canceling...");
  EXPECT_TRUE(run.GetMadeOutputs().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("merged.map")));
}

// A damaged head of a block of an input (its length word, whatever its
// value, and its type): the merge passes the block over as every reader
// does (at the next sound board block), ends "Incomplete" and names the
// recording and the cause; the other blocks of both inputs are merged.
TEST(MergeRun, DamagedBlockOfAnInputIsPassedOverAndNamed) {
  for (const uint16_t length : {uint16_t(0), uint16_t(2), uint16_t(3), uint16_t(7), uint16_t(60000), uint16_t(65535)}) {
    SCOPED_TRACE(length);
    CTempDir dir;
    std::vector<SDataFileInfo> rows = {Row(SaveRecording(dir.File("a.map"), {10001}, 0, 4)),
                                       Row(SaveRecording(dir.File("b.map"), {10002}, 0, 4))};
    // The length word of a.map's third block (of four).
    std::vector<uint8_t> bytes = ReadFileBytes(rows[0].m_sPath);
    std::vector<size_t> blocks;
    for (size_t at = 0; at + 6 <= bytes.size(); ++at)
      if (bytes[at + 2] == '7' && bytes[at + 4] == 1 && bytes[at + 5] == 0 && bytes[at + 6] == 0x11 &&
          bytes[at + 7] == 0x27)
        blocks.push_back(at);
    ASSERT_EQ(blocks.size(), 4u);
    bytes[blocks[2]] = static_cast<uint8_t>(length);
    bytes[blocks[2] + 1] = static_cast<uint8_t>(length >> 8);
    bytes[blocks[2] + 2] = 0;
    WriteFileBytes(rows[0].m_sPath, bytes);
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
    RunToEnd(run);
    EXPECT_EQ(run.GetStatusText(), "Incomplete");
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(shell.prompts[0].text, "(" + rows[0].m_sPath +
                                         ")Output incomplete: the input file is corrupted, damaged records were "
                                         "skipped\n");
    const CSamples samples = ReadSamples(dir.File("merged.map"));
    ASSERT_EQ(samples.count(10001), 1u);
    ASSERT_EQ(samples.count(10066), 1u);
    EXPECT_EQ(samples.at(10001).size(), size_t(3 * kBlock));  // every block but the damaged one
    EXPECT_EQ(samples.at(10066).size(), size_t(4 * kBlock));
    EXPECT_EQ(samples.at(10001).count(uint32_t(2 * kBlock)), 0u);
  }
}

// Side by side with an input whose first block's stamps are damaged to the
// clock's last time stamp (a recording without header times): the damaged
// block is left out as every reader leaves it out, the run ends
// "Incomplete" naming the input and the cause, and the merged file holds
// the sound input whole and every other block of the damaged one.
TEST(MergeRun, AnInputStampedToTheClocksEndCostsTheMergeOnlyItsDamagedBlock) {
  CTempDir dir;
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 0.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2, .digitalIn = 0, .portRecords = 0});
  for (const uint16_t number : {uint16_t(10001), uint16_t(10002)}) {
    mapbuild::SChannelFields channel = mapbuild::Continuous(number, "C" + std::to_string(number), kBlock + 2);
    channel.rateKHz = 20.0f;
    b.Channel(channel);
  }
  for (uint32_t part = 0; part < 4; ++part) {
    const uint32_t stamp = part == 0 ? UINT32_MAX : part * kBlock;
    b.BoardData(1, mapbuild::CBoardItems()
                       .Analog(10001, std::vector<int16_t>(kBlock, int16_t(part)), stamp)
                       .Analog(10002, std::vector<int16_t>(kBlock, int16_t(part)), stamp));
  }
  b.EndMark();
  b.Save(dir.File("damaged.map"));
  std::vector<SDataFileInfo> rows = {Row(dir.File("damaged.map")), Row(SaveRecording(dir.File("b.map"), {10001}, 0))};
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
  RunToEnd(run);
  EXPECT_EQ(run.GetStatusText(), "Incomplete");
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, "(" + dir.File("damaged.map") +
                                       ")Output incomplete: the input file is corrupted, blocks whose time stamps "
                                       "lie outside the recording were left out\n");
  CSamples samples = ReadSamples(dir.File("merged.map"));
  EXPECT_EQ(samples[10065].size(), size_t(2 * kBlock));
  // The damaged input's sound blocks (values 1 to 3), one after another from 0.
  for (const uint16_t number : {uint16_t(10001), uint16_t(10002)}) {
    const std::map<uint32_t, int16_t>& kept = samples[number];
    ASSERT_EQ(kept.size(), size_t(3 * kBlock)) << number;
    uint32_t k = 0;
    for (const auto& [stamp, value] : kept) {
      ASSERT_EQ(stamp, k) << number;
      ASSERT_EQ(value, int16_t(1 + k / kBlock)) << number << " at " << k;
      ++k;
    }
  }
}

// An event stamped back behind events of its channel, those after it going
// on from them, is left out by the reader as by every reader: the run ends
// "Incomplete", naming the recording and the cause; every other event is merged.
TEST(MergeRun, AnEventStampedBackMakesTheMergeIncomplete) {
  CTempDir dir;
  backstamped::Recording().Save(dir.File("a.map"));
  std::vector<SDataFileInfo> rows = {Row(dir.File("a.map"))};
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
  RunToEnd(run);
  EXPECT_EQ(run.GetStatusText(), "Incomplete");
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, "(" + dir.File("a.map") +
                                       ")Output incomplete: the input file is corrupted, blocks whose time stamps fall "
                                       "on samples already read were left out\n");
  size_t events = 0, samples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(dir.File("merged.map"))) {
    if (b.id == backstamped::kDigital) ++events;
    if (b.id == backstamped::kContinuous) samples += b.samples.size();
  }
  EXPECT_EQ(events, size_t(backstamped::kEvents - 1));
  EXPECT_EQ(samples, size_t(backstamped::kBlocks * 220));
}

// Inputs far larger than their pipes: a reader whose pipe is full waits for
// the merger, and every sample arrives where it belongs. Side by side, input
// 0 has four times the channels, so input 1's pipe fills while the merger
// works through input 0's; one after another, the later inputs' pipes fill
// while the first is merged.
TEST(MergeRun, InputsLargerThanTheirPipesMergeWhole) {
  constexpr int kParts = 1400;  // 1.7 MB and more per recording
  struct SCase {
    EMergeMode mode;
    std::vector<std::vector<uint16_t>> channels;  // per input
  };
  const SCase cases[] = {
      {EMergeMode::eParallel, {{10001, 10002, 10003, 10004}, {10001}}},
      {EMergeMode::eConsecutive, {{10001, 10002}, {10001, 10002}, {10001, 10002}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(int(c.mode));
    CTempDir dir;
    const bool parallel = c.mode == EMergeMode::eParallel;
    std::vector<SDataFileInfo> rows;
    for (size_t i = 0; i < c.channels.size(); ++i) {
      const int first = parallel ? 0 : int(i) * kParts * kBlock;
      rows.push_back(Row(SaveRecording(dir.File("r" + std::to_string(i) + ".map"), c.channels[i], first, kParts)));
    }
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(dir.Path(), c.mode)));
    for (int tick = 0; tick < 100000 && run.IsRunning(); ++tick) run.OnTimer();
    ASSERT_FALSE(run.IsRunning());
    EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
    ASSERT_EQ(run.GetStatusText(), "Done");

    // Side by side: input i's channel j is 10001 + j + 64 i, from 0; one after
    // another: channel j runs through every recording, sample t holding t.
    std::map<uint16_t, std::pair<size_t, int>> expected;  // new number -> (samples, value offset)
    for (size_t i = 0; i < c.channels.size(); ++i)
      for (size_t j = 0; j < c.channels[i].size(); ++j) {
        const uint16_t number = uint16_t(c.channels[i][j] + (parallel ? 64 * i : 0));
        expected[number].first += size_t(kParts * kBlock);
        expected[number].second = 1000 * int(j);
      }
    const CSamples samples = ReadSamples(dir.File("merged.map"));
    ASSERT_EQ(samples.size(), expected.size());
    for (const auto& [id, want] : expected) {
      const std::map<uint32_t, int16_t>& got = samples.at(id);
      ASSERT_EQ(got.size(), want.first) << id;
      uint32_t t = 0;
      for (const auto& [stamp, value] : got) {
        ASSERT_EQ(stamp, t) << id;
        ASSERT_EQ(value, int16_t((want.second + int(t)) % 30000)) << id << " at " << t;
        ++t;
      }
    }
  }
}

// The list files the run makes for its inputs in the temporary folder are
// its own: none is left once the run has ended, however it ended.
TEST(MergeRun, TemporaryListFilesGoWithTheRun) {
  CTempDir tmp;
  CScopedEnv env("TMPDIR", tmp.Path());
  enum class EEnd { eCompletes, eStopped, eFails };
  for (const EEnd end : {EEnd::eCompletes, EEnd::eStopped, EEnd::eFails}) {
    SCOPED_TRACE(int(end));
    CTempDir dir;
    // A clash of channel numbers fails the run after its inputs were built.
    std::vector<SDataFileInfo> rows = {
        Row(SaveRecording(dir.File("a.map"),
                          end == EEnd::eFails ? std::vector<uint16_t>{10001, 10065} : std::vector<uint16_t>{10001}, 0,
                          400)),
        Row(SaveRecording(dir.File("b.map"), {10001}, 0, 400))};
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
    if (end == EEnd::eStopped) {
      for (int step = 0; step < 10000 && run.GetCurrentOutput().empty(); ++step) run.MergeStep();
      const std::vector<std::string> lists = run.GetListPaths();
      ASSERT_EQ(lists.size(), 2u);
      for (const std::string& list : lists) {
        EXPECT_EQ(FolderOfPath(list), tmp.Path() + "/");
        EXPECT_EQ(FileNameOfPath(list).substr(0, 3), "LSM");
        EXPECT_EQ(ReadFileText(list), dir.File(list == lists[0] ? "a.map" : "b.map") + "\n");
      }
      shell.QueueAnswer(eAnswerNo);
      ASSERT_TRUE(run.Stop());
    } else {
      RunToEnd(run);
    }
    EXPECT_EQ(run.GetStatusText(), end == EEnd::eCompletes ? "Done" : end == EEnd::eStopped ? "Cancelled" : "Failed");
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
      EXPECT_TRUE(entry.is_directory()) << entry.path();  // the test's own folders only
  }
}

// A merge.ini too large to be a settings file is refused by name before
// anything is read or written; a readable one gives the outputs it asks for.
TEST(MergeRun, MergeIniThatCannotBeReadIsRefusedByName) {
  CScopedProgramHome home;
  CTempDir dir;
  std::vector<SDataFileInfo> rows = {Row(SaveRecording(dir.File("a.map"), {10001}, 0)),
                                     Row(SaveRecording(dir.File("b.map"), {10002}, 0))};
  WriteFileText(home.File("merge.ini"), "[SaveOptions]\nPlx=1\n" + std::string(kMaxProfileFileBytes, ' ') + "\n");
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  EXPECT_FALSE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
  EXPECT_FALSE(run.IsRunning());
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Merge Error");
  EXPECT_EQ(shell.prompts[0].text.rfind(home.File("merge.ini") + ": the settings file is too large", 0), 0u)
      << shell.prompts[0].text;
  EXPECT_FALSE(std::filesystem::exists(dir.File("merged.map")));

  WriteFileText(home.File("merge.ini"), "[SaveOptions]\nPlx=1\nMap=0\n");
  ASSERT_TRUE(run.Start(Settings(dir.Path(), EMergeMode::eParallel)));
  RunToEnd(run);
  EXPECT_EQ(run.GetStatusText(), "Done");
  EXPECT_FALSE(std::filesystem::exists(dir.File("merged.map")));
  const SPlxFile plx = ReadPlx(ReadFileBytes(dir.File("merged.plx")));
  ASSERT_TRUE(plx.wellFormed);
}
