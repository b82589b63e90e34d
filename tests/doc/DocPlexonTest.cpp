// Plexon and CED commands of the document, and the choice between the writer
// engine and the pipeline converter.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/PipelineConverter.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/EngineOutput.h"
#include "app/outputs/PipelineOutput.h"
#include "engine/ChannelFifo.h"
#include "engine/ChannelParams.h"
#include "engine/LoggingHandler.h"
#include "filters/FilterLoggingHandler.h"
#include "recording/Board.h"
#include "recording/Port.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"
#include "tests/support/BackStampedEvent.h"
#include "tests/support/DocumentOutputs.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/PlxReader.h"

TEST(DocPlexon, RecordingConvertsToPlexonWithItsDateAndEveryBlock) {
  // Items of 100 samples, and of 250: the longest the engine takes directly.
  for (const uint16_t itemSamples : {uint16_t(100), uint16_t(250)}) {
    SCOPED_TRACE(itemSamples);
    SDocRun run(BuildEngineRecording(itemSamples == 100 ? 100 : 10, itemSamples));
    ASSERT_TRUE(run.opened);
    run.shell.QueueChoice(run.dir.Path());
    ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
    ASSERT_TRUE(run.StepUntilIdle());
    const std::string path = run.dir.File("rec.plx");
    ASSERT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file"});
    EXPECT_FALSE(std::filesystem::exists(run.dir.File("rec0001.plx")));

    const SPlxFile f = ReadPlx(ReadFileBytes(path));
    ASSERT_TRUE(f.wellFormed);
    EXPECT_EQ(f.version, 105);
    // The recording's date and time, not the conversion's.
    EXPECT_EQ(f.year, 2020);
    EXPECT_EQ(f.month, 1);
    EXPECT_EQ(f.day, 1);
    EXPECT_EQ(f.hour, 12);
    EXPECT_EQ(f.minute, 30);
    EXPECT_EQ(f.second, 15);
    ASSERT_EQ(f.slows.size(), 2u);
    EXPECT_EQ(f.slows[0].name, "A1");
    EXPECT_EQ(f.slows[1].name, "A2");
    // D1 and the engine's own event channel.
    ASSERT_EQ(f.events.size(), 2u);
    EXPECT_EQ(f.events[0].name, "D1");
    const int d1 = f.events[0].channel;

    // Every continuous sample (the file keeps 14 of the 16 bits) and every
    // digital change, in order.
    const SCollectedData source = CollectBlocks(run.source);
    std::vector<int16_t> slow[2];
    std::vector<uint16_t> events;
    for (const auto& block : f.blocks) {
      if (block.type == 5 && block.channel >= 0 && block.channel < 2) {
        slow[block.channel].insert(slow[block.channel].end(), block.words.begin(), block.words.end());
      } else if (block.type == 4 && block.channel == d1) {
        events.push_back(static_cast<uint16_t>(block.unit));
      }
    }
    for (int c = 0; c < 2; ++c) {
      std::vector<int16_t> expected;
      for (const auto& [ts, value] : source.samples.at(static_cast<uint16_t>(10001 + c)))
        expected.push_back(static_cast<int16_t>(value >> 2));
      EXPECT_EQ(slow[c], expected) << c;
    }
    EXPECT_EQ(events.size(), source.events.at(11001).size());
  }
}

TEST(DocPlexon, CedConvertsNothingAndSaysSo) {
  SDocRun run(BuildEngineRecording(3));
  ASSERT_TRUE(run.opened);
  run.doc.StartOutput(EOutputFormat::eCED, EOutputStart::eMenu);
  EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eEngine));
  ASSERT_EQ(run.shell.reportLines.size(), 1u);
  EXPECT_NE(run.shell.reportLines[0].find("CED data file is not created"), std::string::npos);
}

TEST(DocPlexon, PipelineDecisionByItemLengthAndMode) {
  struct SCase {
    mapbuild::EChannelKind kind;
    uint16_t itemLength;
    int expected;
  };
  using K = mapbuild::EChannelKind;
  const SCase cases[] = {
      {K::eContinuous, 252, 0},          {K::eContinuous, 253, 1},          {K::eLevel, 253, 1},
      {K::eWindowDiscriminator, 250, 0}, {K::eWindowDiscriminator, 251, 1}, {K::eDigital, 400, 0},
  };
  CTempDir dir;
  for (const SCase& c : cases) {
    mapbuild::CMapFileBuilder b;
    b.Header({.appVersion = 60, .mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 16, .portRecords = 0});
    mapbuild::SChannelFields channel = mapbuild::Continuous(10001, "X", c.itemLength);
    channel.kind = c.kind;
    if (c.kind == K::eDigital) channel.number = 11001;
    b.Channel(channel);
    b.BoardData(1, mapbuild::CBoardItems());
    b.EndMark();
    b.Save(dir.File("decide.map"));
    EXPECT_EQ(NeedsFilterConverter(dir.File("decide.map")), c.expected)
        << static_cast<int>(c.kind) << " " << c.itemLength;
  }
  // Damaged definitions end the walk without reading past the record.
  for (uint16_t length : {uint16_t(4), uint16_t(20)}) {
    std::vector<uint8_t> bytes(64, 0);
    bytes[0] = static_cast<uint8_t>(length);
    bytes[2] = '2';
    WriteFileBytes(dir.File("short.map"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 24));
    EXPECT_EQ(NeedsFilterConverter(dir.File("short.map")), 0) << length;
  }
  EXPECT_EQ(NeedsFilterConverter(dir.File("missing.map")), 0);

  // A record of a type the walk does not know, between 'h' and '0', is
  // stepped over by its link, here over padding.
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  const int64_t v = b.Record('V', std::vector<uint8_t>(14, 0x55));
  b.Raw(std::vector<uint8_t>(6, 0));
  b.SetLink(v, static_cast<int32_t>(v + 18 + 6));
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  b.Channel(mapbuild::Continuous(10001, "X", 1002));
  b.EndMark();
  b.Save(dir.File("unknown.map"));
  EXPECT_EQ(NeedsFilterConverter(dir.File("unknown.map")), 1);
}

TEST(DocPlexon, EngineChannelsDescribeKindsPortsAndTheStrobedPort) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 4, .analogIn = 2, .digitalIn = 32, .portRecords = 2});
  mapbuild::SChannelFields a1 = mapbuild::Continuous(10001, "A1", 12);
  a1.rateKHz = 2.0f;
  b.Channel(a1);
  b.Channel(mapbuild::Level(10002, "L2", 0.5f, 1.0f));
  b.Channel(mapbuild::Digital(11001, "D1", 1.0f));
  mapbuild::SChannelFields d17 = mapbuild::Digital(11017, "D17", 3.0f);
  d17.inputFlag = 3;
  b.Channel(d17);
  b.Port({.layout = 2, .id = 0, .name = "P0"});
  b.Port({.layout = 2, .id = 1, .name = "P1"});
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(10, 1), 0));
  b.EndMark();
  SDocRun run(b);
  ASSERT_TRUE(run.opened);
  CTestDocHost host;
  host.options.m_nStrobeEvent = 12001;
  AttachHost(run.doc, host);
  ASSERT_EQ(OutputAs<CEngineOutput>(run.doc).CreateLoggingHandler(), 1);
  ASSERT_EQ(OutputAs<CEngineOutput>(run.doc).AddEngineChannels(), 1);
  CLoggingHandler* engine = OutputAs<CEngineOutput>(run.doc).GetLoggingHandler();
  const CBoard* board = run.doc.Boards()->GetBoard(0);
  ASSERT_EQ(board->GetPortCount(), 2);
  ASSERT_EQ(const_cast<CBoard*>(board)->GetPort(1)->m_nCode, 12001);
  auto params = [&](uint16_t id) -> CChannelParams {
    CChannelFifo* fifo = engine->FindChannelFifo(id);
    return fifo && fifo->GetChannelParams() ? *fifo->GetChannelParams() : CChannelParams();
  };
  EXPECT_EQ(params(10001).GetType(), eChannelContinuous);
  EXPECT_EQ(params(10001).GetBlockSize(), 10u);
  EXPECT_FLOAT_EQ(params(10001).GetSamplingRate(), 2000.0f);
  EXPECT_EQ(params(10001).GetFeedBack(), 3000u);
  EXPECT_EQ(params(10002).GetType(), eChannelLevel);
  EXPECT_FLOAT_EQ(params(10002).GetPreValue(), 0.5f);
  EXPECT_EQ(params(11017).GetType(), eChannelDigital);
  EXPECT_EQ(params(11017).GetExternal(), 1);
  // Line 17 belongs to the second port, which takes its rate and External;
  // the second port is the strobed one.
  EXPECT_EQ(params(12000).GetType(), eChannelPort);
  EXPECT_EQ(params(12000).GetStrobeForPlexon(), 0);
  EXPECT_EQ(params(12000).GetExternal(), 0);
  EXPECT_FLOAT_EQ(params(12000).GetSamplingRate(), 1000.0f);
  EXPECT_EQ(params(12001).GetStrobeForPlexon(), 1);
  EXPECT_EQ(params(12001).GetExternal(), 1);
  EXPECT_FLOAT_EQ(params(12001).GetSamplingRate(), 3000.0f);
  EXPECT_EQ(params(12001).GetMask(), 0xFFFF);
  EXPECT_EQ(params(12001).GetName(), "P1");
  EXPECT_EQ(OutputAs<CEngineOutput>(run.doc).DeleteLoggingHandler(), 1);
  EXPECT_EQ(OutputAs<CEngineOutput>(run.doc).DeleteLoggingHandler(), 0);
}

// A folder in the way of the output file: named with its cause before
// anything is written, under the command's name.
TEST(DocPlexon, OutputThatCannotBeWrittenIsReportedWithItsCause) {
  SDocRun run(BuildEngineRecording(20));
  ASSERT_TRUE(run.opened);
  const std::string output = run.dir.File("rec.plx");
  std::filesystem::create_directory(output);
  run.shell.QueueChoice(run.dir.Path());
  run.doc.StartOutput(EOutputFormat::ePlexon, EOutputStart::eMenu);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eEngine));
  const std::string cause = "Can't create file: A folder of that name is in the way.";
  EXPECT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + output + ")" + cause});
  ASSERT_EQ(run.shell.prompts.size(), 1u);
  EXPECT_EQ(run.shell.prompts[0].caption, "Convert to plexon data file");
  EXPECT_EQ(run.shell.prompts[0].text, "An output file could not be created:\n" + output + ": " + cause);
  EXPECT_TRUE(std::filesystem::is_directory(output));
}

namespace {

// Continuous A1 (44 kHz, 200 blocks of 220 samples: one second) and digital
// D1 (44 kHz) with ten events, one every 1000 samples from 923 on, in
// channel records between the blocks; the event at 8923 is stamped 29999
// (damaged, inside the data).
mapbuild::CMapFileBuilder AheadEventRecording() {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 1.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  mapbuild::SChannelFields a = mapbuild::Continuous(10001, "A1", 222);
  a.rateKHz = 44.0f;
  b.Channel(a);
  b.Channel(mapbuild::Digital(11001, "D1", 44.0f));
  uint32_t event = 0;
  for (uint32_t block = 0; block < 200; ++block) {
    b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(220, int16_t(block)), 220 * block));
    while (event < 10 && 923 + 1000 * event < 220 * (block + 1)) {
      const uint32_t stamp = event == 8 ? 29999 : 923 + 1000 * event;
      b.ChannelData(11001, {uint16_t(stamp), uint16_t(stamp >> 16), 1});
      ++event;
    }
  }
  b.EndMark();
  return b;
}

std::vector<uint32_t> PlxEventStamps(const std::string& path, const std::string& name) {
  const SPlxFile f = ReadPlx(ReadFileBytes(path));
  EXPECT_TRUE(f.wellFormed);
  int channel = -1;
  for (const auto& event : f.events)
    if (event.name == name) channel = event.channel;
  std::vector<uint32_t> stamps;
  for (const auto& block : f.blocks)
    if (block.type == 4 && block.channel == channel) stamps.push_back(block.timeStamp);
  return stamps;
}

}  // namespace

// An event whose stamp is damaged into the future of the data, past the
// events after it, is the damaged one: it is left out, as every reader
// leaves it out, and costs the Plexon file none of the events after it, by
// the writer engine and by the pipeline.
TEST(DocPlexon, AnEventStampedAheadCostsNoEventAfterIt) {
  const std::string cause =
      "the input file is corrupted, blocks whose time stamps fall on samples already read were left out";
  SDocRun run(AheadEventRecording());
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string path = run.dir.File("rec.plx");
  EXPECT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file - incomplete: " + cause});
  std::vector<uint32_t> expected;
  for (uint32_t event = 0; event < 10; ++event)
    if (event != 8) expected.push_back(923 + 1000 * event);
  EXPECT_EQ(PlxEventStamps(path, "D1"), expected);

  CQBSorvaleConverter converter(run.dir.Path(), run.source, 0, 1, 0);
  int percent = 0;
  for (int step = 0; step < 100000 && !converter.HasFailed() && percent != 100; ++step)
    percent = converter.GetProgress();
  const std::string plx = converter.GetSink()->GetCurrentFileName();
  ASSERT_TRUE(converter.Finish()) << converter.GetFailureText();
  EXPECT_EQ(converter.LossCause(), cause);
  EXPECT_EQ(PlxEventStamps(plx, "D1"), expected);
}

// An event stamped back behind events of its channel already written cannot
// be placed in the files: the Plexon file holds every other event and says
// it is incomplete, by the writer engine and by the pipeline.
TEST(DocPlexon, AnEventStampedBehindWrittenEventsIsReportedLost) {
  const std::string cause =
      "the input file is corrupted, blocks whose time stamps fall on samples already read were left out";
  SDocRun run(backstamped::Recording());
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string path = run.dir.File("rec.plx");
  EXPECT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file - incomplete: " + cause});
  std::vector<uint32_t> expected;
  for (uint32_t event = 0; event < backstamped::kEvents; ++event)
    if (event != backstamped::kDamaged) expected.push_back(923 + 1000 * event);
  EXPECT_EQ(PlxEventStamps(path, "D1"), expected);

  CQBSorvaleConverter converter(run.dir.Path(), run.source, 0, 1, 0);
  int percent = 0;
  for (int step = 0; step < 100000 && !converter.HasFailed() && percent != 100; ++step)
    percent = converter.GetProgress();
  const std::string plx = converter.GetSink()->GetCurrentFileName();
  ASSERT_TRUE(converter.Finish()) << converter.GetFailureText();
  EXPECT_EQ(converter.LossCause(), cause);
  EXPECT_EQ(PlxEventStamps(plx, "D1"), expected);
}

namespace {

// Continuous A1 and spikes L2 (10 kHz, 200 blocks of 220 samples: 4.4 s),
// with a spike of eight samples every 1000 from 923 on; the ninth (at 8923)
// is stamped 47000, after the data but inside the recording's span.
mapbuild::CMapFileBuilder AheadSpikeRecording() {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 4.4, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2, .digitalIn = 0});
  mapbuild::SChannelFields a = mapbuild::Continuous(10001, "A1", 222);
  mapbuild::SChannelFields l = mapbuild::Level(10002, "L2", 0.3f, 0.5f);
  l.itemLength = 10;
  l.level1 = 300;
  for (mapbuild::SChannelFields* c : {&a, &l}) {
    c->rateKHz = 10.0f;
    b.Channel(*c);
  }
  uint32_t spike = 0;
  for (uint32_t block = 0; block < 200; ++block) {
    mapbuild::CBoardItems items;
    items.Analog(10001, std::vector<int16_t>(220, int16_t(block)), 220 * block);
    while (923 + 1000 * spike < 220 * (block + 1)) {
      const uint32_t stamp = spike == 8 ? 47000 : 923 + 1000 * spike;
      items.Analog(10002, {1, 2, 3, 4, 5, 6, 7, 8}, stamp);
      ++spike;
    }
    b.BoardData(1, items);
  }
  b.EndMark();
  return b;
}

std::vector<uint32_t> PlxSpikeStamps(const std::string& path) {
  const SPlxFile f = ReadPlx(ReadFileBytes(path));
  EXPECT_TRUE(f.wellFormed);
  std::vector<uint32_t> stamps;
  for (const auto& block : f.blocks)
    if (block.type == 1) stamps.push_back(block.timeStamp);
  return stamps;
}

}  // namespace

// A spike whose stamp is damaged past the end the header's times give (by
// less than a second) lies outside the recording: it is left out, and holds
// back none of the spikes after it, by the writer engine and by the pipeline.
TEST(DocPlexon, ASpikeStampedAheadCostsNoSpikeAfterIt) {
  const std::string cause =
      "the input file is corrupted, blocks whose time stamps lie outside the recording were left out";
  SDocRun run(AheadSpikeRecording());
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string path = run.dir.File("rec.plx");
  EXPECT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file - incomplete: " + cause});
  std::vector<uint32_t> expected;
  for (uint32_t spike = 0; spike < 44; ++spike)
    if (spike != 8) expected.push_back(923 + 1000 * spike);
  EXPECT_EQ(PlxSpikeStamps(path), expected);

  CQBSorvaleConverter converter(run.dir.Path(), run.source, 0, 1, 0);
  int percent = 0;
  for (int step = 0; step < 100000 && !converter.HasFailed() && percent != 100; ++step)
    percent = converter.GetProgress();
  const std::string plx = converter.GetSink()->GetCurrentFileName();
  ASSERT_TRUE(converter.Finish()) << converter.GetFailureText();
  EXPECT_EQ(converter.LossCause(), cause);
  EXPECT_EQ(PlxSpikeStamps(plx), expected);
}

// A port whose record gives it a rate above every channel's (and no digital
// line gives it another): the engine's clock runs at the port's rate, and
// the conversion still ends with the data, its last port event after them.
TEST(DocPlexon, APortFasterThanEveryChannelCostsNoSampleNorEvent) {
  constexpr int kItems = 400, kSamples = 50;
  constexpr uint32_t kDataEnd = kItems * kSamples;  // at 20 kHz
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = (kDataEnd + 25) / 20000.0, .mapFormat = 4});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 1});
  mapbuild::SChannelFields a1 = mapbuild::Continuous(10001, "A1", kSamples + 2);
  a1.rateKHz = 20.0f;
  b.Channel(a1);
  b.Port({.layout = 4, .id = 12000, .rateKHz = 40.0f, .name = "P0"});
  // Port events (value by stamp at 40 kHz): in every 100th item, and one
  // 10 samples after the data in the last.
  std::map<uint32_t, int> port;
  for (int i = 5; i < kItems; i += 100) port.emplace(uint32_t(2 * i * kSamples + 8), i);
  port.emplace(2 * (kDataEnd + 10), kItems);
  for (int i = 0; i < kItems; ++i) {
    std::vector<int16_t> samples;
    for (int k = 0; k < kSamples; ++k) samples.push_back(int16_t(4 * ((i * kSamples + k) % 1000)));
    mapbuild::CBoardItems items;
    items.Analog(10001, samples, uint32_t(i * kSamples));
    for (const auto& [stamp, value] : port)
      if (std::min<uint32_t>(stamp / 2 / kSamples, kItems - 1) == uint32_t(i))
        items.Port(12000, uint16_t(value), stamp);
    b.BoardData(1, items);
  }
  b.EndMark();

  SDocRun run(b);
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_PLEXON));
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string path = run.dir.File("rec.plx");
  EXPECT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + path + ")Plexon data file"});
  const SPlxFile f = ReadPlx(ReadFileBytes(path));
  ASSERT_TRUE(f.wellFormed);
  ASSERT_EQ(f.adFrequency, 20000);
  std::vector<int16_t> slow;
  std::map<uint32_t, int> strobed;  // by Plexon tick
  for (const auto& block : f.blocks) {
    if (block.type == 5) slow.insert(slow.end(), block.words.begin(), block.words.end());
    if (block.type == 4 && block.channel == 257) strobed.emplace(block.timeStamp, block.unit);
  }
  ASSERT_EQ(slow.size(), size_t(kDataEnd));
  for (uint32_t k = 0; k < kDataEnd; ++k) ASSERT_EQ(slow[k], int16_t(k % 1000)) << k;
  std::map<uint32_t, int> expected;
  for (const auto& [stamp, value] : port) expected.emplace(stamp / 2, value);
  EXPECT_EQ(strobed, expected);
}
