#include <gtest/gtest.h>

#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "platform/SharedLogFile.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/SpikeStatistics.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

std::string MixedFile(const CTempDir& dir) {
  CMapFileBuilder b;
  b.Header({.mapFormat = 3});
  b.System({.boards = 2});
  b.Board({.channelRecords = 6, .analogIn = 4, .digitalIn = 32, .portRecords = 2});
  b.Channel(Continuous(10001, "Elec1", 66));
  b.Channel(Level(10002, "Lev", 0.5f, 1.5f));
  b.Channel({.kind = EChannelKind::eWindowDiscriminator, .number = 10003, .name = "Win", .rateKHz = 20.0f,
             .preMs = 0.25f, .postMs = 0.5f});
  b.Channel({.kind = EChannelKind::eExternalTrigger, .number = 10004, .name = "Mode7", .mode = 7});
  b.Channel(Digital(11017, "Det", 2.0f));
  b.Channel(Digital(11034, "Det2", 3.0f));
  b.Port({.layout = 2, .id = 12002, .name = "P2"});
  b.Port({.layout = 2, .id = 12003, .name = "P3"});
  // The second board's only channel record has its input flag clear: it is no channel.
  b.Board({.index = 1, .channelRecords = 1});
  b.Channel({.kind = EChannelKind::eContinuous, .number = 10005, .name = "Off", .inputFlag = 0});
  b.Group({});
  b.EndMark();
  b.Save(dir.File("mixed.map"));
  return dir.File("mixed.map");
}

TEST(ChannelRows, MapDefinitionsBecomeRowsByKind) {
  CTempDir dir;
  CConversionWorkspace w;
  CChannelRows rows(w);
  ASSERT_EQ(rows.ReadMapChannels(MixedFile(dir)), 1);
  struct SExpect {
    uint32_t id;
    ERowKind kind;
    const char* name;
    double rate;
    int blockSize;
  };
  const SExpect expected[] = {
      {10001, ERowKind::eContinuous, "Elec1", 40000, 66},  // the item length as stored
      {10002, ERowKind::eLevel, "Lev", 40000, 80},         // (0.5 + 1.5) ms x 40 kHz
      {10003, ERowKind::eWinDis, "Win", 20000, 15},
      {10004, ERowKind::eExtTrigger, "Mode7", 40000, 0},   // any other mode
      {11017, ERowKind::eDigital, "Det", 2000, 0},
      {11034, ERowKind::eDigital, "Det2", 3000, 0},
  };
  ASSERT_EQ(rows.Rows().size(), 8u);  // the channel with its input flag clear has no row
  for (size_t i = 0; i < std::size(expected); ++i) {
    const SExpect& e = expected[i];
    SCOPED_TRACE(e.name);
    const CPostProcessingChannel& r = rows.Rows()[i];
    EXPECT_EQ(r.GetChannelId(), e.id);
    EXPECT_EQ(r.GetKind(), e.kind);
    EXPECT_EQ(r.GetName(), e.name);
    EXPECT_DOUBLE_EQ(r.GetSamplingRate(), e.rate);
    EXPECT_EQ(r.GetMaxBlockSize(), e.blockSize);
  }
  // Ports of MapFormat 3 take the reader's codes (board 1, ports 0 and 1, whatever their
  // records say) and the rate of the digital row of their exact first line.
  const CPostProcessingChannel& p2 = rows.Rows()[6];
  const CPostProcessingChannel& p3 = rows.Rows()[7];
  EXPECT_TRUE(p2.IsPort());
  EXPECT_EQ(p2.GetName(), "P2");
  EXPECT_EQ(p2.GetChannelId(), 12000u);
  EXPECT_DOUBLE_EQ(p2.GetSamplingRate(), 0);  // line 11001: none
  EXPECT_EQ(p3.GetName(), "P3");
  EXPECT_EQ(p3.GetChannelId(), 12001u);
  EXPECT_DOUBLE_EQ(p3.GetSamplingRate(), 2000);  // line 11017
  EXPECT_EQ(w.GetChannelHeaderCount(), 8);

  // A new continuous row takes the workspace defaults, "_s" and both flags.
  const CPostProcessingChannel& c = rows.Rows()[0];
  EXPECT_EQ(c.GetSegmentedName(), "Elec1_s");
  EXPECT_EQ(c.GetSortFlag(), 1);
  EXPECT_FLOAT_EQ(c.GetParams().fPreTime, w.GetDefaults().fPreTime);
  EXPECT_EQ(c.GetParams().fT1Offset, w.GetDefaults().fT1Offset);

  // The same file again: no row is added, the headers are refreshed.
  ASSERT_EQ(rows.ReadMapChannels(dir.File("mixed.map")), 1);
  EXPECT_EQ(rows.Rows().size(), 8u);
  EXPECT_EQ(rows.ReadMapChannels(dir.File("absent.map")), 0);
}

TEST(ChannelRows, RowsTakeTheirWorkspaceRecords) {
  CTempDir dir;
  CConversionWorkspace w;
  SConversionChannelParams cont;
  cont.SetChannelId(10001);
  cont.SetChannelType(eChannelContinuous);
  cont.SetParams({2, 3, 4, 5, 6, 1, 0, 7, 8, 9, 4.5, 500, -1, ""});  // empty segmented name: Sort 0
  cont.SetConvert(0);
  w.SetChannelParams(cont, 1);
  SConversionChannelParams digital;
  digital.SetChannelId(11017);
  digital.SetChannelType(eChannelDigital);
  digital.SetAnalogChannelId(10001);
  w.SetChannelParams(digital, 1);
  CChannelRows rows(w);
  ASSERT_EQ(rows.ReadMapChannels(MixedFile(dir)), 1);
  const CPostProcessingChannel* c = rows.FindRowByChannelId(10001);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetParams().fT1Offset, 2.0f);
  EXPECT_EQ(c->GetParams().dRMSFactor, 4.5);
  EXPECT_EQ(c->GetParams().nDetectionOption, 0);
  EXPECT_EQ(c->GetSortFlag(), 0);
  EXPECT_EQ(c->GetConvert(), 0);
  EXPECT_EQ(c->GetSegmentedName(), "");
  EXPECT_EQ(rows.FindRowByChannelId(11017)->GetMappedAnalogId(), 10001u);
  EXPECT_EQ(rows.FindRowByChannelId(11034)->GetMappedAnalogId(), 0u);
  EXPECT_EQ(rows.FindRowByChannelId(99), nullptr);

  // Default mapping entries reach the digital rows only.
  rows.ApplyMappingDefaults({{10002, 11034, "Lev"}, {10001, 10002, "x"}});
  EXPECT_EQ(rows.FindRowByChannelId(11034)->GetMappedAnalogId(), 10002u);
  EXPECT_EQ(rows.FindRowByChannelId(10002)->GetMappedAnalogId(), 0u);
}

TEST(ChannelRows, TemplateComparisonLogsNamesAndTypesThatDiffer) {
  CTempDir dir;
  CConversionWorkspace w;
  auto record = [&](uint32_t id, int type, const std::string& name, const std::string& segmented) {
    SConversionChannelParams c;
    c.SetChannelId(id);
    c.SetChannelType(type);
    c.SetChannelName(name);
    c.SetOutputChannelName(name);
    if (type == eChannelContinuous) c.SetSegmentedChannelName(segmented);
    w.SetChannelParams(c, 1);
  };
  record(10001, eChannelContinuous, "ELEC1", "E_s");  // other letter case: no mismatch
  record(10002, eChannelDigital, "Lev", "");          // the map file has a level channel
  CChannelRows rows(w);
  ASSERT_EQ(rows.ReadMapChannels(MixedFile(dir)), 1);
  std::tm now{};
  now.tm_year = 126;
  now.tm_mon = 11;
  now.tm_mday = 13;
  now.tm_hour = 9;
  now.tm_min = 5;
  now.tm_sec = 7;
  bool mismatch = false;
  const std::string log = dir.File("ConvertLog.txt");
  const std::vector<const CPostProcessingChannel*> listed = CompareTemplate(rows, log, now, mismatch);
  EXPECT_TRUE(mismatch);
  EXPECT_EQ(ReadFileText(log),
            "Convert Log File\nDate 12-13-2026\nTime 9:5:7\n"
            "Channel 10002 - Type in template Digital         and the type in map file is Level          \n");
  ASSERT_EQ(listed.size(), 1u);  // the continuous row with a segmented name
  EXPECT_EQ(listed[0]->GetChannelId(), 10001u);

  CConversionWorkspace matching;
  CChannelRows same(matching);
  same.ReadMapChannels(MixedFile(dir));
  CompareTemplate(same, log, now, mismatch);
  EXPECT_FALSE(mismatch);
}

// The rows hold the comparison log while they live: a run of another
// program comparing then appends to it; once the rows are gone the log is
// let go, and another holder starts it anew.
TEST(ChannelRows, TheComparisonLogIsHeldWhileTheRowsLive) {
  CTempDir dir;
  const std::string log = dir.File("ConvertLog.txt");
  const std::string file = MixedFile(dir);
  std::tm now{};
  bool mismatch = false;
  CSharedLogFile other;
  {
    CConversionWorkspace workspace;
    CChannelRows rows(workspace);
    rows.ReadMapChannels(file);
    CompareTemplate(rows, log, now, mismatch);
    ASSERT_FALSE(ReadFileText(log).empty());
    ASSERT_TRUE(other.Open(log));
    other.StartAnew();
    EXPECT_FALSE(ReadFileText(log).empty());  // held by the rows: not emptied
  }
  other.StartAnew();
  EXPECT_EQ(ReadFileText(log), "");
}

TEST(SpikeStatistics, TextsParseWithinTheirBounds) {
  SStatisticsRecord r = ParseStatistics("Channel=Elec1_s&Potential Spike=42&Matched As Det1=7&Potential Unsorted Spikes=35&\n");
  EXPECT_EQ(r.channelName, "Elec1_s");
  EXPECT_EQ(r.potentialSpikes, 42u);
  EXPECT_EQ(r.unitNames, (std::vector<std::string>{"Matched As Det1", "Potential Unsorted Spikes"}));
  EXPECT_EQ(r.unitCounts, (std::vector<uint32_t>{7, 35}));

  r = ParseStatistics("Channel=A&Potential Spike=1&U1=2&broken&U3=4");
  EXPECT_EQ(r.unitNames.size(), 1u);  // a field without '=' ends the parsing

  std::string many = "Channel=" + std::string(60, 'c') + "&Potential Spike=99999999999&";
  r = ParseStatistics(many.c_str());
  EXPECT_EQ(r.channelName.size(), 39u);
  EXPECT_EQ(r.potentialSpikes, 0u);  // beyond 32 bits: not read

  many = "Channel=B&Potential Spike=3&";
  for (int i = 0; i < 30; ++i) many += std::string(50, 'u') + "=1&";
  r = ParseStatistics(many.c_str());
  EXPECT_EQ(r.unitNames.size(), 20u);
  EXPECT_EQ(r.unitNames[0].size(), 39u);

  CStatisticsStore store;
  std::string channel;
  EXPECT_EQ(store.OnStatistics("Channel=A&Potential Spike=1&", channel), CStatisticsStore::EUpdate::eAdded);
  EXPECT_EQ(store.OnStatistics("Channel=A&Potential Spike=5&", channel), CStatisticsStore::EUpdate::eReplaced);
  EXPECT_EQ(store.Find("A")->potentialSpikes, 5u);
  EXPECT_EQ(store.Records().size(), 1u);
}

// The texts kept as they came, parsed when looked at, give the records a
// store parsing each text as it came holds: one per channel, in the order the
// channels first reported, each from its channel's last text.
TEST(SpikeStatistics, TextsKeptAndParsedLaterGiveTheRecordsOfTextsParsedAtOnce) {
  const std::string longName(60, 'n');
  const std::string texts[] = {
      "Channel=A&Potential Spike=1&U1=1&",
      "Channel=B x&Potential Spike=2&",  // the name ends at white space
      "no channel here",
      "Channel=" + longName + "&Potential Spike=3&",
      "Channel=A&Potential Spike=7&U1=4&U2=3&\r\n",
      "Channel=&Potential Spike=9&",  // no name: the record of no name, as above
      "Channel=" + longName + "zz&Potential Spike=4&",  // the same name once cut
      "Channel=B&Potential Spike=5&broken",
  };
  CStatisticsStore atOnce;
  CStatisticsTexts kept;
  std::string channel;
  for (const std::string& text : texts) {
    atOnce.OnStatistics(text.c_str(), channel);
    kept.Keep(text.c_str());
  }
  const CStatisticsStore later = kept.Parse();
  ASSERT_EQ(later.Records().size(), 4u);
  ASSERT_EQ(later.Records().size(), atOnce.Records().size());
  for (size_t i = 0; i < later.Records().size(); ++i) {
    SCOPED_TRACE(i);
    const SStatisticsRecord &a = atOnce.Records()[i], &b = later.Records()[i];
    EXPECT_EQ(b.channelName, a.channelName);
    EXPECT_EQ(b.potentialSpikes, a.potentialSpikes);
    EXPECT_EQ(b.unitNames, a.unitNames);
    EXPECT_EQ(b.unitCounts, a.unitCounts);
  }
  EXPECT_EQ(later.Find("A")->unitCounts, (std::vector<uint32_t>{4, 3}));
  EXPECT_EQ(later.Find("B")->potentialSpikes, 5u);
  EXPECT_EQ(later.Find(longName.substr(0, 39))->potentialSpikes, 4u);
  kept.Clear();
  EXPECT_TRUE(kept.Parse().Records().empty());
}

}  // namespace
