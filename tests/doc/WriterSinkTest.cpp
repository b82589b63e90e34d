// The writer sink on hand-made record streams: definitions to engine
// channels, records crossing input blocks, the output names, the close time
// and the mapping sink.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ChannelFifo.h"
#include "engine/ChannelParams.h"
#include "engine/LoggingHandler.h"
#include "filters/FilterLoggingHandler.h"
#include "filters/FilterLoggingHandlerMapping.h"
#include "filters/Pipe.h"
#include "tests/support/Files.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/PipeRecordBuilder.h"
#include "tests/support/PlxReader.h"
#include "tests/support/TempDir.h"

namespace {

using pipebuild::Bytes;

// Returns a copy of the engine channel's parameters. When the channel has no FIFO, or its FIFO has
// no parameters, it returns a default-constructed set, so checks on a missing channel fail on
// values instead of dereferencing null.
CChannelParams ParamsOf(CFilterLoggingHandler& sink, uint16_t number) {
  CChannelFifo* fifo = sink.GetEngine().FindChannelFifo(number);
  return fifo && fifo->GetChannelParams() ? *fifo->GetChannelParams() : CChannelParams();
}

// Feeds the stream to the sink cut at the given offsets, one block per Process.
void Feed(CFilterLoggingHandler& sink, CPipe& pipe, const Bytes& stream, const std::vector<size_t>& cuts) {
  // The stream is split at the cut offsets. Each pass commits exactly one block to the pipe, then
  // has the sink process it, and every Process call must return 56.
  pipefeed::CPipeFeeder feeder(pipe);
  feeder.Queue(stream, cuts);
  while (feeder.Queued() > 0) {
    ASSERT_EQ(feeder.Commit(1), 1);
    EXPECT_EQ(sink.Process(), 56);
  }
}

}  // namespace

TEST(WriterSink, DefinitionsBecomeEngineChannelsEvenAcrossInputBlocks) {
  // P1 has rate 0 and P2 has 1000. Only P1 is named as the strobed port in the parameters below.
  pipebuild::SHead port{.number = 12001, .flags = 0x26, .rate = 0.0, .name = "P1"};
  pipebuild::SHead other{.number = 12002, .flags = 0x26, .rate = 1000.0, .name = "P2"};
  pipebuild::SHead level{.number = 10002, .flags = 0x32, .rate = 20000.0, .name = "L2"};
  const Bytes stream = pipebuild::Concat({pipebuild::WorkspaceHeader(4),
                                          pipebuild::Continuous({.rate = 20000.0}, 400, 0, 5.0f, 2.5f),
                                          pipebuild::Level(level, 60, 1, 10, 0.5f, 2.5f, 300, 5.0f, 1.0f),
                                          pipebuild::Port(port), pipebuild::Port(other)});
  CTempDir dir;
  CFilterLoggingHandler sink(nullptr);
  CFilterLoggingHandlerParams params;
  params.m_sOutputFolder = dir.Path();
  params.m_nStrobedPort = 12001;
  // Init must succeed before either pipe is attached.
  ASSERT_EQ(sink.Init(&params), 0);
  CPipe pipe(100, 4);
  ASSERT_EQ(sink.SetInputPipe(&pipe), 0);
  // Attaching the same pipe as output returns 53, not the 0 given for input. The rest of the test
  // only needs the input side.
  EXPECT_EQ(sink.SetOutputPipe(&pipe), 53);
  // Every record but the header continues into the next block.
  Feed(sink, pipe, stream, {60, 140, 220, 300});
  // The continuous definition reaches the engine as channel 10001, named A1 on board 1, with the
  // block size 400 and gain 2.5 it was built with.
  const CChannelParams c = ParamsOf(sink, 10001);
  EXPECT_EQ(c.GetType(), eChannelContinuous);
  EXPECT_EQ(c.GetBlockSize(), 400u);
  EXPECT_FLOAT_EQ(c.GetSamplingRate(), 20000.0f);
  EXPECT_FLOAT_EQ(c.GetGain(), 2.5f);
  EXPECT_EQ(c.GetName(), "A1");
  EXPECT_EQ(c.GetBoard(), 1);
  // The pre value 0.5, post value 2.5 and external 1 come from the level definition's arguments.
  const CChannelParams l = ParamsOf(sink, 10002);
  EXPECT_EQ(l.GetType(), eChannelLevel);
  EXPECT_FLOAT_EQ(l.GetPreValue(), 0.5f);
  EXPECT_FLOAT_EQ(l.GetPostValue(), 2.5f);
  EXPECT_EQ(l.GetExternal(), 1);
  // The strobed port; a rate of 0 becomes 25 kHz.
  EXPECT_EQ(ParamsOf(sink, 12001).GetStrobeForPlexon(), 1);
  EXPECT_FLOAT_EQ(ParamsOf(sink, 12001).GetSamplingRate(), 25000.0f);
  // The strobed port masks in all 16 bits.
  EXPECT_EQ(ParamsOf(sink, 12001).GetMask(), 0xFFFF);
  // P2 is not strobed, so it keeps its own 1000 Hz.
  EXPECT_EQ(ParamsOf(sink, 12002).GetStrobeForPlexon(), 0);
  EXPECT_FLOAT_EQ(ParamsOf(sink, 12002).GetSamplingRate(), 1000.0f);
}

TEST(WriterSink, OutputsAreNamedAfterTheStartRecordOrTheParameters) {
  // The run happens once with an empty output name and once with "chosen". The empty name falls
  // back to the start record's "../recPost", and '/' becomes '_', so the files stay inside the
  // output folder.
  for (const std::string given : {"", "chosen"}) {
    CTempDir dir;
    CFilterLoggingHandler sink(nullptr);
    CFilterLoggingHandlerParams params;
    params.m_sOutputFolder = dir.Path();
    params.m_bMapEnable = 1;
    params.m_bPlxEnable = 1;
    params.SetOutputName(given);
    ASSERT_EQ(sink.Init(&params), 0);
    CPipe pipe(20000, 4);
    ASSERT_EQ(sink.SetInputPipe(&pipe), 0);
    Bytes stream = pipebuild::Concat({pipebuild::WorkspaceHeader(1),
                                      pipebuild::Continuous({.rate = 20000.0}, 100),
                                      pipebuild::StartOfSaving(0.5, "../recPost")});
    // Twenty data blocks of 100 samples follow. Block k holds the value k and has time stamp 10000
    // + 100k.
    for (uint32_t k = 0; k < 20; ++k) {
      pipebuild::Append(stream, pipebuild::Data(10001, std::vector<int16_t>(100, int16_t(k)), 10000 + 100 * k));
    }
    // The stop record closes the files after the last data.
    pipebuild::Append(stream, pipebuild::StopOfSaving(12.5));
    Feed(sink, pipe, stream, {});
    const std::string name = given.empty() ? ".._recPost" : "chosen";  // a name, never a path
    EXPECT_TRUE(std::filesystem::exists(dir.File(name + ".map"))) << name;
    // After the stop record the Plexon output slot has no index.
    EXPECT_EQ(sink.GetEngine().GetOutputSlotParams(eOutputPlexon).GetIndex(), CFileSavingParams::kNoIndex);
    // The sink is closed before the .plx file is read, so the reader sees the finished file.
    sink.Close();
    const SPlxFile f = ReadPlx(ReadFileBytes(dir.File(name + ".plx")));
    ASSERT_TRUE(f.wellFormed);
    size_t samples = 0;
    // Only type 5 blocks carry samples. 20 blocks x 100 words gives the 2000 expected, so no
    // sample is lost between the stream and the file.
    for (const auto& block : f.blocks) samples += block.type == 5 ? block.words.size() : 0;
    EXPECT_EQ(samples, 2000u);
  }
}

TEST(WriterSink, MappingSinkNeedsItsOwnParameters) {
  // Init with plain parameters fails with 51 and keeps 51 as the error. Mapping parameters, whose
  // type is 10, are accepted and copied, and the base GetParams sees the same values. A null
  // pointer gives -2.
  CFilterLoggingHandlerMapping sink(nullptr);
  CFilterLoggingHandlerParams plain;
  EXPECT_EQ(sink.Init(&plain), 51);
  EXPECT_EQ(sink.GetError(), 51);
  CFilterLoggingHandlerMappingParams mapping;
  mapping.m_sOutputFolder = "/somewhere";
  mapping.m_bPlxEnable = 1;
  mapping.m_Map[10001] = {1, 2};
  EXPECT_EQ(mapping.GetType(), 10);
  EXPECT_EQ(sink.Init(&mapping), 0);
  EXPECT_EQ(sink.GetMappingParams().GetType(), 10);
  EXPECT_EQ(sink.GetMappingParams().m_sOutputFolder, "/somewhere");
  EXPECT_EQ(sink.GetMappingParams().m_Map.at(10001).m_nSecond, 2);
  EXPECT_EQ(sink.GetParams().m_bPlxEnable, 1);
  EXPECT_EQ(sink.Init(nullptr), -2);
}
