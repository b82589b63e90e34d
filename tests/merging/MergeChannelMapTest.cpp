#include <gtest/gtest.h>

#include <string>

#include "filters/Pipe.h"
#include "merging/MergeChannelMap.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

namespace {

using mapbuild::CMapFileBuilder;

void SaveInput(const std::string& path, bool withData = true) {
  CMapFileBuilder b;
  b.Header({.mapFormat = 4});
  b.System({.boards = 2, .groups = 0});
  b.Board({.channelRecords = 3, .portRecords = 1});
  b.Channel(mapbuild::Continuous(10001, "A1"));  // 40 kHz
  b.Channel(mapbuild::Digital(11001, "D1", 2.0f));
  b.CompactDigital(11999, 1.0f, "Events");
  b.Port({.layout = 4, .boardNumber = 1, .id = 12000, .rateKHz = 3.0f, .name = "P0"});
  // The second board's only channel record is an output: it is no channel.
  b.Board({.index = 1, .channelRecords = 1});
  mapbuild::SChannelFields output = mapbuild::Continuous(10002, "out");
  output.inputFlag = 0;
  b.Channel(output);
  if (withData) b.AnalogData(10001, {1, 2, 3}, 0);
  b.EndMark();
  b.Save(path);
}

}  // namespace

TEST(MergeChannelMap, ThirdInputSideBySideMovesEachKindByItsOffset) {
  CTempDir dir;
  SaveInput(dir.File("rec.map"));
  mapbuild::WriteListFile(dir.File("in.lsm"), {dir.File("rec.map")});
  CPipe pipe(64, 2);
  CMergeChannelMaps maps;
  ASSERT_EQ(BuildChannelMap(dir.File("in.lsm"), &pipe, 2, 1.5, maps), 1);
  const CMergeChannelMap& map = maps.at(&pipe);
  struct SRow {
    uint16_t number, newNumber;
    double rateKHz;
  } rows[] = {{10001, 10129, 40.0}, {11001, 11257, 2.0}, {11999, 11999, 1.0}, {12000, 12016, 2.0}};
  ASSERT_EQ(map.size(), std::size(rows));  // the output channel 10002 is left out
  for (const SRow& r : rows) {
    const ChannelNewNumAndSamplingRate& c = map.at(r.number);
    EXPECT_EQ(c.m_uNewNumber, r.newNumber) << r.number;
    EXPECT_DOUBLE_EQ(c.m_dSamplingRate, r.rateKHz) << r.number;
    EXPECT_DOUBLE_EQ(c.m_dShift, 1500.0) << r.number;
    EXPECT_EQ(c.m_nShiftSamples, static_cast<int>(1500 * r.rateKHz)) << r.number;
  }
}

TEST(MergeChannelMap, PortsWithoutLinesAndWhereTheRecordingIsFound) {
  CTempDir dir;
  // An .mpx port with no digital line takes its own rate; the list names
  // a folder that does not exist, so the file is taken from the list's.
  CMapFileBuilder b;
  b.Header({.mapFormat = 4});
  b.System({.boards = 1, .groups = 0});
  b.Board({.portRecords = 1});
  b.Port({.layout = 4, .boardNumber = 1, .id = 12000, .rateKHz = 3.0f, .name = "P0"});
  b.ChannelData(12000, {1, 0, 0});
  b.EndMark();
  b.Save(dir.File("p.mpx"));
  mapbuild::WriteListFile(dir.File("p.lsx"), {"elsewhere/p.mpx"});
  CPipe pipe(64, 2);
  CMergeChannelMaps maps;
  ASSERT_EQ(BuildChannelMap(dir.File("p.lsx"), &pipe, 1, 0, maps), 1);
  EXPECT_EQ(maps.at(&pipe).at(12000).m_uNewNumber, 12008);
  EXPECT_DOUBLE_EQ(maps.at(&pipe).at(12000).m_dSamplingRate, 3.0);

  // Failures: no list, no recording, no data record.
  SaveInput(dir.File("nodata.map"), false);
  mapbuild::WriteListFile(dir.File("nodata.lsm"), {dir.File("nodata.map")});
  mapbuild::WriteListFile(dir.File("missing.lsm"), {dir.File("missing.map")});
  for (const char* list : {"absent.lsm", "missing.lsm", "nodata.lsm"})
    EXPECT_EQ(BuildChannelMap(dir.File(list), &pipe, 0, 0, maps), 0) << list;
}
