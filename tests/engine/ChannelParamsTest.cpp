/*
 * Checks CChannelParams and CFileSavingParams through their setters and getters, and the trace
 * lines that CChannelParams::Dump writes. The dump test uses the CTraceTest fixture. Its LogLines
 * reads back what the trace wrote, and ClearLog empties it between dumps so each block of
 * expectations sees only its own dump. The file-name test pins the zero padding of the index and
 * the directory cursor that a copy keeps apart from its source.
 */
#include <gtest/gtest.h>

#include "engine/ChannelParams.h"
#include "engine/FileSavingParams.h"
#include "tests/engine/TraceFixture.h"

namespace {

TEST(ChannelParams, PreSamplesTruncate) {
  // Pre samples are the pre value in ms times the rate over 1000, truncated. So 0.5 ms at 24000 Hz
  // gives 12, 0.1 ms at 44000 Hz gives 4.4 and so 4, and a zero time or a zero rate gives 0.
  struct SCase {
    float ms, rate;
    int32_t samples;
  } cases[] = {{0.5f, 24000.0f, 12}, {0.1f, 44000.0f, 4}, {0.0f, 24000.0f, 0}, {1.0f, 0.0f, 0}};
  for (const SCase& c : cases) {
    CChannelParams params;
    params.SetPreValue(c.ms);
    params.SetSamplingRate(c.rate);
    EXPECT_EQ(params.GetPreSamples(), c.samples) << c.ms << " ms at " << c.rate;
  }
}

TEST(ChannelParams, CopiesCarryThePairingOver) {
  CChannelParams slave;
  slave.SetName("Ch1");
  slave.SetSlave(3);
  CChannelParams copy(slave);
  uint16_t partner = 0;
  // A pairing getter returns 1 and fills the partner when the role matches, and returns 0 for the
  // other role.
  EXPECT_EQ(copy.GetSlave(partner), 1);
  EXPECT_EQ(partner, 3);
  EXPECT_EQ(copy.GetMaster(partner), 0);
  EXPECT_EQ(copy.GetName(), "Ch1");

  CChannelParams unpaired;
  CChannelParams target;
  target.SetMaster(9);
  // Assigning an unpaired source must wipe the master role set above, not merge with it.
  target = unpaired;
  partner = 7;
  EXPECT_EQ(target.GetMaster(partner), 0);
  // A getter that returns 0 still writes 0 into the partner, overwriting the 7 placed there.
  EXPECT_EQ(partner, 0);
  EXPECT_EQ(target.GetSlave(partner), 0);
  EXPECT_EQ(partner, 0);

  CChannelParams master;
  master.SetMaster(5);
  target = master;
  EXPECT_EQ(target.GetMaster(partner), 1);
  EXPECT_EQ(partner, 5);
}

using ChannelParamsDump = CTraceTest;

TEST_F(ChannelParamsDump, LinesByType) {
  CChannelParams level;
  level.SetName("Spikes");
  level.SetType(eChannelLevel);
  level.SetPreValue(0.5f);
  level.SetPostValue(1.25f);
  level.SetSamplingRate(24000.0f);
  level.SetID(10003);
  level.SetBoard(1);
  level.SetBlockSize(48);
  level.SetFeedBack(100);
  level.SetSave(2);
  level.SetPlexonID(-1);
  level.Dump();
  // The pre samples line reads 12 from 0.5 ms at 24000 Hz. A save value of 2 prints False, while
  // the port below with 1 prints True.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "**********************     Channel Params     **********************",
                            "Name____________________Spikes",
                            "Type____________________Level",
                            "PreValue______________12",
                            "PreValue_mSec_________0.500000",
                            "PreValue_mSec_________1.250000",
                            "ID______________________10003",
                            "Board___________________1",
                            "BlockSize_______________48",
                            "FeedBack________________100 mSec",
                            "SamplingRate____________24000.000000 Hz",
                            "Save____________________False",
                            "PlexonID________________-1",
                            "CEDID___________________0",
                        }));
  ClearLog();

  CChannelParams port;
  port.SetType(eChannelPort);
  port.SetStrobeForPlexon(1);
  port.SetDigitalChannel(11001);
  port.SetMask(0x00FF);
  port.SetSaving(eSavingByDigital);
  port.SetSave(1);
  port.Dump();
  std::vector<std::string> lines = LogLines();
  // Index 0 is the banner and index 1 the name, so the type-specific block starts at index 2. The
  // mask 0x00FF prints in hex as FF.
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 8),
            (std::vector<std::string>{"Type____________________Port", "External(TCP)___________False",
                                      "Strobe For Plexon_______True", "DigitalChannel__________11001",
                                      "Mask____________________FF", "Saving__________________By Digital"}));
  EXPECT_EQ(lines[13], "Save____________________True");
  ClearLog();

  // Each case lists only the lines that follow the banner and name for that type, so extra lines
  // later in the dump do not affect it.
  struct SCase {
    int32_t type;
    std::vector<std::string> lines;
  } cases[] = {
      {eChannelCompactDigital, {"Type____________________None"}},
      {eChannelContinuous, {"Type____________________Continuous", "Master/Slave____________Normal"}},
      {eChannelDigital, {"Type____________________Digital", "External(TCP)___________False"}},
      {eChannelCommand, {"Type____________________Command"}},
  };
  for (const SCase& c : cases) {
    CChannelParams params;
    params.SetType(c.type);
    params.Dump();
    lines = LogLines();
    ASSERT_GE(lines.size(), 2 + c.lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + c.lines.size()), c.lines);
    ClearLog();
  }
}

TEST(FileSavingParams, FullFileNameAndFolders) {
  CFileSavingParams params;
  params.SetFilePath("/rec/");
  params.SetFileName("run");
  params.SetFileExt(".map");
  params.SetIndex(7);
  // The index is padded to four digits, so 7 becomes 0007, while a wider index such as 123456
  // prints whole.
  EXPECT_EQ(params.GetFullFileName(), "/rec/run0007.map");
  params.SetIndex(123456);
  EXPECT_EQ(params.GetFullFileName(), "/rec/run123456.map");
  params.SetIndex(CFileSavingParams::kNoIndex);
  // Incrementing while no index is set keeps it unset, so the name carries no number at all.
  params.IncrementIndex();
  EXPECT_EQ(params.GetFullFileName(), "/rec/run.map");

  EXPECT_EQ(params.GetNextDirectory(), "");
  EXPECT_EQ(params.GetNextDirectoryIndex(), 0u);
  params.AddDirectory("/a/");
  params.AddDirectory("/b/");
  // The copy gets its own cursor. Reading it through both entries and past the end, which returns
  // an empty string, leaves the original's cursor at 0.
  CFileSavingParams copy = params;
  EXPECT_EQ(copy.GetNextDirectory(), "/a/");
  EXPECT_EQ(copy.GetNextDirectory(), "/b/");
  EXPECT_EQ(copy.GetNextDirectory(), "");
  EXPECT_EQ(copy.GetNextDirectoryIndex(), 2u);
  EXPECT_EQ(params.GetNextDirectoryIndex(), 0u);
  // GetDirectory takes a position independent of the cursor, and a negative one yields an empty
  // string.
  EXPECT_EQ(params.GetDirectory(-1), "");
  EXPECT_EQ(params.GetDirectory(1), "/b/");
}

}  // namespace
