// A list file played through the list-file source into the writer sink:
// the map and Plexon outputs read back with independent readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/PipelineConverter.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/PipelineOutput.h"
#include "engine/LoggingHandler.h"
#include "filters/FilterFileLsm.h"
#include "filters/FilterLoggingHandler.h"
#include "filters/FilterLoggingHandlerMapping.h"
#include "filters/Pipe.h"
#include "platform/ShellServices.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"
#include "tests/support/CompactDigitalRecording.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/PlxReader.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

namespace {

struct SPipelineResult {
  int lastSourceResult = 0;
  std::string fileName;  // the sink engine's current file
  bool engineFailed = false;
};

// Steps source and sink as the owners do until the source has played the list.
SPipelineResult RunPipeline(const std::string& list, CFilterLoggingHandler& sink, CFilterLoggingHandlerParams& params) {
  SPipelineResult out;
  CFilterFileLsm source;
  CFilterFileParams fileParams;
  fileParams.SetFileName(list);
  EXPECT_EQ(source.Init(&fileParams), 0);
  CPipe pipe(20000, 10);
  EXPECT_EQ(source.SetOutputPipe(&pipe), 0);
  EXPECT_EQ(sink.Init(&params), 0);
  EXPECT_EQ(sink.SetInputPipe(&pipe), 0);
  for (int step = 0; step < 100000; ++step) {
    out.lastSourceResult = source.Process();
    EXPECT_EQ(sink.Process(), 56);
    if (out.lastSourceResult != 31) break;
  }
  out.fileName = sink.GetCurrentFileName();
  out.engineFailed = sink.GetEngine().HasFailed();
  sink.Close();
  return out;
}

// The engine recording with the start and end time of its data in its header.
mapbuild::CMapFileBuilder TimedEngineRecording(int blocks, uint16_t itemSamples) {
  mapbuild::CMapFileBuilder b = BuildEngineRecording(blocks, itemSamples);
  const double start = 1.0, end = 1.0 + blocks * itemSamples / 1000.0;
  int32_t words[4];
  std::memcpy(words, &start, 8);
  std::memcpy(words + 2, &end, 8);
  for (int i = 0; i < 4; ++i) b.PatchI32(20 + 4 * i, words[i]);
  return b;
}

std::string SaveRecording(const CTempDir& dir, const mapbuild::CMapFileBuilder& b, const std::string& name) {
  b.Save(dir.File(name + ".map"));
  mapbuild::WriteListFile(dir.File(name + ".lsm"), {dir.File(name + ".map")});
  return dir.File(name + ".lsm");
}

// Every continuous sample and digital value of the .plx against the source,
// each block placed by its time stamp in the file's AD ticks, counted from
// the file's start (the source's sample firstSample).
void ExpectPlxHoldsSource(const std::string& plxPath, const SCollectedData& source, double rateHz,
                          uint32_t firstSample) {
  const SPlxFile f = ReadPlx(ReadFileBytes(plxPath));
  ASSERT_TRUE(f.wellFormed);
  ASSERT_GT(f.adFrequency, 0);
  std::map<int, uint16_t> slowChannel;
  for (const auto& slow : f.slows) slowChannel[slow.channel] = slow.name == "A1" ? 10001 : 10002;
  ASSERT_EQ(slowChannel.size(), 2u);
  int eventChannel = -1;
  for (const auto& event : f.events) {
    if (event.name == "D1") eventChannel = event.channel;
  }
  ASSERT_GE(eventChannel, 0);
  std::map<uint16_t, std::map<uint32_t, int16_t>> written;
  std::vector<std::pair<uint32_t, uint16_t>> events;
  const double ticksPerSample = f.adFrequency / rateHz;
  for (const auto& block : f.blocks) {
    const double sample = block.timeStamp / ticksPerSample + firstSample;
    if (block.type == 5 && slowChannel.count(block.channel)) {
      ASSERT_DOUBLE_EQ(sample, static_cast<uint32_t>(sample)) << "block between samples";
      for (size_t k = 0; k < block.words.size(); ++k) {
        written[slowChannel[block.channel]][static_cast<uint32_t>(sample) + k] = block.words[k];
      }
    } else if (block.type == 4 && block.channel == eventChannel) {
      events.push_back({static_cast<uint32_t>(sample + 0.5), static_cast<uint16_t>(block.unit)});
    }
  }
  for (const uint16_t number : {uint16_t(10001), uint16_t(10002)}) {
    std::map<uint32_t, int16_t> expected;
    for (const auto& [ts, value] : source.samples.at(number)) expected[ts] = static_cast<int16_t>(value >> 2);
    EXPECT_EQ(written[number], expected) << number;  // the file keeps 14 of the 16 bits
  }
  EXPECT_EQ(events.size(), source.events.at(11001).size());
  for (size_t i = 0; i < std::min(events.size(), source.events.at(11001).size()); ++i) {
    EXPECT_EQ(events[i].first, source.events.at(11001)[i].first) << i;
  }
}

}  // namespace

TEST(PipelineOutputs, ListThroughSourceAndSinkGivesMapAndPlexonWithEverySample) {
  for (const uint16_t itemSamples : {uint16_t(100), uint16_t(440), uint16_t(1000)}) {
    SCOPED_TRACE(itemSamples);
    CTempDir dir;
    const std::string list = SaveRecording(dir, TimedEngineRecording(30, itemSamples), "rec");
    std::filesystem::create_directory(dir.File("out"));
    CFilterLoggingHandler sink(nullptr);
    CFilterLoggingHandlerParams params;
    params.m_sOutputFolder = dir.File("out");
    params.m_bMapEnable = 1;
    params.m_bPlxEnable = 1;
    params.m_bSmrEnable = 1;  // configured, writes no file
    const SPipelineResult result = RunPipeline(list, sink, params);
    EXPECT_EQ(result.lastSourceResult, 20);
    EXPECT_FALSE(result.engineFailed);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/recPost.smr")));

    const SCollectedData source = CollectBlocks(dir.File("rec.map"));
    ASSERT_EQ(source.samples.at(10001).size(), 30u * itemSamples);
    const SCollectedData copy = CollectBlocks(dir.File("out/recPost.map"));
    EXPECT_EQ(copy.samples, source.samples);
    EXPECT_EQ(copy.events, source.events);
    ExpectPlxHoldsSource(dir.File("out/recPost.plx"), source, 1000.0, 1000);
  }
}

TEST(PipelineOutputs, PlexonCommandConvertsLongBlocksThroughThePipeline) {
  for (const bool timed : {true, false}) {
    SCOPED_TRACE(timed ? "header times of the data" : "header times 0");
    SDocRun run(timed ? TimedEngineRecording(40, 440) : BuildEngineRecording(40, 440));
    ASSERT_TRUE(run.opened);
    ASSERT_EQ(NeedsFilterConverter(run.source), 1);
    run.shell.QueueChoice(run.dir.Path());
    ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
    EXPECT_TRUE(run.doc.IsWriting(EOutputFamily::ePipeline));
    EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eEngine));
    // The document is busy while the converter runs: convert-all and the wait cursor ask it.
    EXPECT_TRUE(run.doc.IsBusy());
    ASSERT_TRUE(run.StepUntilIdle());
    EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::ePipeline));
    EXPECT_FALSE(run.doc.IsBusy());
    const std::string path = run.dir.File("recPost.plx");
    ASSERT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file"});
    const SCollectedData source = CollectBlocks(run.source);
    ASSERT_EQ(source.samples.at(10001).size(), 40u * 440u);
    // The file starts at the recording's start, 1 s: its header's start time,
    // or without header times its first block's, where the engine's own
    // conversion starts.
    ExpectPlxHoldsSource(path, source, 1000.0, 1000);
    // The recording's date and time, as the engine's own conversion keeps them.
    const SPlxFile plx = ReadPlx(ReadFileBytes(path));
    EXPECT_EQ((std::vector<int>{plx.year, plx.month, plx.day, plx.hour, plx.minute, plx.second}),
              (std::vector<int>{2020, 1, 1, 12, 30, 15}));
  }
}

// A recording opened by a path relative to the working folder takes the
// same road and gives the same file as by its full path.
TEST(PipelineOutputs, PlexonCommandOfARelativePathTakesThePipelineToo) {
  SDocRun made(BuildEngineRecording(40, 440));
  ASSERT_TRUE(made.opened);
  // The folder chooser moves the current folder: where it was may be gone.
  std::filesystem::current_path(made.dir.Path());
  CScriptedShell shell;
  CScopedShell scope(shell);
  CTestDocHost host;
  CSorvaleDoc doc;
  AttachHost(doc, host);
  const bool opened = doc.OnOpenDocument("rec.map");
  RunToIdle(doc);
  EXPECT_TRUE(opened);
  EXPECT_EQ(NeedsFilterConverter("rec.map"), 1);
  shell.QueueChoice(made.dir.File("out"));
  std::filesystem::create_directory(made.dir.File("out"));
  doc.OnCommand(ID_CONVERT_TO_PLEXON);
  EXPECT_TRUE(doc.IsWriting(EOutputFamily::ePipeline));
  RunToIdle(doc);
  const std::string path = made.dir.File("out/recPost.plx");
  EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file"});
  const SCollectedData source = CollectBlocks(made.source);
  ExpectPlxHoldsSource(path, source, 1000.0, 1000);
}

// An .mpx whose compact digital channel has events inside its board blocks,
// its continuous blocks longer than the engine takes: the Plexon file holds
// every continuous sample and every event, the events on an event channel.
TEST(PipelineOutputs, PlexonCommandKeepsCompactDigitalEvents) {
  const compactrec::SCompactRecording recording = compactrec::BuildCompactRecording();
  SDocRun run(recording.file, "rec.mpx");
  ASSERT_TRUE(run.opened);
  ASSERT_EQ(NeedsFilterConverter(run.source), 1);
  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
  ASSERT_TRUE(run.doc.IsWriting(EOutputFamily::ePipeline));
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string path = run.dir.File("recPost.plx");
  ASSERT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file"});

  // The file starts at the recording's first sample: time stamps are its samples.
  const SPlxFile f = ReadPlx(ReadFileBytes(path));
  ASSERT_TRUE(f.wellFormed);
  ASSERT_EQ(f.adFrequency, 20000);
  ASSERT_EQ(f.slows.size(), 1u);
  int events = -1;
  for (const SPlxFile::SEvent& e : f.events)
    if (e.name == compactrec::kCompactName) events = e.channel;
  ASSERT_GE(events, 0);
  std::map<uint32_t, int16_t> samples;
  std::vector<compactrec::SEvent> written;
  for (const SPlxFile::SBlock& block : f.blocks) {
    if (block.type == 5 && block.channel == f.slows[0].channel) {
      for (size_t k = 0; k < block.words.size(); ++k) samples[block.timeStamp + uint32_t(k)] = block.words[k];
    } else if (block.type == 4 && block.channel == events) {
      ASSERT_EQ(block.words.size(), 1u);  // the event's value
      written.push_back({block.timeStamp, block.words[0]});
    }
  }
  std::map<uint32_t, int16_t> expected;
  for (const auto& [t, v] : recording.samples) expected[t] = static_cast<int16_t>(v >> 2);  // 14 of the 16 bits
  EXPECT_EQ(samples, expected);
  EXPECT_EQ(written, recording.events);
}

TEST(PipelineOutputs, UnclosedRecordingIsConvertedOnlyWhenTheUserSaysSo) {
  for (const int answer : {eAnswerNo, eAnswerYes}) {
    CTempDir dir;
    mapbuild::CMapFileBuilder b = TimedEngineRecording(5, 440);
    b.Truncate(static_cast<size_t>(b.Size()) - 5);  // no end mark
    b.Save(dir.File("rec.map"));
    CScriptedShell shell;
    CScopedShell scope(shell);
    shell.QueueAnswer(eAnswerYes);  // open it anyway
    CSorvaleDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("rec.map")));
    for (int i = 0; i < 10000 && !doc.IsIdle(); ++i) doc.ConvertNextRecord();
    shell.QueueChoice(dir.Path());
    shell.QueueAnswer(answer);
    doc.StartOutput(EOutputFormat::ePlexon, EOutputStart::eMenu);
    ASSERT_EQ(shell.prompts.size(), 2u);
    EXPECT_EQ(doc.IsWriting(EOutputFamily::ePipeline), answer == eAnswerYes);
    for (int i = 0; i < 10000 && !doc.IsIdle(); ++i) doc.ConvertNextRecord();
    EXPECT_TRUE(doc.IsIdle());
    EXPECT_EQ(std::filesystem::exists(dir.File("recPost.plx")), answer == eAnswerYes);
  }
}

// A board block whose head is damaged (its length word and its type): the
// pipeline goes on at the next block and the output is reported as incomplete.
TEST(PipelineOutputs, PlexonOfADamagedRecordingKeepsTheRestAndSaysItIsIncomplete) {
  constexpr int kBlocks = 12;
  constexpr uint16_t kSamples = 440;  // longer than the engine takes: the pipeline converts
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  mapbuild::SChannelFields a = mapbuild::Continuous(10001, "A1", kSamples + 2);
  a.rateKHz = 1.0f;
  b.Channel(a);
  int64_t damaged = 0;
  for (int k = 0; k < kBlocks; ++k) {
    std::vector<int16_t> samples(kSamples);
    for (uint16_t i = 0; i < kSamples; ++i) samples[i] = static_cast<int16_t>(0x100 + 2 * (i % 50));
    const int64_t at = b.BoardData(1, mapbuild::CBoardItems().Analog(10001, samples, 1000 + k * kSamples));
    if (k == 4) damaged = at;
  }
  b.EndMark();
  b.PatchU16(damaged, static_cast<uint16_t>(6 + 2 * (kSamples + 3) - 1));  // odd: no record has that length
  b.PatchU8(damaged + 2, 0);                                               // and no type

  CTempDir dir;
  b.Save(dir.File("rec.map"));
  CScriptedShell shell;
  CScopedShell scope(shell);
  shell.QueueAnswer(eAnswerYes);  // go on after the damage the scan meets
  CSorvaleDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("rec.map")));
  for (int i = 0; i < 10000 && !doc.IsIdle(); ++i) doc.ConvertNextRecord();
  ASSERT_EQ(NeedsFilterConverter(dir.File("rec.map")), 1);
  shell.QueueChoice(dir.Path());
  doc.StartOutput(EOutputFormat::ePlexon, EOutputStart::eMenu);
  ASSERT_TRUE(doc.IsWriting(EOutputFamily::ePipeline));
  for (int i = 0; i < 100000 && !doc.IsIdle(); ++i) doc.ConvertNextRecord();
  ASSERT_FALSE(doc.IsWriting(EOutputFamily::ePipeline));
  const std::string path = dir.File("recPost.plx");
  ASSERT_FALSE(shell.reportLines.empty());
  EXPECT_EQ(shell.reportLines.back(),
            "(" + path + ")Plexon data file - incomplete: the input file is corrupted, damaged records were skipped");

  const SPlxFile plx = ReadPlx(ReadFileBytes(path));
  ASSERT_TRUE(plx.wellFormed);
  size_t samples = 0;
  for (const auto& block : plx.blocks)
    if (block.type == 5) samples += block.words.size();
  EXPECT_EQ(samples, size_t(kBlocks - 1) * kSamples);  // every block but the damaged one
}

// A block item of a channel the recording does not define is left out, as
// every reader leaves it out: the pipeline conversion goes on past it and
// its Plexon file is reported incomplete with the cause.
TEST(PipelineOutputs, UndecodableItemIsLeftOutAndTheConversionGoesOn) {
  constexpr int kBlocks = 40;
  constexpr uint16_t kSamples = 440;
  mapbuild::CMapFileBuilder b = TimedEngineRecording(kBlocks, kSamples);
  b.Truncate(b.Bytes().size() - 5);  // the end mark
  b.BoardData(1, mapbuild::CBoardItems().Code(10009, {1, 2, 3}));
  b.EndMark();
  SDocRun run(b);
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
  ASSERT_TRUE(run.doc.IsWriting(EOutputFamily::ePipeline));
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string plx = run.dir.File("recPost.plx");
  EXPECT_EQ(run.shell.reportLines,
            std::vector<std::string>{"(" + plx +
                                     ")Plexon data file - incomplete: the input file is corrupted, data blocks hold "
                                     "items that could not be decoded"});
  const SPlxFile file = ReadPlx(ReadFileBytes(plx));
  ASSERT_TRUE(file.wellFormed);
  size_t samples = 0;
  for (const auto& block : file.blocks)
    if (block.type == 5) samples += block.words.size();
  EXPECT_EQ(samples, size_t(kBlocks) * kSamples * 2);  // A1 and A2 of every block
}

// A pipeline conversion that fails half-way (the disk fills): its partial
// Plexon file and its list never take their names, and the files of those
// names from an earlier run stay byte for byte.
TEST(PipelineOutputs, FailedPlexonLeavesTheEarlierFilesAsTheyWere) {
  SDocRun run(TimedEngineRecording(40, 440));
  ASSERT_TRUE(run.opened);
  const CScopedTmpfs disk(16384, false);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
  const std::string plx = disk.Path() + "/recPost.plx";
  const std::string list = disk.Path() + "/iecPost.lsm";
  const std::vector<uint8_t> earlierPlx = {'P', 'L', 'E', 'X', 0, 1, 2, 3};
  const std::string earlierList = plx + "\n";
  WriteFileBytes(plx, earlierPlx);
  WriteFileText(list, earlierList);

  run.shell.QueueChoice(disk.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
  ASSERT_TRUE(run.doc.IsWriting(EOutputFamily::ePipeline));
  ASSERT_TRUE(run.StepUntilIdle());
  ASSERT_EQ(run.shell.reportLines.size(), 1u);
  EXPECT_NE(run.shell.reportLines[0].find(")Error in the output file: Plexon data file could not be written ("),
            std::string::npos)
      << run.shell.reportLines[0];
  EXPECT_EQ(ReadFileBytes(plx), earlierPlx);
  EXPECT_EQ(ReadFileText(list), earlierList);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"iecPost.lsm", "recPost.plx"}));
}

// A list file that cannot take its name fails the conversion, and the
// .plx it lists does not take its name either.
TEST(PipelineOutputs, PlexonWhoseListCannotBeWrittenLeavesNoPlexonFile) {
  SDocRun run(TimedEngineRecording(40, 440));
  ASSERT_TRUE(run.opened);
  const std::string plx = run.dir.File("recPost.plx");
  const std::vector<uint8_t> earlierPlx = {'P', 'L', 'E', 'X', 0, 1, 2, 3};
  WriteFileBytes(plx, earlierPlx);
  std::filesystem::create_directory(run.dir.File("iecPost.lsm"));

  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
  ASSERT_TRUE(run.StepUntilIdle());
  // The line names the list and why it could not be written.
  EXPECT_EQ(run.shell.reportLines,
            std::vector<std::string>{"(" + run.dir.File("iecPost.lsm") +
                                     ")Error in the output file: the list of the Plexon data file could not be written "
                                     "(A folder of that name is in the way.)"});
  EXPECT_EQ(ReadFileBytes(plx), earlierPlx);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(run.dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"iecPost.lsm", "rec.map", "recPost.plx"}));
}

// A Plexon file that cannot be made says why, in an error line that never
// calls the output incomplete.
TEST(PipelineOutputs, PlexonThatCannotBeMadeNamesTheCause) {
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only folder" : "a folder where the file goes");
    SDocRun run(TimedEngineRecording(40, 440));
    ASSERT_TRUE(run.opened);
    std::optional<CUnwritableFolder> locked;
    std::string folder = run.dir.Path();
    std::string cause = "A folder of that name is in the way.";
    if (readOnly) {
      locked.emplace(run.dir.File("locked"));
      if (!locked->Ready()) GTEST_SKIP() << locked->Problem();
      folder = locked->Path();
      cause = locked->CreateError() == EROFS ? "The file system is read-only." : "Permission denied.";
    } else {
      std::filesystem::create_directory(run.dir.File("recPost.plx"));
    }
    run.shell.QueueChoice(folder);
    ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
    ASSERT_TRUE(run.StepUntilIdle());
    ASSERT_EQ(run.shell.reportLines.size(), 1u);
    EXPECT_NE(run.shell.reportLines[0].find(")Error in the output file: Plexon data file could not be written (" +
                                            cause + ")"),
              std::string::npos)
        << run.shell.reportLines[0];
    EXPECT_EQ(run.shell.reportLines[0].find("incomplete"), std::string::npos) << run.shell.reportLines[0];
  }
}

TEST(PipelineOutputs, ConverterRefusesMissingFolderAndReportsAnUnreadableSource) {
  CTempDir dir;
  EXPECT_THROW(CQBSorvaleConverter(dir.File("absent"), dir.File("rec.map"), 0, 1, 0), InValidDirectory);
  EXPECT_THROW(CQBSorvaleConverter("", dir.File("rec.map"), 0, 1, 0), InValidDirectory);
  std::string list;
  {
    CQBSorvaleConverter converter(dir.Path(), dir.File("missing.map"), 0, 1, 0);
    EXPECT_TRUE(converter.HasFailed());
    EXPECT_EQ(converter.GetFailure(), 9);
    EXPECT_FALSE(converter.GetFailureText().empty());
    EXPECT_EQ(converter.GetProgress(), 0);
    EXPECT_FALSE(converter.Finish());
    list = converter.GetListFile();
    EXPECT_NE(list.find("LSM"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(list));
  }
  EXPECT_FALSE(std::filesystem::exists(list));  // each converter's list goes with it
}
