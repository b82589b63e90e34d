/*
 * Builds a one-board recording file, loads it, feeds each channel's export buffers a few hand-made
 * items, writes them through the channels' and the board's MATLAB writers into a MAT file, and
 * reads that file back with scipy, comparing each variable's one-line description. SExport holds
 * the recording and pointers to its channels. The tests apply their options to the board set, call
 * Collect to gather the data, then call Write, which also checks that no writer reported a
 * failure. Other tests build boards by hand to check the port map and how channel names become
 * MATLAB variable names.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ShellServices.h"
#include "platform/mat/MatFile.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/ExportOptions.h"
#include "recording/MatlabNames.h"
#include "recording/SetBoards.h"
#include "tests/mat/ScipyReader.h"
#include "tests/support/ItemWords.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/TempDir.h"

namespace {

// The MATLAB options of one test, which a board set's exports follow.
struct SMatlabOptions : SExportOptions {
  // As the tests use them: inStruct 1 puts each channel's variables in one structure; gaps 1 drops
  // zero runs longer than minGapMs and lists them in _GAP; pad 0 writes level spikes as one
  // zero-padded signal instead of _SEG columns; direct 1 writes only the reduced set.
  SMatlabOptions(int inStruct, int gaps, int minGapMs, int pad, int direct = 0) {
    variablesInStruct = inStruct;
    spkWithGapsList = gaps;
    minGapSize = minGapMs;
    padSegmentsWithoutZero = pad;
    matlabDirectWrite = direct;
  }
  // The set's context keeps this address, not a copy, so the options must outlive every write;
  // each test declares them before SExport, so they are destroyed after it.
  void Apply(CSetBoards& set) const { set.Context().exportOptions = this; }
};

// A board of MapFormat 3 with two continuous channels, a level channel, two
// digital lines and two ports, at 1 kHz.
std::string BuildRecording(CTempDir& dir) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 5, .analogIn = 3, .digitalIn = 32, .portRecords = 0});
  mapbuild::SChannelFields a1 = mapbuild::Continuous(10001, "A1", 5);
  a1.rateKHz = 1.0f;
  a1.gainWord = 0;
  b.Channel(a1);
  // A name with a dash, spaces and brackets: it becomes the base CCh_2__x_, a C followed by the
  // name with each such character replaced by an underscore.
  mapbuild::SChannelFields a2 = mapbuild::Continuous(10002, "Ch-2 (x)", 5);
  a2.rateKHz = 1.0f;
  // gainWord 250 reads back as CCh_2__x__Gain 2.5; A1's gainWord 0 writes no Gain variable, and in
  // a structure A1's Gain stays NaN.
  a2.gainWord = 250;
  a2.amplitude = 10.0f;
  b.Channel(a2);
  mapbuild::SChannelFields level = mapbuild::Level(10003, "L1", 48.0f, 48.0f);  // 96 samples
  level.rateKHz = 1.0f;
  level.gainWord = 1;
  b.Channel(level);
  b.Channel(mapbuild::Digital(11001, "D1", 1.0f));
  b.Channel(mapbuild::Digital(11002, "D2", 1.0f));
  b.EndMark();
  const std::string path = dir.File("rec.map");
  b.Save(path);
  return path;
}

// name -> the reader's line of that variable.
std::map<std::string, std::string> ReadBack(const std::string& path) {
  std::map<std::string, std::string> vars;
  for (const std::string& line : DescribeWithScipy(path)) {
    // Each line is split at its first space into the name and the description. In a line with no
    // space, find gives npos, so the name is the whole line, and since npos + 1 wraps to 0, the
    // description is the whole line too.
    const size_t space = line.find(' ');
    vars[line.substr(0, space)] = line.substr(space + 1);
  }
  return vars;
}

// Iterating the map yields the names sorted by byte value, which is why the expected lists put
// C1_Port_0 before CA1 ('1' sorts before 'A') and Ports_ID_Name_Map last.
std::vector<std::string> Names(const std::map<std::string, std::string>& vars) {
  std::vector<std::string> names;
  for (const auto& [name, line] : vars) names.push_back(name);
  return names;
}

// Fills the channels of the test recording over 0 .. 0.199 s (200 samples).
struct SExport {
  CTempDir dir;
  SLoadedRecording rec;
  CBoard* board = nullptr;
  CContinAnalog* a1 = nullptr;
  CContinAnalog* a2 = nullptr;
  CChannelLevel* level = nullptr;
  CChanDigital* d1 = nullptr;
  CChanDigital* d2 = nullptr;

  SExport() {
    // dir is declared before rec, so the temporary directory outlives the recording loaded from
    // it.
    rec = LoadRecording(BuildRecording(dir));
    board = rec.boards->GetBoard(0);
    a1 = dynamic_cast<CContinAnalog*>(board->FindChannel(10001));
    a2 = dynamic_cast<CContinAnalog*>(board->FindChannel(10002));
    level = dynamic_cast<CChannelLevel*>(board->FindChannel(10003));
    d1 = dynamic_cast<CChanDigital*>(board->FindChannel(11001));
    d2 = dynamic_cast<CChanDigital*>(board->FindChannel(11002));
    CSetBoards& set = *rec.boards;
    // With the per-channel window off, every channel exports the set's window; 0 to 0.199 s at 1
    // kHz is 200 samples, numbered 0 through 199.
    set.m_bPerChannelExportWindow = 0;
    set.m_dExportStart = 0.0;
    set.m_dExportEnd = 0.199;
    for (const auto& channel : board->m_aChannels) channel->m_bSelected = 1;
    for (CPort& port : board->m_aPorts) port.m_bSelected = 1;
  }

  void Collect() {
    CSetBoards& set = *rec.boards;
    // BeginExport must come before AddExportBlock; the gap test shows that it builds A1's series,
    // with GetLength 45000 for a 0 to 44.999 s window.
    for (const auto& channel : board->m_aChannels) channel->BeginExport(0.0, 0.199, set, ShowOnShell);
    board->ResetPortBuffers();
    // Wraps the samples in an analog item stamped t and passes its words to the channel; unit
    // defaults to -1, the value used for the board block's level spike.
    const auto analog = [&](AChannel* channel, std::vector<int16_t> samples, uint32_t t, int unit = -1) {
      CItem item = CItem::Analog(samples, t);
      channel->AddExportBlock(item.Words(), item.Length(), 0.0, 0.199, set, unit);
    };
    // A1 gets 1..6 at 0..5 ms and nothing after, so its 200 samples read first 1, last 0 and sum 1
    // + 2 + … + 6 = 21.
    analog(a1, {1, 2, 3}, 0);
    analog(a1, {4, 5, 6}, 3);
    // A2's samples start at 10 ms; its marks at 12 and 13 read back as CCh_2__x__Mark [12 13].
    analog(a2, {-7, 8, 9}, 10);
    a2->AddMark(12);
    a2->AddMark(13);
    std::vector<int16_t> spike(96);
    for (int i = 0; i < 96; ++i) spike[size_t(i)] = int16_t(i + 1);
    for (uint32_t trigger : {60u, 100u, 170u}) analog(level, spike, trigger, 0);  // first samples at 12, 52, 122
    analog(level, spike, 150, -1);  // a board block's spike, first sample at 102: the level unit
    // D1 goes up at 5, down at 9 and up at 20 ms, so Up reads [5 20] and Down reads [9].
    for (const auto& [t, value] : std::vector<std::pair<uint32_t, uint16_t>>{{5, 1}, {9, 0}, {20, 1}}) {
      CItem item = CItem::Digital(t, value);
      d1->AddExportBlock(item.Words(), item.Length(), 0.0, 0.199, set, -1);
    }
    CItem down = CItem::Digital(7, 0);
    d2->AddExportBlock(down.Words(), down.Length(), 0.0, 0.199, set, -1);
    // Port 0's transitions are set directly as (time stamp, value) pairs. Port 1 gets none and
    // writes no C1_Port_1, yet the port map still names it.
    board->m_aPorts[0].m_aTransitions = {{4, 1}, {8, -2}};
  }

  std::map<std::string, std::string> Write(const char* file = "out.mat") {
    const std::string path = dir.File(file);
    MATFile* mat = matOpen(path.c_str(), "w");
    EXPECT_NE(mat, nullptr);
    int failures = 0;
    // Each writer returns a failure count; the counts are summed and must total 0, and matClose
    // must succeed before scipy reads the file.
    for (const auto& channel : board->m_aChannels) failures += channel->WriteMatlab(mat, *rec.boards);
    failures += board->WriteMatlabPorts(mat);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(matClose(mat), 0);
    return ReadBack(path);
  }
};

}  // namespace

TEST(ChannelMatlab, SeparateVariablesOfEveryKindReadBack) {
  const SMatlabOptions options(0, 0, 0, 1);
  SExport ex;
  options.Apply(*ex.rec.boards);
  ASSERT_EQ(ex.rec.boardCount, 1);
  ASSERT_TRUE(ex.a1 && ex.a2 && ex.level && ex.d1 && ex.d2);
  ASSERT_EQ(ex.board->GetPortCount(), 2);
  ex.Collect();
  const auto vars = ex.Write();

  EXPECT_EQ(Names(vars),
            (std::vector<std::string>{"C1_Port_0", "C1_Port_0_KHz", "CA1", "CA1_BitResolution", "CA1_KHz",
                                      "CA1_KHz_Orig", "CA1_TimeBegin", "CA1_TimeEnd", "CCh_2__x_",
                                      "CCh_2__x__BitResolution", "CCh_2__x__Gain", "CCh_2__x__KHz",
                                      "CCh_2__x__KHz_Orig", "CCh_2__x__Mark", "CCh_2__x__TimeBegin",
                                      "CCh_2__x__TimeEnd", "CD1_Down", "CD1_KHz", "CD1_KHz_Orig", "CD1_PrevStatus",
                                      "CD1_TimeBegin", "CD1_TimeEnd", "CD1_Up", "CL1_BitResolution", "CL1_KHz",
                                      "CL1_KHz_Orig", "CL1_LEVEL", "CL1_LEVEL_SEG", "CL1_TimeBegin", "CL1_TimeEnd",
                                      "Ports_ID_Name_Map"}));
  // Samples over the whole window, zeros where nothing came.
  EXPECT_EQ(vars.at("CA1"), "class=int16 shape=[1, 200] value=int16[1, 200][n=200 first=1 last=0 sum=21]");
  EXPECT_EQ(vars.at("CA1_KHz"), "class=double shape=[1, 1] value=float64[1, 1][1.0]");
  EXPECT_EQ(vars.at("CA1_BitResolution"), "class=double shape=[1, 1] value=float64[1, 1][152.587890625]");
  EXPECT_EQ(vars.at("CA1_TimeEnd"), "class=double shape=[1, 1] value=float64[1, 1][0.199]");
  EXPECT_EQ(vars.at("CCh_2__x__Gain"), "class=double shape=[1, 1] value=float64[1, 1][2.5]");
  EXPECT_EQ(vars.at("CCh_2__x__BitResolution"), "class=double shape=[1, 1] value=float64[1, 1][10.0]");
  EXPECT_EQ(vars.at("CCh_2__x__Mark"), "class=double shape=[1, 2] value=float64[1, 2][12.0 13.0]");
  // Level: one 96-sample column per spike of the unit, positions as int32.
  EXPECT_EQ(vars.at("CL1_LEVEL_SEG"),
            "class=int16 shape=[96, 4] value=int16[96, 4][n=384 first=1 last=96 sum=18624]");
  // Each of the four _SEG columns holds 1..96, which sums to 4656, so the whole array sums to 4 ×
  // 4656 = 18624. The positions list the three unit-0 spikes in order, then the board block's
  // spike at 102.
  EXPECT_EQ(vars.at("CL1_LEVEL"), "class=int32 shape=[1, 4] value=int32[1, 4][12 52 122 102]");
  // Digital: indexes of up and down items.
  EXPECT_EQ(vars.at("CD1_Up"), "class=double shape=[1, 2] value=float64[1, 2][5.0 20.0]");
  EXPECT_EQ(vars.at("CD1_Down"), "class=double shape=[1, 1] value=float64[1, 1][9.0]");
  EXPECT_EQ(vars.at("CD1_PrevStatus"), "class=double shape=[1, 1] value=float64[1, 1][0.0]");
  // Ports: (time stamp, value) columns, and a map of both ports.
  EXPECT_EQ(vars.at("C1_Port_0"), "class=double shape=[2, 2] value=float64[2, 2][4.0 1.0 8.0 -2.0]");
  EXPECT_EQ(vars.at("Ports_ID_Name_Map"),
            "class=struct shape=[2, 1] value=struct[2, 1]{ID,Name}"
            "(ID=float64[1, 1][12000.0] Name=char[1, 9]\"C1_Port_0\")"
            "(ID=float64[1, 1][12001.0] Name=char[1, 9]\"C1_Port_1\")");
  // The collected data are released.
  EXPECT_EQ(ex.a1->m_pSeries, nullptr);
  EXPECT_TRUE(ex.d1->m_aUp.empty());
  EXPECT_TRUE(ex.level->m_apUnitTimes[0].empty());
}

TEST(ChannelMatlab, StructureLayoutHoldsOneStructurePerChannel) {
  const SMatlabOptions options(1, 0, 0, 1);
  SExport ex;
  options.Apply(*ex.rec.boards);
  ex.Collect();
  const auto vars = ex.Write();
  // In the structure layout each channel is one variable, except that A2's marks stay a separate
  // CCh_2__x__Mark; the port also becomes a structure.
  EXPECT_EQ(Names(vars), (std::vector<std::string>{"C1_Port_0", "CA1", "CCh_2__x_", "CCh_2__x__Mark", "CD1", "CL1",
                                                   "Ports_ID_Name_Map"}));
  const std::string& a1 = vars.at("CA1");
  EXPECT_EQ(a1.substr(0, a1.find('(')),
            "class=struct shape=[1, 1] value=struct[1, 1]{ID,Samples,BitResolution,Gain,KHz,KHz_Orig,TimeBegin,TimeEnd}");
  EXPECT_NE(a1.find("ID=float64[1, 1][10001.0]"), std::string::npos);
  EXPECT_NE(a1.find("Gain=float64[1, 1][nan]"), std::string::npos);  // never set
  EXPECT_NE(a1.find("Samples=int16[1, 200]"), std::string::npos);
  const std::string& level = vars.at("CL1");
  EXPECT_NE(level.find("Template8_SEG}"), std::string::npos);  // 26 fields
  EXPECT_NE(level.find("LEVEL=int32[1, 4][12 52 122 102]"), std::string::npos);
  EXPECT_NE(level.find("Template1=float64[1, 1][nan]"), std::string::npos);
  EXPECT_NE(vars.at("CD1").find("Up=float64[1, 2][5.0 20.0]"), std::string::npos);
  EXPECT_NE(vars.at("C1_Port_0").find("{ID,Samples,KHz}(ID=float64[1, 1][12000.0]"), std::string::npos);
}

TEST(ChannelMatlab, LevelSpikesAsOneSignalWithZerosBetween) {
  const SMatlabOptions options(0, 0, 0, 0);
  SExport ex;
  options.Apply(*ex.rec.boards);
  ex.Collect();
  const auto vars = ex.Write();
  EXPECT_EQ(vars.count("CL1_LEVEL_SEG"), 0u);
  // The CL1 sum below, 11021, is 4656 (1..96) + 4635 (7..96) + 1730 (77..96).
  EXPECT_EQ(vars.at("CL1_LEVEL"), "class=int32 shape=[1, 4] value=int32[1, 4][12 52 122 102]");
  // The series reaches a segment past the span. Spikes start at 12, 52, 122
  // and (from a board block) 102; where they overlap, a spike keeps its samples
  // to its end and the one reaching furthest continues: 1..96 at 12, 7..96
  // at 108, 77..96 at 198, zeros elsewhere.
  EXPECT_EQ(vars.at("CL1"), "class=int16 shape=[1, 294] value=int16[1, 294][n=294 first=0 last=0 sum=11021]");
}

TEST(ChannelMatlab, GapListDropsLongZeroRuns) {
  // Gaps are on with a minimum of 1000 ms, which is 1000 samples at 1 kHz; a run of 1000 zeros is
  // kept, and one of 1001 becomes a gap.
  const SMatlabOptions options(0, 1, 1000, 1);
  SExport ex;
  options.Apply(*ex.rec.boards);
  CSetBoards& set = *ex.rec.boards;
  // Only A1 is selected and readied again for a 45-second window, so its zero runs can exceed 1000
  // samples.
  for (const auto& channel : ex.board->m_aChannels) channel->m_bSelected = 0;
  ex.a1->m_bSelected = 1;
  ex.a1->BeginExport(0.0, 44.999, set, ShowOnShell);
  ASSERT_EQ(ex.a1->m_pSeries->GetLength(), 45000);
  std::vector<int16_t> samples(45000, 1);
  std::fill(samples.begin() + 1, samples.begin() + 1001, int16_t(0));        // 1000 zeros: kept
  std::fill(samples.begin() + 2000, samples.begin() + 3001, int16_t(0));     // 1001 zeros: a gap
  std::fill(samples.begin() + 41000, samples.begin() + 43000, int16_t(0));   // far into the series
  std::fill(samples.begin() + 44990, samples.end(), int16_t(0));             // at the end: kept
  ex.a1->m_pSeries->AddBlock(0.0, ex.a1->m_pSeries->GetPeriod(), 45000, samples.data());
  ex.a1->AddMark(77);
  const auto vars = ex.Write();
  // The two gaps drop 1001 + 2000 samples, so 45000 − 3001 = 41999 are kept. There are 4011 zeros
  // in all, so the ones, and hence the sum, come to 45000 − 4011 = 40989.
  EXPECT_EQ(vars.at("CA1"), "class=int16 shape=[1, 41999] value=int16[1, 41999][n=41999 first=1 last=0 sum=40989]");
  EXPECT_EQ(vars.at("CA1_GAP"), "class=int32 shape=[2, 2] value=int32[2, 2][2001 1000 41001 1999]");
  // From the rate on, the base name starts with G; marks keep C.
  EXPECT_EQ(vars.count("GA1_KHz"), 1u);
  EXPECT_EQ(vars.count("GA1_TimeEnd"), 1u);
  EXPECT_EQ(vars.count("CA1_Mark"), 1u);
  EXPECT_EQ(vars.count("CA1_KHz"), 0u);
}

TEST(ChannelMatlab, PerChannelWindowSetsCountAndTimes) {
  const SMatlabOptions options(0, 0, 0, 1);
  SExport ex;
  options.Apply(*ex.rec.boards);
  CSetBoards& set = *ex.rec.boards;
  // With the per-channel window on, A1 exports only its own span, from 2 to 6 ms.
  set.m_bPerChannelExportWindow = 1;
  for (const auto& channel : ex.board->m_aChannels) channel->m_bSelected = 0;
  ex.a1->m_bSelected = 1;
  ex.a1->m_dFirstTime = 0.002;
  ex.a1->m_dLastTime = 0.006;
  ex.a1->BeginExport(0.0, 0.199, set, ShowOnShell);
  // The items are at 2 ms (2, 3, 4) and at 5 ms (5, 6, 7). The sample 7 falls at 7 ms, past the
  // window, so CA1 reads 2 3 4 5 6.
  for (uint32_t t : {2u, 5u}) {
    CItem item = CItem::Analog({int16_t(t), int16_t(t + 1), int16_t(t + 2)}, t);
    ex.a1->AddExportBlock(item.Words(), item.Length(), 0.0, 0.199, set, -1);
  }
  const auto vars = ex.Write();
  EXPECT_EQ(vars.at("CA1"), "class=int16 shape=[1, 5] value=int16[1, 5][2 3 4 5 6]");
  EXPECT_EQ(vars.at("CA1_TimeBegin"), "class=double shape=[1, 1] value=float64[1, 1][0.002]");
  EXPECT_EQ(vars.at("CA1_TimeEnd"), "class=double shape=[1, 1] value=float64[1, 1][0.006]");
}

TEST(ChannelMatlab, DirectWriteGivesTheReducedSet) {
  const SMatlabOptions options(0, 0, 0, 1, 1);
  SExport ex;
  options.Apply(*ex.rec.boards);
  // Write runs without Collect, and each channel's variable holds one scalar; CA1 holds the same
  // 152.587890625 that CA1_BitResolution holds in the first test.
  const auto vars = ex.Write();
  EXPECT_EQ(Names(vars), (std::vector<std::string>{"CA1", "CA1_Pin0", "CCh_2__x_", "CCh_2__x__Pin1", "Ports_ID_Name_Map"}));
  EXPECT_EQ(vars.at("CA1"), "class=double shape=[1, 1] value=float64[1, 1][152.587890625]");
  EXPECT_EQ(vars.at("CCh_2__x_"), "class=double shape=[1, 1] value=float64[1, 1][2.5]");  // the gain replaces it
  EXPECT_EQ(vars.at("CA1_Pin0"), "class=double shape=[1, 1] value=float64[1, 1][1.0]");
}

TEST(ChannelMatlab, NamesAreSafeAndShortEnoughForMatlab) {
  struct Case {
    std::string name;
    int number;
    std::string base;
  } cases[] = {
      {"Ch-2 (x)", 10002, "CCh_2__x_"},
      {"a.b", 10001, "Ca_b"},
      {"\xE9t\xE9", 10001, "C_t_"},
      {"", 10001, "C"},
      {std::string(48, 'x'), 10001, "C" + std::string(48, 'x')},
      {std::string(60, 'x'), 10001, "C" + std::string(42, 'x') + "_10001"},
  };
  for (const Case& c : cases) {
    // Each character that is not a letter, digit or underscore becomes an underscore, as the '.',
    // '-', spaces, brackets and each \xE9 byte show; an empty name leaves just C.
    EXPECT_EQ(MatlabBaseName(c.name, c.number), c.base);
    // A name of 48 characters stays whole (C + 48 = 49 characters), while one of 60 is cut to 42
    // with _10001 appended (1 + 42 + 6 = 49); adding the 14 characters of _BitResolution gives 63,
    // MATLAB's longest variable name.
    EXPECT_LE(MatlabBaseName(c.name, c.number).size() + std::string("_BitResolution").size(), 63u);
  }
}

TEST(ChannelMatlab, PortMapOfTheLastBoardNamesThePortsOfEveryBoard) {
  const SMatlabOptions options(0, 0, 0, 1);
  CTempDir dir;
  CSetBoards set;
  options.Apply(set);
  for (int16_t number : {int16_t(1), int16_t(2)}) {
    // There are two boards, numbered 1 and 2, each with one selected port at 2 kHz; only board 2's
    // port gets a transition.
    set.m_aBoards.push_back(std::make_unique<CBoard>("", number, 1.0f));
    CBoard& board = *set.m_aBoards.back();
    board.SetOwner(&set);
    board.m_aPorts.resize(1);
    board.m_aPorts[0].SetIndex(&board, 0);
    board.m_aPorts[0].m_bSelected = 1;
    board.m_aPorts[0].m_fRate = 2.0f;
  }
  set.m_aBoards[1]->m_aPorts[0].m_aTransitions = {{10, 3}};
  const std::string path = dir.File("ports.mat");
  MATFile* mat = matOpen(path.c_str(), "w");
  ASSERT_NE(mat, nullptr);
  // Each board writes its ports. Board 1's port, having no transitions, writes no variable, and
  // the map left in the file, which names both boards' ports, is the one the last board wrote.
  for (const auto& board : set.m_aBoards) EXPECT_EQ(board->WriteMatlabPorts(mat), 0);
  ASSERT_EQ(matClose(mat), 0);
  const auto vars = ReadBack(path);
  EXPECT_EQ(Names(vars), (std::vector<std::string>{"C2_Port_0", "C2_Port_0_KHz", "Ports_ID_Name_Map"}));
  EXPECT_EQ(vars.at("C2_Port_0_KHz"), "class=double shape=[1, 1] value=float64[1, 1][2.0]");
  EXPECT_EQ(vars.at("Ports_ID_Name_Map"),
            "class=struct shape=[2, 1] value=struct[2, 1]{ID,Name}"
            "(ID=float64[1, 1][12000.0] Name=char[1, 9]\"C1_Port_0\")"
            "(ID=float64[1, 1][22000.0] Name=char[1, 9]\"C2_Port_0\")");
}

TEST(ChannelMatlab, ChannelsWhoseNamesMeetKeepTheirOwnVariables) {
  CSetBoards set;
  set.m_aBoards.push_back(std::make_unique<CBoard>("", 1, 1.0f));
  CBoard& board = *set.m_aBoards.back();
  board.SetOwner(&set);
  // A-1, A_1 and A 1 all reduce to CA_1. The first channel keeps that name and each later one gets
  // its number appended; B meets no other name.
  const std::pair<int16_t, const char*> channels[] = {{10001, "A-1"}, {10002, "A_1"}, {10003, "B"}, {10004, "A 1"}};
  for (const auto& [number, name] : channels) {
    board.AddChannel(std::make_unique<CContinAnalog>(number, &board))->m_sName = name;
  }
  EXPECT_EQ(MatlabChannelBaseName(*board.GetChannel(0)), "CA_1");
  EXPECT_EQ(MatlabChannelBaseName(*board.GetChannel(1)), "CA_1_10002");
  EXPECT_EQ(MatlabChannelBaseName(*board.GetChannel(2)), "CB");
  EXPECT_EQ(MatlabChannelBaseName(*board.GetChannel(3)), "CA_1_10004");
}
