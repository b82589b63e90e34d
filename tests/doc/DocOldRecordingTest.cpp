// A recording of the oldest form (no 'h' record, old board and digital
// layouts, continuous blocks without time stamps placed by a running sample
// index, an erase inside a block) through the WAVE, Plexon, map rewrite and
// split conversions: every output holds the samples where the text places
// them, and none grows past what its data needs. Events stamped after the
// last sample, within the recording's span, reach every output as they
// reach the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/SoundOptions.h"
#include "dialogs/SplitterOptions.h"
#include "recording/SetBoards.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/OldRecording.h"
#include "tests/support/PlxReader.h"
#include "tests/support/SoxRead.h"

using namespace mapbuild;
using namespace oldrec;

namespace {

// What a text conversion holds: the continuous samples by their index, the
// other data lines, and the Info lines.
struct STextContent {
  std::map<uint32_t, int> samples;  // channel 10001
  std::vector<std::string> events;  // Digital and DigPort lines, sorted
  std::vector<std::string> info;
  bool ok = false;
};

// The text conversion of an open document, read back.
STextContent ConvertToText(CSorvaleDoc& doc, CScriptedShell& shell, const std::string& out) {
  STextContent content;
  shell.QueueChoice(out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  std::istringstream text(ReadFileText(out));
  std::string line;
  while (std::getline(text, line)) {
    if (line.rfind("Contin \t", 0) == 0) {
      std::istringstream cells(line.substr(8));
      int channel = 0;
      uint32_t index = 0;
      cells >> channel >> index;
      for (int value = 0; cells >> value; ++index) {
        if (channel == 10001 && !content.samples.emplace(index, value).second) return content;  // placed twice
      }
    } else if (line.rfind("Digital", 0) == 0 || line.rfind("DigPort", 0) == 0) {
      content.events.push_back(line);
    } else if (line.rfind("Info", 0) == 0) {
      content.info.push_back(line);
    }
  }
  std::sort(content.events.begin(), content.events.end());
  content.ok = shell.prompts.empty();
  return content;
}

STextContent ConvertToText(const std::string& map, const std::string& out) {
  CScriptedShell shell;
  CScopedShell scope(shell);
  CSorvaleDoc doc;
  if (!doc.OnOpenDocument(map)) return {};
  RunToIdle(doc);
  return ConvertToText(doc, shell, out);
}

class CSplitHost : public CTestDocHost {
 public:
  bool RunSplitterDialog(CDlgSplitterData& data) override {
    data = splitter;
    return true;
  }
  CDlgSplitterData splitter;
};

// A menu conversion (Plexon, WAVE) into the recording's folder; false when
// the document did not come back to idle.
bool ConvertInFolder(SDocRun& run, EOutputFormat format) {
  run.shell.QueueChoice(run.dir.Path());
  run.doc.StartOutput(format, EOutputStart::eMenu);
  return run.StepUntilIdle();
}

// The split conversion into the folder out, made here: pieces of sizeMB,
// or, for 0, one map file (the rewrite). Its map files, sorted.
std::vector<std::string> SplitInto(SDocRun& run, const std::string& out, uint32_t sizeMB) {
  CSplitHost host;
  host.splitter.m_uSizeMB = sizeMB;
  host.splitter.m_uTimeMinutes = 0;
  AttachHost(run.doc, host);
  std::filesystem::create_directory(out);
  run.shell.QueueChoice(out);
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  const bool idle = run.StepUntilIdle();
  AttachHost(run.doc, run.host);
  std::vector<std::string> pieces;
  for (const auto& entry : std::filesystem::directory_iterator(out))
    if (idle && entry.path().extension() == ".map") pieces.push_back(entry.path().string());
  std::sort(pieces.begin(), pieces.end());
  return pieces;
}

class DocOldRecording : public ::testing::TestWithParam<SOldForm> {
 protected:
  void SetUp() override {
    run = std::make_unique<SDocRun>(OldRecording(kBlocks, GetParam()));
    ASSERT_TRUE(run->opened);
    text = ConvertToText(run->source, run->dir.File("source.txt"));
    ASSERT_TRUE(text.ok);
  }

  // The text itself: every sample of the file at its running index.
  static void ExpectEverySamplePlaced(const std::map<uint32_t, int>& samples, int count) {
    ASSERT_EQ(samples.size(), size_t(count));
    for (int k = 0; k < count; ++k) {
      const auto at = samples.find(IndexOf(k));
      ASSERT_NE(at, samples.end()) << k;
      ASSERT_EQ(at->second, SampleAt(k)) << k;
    }
  }

  CScopedProgramHome home;
  std::unique_ptr<SDocRun> run;
  STextContent text;
};

}  // namespace

TEST_P(DocOldRecording, TextPlacesBlocksByTheRunningIndexAroundTheErase) {
  ExpectEverySamplePlaced(text.samples, kBlocks * kBlockSamples);
  EXPECT_EQ(text.events.size(), 8u);  // four digital and four port items
}

TEST_P(DocOldRecording, ExportWindowKeepsTheBlocksItMeetsAtTheirIndexes) {
  // 0.1 s to 0.3 s: samples 2000 to 6000.
  CSetBoards& boards = *run->doc.Boards();
  boards.m_dExportStart = 0.1;
  boards.m_dExportEnd = 0.3;
  const STextContent window = ConvertToText(run->doc, run->shell, run->dir.File("window.txt"));
  std::map<uint32_t, int> expected;
  for (int block = 0; block < kBlocks; ++block) {
    const int k = block * kBlockSamples;
    if (IndexOf(k + kBlockSamples - 1) < 2000 || IndexOf(k) > 6000) continue;
    for (int i = 0; i < kBlockSamples; ++i) expected.emplace(IndexOf(k + i), SampleAt(k + i));
  }
  EXPECT_EQ(window.samples, expected);
}

TEST_P(DocOldRecording, WaveHoldsTheTextsSamplesWithSilenceForTheErase) {
  ASSERT_TRUE(ConvertInFolder(*run, EOutputFormat::eWave));
  const std::string path = run->dir.File("recA1.wav");
  ASSERT_EQ(run->shell.reportLines, std::vector<std::string>{"(" + path + ")Wave data file"});
  const uint32_t span = text.samples.rbegin()->first + 1;
  // Just the samples and the gap: 44 bytes of header, two per sample.
  EXPECT_EQ(std::filesystem::file_size(path), 44u + 2u * span);
  const std::vector<int16_t> wave = SoxSamples(path);
  ASSERT_EQ(wave.size(), span);
  for (uint32_t i = 0; i < span; ++i) {
    const auto at = text.samples.find(i);
    ASSERT_EQ(wave[i], at == text.samples.end() ? 0 : at->second) << i;
  }
}

TEST_P(DocOldRecording, SoundHoldsEverySampleOfTheBlocks) {
  // The sound file is the channel's samples as they come, without gaps.
  class CSoundHost : public CTestDocHost {
   public:
    bool RunSoundDialog(CDlgSoundData& data) override {
      data.SelectBoard(0);
      data.SelectChannel(0);
      data.m_sTargetPath = target;
      return data.Ok();
    }
    std::string target;
  } host;
  host.target = run->dir.File("sound.wav");
  AttachHost(run->doc, host);
  run->doc.OnCommand(ID_SAVE_AS_SOUND);
  ASSERT_TRUE(run->StepUntilIdle());
  const std::vector<int16_t> sound = SoxSamples(host.target);
  ASSERT_EQ(sound.size(), size_t(kBlocks * kBlockSamples));
  for (int k = 0; k < kBlocks * kBlockSamples; ++k) ASSERT_EQ(sound[size_t(k)], SampleAt(k)) << k;
}

TEST_P(DocOldRecording, PlexonHoldsTheTextsSamplesAtTheirTimes) {
  ASSERT_TRUE(ConvertInFolder(*run, EOutputFormat::ePlexon));
  const std::string path = run->dir.File("rec.plx");
  ASSERT_EQ(run->shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file"});
  const SPlxFile plx = ReadPlx(ReadFileBytes(path));
  ASSERT_TRUE(plx.wellFormed);
  ASSERT_EQ(plx.slows.size(), 1u);
  ASSERT_GT(plx.adFrequency, 0);
  const double ticksPerSample = double(plx.adFrequency) / (kRateKHz * 1000.0);
  std::map<uint32_t, int> samples;
  std::vector<uint32_t> digitalTicks;
  for (const SPlxFile::SBlock& block : plx.blocks) {
    if (block.type == 5 && block.channel == plx.slows[0].channel) {
      const double index = double(block.timeStamp) / ticksPerSample;
      ASSERT_EQ(index, std::round(index)) << block.timeStamp;
      for (size_t i = 0; i < block.words.size(); ++i)
        ASSERT_TRUE(samples.emplace(uint32_t(index) + uint32_t(i), block.words[i]).second) << index;
    } else if (block.type == 4 && !plx.events.empty() && block.channel == plx.events[0].channel) {
      digitalTicks.push_back(block.timeStamp);
    }
  }
  // Every sample (the file keeps the upper 14 bits) at its index.
  ASSERT_EQ(samples.size(), text.samples.size());
  for (const auto& [index, value] : text.samples) {
    const auto at = samples.find(index);
    ASSERT_NE(at, samples.end()) << index;
    ASSERT_EQ(at->second, value >> 2) << index;
  }
  // The digital items at their own stamps, and the file ends with the data.
  ASSERT_EQ(digitalTicks.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(digitalTicks[size_t(i)], uint32_t(IndexOf((5 * i + 2) * kBlockSamples + 123) * ticksPerSample)) << i;
  EXPECT_LE(plx.lastTimeStamp, double(text.samples.rbegin()->first + 1) * ticksPerSample);
}

TEST_P(DocOldRecording, MapRewriteReadsBackAsTheText) {
  const std::string rewrite = run->dir.File("out/rec0001.map");
  ASSERT_EQ(SplitInto(*run, run->dir.File("out"), 0), std::vector<std::string>{rewrite});
  ASSERT_EQ(run->shell.reportLines, std::vector<std::string>{"(" + rewrite + ")Corvent data file"});
  // No more than the source's bytes and a new header for each block's stamp.
  EXPECT_LT(std::filesystem::file_size(rewrite), std::filesystem::file_size(run->source) + 2000);

  const STextContent copy = ConvertToText(rewrite, run->dir.File("rewrite.txt"));
  ASSERT_TRUE(copy.ok);  // opens and converts without a word of damage
  EXPECT_EQ(copy.samples, text.samples);
  EXPECT_EQ(copy.events, text.events);
  const auto named = [](const std::vector<std::string>& info, const std::string& kind, const std::string& name) {
    return std::count_if(info.begin(), info.end(), [&](const std::string& line) {
      return line.rfind(kind, 0) == 0 && line.size() >= name.size() &&
             line.compare(line.size() - name.size(), name.size(), name) == 0;
    });
  };
  EXPECT_EQ(named(copy.info, "Info Digital", "\tD1"), 1) << ::testing::PrintToString(copy.info);
  EXPECT_EQ(named(copy.info, "Info DigPort", "P0 "), 1) << ::testing::PrintToString(copy.info);

  // The header's times are those of the data.
  CScriptedShell shell;
  CScopedShell scope(shell);
  CSorvaleDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(rewrite));
  const double end = double(text.samples.rbegin()->first + 1) / (kRateKHz * 1000.0);
  EXPECT_GE(doc.Header().startTime, 0.0);
  EXPECT_LE(doc.Header().startTime, 0.001);
  EXPECT_NEAR(doc.Header().endTime, end, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Forms, DocOldRecording, ::testing::ValuesIn(kOldForms),
                         [](const ::testing::TestParamInfo<SOldForm>& info) { return std::string(info.param.name); });

TEST(DocOldRecordingSplit, PiecesTogetherHoldTheTextsSamples) {
  CScopedProgramHome home;
  constexpr int kManyBlocks = 1300;  // a little over 1 MB
  SDocRun run(OldRecording(kManyBlocks));
  ASSERT_TRUE(run.opened);
  const STextContent text = ConvertToText(run.source, run.dir.File("source.txt"));
  ASSERT_TRUE(text.ok);
  ASSERT_EQ(text.samples.size(), size_t(kManyBlocks * kBlockSamples));

  const std::vector<std::string> pieces = SplitInto(run, run.dir.File("out"), 1);
  ASSERT_FALSE(run.shell.reportLines.empty());
  EXPECT_NE(run.shell.reportLines.back().find("Corvent data file"), std::string::npos) << run.shell.reportLines.back();
  ASSERT_GE(pieces.size(), 2u);
  STextContent joined;
  for (const std::string& piece : pieces) {
    SCOPED_TRACE(piece);
    EXPECT_LT(std::filesystem::file_size(piece), (5u << 20) / 4);
    const STextContent part = ConvertToText(piece, piece + ".txt");
    ASSERT_TRUE(part.ok);
    for (const auto& [index, value] : part.samples) ASSERT_TRUE(joined.samples.emplace(index, value).second) << index;
    joined.events.insert(joined.events.end(), part.events.begin(), part.events.end());
  }
  std::sort(joined.events.begin(), joined.events.end());
  EXPECT_EQ(joined.samples, text.samples);
  EXPECT_EQ(joined.events, text.events);
}

// ---- events after the data --------------------------------------------------

namespace {

// Digital and port items by their stamps.
struct SEvents {
  std::map<uint32_t, int> digital, port;
  bool operator==(const SEvents&) const = default;
};

void PrintTo(const SEvents& events, std::ostream* out) {
  *out << "digital " << ::testing::PrintToString(events.digital) << " port " << ::testing::PrintToString(events.port);
}

SEvents ExpectedEvents(SLateEvents late, int blocks = kBlocks) {
  SEvents events;
  for (const auto& [stamp, value] : DigitalItems(blocks, late)) events.digital.emplace(stamp, value);
  for (const auto& [stamp, value] : PortItems(blocks, late)) events.port.emplace(stamp, value);
  return events;
}

// "Digital <code> <value> <stamp>" and "DigPort <code> <stamp> <bits> <value>".
SEvents TextEvents(const std::vector<std::string>& lines) {
  SEvents events;
  for (const std::string& line : lines) {
    std::istringstream cells(line);
    std::string kind, bits;
    int code = 0, value = 0;
    uint32_t stamp = 0;
    if (line.rfind("Digital", 0) == 0 && cells >> kind >> code >> value >> stamp) events.digital.emplace(stamp, value);
    if (line.rfind("DigPort", 0) == 0 && cells >> kind >> code >> stamp >> bits >> value)
      events.port.emplace(stamp, value);
  }
  return events;
}

// The digital channel's events and the strobed port's (its value the unit)
// of a Plexon file, in samples at the recording's rate.
SEvents PlexonEvents(const SPlxFile& plx) {
  SEvents events;
  const double ticksPerSample = double(plx.adFrequency) / (kRateKHz * 1000.0);
  int digital = -1;
  for (const SPlxFile::SEvent& event : plx.events)
    if (event.name == "D1") digital = event.channel;
  for (const SPlxFile::SBlock& block : plx.blocks) {
    const uint32_t sample = uint32_t(std::lround(block.timeStamp / ticksPerSample));
    if (block.type == 4 && block.channel == digital) events.digital.emplace(sample, 1);
    if (block.type == 4 && block.channel == 257) events.port.emplace(sample, block.unit);
  }
  return events;
}

// A Plexon event of the digital channel holds no value.
SEvents WithoutDigitalValues(SEvents events) {
  for (auto& [stamp, value] : events.digital) value = 1;
  return events;
}

struct SLateCase {
  const char* name;
  SOldForm form;
  SLateEvents late;
};
void PrintTo(const SLateCase& c, std::ostream* out) { *out << c.name; }

// The last port item, the last digital item or both after every continuous
// sample, within the recording's span; the port item in a board block or a
// channel record of its own.
const SLateCase kLateCases[] = {
    {"PortNoHeader", kOldForms[0], {.port = 120}},
    {"PortVersion8", kOldForms[1], {.port = 120}},
    {"PortRecordVersion8", kOldForms[1], {.port = 120, .portRecord = true}},
    {"DigitalVersion8", kOldForms[1], {.digital = 60}},
    {"BothNoHeader", kOldForms[0], {.digital = 60, .port = 120}},
    {"BothVersion8", kOldForms[1], {.digital = 60, .port = 120}},
};

class DocOldRecordingLateEvents : public ::testing::TestWithParam<SLateCase> {
 protected:
  void SetUp() override {
    run = std::make_unique<SDocRun>(OldRecording(kBlocks, GetParam().form, false, GetParam().late));
    ASSERT_TRUE(run->opened);
    expected = ExpectedEvents(GetParam().late);
    const STextContent text = ConvertToText(run->source, run->dir.File("source.txt"));
    ASSERT_TRUE(text.ok);
    ASSERT_EQ(TextEvents(text.events), expected);
  }

  CScopedProgramHome home;
  std::unique_ptr<SDocRun> run;
  SEvents expected;
};

}  // namespace

TEST_P(DocOldRecordingLateEvents, PlexonKeepsEveryEvent) {
  ASSERT_TRUE(ConvertInFolder(*run, EOutputFormat::ePlexon));
  const std::string path = run->dir.File("rec.plx");
  EXPECT_EQ(run->shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file"});
  const SPlxFile plx = ReadPlx(ReadFileBytes(path));
  ASSERT_TRUE(plx.wellFormed);
  EXPECT_EQ(PlexonEvents(plx), WithoutDigitalValues(expected));
}

TEST_P(DocOldRecordingLateEvents, MapRewriteKeepsEveryEvent) {
  const std::string rewrite = run->dir.File("out/rec0001.map");
  ASSERT_EQ(SplitInto(*run, run->dir.File("out"), 0), std::vector<std::string>{rewrite});
  EXPECT_EQ(run->shell.reportLines, std::vector<std::string>{"(" + rewrite + ")Corvent data file"});
  const STextContent copy = ConvertToText(rewrite, run->dir.File("rewrite.txt"));
  ASSERT_TRUE(copy.ok);
  EXPECT_EQ(TextEvents(copy.events), expected);
}

TEST_P(DocOldRecordingLateEvents, WaveConvertsWithoutLoss) {
  ASSERT_TRUE(ConvertInFolder(*run, EOutputFormat::eWave));
  const std::string path = run->dir.File("recA1.wav");
  EXPECT_EQ(run->shell.reportLines, std::vector<std::string>{"(" + path + ")Wave data file"});
  EXPECT_EQ(SoxSamples(path).size(), size_t(IndexOf(kBlocks * kBlockSamples)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DocOldRecordingLateEvents, ::testing::ValuesIn(kLateCases),
                         [](const ::testing::TestParamInfo<SLateCase>& info) { return std::string(info.param.name); });

TEST(DocOldRecordingLateEventsSplit, PiecesKeepEveryEvent) {
  CScopedProgramHome home;
  constexpr int kManyBlocks = 1300;  // a little over 1 MB
  const SLateEvents late{.digital = 60, .port = 120};
  SDocRun run(OldRecording(kManyBlocks, kOldForms[1], false, late));
  ASSERT_TRUE(run.opened);
  const SEvents expected = ExpectedEvents(late, kManyBlocks);
  ASSERT_EQ(TextEvents(ConvertToText(run.source, run.dir.File("source.txt")).events), expected);

  const std::vector<std::string> pieces = SplitInto(run, run.dir.File("out"), 1);
  ASSERT_EQ(run.shell.reportLines.size(), 1u);
  EXPECT_EQ(run.shell.reportLines[0].find(" - incomplete"), std::string::npos) << run.shell.reportLines[0];
  ASSERT_GE(pieces.size(), 2u);
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) {
    const STextContent part = ConvertToText(piece, piece + ".txt");
    ASSERT_TRUE(part.ok) << piece;
    lines.insert(lines.end(), part.events.begin(), part.events.end());
  }
  EXPECT_EQ(TextEvents(lines), expected);
}

// A port item past the recording's span has a damaged stamp: the Plexon
// conversion leaves it out and says so, as the text does.
TEST(DocOldRecordingLateEventsOutside, APortItemPastTheSpanIsLeftOutAndReported) {
  CScopedProgramHome home;
  const SLateEvents late{.port = 3 * uint32_t(kRateKHz) * 1000};  // 3 s after the data
  SDocRun run(OldRecording(kBlocks, kOldForms[1], false, late));
  ASSERT_TRUE(run.opened);
  SEvents kept = ExpectedEvents(late);
  kept.port.erase(std::prev(kept.port.end()));
  const std::string loss =
      " - incomplete: the input file is corrupted, blocks whose time stamps lie outside the recording were left out";

  const std::string text = run.dir.File("rec.txt");
  run.shell.QueueChoice(text);
  run.doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + text + ")Usual text" + loss});
  run.shell.reportLines.clear();

  ASSERT_TRUE(ConvertInFolder(run, EOutputFormat::ePlexon));
  const std::string path = run.dir.File("rec.plx");
  EXPECT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file" + loss});
  const SPlxFile plx = ReadPlx(ReadFileBytes(path));
  ASSERT_TRUE(plx.wellFormed);
  EXPECT_EQ(PlexonEvents(plx), WithoutDigitalValues(kept));
  // The file ends with the data.
  EXPECT_LE(plx.lastTimeStamp, double(IndexOf(kBlocks * kBlockSamples) + 1) * plx.adFrequency / (kRateKHz * 1000.0));
}
