#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "merging/MergeScan.h"
#include "platform/ShellServices.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

namespace {

using mapbuild::CBoardItems;
using mapbuild::CMapFileBuilder;

mapbuild::SHeaderFields Header(double start = 0, double end = 2.0, uint8_t format = 3, uint16_t version = 60,
                               const std::string& program = "Ostra") {
  mapbuild::SHeaderFields h;
  h.startTime = start;
  h.endTime = end;
  h.mapFormat = format;
  h.appVersion = version;
  h.program = program;
  return h;
}

mapbuild::SChannelFields Continuous(uint16_t number, float rateKHz, uint16_t itemLength = 5) {
  mapbuild::SChannelFields c = mapbuild::Continuous(number, "A" + std::to_string(number), itemLength);
  c.rateKHz = rateKHz;
  return c;
}

// The definitions of a one-board recording as the writers lay them out:
// header, system, board, then its channel and port records.
void Define(CMapFileBuilder& b, const mapbuild::SHeaderFields& header,
            const std::vector<mapbuild::SChannelFields>& channels,
            const std::vector<mapbuild::SPortFields>& ports = {}) {
  b.Header(header);
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = static_cast<int16_t>(channels.size()),
           .digitalIn = static_cast<int16_t>(16 * ports.size()),
           .newLayout = header.appVersion >= 54 || header.mapFormat >= 4,
           .portRecords = static_cast<int32_t>(ports.size())});
  for (const mapbuild::SChannelFields& c : channels) b.Channel(c);
  for (const mapbuild::SPortFields& p : ports) b.Port(p);
}

struct SScanResult {
  std::vector<SDataFileInfo> rows;
  std::vector<CScriptedShell::SPrompt> prompts;
  bool error = false;
};

SScanResult Scan(const std::vector<std::string>& paths, EMergeMode mode = EMergeMode::eParallel,
                 const std::vector<int>& answers = {}) {
  CScriptedShell shell;
  CScopedShell scoped(shell);
  for (int answer : answers) shell.QueueAnswer(answer);
  SScanResult result;
  for (const std::string& path : paths) result.rows.push_back({.m_sPath = path});
  CMergeScan scan(result.rows);
  scan.SetMode(mode);
  int percent = 0;
  for (int step = 0; step < 10000 && scan.ScanStep(percent) == 1; ++step) {
  }
  result.prompts = shell.prompts;
  result.error = scan.HasError();
  return result;
}

}  // namespace

TEST(MergeScan, TimesComeFromTheData) {
  CTempDir dir;
  CMapFileBuilder b;
  Define(b, Header(0, 2.0), {Continuous(10001, 20.0f)});
  for (uint32_t t = 1000; t <= 40000; t += 100) b.AnalogData(10001, std::vector<int16_t>(100, 1), t);
  b.EndMark();
  b.Save(dir.File("a.map"));
  // No data: the header's times stay crossed.
  CMapFileBuilder empty;
  Define(empty, Header(1.0, 3.0), {Continuous(10001, 20.0f)});
  empty.EndMark();
  empty.Save(dir.File("empty.map"));

  const SScanResult r = Scan({dir.File("a.map"), dir.File("empty.map")});
  EXPECT_TRUE(r.prompts.empty());
  EXPECT_FALSE(r.error);
  EXPECT_DOUBLE_EQ(r.rows[0].m_dStartTime, 0.05);
  EXPECT_DOUBLE_EQ(r.rows[0].m_dEndTime, 40099.0 / 20000);
  EXPECT_DOUBLE_EQ(r.rows[0].m_dShift, -0.05);  // side by side: the recording starts at 0
  EXPECT_DOUBLE_EQ(r.rows[0].m_dEnteredShift, -0.05);
  EXPECT_DOUBLE_EQ(r.rows[1].m_dStartTime, 3.0);
  EXPECT_DOUBLE_EQ(r.rows[1].m_dEndTime, 1.0);
}

TEST(MergeScan, RecordingsThatCannotBeMergedAreRefusedWithTheirMessage) {
  const std::string versions = "Can't merge files created by different application versions. Canceling...";
  const std::string formats = "Can't merge files of different Map Format versions. Canceling...";
  struct SCase {
    const char* what;
    mapbuild::SHeaderFields second;
    float secondRate;
    std::vector<std::pair<std::string, std::string>> prompts;  // caption, text
  } cases[] = {
      {"alike", Header(), 20.0f, {}},
      {"map format 3 and 4", Header(0, 2, 4), 20.0f, {{"Merge Error", formats}}},
      {"other program", Header(0, 2, 3, 60, "Other"), 20.0f, {{"Sorvale", versions}}},
      {"other version", Header(0, 2, 3, 61), 20.0f, {{"Sorvale", versions}}},
      {"channel at another rate",
       Header(),
       10.0f,
       {{"Merge Error", "Can't merge files with different configurations of same channel [10001]. Canceling..."}}},
  };
  for (const SCase& c : cases) {
    CTempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
      CMapFileBuilder b;
      Define(b, i == 0 ? Header() : c.second, {Continuous(10001, i == 0 ? 20.0f : c.secondRate)});
      b.AnalogData(10001, {1, 2, 3}, 100);
      b.EndMark();
      paths.push_back(dir.File("r" + std::to_string(i) + ".map"));
      b.Save(paths.back());
    }
    const SScanResult r = Scan(paths);
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& p : r.prompts) shown.emplace_back(p.caption, p.text);
    // A header that differs is reported for each recording; a channel
    // conflict only the first time.
    if (!c.prompts.empty() && c.prompts[0].second != versions && c.prompts[0].second != formats) {
      EXPECT_EQ(shown, c.prompts) << c.what;
    } else {
      EXPECT_EQ(shown.size(), 2 * c.prompts.size()) << c.what;
      for (const auto& s : shown) EXPECT_EQ(s, c.prompts[0]) << c.what;
    }
    EXPECT_EQ(r.error, !c.prompts.empty()) << c.what;
  }
}

// Version 50 below MapFormat 4: the old digital layout, whose name starts
// at 28 where the new layout has its status word.
TEST(MergeScan, DigitalChannelsAreComparedByTheNamesTheReaderReads) {
  CTempDir dir;
  std::vector<std::string> paths;
  for (const std::string name : {"Lft1", "Rgt1"}) {
    CMapFileBuilder b;
    mapbuild::SChannelFields digital = mapbuild::Digital(11001, name, 20.0f);
    digital.newDigitalLayout = false;
    Define(b, Header(0, 2, 2, 50), {Continuous(10001, 20.0f), digital});
    b.AnalogData(10001, {1, 2, 3}, 100);
    b.EndMark();
    paths.push_back(dir.File(name + ".map"));
    b.Save(paths.back());
  }
  const SScanResult r = Scan(paths);
  ASSERT_EQ(r.prompts.size(), 1u);
  EXPECT_EQ(r.prompts[0].text, "Can't merge files with different configurations of same channel [11001]. Canceling...");
  EXPECT_TRUE(r.error);
}

TEST(MergeScan, BoardDataItemsAreWalkedWordByWord) {
  CTempDir dir;
  CMapFileBuilder b;
  mapbuild::SChannelFields paired = Continuous(10001, 20.0f, 8);  // 6 words: 3 samples of each of a pair
  paired.pairing = 4096 + 3;
  Define(b, Header(), {paired, Continuous(10002, 20.0f, 5)});
  b.BoardData(1, CBoardItems()
                     .Code(-111, {0})
                     .Erase(10002, 1, 2)
                     .Restart(7)
                     .Code(-557, {0, 0})
                     .Code(-558, {0, 0})
                     .Code(-666)
                     .Code(-222, {0, 0})
                     .Code(-5, {0, 0})
                     .Code(-6, {0, 0})
                     .Code(-882, {0, 0})
                     .Analog(10001, {1, 2, 3, 4, 5, 6}, 4000)
                     .Analog(10002, {1, 2, 3}, 2000)
                     .Code(-555)
                     .Code(-556)
                     .Analog(10002, {1, 2, 3}, 9000));
  b.EndMark();
  b.Save(dir.File("a.map"));
  const SScanResult r = Scan({dir.File("a.map")});
  EXPECT_FALSE(r.error);
  // 10002 from 2000 to 2002 and, after the markers -555 and -556 (no
  // words), from 9000 to 9002; the pair's 3 samples from 4000 to 4002.
  EXPECT_DOUBLE_EQ(r.rows[0].m_dStartTime, 2000.0 / 20000);
  EXPECT_DOUBLE_EQ(r.rows[0].m_dEndTime, 9002.0 / 20000);
}

TEST(MergeScan, PortsOfOldFormatsTakeTheRateOfTheirFirstDigitalLine) {
  CTempDir dir;
  for (bool withLine : {true, false}) {
    CMapFileBuilder b;
    std::vector<mapbuild::SChannelFields> lines;
    if (withLine) lines.push_back(mapbuild::Digital(11003, "D3", 2.0f));
    Define(b, Header(1.0, 3.0, 3), lines, {{.layout = 2, .boardNumber = 1, .id = 12000, .name = "P0"}});
    b.ChannelData(12000, {0x55, 4000, 0});  // value, then the time stamp
    b.EndMark();
    b.Save(dir.File("p.map"));
    const SScanResult r = Scan({dir.File("p.map")});
    if (withLine) {
      EXPECT_DOUBLE_EQ(r.rows[0].m_dStartTime, 2.0);
      EXPECT_DOUBLE_EQ(r.rows[0].m_dEndTime, 2.0);
    } else {
      // Rate 0: the port's data do not move the times.
      EXPECT_DOUBLE_EQ(r.rows[0].m_dStartTime, 3.0);
      EXPECT_DOUBLE_EQ(r.rows[0].m_dEndTime, 1.0);
    }
  }
}

TEST(MergeScan, DamagedOrMissingRecordingsNeitherCrashNorPass) {
  CTempDir dir;
  CMapFileBuilder b;
  Define(b, Header(), {Continuous(10001, 20.0f)});
  b.AnalogData(10001, {1, 2, 3}, 100);
  b.Record('5', {0x11, 0x27});           // a '5' of channel 10001 too short for a time stamp
  b.Record('7', {1, 0, 0x11, 0x27, 1});  // an item that runs past the record
  b.AnalogData(10001, {1, 2, 3}, 200);
  b.Truncate(b.Bytes().size() - 4);  // the last record ends short
  b.Save(dir.File("damaged.map"));
  // Cut short, it has no end mark: asked about, and read when the answer is Yes.
  SScanResult r = Scan({dir.File("damaged.map")}, EMergeMode::eParallel, {eAnswerYes});
  EXPECT_FALSE(r.error);
  ASSERT_EQ(r.prompts.size(), 1u);
  EXPECT_EQ(r.prompts[0].text, "Error in the input file (the file is not closed).\nContinue?");
  EXPECT_DOUBLE_EQ(r.rows[0].m_dStartTime, 100.0 / 20000);
  EXPECT_DOUBLE_EQ(r.rows[0].m_dEndTime, 102.0 / 20000);

  r = Scan({dir.File("damaged.map"), dir.File("missing.map")}, EMergeMode::eParallel, {eAnswerYes});
  EXPECT_TRUE(r.error);
  ASSERT_EQ(r.prompts.size(), 2u);
  EXPECT_EQ(r.prompts[1].text, "Can't open " + dir.File("missing.map") + " for merging. Canceling...");
}

// Header times no recording has (not a number, or far beyond 32-bit time
// stamps) are no times: the recording's times come from its data, before
// they reach the alignment. Found by fuzzing, the two recordings kept have
// damaged definitions as well: they are refused with that cause, as when
// they are opened, their rows' times left finite.
TEST(MergeScan, HeaderTimesNoRecordingHasGiveWayToTheDatas) {
  for (const char* name : {"mergealign-nan-380b9a47.map", "mergealign-huge-90b2cfe5.map"}) {
    SCOPED_TRACE(name);
    CTempDir dir;
    const std::string path = dir.File("in.map");
    WriteFileBytes(path, ReadFileBytes(ReproFixturePath(name)));
    const SScanResult r = Scan({path, path}, EMergeMode::eConsecutive);
    EXPECT_TRUE(r.error);
    ASSERT_EQ(r.prompts.size(), 1u);
    EXPECT_EQ(r.prompts[0].text, "Can't merge " + path + ": the definitions of the recording are damaged. Canceling...");
    for (const SDataFileInfo& row : r.rows) {
      EXPECT_TRUE(std::isfinite(row.m_dStartTime) && std::isfinite(row.m_dEndTime));
      EXPECT_LE(row.m_dStartTime, row.m_dEndTime);
    }
  }
  CTempDir dir;
  for (const double end : {std::nan(""), 1e303, -1e303}) {
    SCOPED_TRACE(end);
    CMapFileBuilder b;
    Define(b, Header(0, end), {Continuous(10001, 20.0f)});
    b.AnalogData(10001, {1, 2, 3}, 100);
    b.EndMark();
    b.Save(dir.File("a.map"));
    const SScanResult r = Scan({dir.File("a.map"), dir.File("a.map")}, EMergeMode::eConsecutive);
    EXPECT_FALSE(r.error);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(r.rows[0].m_dStartTime, 100.0 / 20000);
    EXPECT_DOUBLE_EQ(r.rows[0].m_dEndTime, 102.0 / 20000);
  }
}
