#include <gtest/gtest.h>

#include "recording/ContinAnalog.h"
#include "tests/recording/DataPass.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

// One MapFormat 3 board with every channel kind, two digital ports, and a data
// section holding each item kind once, '5' level blocks and a mark.
CMapFileBuilder EveryKind() {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3, .program = "Ostra"});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 5, .analogIn = 4, .digitalIn = 32, .name = "DAP"});
  b.Channel(Continuous(10001, "A1", 6));
  SChannelFields level = Level(10002, "L2", 0.05f, 0.1f);
  level.level1 = 300;
  b.Channel(level);
  b.Channel({.kind = EChannelKind::eExternalTrigger, .number = 10003, .name = "E3", .preMs = 0.05f, .postMs = 0.05f});
  b.Channel(
      {.kind = EChannelKind::eWindowDiscriminator, .number = 10004, .name = "W4", .preMs = 0.05f, .postMs = 0.05f});
  b.Channel(Digital(11017, "D17", 1.0f));
  b.BoardData(1, CBoardItems()
                     .Restart(7)
                     .Analog(10001, {1, 2, -3, 4}, 123456)
                     .Erase(10001, 100, 199)
                     .Erase(-1, 300, 399)
                     .Analog(10002, {-1, 2, -3, 4, -5, 6}, 2000)
                     .Analog(10003, {10, 20, 30, 40}, 3000)
                     .Analog(10004, {9, 9, 9, 9}, 4000)
                     .Code(-111, {5})
                     .Digital(11017, 5000, -1)
                     .Port(12001, 0x8001, 6000));
  b.AnalogData(10002, {1, 2, 3, 4, 5, 6}, 7000, 3);
  b.AnalogData(10002, {1, 2, 3, 4, 5, 6}, 8000, 0);
  b.Mark(10001, 0);
  b.EndMark();
  return b;
}

SLoadedRecording LoadEveryKind(CTempDir& dir) {
  EveryKind().Save(dir.File("rec.map"));
  SLoadedRecording rec = LoadRecording(dir.File("rec.map"));
  EXPECT_EQ(rec.boardCount, 1);
  return rec;
}

const char* const kInfoLines =
    "Info Contin \t10001 \t40000.00000000  \t6 \tA1 \t152.58789 \t1.000\n"
    "Info Level   \t10002 \t40.00000000  \t8 \tL2 \t152.58789 \t1.000\n"
    "Info ExtTrg \t10003 \t40.00000000 \t6 \tE3\n"
    "Info WinDis   \t10004 \t40.00000000  \t6 \tW4 \n"
    "Info Digital \t11017 \t1.00000000  \t3 \tStatus=0 \tD17\n"
    "Info DigPort \t12001 \t1.00000000  \t3 \tStatus=(File was created in older versions. No status available) "
    "\t1-Port 1 \n";

// The "Info", "Restart" and "Erase" lines of the MATLAB-compatible form are
// comment lines; item lines lose their kind word.
std::string MatlabForm(const std::string& normal) {
  std::string out;
  size_t start = 0;
  while (start < normal.size()) {
    const size_t end = normal.find('\n', start);
    std::string line = normal.substr(start, end + 1 - start);
    start = end + 1;
    for (const char* word : {"Contin \t", "Level \t", "ExtTrg \t", "Digital \t", "DigPort \t"})
      if (line.rfind(word, 0) == 0) line.erase(0, std::string(word).size());
    if (line.rfind("Info", 0) == 0 || line.rfind("Restart", 0) == 0 || line.rfind("Erase", 0) == 0) line = "%" + line;
    out += line;
  }
  return out;
}

}  // namespace

TEST(DemuxText, EveryItemKindInBothTextForms) {
  const std::string blockLines =
      "Restart DAP \t7\n"
      "Contin \t10001 \t     123456 \t \t      1      2     -3      4\n"
      "Erase \t10001 \t100 \t199 \t100\n"
      "Erase Board=1 Digital port=0 \t300 \t399 \n"
      "Level \t10002 \t2 \t4 \t300 \t2000     -1      2     -3      4     -5      6\n"
      "ExtTrg \t10003 \t2 \t2 \t3000     10     20     30     40\n"
      "Digital \t11017 \t-1 \t5000\n"
      "DigPort \t12001 \t6000 \t1000000000000001 \t32769\n"
      "Level \t10002 \t2 \t4 \t300 \t7000      1      2      3      4      5      6 UnitNumber 3\n"
      "Level \t10002 \t2 \t4 \t300 \t8000      1      2      3      4      5      6 Level \n"
      "Mark\t10001\t123456\n";
  const std::string normal = std::string(kInfoLines) + blockLines;
  for (int matlab : {0, 1}) {
    SCOPED_TRACE(matlab);
    CScopedProgramHome home;
    CTempDir dir;
    SLoadedRecording rec = LoadEveryKind(dir);
    ScanRecording(rec);
    SExportOptions options;
    options.matlabCompatibleText = matlab;
    rec.boards->Context().exportOptions = &options;
    EXPECT_EQ(ConvertToText(rec), matlab ? MatlabForm(normal) : normal);
  }
}

TEST(DemuxText, NonExactSpikeWindowKeepsTheBlockWalkInStep) {
  // 0.35 ms at 40 kHz is 14 samples before the trigger, 0.05 ms 2 after: an
  // item of 18 words (16 samples and the time stamp); the next item follows.
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3, .program = "Ostra"});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2, .name = "DAP"});
  b.Channel(Continuous(10001, "A1", 4));
  SChannelFields level = Level(10002, "L2", 0.35f, 0.05f);
  level.itemLength = 18;
  b.Channel(level);
  std::vector<int16_t> spike(16);
  for (int i = 0; i < 16; ++i) spike[i] = int16_t(i + 1);
  b.BoardData(1, CBoardItems().Analog(10002, spike, 5000).Analog(10001, {7, 8}, 6000));
  b.EndMark();
  b.Save(dir.File("rec.map"));
  SLoadedRecording rec = LoadRecording(dir.File("rec.map"));
  ASSERT_EQ(rec.boardCount, 1);
  ScanRecording(rec);
  const std::string text = ConvertToText(rec);
  EXPECT_NE(text.find("Level \t10002 \t14 \t2 \t0 \t5000      1      2"), std::string::npos) << text;
  EXPECT_NE(text.find("Contin \t10001 \t       6000 \t \t      7      8\n"), std::string::npos) << text;

  CFakeMatrix matrix;
  ConvertRecording(rec, {.matrix = &matrix});
  using Cell = std::tuple<int, uint32_t, int16_t, int>;
  ASSERT_EQ(matrix.cells_.size(), 18u);
  EXPECT_EQ(matrix.cells_[0], Cell(10002, 5000 - 14, 1, 0));
  EXPECT_EQ(matrix.cells_[14], Cell(10002, 5000, 15, 1));
  EXPECT_EQ(matrix.cells_[16], Cell(10001, 6000, 7, 0));
}

TEST(DemuxText, UnselectedChannelsAndPortsWriteNothing) {
  CScopedProgramHome home;
  CTempDir dir;
  SLoadedRecording rec = LoadEveryKind(dir);  // no scan: nothing selected
  EXPECT_EQ(ConvertToText(rec), "Restart DAP \t7\nMark\t10001\t0\n");
}

TEST(DemuxText, MatrixPassWritesCellsAndNoBoardLines) {
  CScopedProgramHome home;
  CTempDir dir;
  SLoadedRecording rec = LoadEveryKind(dir);
  ScanRecording(rec);
  CMemoryText text;
  CFakeMatrix matrix;
  ConvertRecording(rec, {.text = text.File(), .matrix = &matrix});
  EXPECT_EQ(text.Text(), "Mark\t10001\t8000\n");  // the last spike block's time stamp

  // Continuous at t.., spikes from t - pre with the trigger sample marked,
  // digital at its time stamp; ports and erases give no cells.
  using Cell = std::tuple<int, uint32_t, int16_t, int>;
  EXPECT_EQ(matrix.cells_[0], Cell(10001, 123456, 1, 0));
  EXPECT_EQ(matrix.cells_[3], Cell(10001, 123459, 4, 0));
  EXPECT_EQ(matrix.cells_[4], Cell(10002, 1998, -1, 0));
  EXPECT_EQ(matrix.cells_[6], Cell(10002, 2000, -3, 1));
  EXPECT_EQ(matrix.cells_[10], Cell(10003, 2998, 10, 0));
  EXPECT_EQ(matrix.cells_[14], Cell(10004, 3998, 9, 0));
  EXPECT_EQ(matrix.cells_[18], Cell(11017, 5000, -1, 0));
  EXPECT_EQ(matrix.cells_.size(), 19u + 12u);  // and the two '5' blocks

  // A matrix that asks to stop ends the block at that item.
  CFakeMatrix stopping;
  stopping.stopAfter_ = 2;
  ConvertRecording(rec, {.matrix = &stopping});
  EXPECT_EQ(stopping.cells_.size(), 2u + 2u);  // the '7' block stops; each '5' block stops too
}

TEST(DemuxText, EngineGetsBlocksErasesAndMarks) {
  CScopedProgramHome home;
  CTempDir dir;
  SLoadedRecording rec = LoadEveryKind(dir);
  ScanRecording(rec);
  CFakeEngine engine;
  ConvertRecording(rec, {.engine = &engine});
  // Board control items go on unchanged, as code and words: the restart
  // item, the two erase items (12 bytes each) and the -111 control item.
  ASSERT_EQ(engine.messages_.size(), 4u);
  EXPECT_EQ(engine.messages_[0].first, 1);
  EXPECT_EQ(engine.messages_[0].second, (std::vector<uint8_t>{0x44, 0xFE, 7, 0}));
  EXPECT_EQ(engine.messages_[1].second, (std::vector<uint8_t>{0xB3, 0xFE, 0x11, 0x27, 100, 0, 0, 0, 199, 0, 0, 0}));
  EXPECT_EQ(engine.messages_[2].second[2], 0xFF);  // target -1
  EXPECT_EQ(engine.messages_[3].second, (std::vector<uint8_t>{0x91, 0xFF, 5, 0}));

  std::vector<uint16_t> ids;
  for (const auto& d : engine.data_) ids.push_back(d.id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{10001, 10002, 10003, 10004, 11017, 12001, 10002, 10002}));
  EXPECT_EQ(engine.data_[0].words, (std::vector<int16_t>{1, 2, -3, 4}));
  EXPECT_EQ(engine.data_[0].timeStamp, 123456u);
  EXPECT_EQ(engine.data_[3].words, (std::vector<int16_t>{9, 9, 9, 9}));
  EXPECT_EQ(engine.data_[4].words, (std::vector<int16_t>{-1}));
  EXPECT_EQ(engine.data_[5].words, (std::vector<int16_t>{int16_t(0x8001)}));
  EXPECT_EQ(engine.data_[5].timeStamp, 6000u);
  // Level blocks keep their unit: the board block's item has none (0xFF),
  // the '5' records have units 3 and 0.
  EXPECT_EQ(engine.data_[1].unit, 0xFF);
  EXPECT_EQ(engine.data_[6].unit, 3);
  EXPECT_EQ(engine.data_[7].unit, 0);
  EXPECT_EQ(engine.marks_, 1);
}

TEST(DemuxText, MarksGoToTheirChannelWhileCollecting) {
  CScopedProgramHome home;
  CTempDir dir;
  SLoadedRecording rec = LoadEveryKind(dir);
  ScanRecording(rec);
  rec.boards->Context().lastTimeStamp = 42;
  CFakeEngine engine;
  ConvertRecording(rec, {.engine = &engine, .matlabCollect = 1});
  // Collecting moves the recording's last time stamp to the block just handled.
  EXPECT_EQ(static_cast<AChanAnalog*>(rec.boards->FindChannel(10001))->m_aMarks, (std::vector<uint32_t>{8000}));
  EXPECT_EQ(engine.marks_, 1);
}
