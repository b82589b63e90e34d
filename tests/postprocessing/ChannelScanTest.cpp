/*
 * Checks how a conversion workspace turns a recording file's channel definitions into channel
 * headers: which kinds become headers, the rate and block size each gets, where the scan stops,
 * what damaged or old-layout files leave behind, and how a second scan or AddMissingChannels
 * changes the per-channel records. Files are built with the map-file builder in a temporary
 * folder, written by a recording program, or taken from the walk-recording table. Each is read
 * through ReadChannelHeaders, and its headers are looked up by channel id. The last test also
 * reads the same files through CChannelRows and checks that the row count and names match.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

using namespace mapbuild;

namespace {

// A 'b' record body as an old file holds it: the port code at 8, the name at 12.
std::vector<uint8_t> OldPortBody(int32_t code, const std::string& name) {
  // Casting to unsigned lets the four shifts take the code's bit pattern byte by byte, low byte
  // first. For example, 10002 (0x2712) gives the bytes 0x12, 0x27, 0, 0.
  const uint32_t u = static_cast<uint32_t>(code);
  std::vector<uint8_t> body{0, 0, 0, 0, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  for (char c : name) body.push_back(static_cast<uint8_t>(c));
  // The name is null-terminated. The body is then padded to an even length: "Port2" gives 8 + 5 +
  // 1 = 14 bytes and needs no pad, while a four-letter name would give 13 and get one zero byte.
  body.push_back(0);
  if (body.size() % 2) body.push_back(0);
  return body;
}

// Returns the caller's copy, or nullptr when FindChannelHeader gives a negative index, so one call
// both tests presence and gives the fields. The pointer lives only as long as out.
const SInfoChannelHeader* Header(const CConversionWorkspace& w, uint32_t id, SInfoChannelHeader& out) {
  const int i = w.FindChannelHeader(id);
  if (i < 0) return nullptr;
  out = w.GetChannelHeader(i);
  return &out;
}

// A MapFormat 4 file with every channel kind, a data record, and a channel
// record after the data that the scan must not reach.
std::string NewFile(const CTempDir& dir) {
  CMapFileBuilder b;
  b.Header({.mapFormat = 4});
  b.System({});
  // The board declares seven channel records, which is the count of channel records before the
  // data record.
  b.Board({.channelRecords = 7, .analogIn = 4, .digitalIn = 1, .portRecords = 1});
  b.Channel(Continuous(10001, "Elec1", 66));
  SChannelFields level = Level(10002, "Lev", 1.5f, 2.0f);
  level.rateKHz = 24.0f;
  b.Channel(level);
  b.Channel({.kind = EChannelKind::eExternalTrigger, .number = 10003, .name = "Ext", .rateKHz = 10.0f,
             .preMs = 1.0f, .postMs = 0.5f});
  b.Channel({.kind = EChannelKind::eWindowDiscriminator, .number = 10004, .name = "Win", .rateKHz = 10.0f,
             .preMs = 0.25f, .postMs = 1.25f});
  // Mode 7 is outside 0-3, so the scan makes no header for this channel.
  b.Channel({.kind = EChannelKind::eContinuous, .number = 10005, .name = "Odd", .mode = 7});
  b.Channel(Digital(11001, "Det1", 40.0f));
  b.Channel(Continuous(40001, "High"));
  b.Port({.layout = 4, .id = 12000, .rateKHz = 1.5f, .name = "Strobe"});
  // This is the first data record. The scan stops here, so the channel record written after it
  // (10009) never becomes a header.
  b.BoardData(1, CBoardItems().Analog(10001, std::vector<int16_t>(64, 1), 0));
  b.Channel(Continuous(10009, "AfterData"));
  b.EndMark();
  const std::string path = dir.File("new.mpx");
  b.Save(path);
  return path;
}

TEST(WorkspaceChannelScan, ReadsEveryKindUpToTheDataSection) {
  CTempDir dir;
  CConversionWorkspace w;
  // ReadChannelHeaders returns 1 on success. Seven headers remain once 10005 and 10009 are left
  // out.
  ASSERT_EQ(w.ReadChannelHeaders(NewFile(dir)), 1);
  EXPECT_EQ(w.GetChannelHeaderCount(), 7);
  EXPECT_EQ(w.FindChannelHeader(10005), -1);  // analog mode outside 0-3
  EXPECT_EQ(w.FindChannelHeader(10009), -1);  // after the first data record
  struct SExpect {
    uint32_t id;
    int type;
    float rate;
    int blockSize;
    const char* name;
  };
  // Block sizes as the cases show them: level 24 x 2.0 + 24 x 1.5 = 48 + 36 = 84; trigger 10 x 1.0
  // + 10 x 0.5 = 15; window 10 x 0.25 = 2.5 and 10 x 1.25 = 12.5, each cut to 2 and 12. The id
  // 40001 passes through int16_t as -25535 and comes back sign-extended as a uint32_t.
  const SExpect expected[] = {
      {10001, eChannelContinuous, 40000.0f, 64, "Elec1"},
      {10002, eChannelLevel, 24000.0f, 84, "Lev"},  // 24 x 2.0 + 24 x 1.5
      {10003, eChannelExternalTrigger, 10000.0f, 15, "Ext"},
      {10004, eChannelWindowDiscriminator, 10000.0f, 14, "Win"},  // 12 + 2, each truncated
      {11001, eChannelDigital, 40000.0f, 1, "Det1"},
      {static_cast<uint32_t>(int32_t(int16_t(40001))), eChannelContinuous, 40000.0f, 64, "High"},
      {12000, eChannelPort, 1.5f, 1, "Strobe"},  // MapFormat 4: the stored rate
  };
  // Each header is found by its id, so the check does not depend on the order of the headers.
  for (const SExpect& e : expected) {
    SCOPED_TRACE(e.name);
    SInfoChannelHeader h;
    ASSERT_NE(Header(w, e.id, h), nullptr);
    EXPECT_EQ(h.nChannelType, e.type);
    EXPECT_FLOAT_EQ(h.fSamplingRate, e.rate);
    EXPECT_EQ(h.nMaxBlockSize, e.blockSize);
    EXPECT_EQ(h.sChannelName, e.name);
  }
}

TEST(WorkspaceChannelScan, OldFilesTakeOldNamesAndPortRatesFromTheirLines) {
  CTempDir dir;
  CMapFileBuilder b;
  // Without a mapFormat, and with the old board layout, the scan reads names and port rates at
  // their old offsets.
  b.Header({.length = 40, .appVersion = 50});
  b.System({});
  b.Board({.channelRecords = 3, .digitalIn = 32, .newLayout = false, .portRecords = 2});
  SChannelFields outside = Digital(11050, "Other", 9.0f);
  outside.newDigitalLayout = false;
  b.Channel(outside);
  for (auto [id, rate] : {std::pair<uint16_t, float>{11005, 2.0f}, {11010, 3.0f}}) {
    SChannelFields d = Digital(id, "Line" + std::to_string(id), rate);
    d.newDigitalLayout = false;
    b.Channel(d);
  }
  // The numbers stored in these records (10002, 10005) are ignored: the two ports become 12000 and
  // 12001 in record order.
  b.Record('b', OldPortBody(10002, "Port2"));
  b.Record('b', OldPortBody(10005, "Port5"));
  b.EndMark();
  b.Save(dir.File("old.map"));

  CConversionWorkspace w;
  ASSERT_EQ(w.ReadChannelHeaders(dir.File("old.map")), 1);
  SInfoChannelHeader h;
  ASSERT_NE(Header(w, 11005, h), nullptr);
  EXPECT_EQ(h.sChannelName, "Line11005");  // name at byte 28
  // Ports take the reader's codes (board 1, ports 0 and 1), not their records' numbers.
  EXPECT_EQ(Header(w, 10002, h), nullptr);
  ASSERT_NE(Header(w, 12000, h), nullptr);
  EXPECT_EQ(h.sChannelName, "Port2");
  // 11005 is met before 11010 in header order, so port 0 takes 2.0 kHz, that is 2000 Hz.
  EXPECT_FLOAT_EQ(h.fSamplingRate, 2000.0f);  // first of lines 11001-11016 in header order
  ASSERT_NE(Header(w, 12001, h), nullptr);
  EXPECT_EQ(h.sChannelName, "Port5");
  EXPECT_EQ(h.fSamplingRate, 0.0f);  // no line of its own
}

TEST(WorkspaceChannelScan, DamagedDefinitionsKeepWhatWasReadBefore) {
  CTempDir dir;
  struct SCase {
    const char* what;
    void (*damage)(CMapFileBuilder&, int64_t second);
  };
  const SCase cases[] = {
      {"record longer than 32000 bytes", [](CMapFileBuilder& b, int64_t at) { b.PatchU16(at, 40000); }},
      {"record shorter than its head", [](CMapFileBuilder& b, int64_t at) { b.PatchU16(at, 4); }},
      {"file cut inside a record", [](CMapFileBuilder& b, int64_t at) { b.Truncate(static_cast<size_t>(at + 10)); }},
      {"file cut inside a head", [](CMapFileBuilder& b, int64_t at) { b.Truncate(static_cast<size_t>(at + 3)); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CMapFileBuilder b;
    b.Header({.mapFormat = 3});
    b.System({.groups = 0});
    b.Board({.channelRecords = 3, .analogIn = 3});
    b.Channel(Continuous(10001, "First"));
    // Channel returns the file offset of the record it wrote. Each damage lambda works from the
    // second record's offset, so the first record stays whole.
    const int64_t second = b.Channel(Continuous(10002, "Second"));
    b.Channel(Continuous(10003, "Third"));
    b.EndMark();
    c.damage(b, second);
    b.Save(dir.File("bad.map"));
    CConversionWorkspace w;
    // A damaged record does not fail the scan: the call still returns 1 and keeps only the header
    // read before the damage.
    EXPECT_EQ(w.ReadChannelHeaders(dir.File("bad.map")), 1);
    EXPECT_EQ(w.GetChannelHeaderCount(), 1);
    EXPECT_EQ(w.GetChannelHeader(0).uChannelId, 10001u);
  }
  CConversionWorkspace w;
  EXPECT_EQ(w.ReadChannelHeaders(dir.File("absent.map")), 0);
  // A missing file and a folder both return 0 and leave no headers.
  EXPECT_EQ(w.ReadChannelHeaders(dir.Path()), 0);  // a folder
  EXPECT_EQ(w.GetChannelHeaderCount(), 0);
}

TEST(WorkspaceChannelScan, SecondReadReplacesHeadersAndRefreshesRecords) {
  CTempDir dir;
  const std::string path = NewFile(dir);
  CConversionWorkspace w;
  SConversionChannelParams known;
  known.SetChannelId(10001);
  known.SetChannelType(eChannelContinuous);
  // The rate 1.0 differs on purpose from the file's 40000, so the refresh after the scan shows.
  known.SetSamplingRate(1.0f);
  w.SetChannelParams(known, 1);
  w.SetPath(dir.File("w.ini"));
  // Saving clears the record's modified flag, so the check after the scan shows that the scan
  // itself set it.
  ASSERT_EQ(w.Save(), 1);
  EXPECT_EQ(w.GetChannelParams(0).IsModified(), 0);

  ASSERT_EQ(w.ReadChannelHeaders(path), 1);
  // A second read of the same file replaces the headers instead of appending, so the count stays
  // 7.
  ASSERT_EQ(w.ReadChannelHeaders(path), 1);
  EXPECT_EQ(w.GetChannelHeaderCount(), 7);
  EXPECT_EQ(w.GetChannelParams(0).GetSamplingRate(), 40000.0f);
  EXPECT_EQ(w.GetChannelParams(0).IsModified(), 1);
  EXPECT_EQ(w.GetChannelParamsCount(), 1);  // the scan adds headers, not records
}

TEST(WorkspaceChannelScan, MissingChannelsGetRecordsFromTheDefaults) {
  CTempDir dir;
  CConversionWorkspace w;
  SConversionChannelParams known;
  known.SetChannelId(11001);
  known.SetChannelType(eChannelDigital);
  known.SetChannelName("Mine");
  w.SetChannelParams(known, 1);
  ASSERT_EQ(w.ReadChannelHeaders(NewFile(dir)), 1);
  // The flag is cleared first, so the check below can only pass if AddMissingChannels sets it.
  w.SetHeaderModified(0);
  w.AddMissingChannels();
  // One existing record plus six new ones, one for each header without a record.
  EXPECT_EQ(w.GetChannelParamsCount(), 7);
  EXPECT_EQ(w.IsHeaderModified(), 1);
  EXPECT_EQ(w.GetChannelParams(0).GetChannelName(), "Mine");  // kept as it was

  const SConversionChannelParams c = w.GetChannelParams(w.FindChannelParams(10001));
  EXPECT_EQ(c.GetChannelName(), "Elec1");
  EXPECT_EQ(c.GetOutputChannelName(), "Elec1");
  EXPECT_EQ(c.GetParams().sSegmentedChannelName, "Elec1_s");
  EXPECT_EQ(c.GetSort(), 1);
  EXPECT_EQ(c.GetConvert(), 1);
  EXPECT_EQ(c.GetMaxBlockSize(), 64);
  EXPECT_EQ(c.GetSamplingRate(), 40000.0f);
  EXPECT_EQ(c.IsModified(), 1);
  // A new record carries every default, with only the segmented name derived from the channel name
  // ("Elec1" gives "Elec1_s").
  SPostProcessingParams expected = w.GetDefaults();  // every value, so that the channel runs as it is
  expected.sSegmentedChannelName = "Elec1_s";
  EXPECT_EQ(c.GetParams(), expected);
  EXPECT_EQ(c.GetParams().nDetectionOption, 1);
  EXPECT_EQ(c.GetParams().fSegmentLength, 3.0f);

  const SConversionChannelParams port = w.GetChannelParams(w.FindChannelParams(12000));
  EXPECT_EQ(port.GetSort(), 1);  // every kind gets a segmented name
  EXPECT_EQ(port.GetParams().sSegmentedChannelName, "Strobe_s");
}

TEST(WorkspaceChannelScan, RecordingsWrittenByTheProgramsWriter) {
  CTempDir dir;
  const std::string path = dir.File("rec.map");
  const SProgramRun run =
      RunProgram(MakeRecordingBinary(), {path, "--channels", "3", "--seconds", "0.1", "--rate-khz", "20"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  CConversionWorkspace w;
  ASSERT_EQ(w.ReadChannelHeaders(path), 1);
  ASSERT_EQ(w.GetChannelHeaderCount(), 4);
  for (int i = 0; i < 3; ++i) {
    const SInfoChannelHeader h = w.GetChannelHeader(i);
    EXPECT_EQ(h.uChannelId, 10001u + static_cast<uint32_t>(i));
    EXPECT_EQ(h.nChannelType, eChannelContinuous);
    EXPECT_FLOAT_EQ(h.fSamplingRate, 20000.0f);
    EXPECT_EQ(h.sChannelName, "Elec" + std::to_string(i + 1));
  }
  EXPECT_EQ(w.GetChannelHeader(3).nChannelType, eChannelDigital);
}

}  // namespace

TEST(WorkspaceChannelScan, EveryRecordingOfTheWalkTableGivesItsChannelsAndPort) {
  CTempDir dir;
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    const std::string path = walkfiles::SaveWalkRecording(recording, dir.Path(), "walk");
    CConversionWorkspace w;
    ASSERT_EQ(w.ReadChannelHeaders(path), 1);
    std::vector<uint32_t> ids;
    // Ids are gathered in header order, so the comparison also checks the order continuous,
    // digital, port.
    for (int i = 0; i < w.GetChannelHeaderCount(); ++i) ids.push_back(w.GetChannelHeader(i).uChannelId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{walkfiles::kContinuous, walkfiles::kDigital, walkfiles::kPortCode}));
    ASSERT_EQ(w.GetChannelHeaderCount(), 3);
    EXPECT_EQ(w.GetChannelHeader(1).sChannelName, "Dig");
    // The folder run's check: the rows of a recording.
    CConversionWorkspace scratch;
    CChannelRows rows(scratch);
    ASSERT_EQ(rows.ReadMapChannels(path), 1);
    ASSERT_EQ(rows.Rows().size(), 3u);
    EXPECT_EQ(rows.Rows()[1].GetName(), "Dig");
  }
}
