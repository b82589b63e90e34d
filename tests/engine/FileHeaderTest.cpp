/*
 * Writes a small recording through the logging engine, then reads back the map file's headers and
 * raw bytes and the Plexon file's header counts. The fixture's Write builds one engine with eight
 * channels on three boards. It sets the port's value before the file opens, then queues an open at
 * time stamp 100 and a close at 3000, running Process after each so the commands take effect. Both
 * tests write into a temporary folder and inspect only the files that result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FileSerializable.h"
#include "engine/LoggingHandler.h"
#include "platform/LeBytes.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/MapFileReadBack.h"
#include "tests/engine/TraceFixture.h"

namespace {

class CFileHeaderTest : public CTraceTest {
 protected:
  // Channels on boards 1, 2 and 3; board 1 has analog channels 1, 2 and 5 and
  // no port, so the record of board 2 follows its channel records.
  void Write(const std::string& folder, const std::string& ext, bool plexon) {
    CFileSerializable headers;
    CLoggingHandler engine(&headers, nullptr);
    ASSERT_TRUE(engine.Init(20, 0, nullptr).IsOK());
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelContinuous, 10001, "Ch12345", 1000.0f, 10)).IsOK());
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelLevel, 10002, "Lev", 1000.0f, 16)).IsOK());
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelWindowDiscriminator, 10005, "Win", 1000.0f, 16)).IsOK());
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelContinuous, 20001, "B2", 1000.0f, 10)).IsOK());
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelExternalTrigger, 30001, "Ext", 1000.0f, 16)).IsOK());
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelDigital, 31003, "Dig", 1000.0f, 1)).IsOK());
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelCompactDigital, 31004, "Cmp", 1000.0f, 10)).IsOK());
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelPort, 32000, "PortA", 1000.0f, 1)).IsOK());
    ASSERT_TRUE(engine.SetOutputSlot(eOutputMap, MakeSaving(folder, "hdr", ext, CFileSavingParams::kNoIndex, 0, 0)).IsOK());
    ASSERT_TRUE(engine.SetOutputSlot(eOutputPlexon, MakeSaving(folder, "hdr", ".plx", CFileSavingParams::kNoIndex, 0, 0)).IsOK());
    engine.EnablePlxOutput(plexon ? 1 : 0);
    // Set at 50, before the open at 100, so the port record written when the file opens carries
    // this value as its status.
    const uint16_t portValue = 0x1234;
    ASSERT_TRUE(engine.SetData(32000, &portValue, 1, 50, 0).IsOK());
    // OpenFileAt only queues the open. It runs once the current time stamp reaches 100 and Process
    // is called, so the stamp must be set before each Process.
    ASSERT_TRUE(engine.OpenFileAt(100).IsOK());
    engine.SetCurrentTimeStamp(100);
    ASSERT_TRUE(engine.Process().IsOK());
    ASSERT_TRUE(engine.CloseFileAt(3000).IsOK());
    engine.SetCurrentTimeStamp(3000);
    ASSERT_TRUE(engine.Process().IsOK());
  }
};

TEST_F(CFileHeaderTest, MapDefinitionsReadBackBoardByBoard) {
  // Only lowercase ".mpx" is expected to give map format 4 and the mpx layouts; ".MPX" reads back
  // like ".map".
  for (const char* ext : {".map", ".mpx", ".MPX"}) {
    SCOPED_TRACE(ext);
    const bool mpx = std::string(ext) == ".mpx";
    CTempDir dir;
    Write(dir.Path() + "/", ext, false);
    const SReadMapFile f = ReadMapFileBack(dir.File(std::string("hdr") + ext));
    EXPECT_TRUE(f.closed);
    EXPECT_FALSE(f.damaged);
    EXPECT_EQ(f.version.mapFormat, mpx ? 4 : 3);
    // All channels run at 1000 Hz, so time stamp 100 reads back as 0.1 s and 3000 as 3.0 s.
    EXPECT_DOUBLE_EQ(f.header.startTime, 0.1);
    EXPECT_DOUBLE_EQ(f.header.endTime, 3.0);
    EXPECT_EQ(f.header.eraseRows, 0);
    ASSERT_EQ(f.boards.size(), 3u);
    // Board 1 has analog channels 1, 2 and 5. The mpx file gives 3 here, the other formats 5.
    EXPECT_EQ(f.boards[0].board.analogIn, mpx ? 3 : 5);
    std::vector<std::string> names;
    for (const auto& board : f.boards)
      for (const auto& c : board.channels) names.push_back(c.name);
    // The compact digital channel "Cmp" appears only in the mpx file's channel records.
    EXPECT_EQ(names, mpx ? (std::vector<std::string>{"Ch12345", "Lev", "Win", "B2", "Ext", "Dig", "Cmp"})
                         : (std::vector<std::string>{"Ch12345", "Lev", "Win", "B2", "Ext", "Dig"}));
    ASSERT_EQ(f.boards[2].ports.size(), 1u);
    EXPECT_EQ(f.boards[2].ports[0].name, "PortA");
    EXPECT_EQ(f.boards[2].ports[0].status, 0x1234);  // the port's value when the file opened
    EXPECT_EQ(f.boards[2].ports[0].layout, mpx ? 4 : 2);
    EXPECT_EQ(f.subGroups.size(), 8u);
  }
}

// Checks the raw layout. Each record starts with a little-endian 16-bit length and holds a 32-bit
// link at byte 4 to the record that follows. The Plexon file is also enabled, to show it leaves
// the map file's offsets unchanged.
TEST_F(CFileHeaderTest, RecordLengthsLinksAndTheClosingPatch) {
  CTempDir dir;
  Write(dir.Path() + "/", ".map", true);
  const std::vector<uint8_t> b = ReadFileBytes(dir.File("hdr.map"));
  // A 60-byte first record, a 34-byte record, the 98-byte board record and the 48-byte first
  // channel record must all be present.
  ASSERT_GE(b.size(), 60u + 34u + 98u + 48u);
  EXPECT_EQ(le::GetU16(b.data(), 0), 60);
  // The first record links to byte 60, right after its own 60 bytes.
  EXPECT_EQ(le::GetI32(b.data(), 4), 60);
  EXPECT_EQ(le::GetU16(b.data(), 60 + 34), 98);  // board record
  const size_t channel = 60 + 34 + 98;
  EXPECT_EQ(le::GetU16(b.data(), channel), 48);  // "Ch12345": 38 + 7 + 2, made even
  // The first channel record starts at 192, so its link is 192 + 48 = 240, the next record.
  EXPECT_EQ(le::GetI32(b.data(), channel + 4), static_cast<int32_t>(channel + 48));
  // The closed file ends in five 0xFF bytes.
  EXPECT_EQ(std::vector<uint8_t>(b.end() - 5, b.end()), std::vector<uint8_t>(5, 0xFF));
  EXPECT_EQ(le::GetI32(b.data(), 36), 0);
  // The Plexon file does not move the map file's offsets.
  const std::vector<uint8_t> plx = ReadFileBytes(dir.File("hdr.plx"));
  ASSERT_GE(plx.size(), 7504u);
  // Bytes 140, 144 and 148 of the Plexon header hold the counts compared here.
  EXPECT_EQ(le::GetI32(plx.data(), 140), 3);  // level, window, external trigger
  EXPECT_EQ(le::GetI32(plx.data(), 144), 2);  // digital and port
  EXPECT_EQ(le::GetI32(plx.data(), 148), 2);
}

}  // namespace
