/*
 * Tests CLoggingHandler from its channel table and time base through to the files it writes. Areas
 * covered are time-stamp plausibility, events and channel definitions, input read offline, file
 * and list-file names, abandoning, overwriting, low disk space and write failures. SCommandRun
 * builds an engine with one 24 kHz continuous channel and a map slot. Tests queue commands with
 * OpenFileAt, CloseFileAt or AddCommand, set the current time stamp and call Process, then read
 * the files back. Notifications go to a CRecordingListener, whose events text the tests compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/TickCount.h"
#include "engine/ChannelFifo.h"
#include "engine/CommandsFifo.h"
#include "engine/FileSerializable.h"
#include "engine/LoggingControl.h"
#include "engine/LoggingHandler.h"
#include "platform/FileCause.h"
#include "platform/LeBytes.h"
#include "recording/BlockOutputs.h"
#include "recording/ListFile.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/MapFileReadBack.h"
#include "tests/engine/TraceFixture.h"
#include "tests/support/Files.h"

namespace {

class CLoggingHandlerTest : public CTraceTest {};

TEST_F(CLoggingHandlerTest, ChannelTableAndTimeBase) {
  CLoggingHandler engine(nullptr, nullptr);
  EXPECT_EQ(engine.AddChannel(MakeChannel(eChannelContinuous, 10001, "a", 24000.0f, 100)).m_eCode, eNotCreated);
  EXPECT_EQ(engine.GetChannelCount(), 0);  // no table before Init
  EXPECT_EQ(engine.StartAcquisition().m_eCode, eNotCreated);
  ASSERT_TRUE(engine.Init(10, 0, nullptr).IsOK());
  // With no channel the feedback window uses 44 kHz: 100 ms gives 100 × 44 = 4400 samples.
  EXPECT_EQ(engine.SetFeedBack(100), 4400u);  // no channel yet: 44 kHz

  // A zero-rate channel is accepted but not counted. Command and message channels are refused with
  // eCouldNotAllocateMemory, so the count stays 0.
  EXPECT_EQ(engine.AddChannel(MakeChannel(eChannelContinuous, 10009, "zero", 0.0f, 100)).m_eCode, eOK);
  EXPECT_EQ(engine.AddChannel(MakeChannel(eChannelCommand, 10008, "cmd", 1000.0f, 1)).m_eCode,
            eCouldNotAllocateMemory);
  EXPECT_EQ(engine.AddChannel(MakeChannel(eChannelMessages, 10007, "msg", 1000.0f, 1)).m_eCode,
            eCouldNotAllocateMemory);
  EXPECT_EQ(engine.GetChannelCount(), 0);

  // The reference rate comes from a continuous channel if there is one, otherwise from a digital
  // channel, and never from a port. The master rate is the highest rate seen, here 44000.
  ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelPort, 12000, "port", 44000.0f, 1)).IsOK());
  EXPECT_EQ(engine.GetReferenceSamplingRate(), 0.0);  // a port never sets it
  ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelDigital, 11001, "dig", 44000.0f, 1)).IsOK());
  EXPECT_EQ(engine.GetReferenceSamplingRate(), 44000.0);  // digital only
  ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelContinuous, 10001, "cont", 24000.0f, 100)).IsOK());
  EXPECT_EQ(engine.GetMasterSamplingRate(), 44000.0);
  EXPECT_EQ(engine.GetReferenceSamplingRate(), 24000.0);
  // The continuous channel runs at the reference rate, so its factor is 1. The digital channel's
  // factor is 24000 / 44000.
  EXPECT_DOUBLE_EQ(engine.FindChannelFifo(10001)->GetConvertContinuousTS(), 1.0);
  EXPECT_DOUBLE_EQ(engine.FindChannelFifo(11001)->GetConvertASDTS(), 24000.0 / 44000.0);
  EXPECT_EQ(engine.SetFeedBack(100), 4400u);
  // 100 samples at 1000 Hz are 0.1 s, which is 4400 ticks at the 44 kHz master rate.
  EXPECT_EQ(engine.SamplesToTimeStamp(100, 1000.0), 4400u);
  // At the master rate a sample count is its own time stamp, up to the clock's end.
  for (uint32_t samples : {0u, 1u, 3u, 44001u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu})
    EXPECT_EQ(engine.SamplesToTimeStamp(samples, 44000.0), samples) << samples;

  // The same id again keeps one FIFO with the new parameters.
  ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelContinuous, 10001, "renamed", 24000.0f, 100)).IsOK());
  // The count is 3: the port, the digital channel and the replaced continuous channel.
  EXPECT_EQ(engine.GetChannelCount(), 3);
  EXPECT_EQ(engine.FindChannelFifo(10001)->GetChannelParams()->GetName(), "renamed");
  // There is no slot 3, so the call fails with eEndOfFrame.
  EXPECT_EQ(engine.SetOutputSlot(3, CFileSavingParams()).m_eCode, eEndOfFrame);
}

TEST_F(CLoggingHandlerTest, TimeStampPlausibilityAndTheContinuousClock) {
  CLoggingHandler engine(nullptr, nullptr);
  ASSERT_TRUE(engine.Init(10, 0, nullptr).IsOK());
  ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelContinuous, 10001, "cont", 1000.0f, 10)).IsOK());
  ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelDigital, 11001, "dig", 1000.0f, 1)).IsOK());
  CChannelFifo* dig = engine.FindChannelFifo(11001);
  // Right after a reset, any time stamp passes, as for the first block of a file.
  dig->ResetTimeStampCheck();
  const uint16_t one = 1;
  EXPECT_EQ(engine.IsTSValid(20000000, dig, GetTickCount32()), 1);  // first block of a file passes
  struct SCase {
    int64_t delta;
    uint32_t laterMs;
    int valid;
  };
  // From a last stamp of 20,000,000: more than 10,000,000 ahead fails at once but passes after
  // 2000 ms. Exactly 10,000,000 ahead passes, and going back passes up to 1,000,000.
  const SCase cases[] = {
      {10000001, 0, 0}, {10000001, 2000, 1}, {10000000, 0, 1}, {-1000000, 0, 1}, {-1000001, 0, 0},
  };
  for (const SCase& c : cases) {
    dig->SetLastCheckedTimeStamp(20000000);
    dig->SetLastCheckedTick(GetTickCount32());
    m_clock.Advance(c.laterMs);
    EXPECT_EQ(engine.IsTSValid(static_cast<uint32_t>(20000000 + c.delta), dig, GetTickCount32()), c.valid)
        << c.delta << " after " << c.laterMs << " ms";
  }
  // The failed cases leave a flag set that stays set.
  EXPECT_TRUE(engine.IsInvalidTimeStampSeen());

  // A digital block ahead of the clock does not move it while a continuous
  // channel exists; a continuous block does.
  dig->ResetTimeStampCheck();
  engine.FindChannelFifo(10001)->ResetTimeStampCheck();
  const int16_t block[10] = {};
  // A 10-sample block at 100 moves the clock to its end, 110.
  ASSERT_TRUE(engine.SetData(10001, block, 10, 100, 0).IsOK());
  EXPECT_EQ(engine.GetCurrentTimeStamp(), 110u);
  ASSERT_TRUE(engine.SetData(11001, &one, 1, 500, 0).IsOK());
  EXPECT_EQ(engine.GetCurrentTimeStamp(), 110u);
  // Data for an id with no channel is refused with eNotCreated.
  EXPECT_EQ(engine.SetData(10005, block, 10, 100, 0).m_eCode, eNotCreated);
}

TEST_F(CLoggingHandlerTest, EventsBeforeTheClockAndDefinitionsAreKeptOnce) {
  CLoggingHandler engine(nullptr, nullptr);
  ASSERT_TRUE(engine.Init(10, 0, nullptr).IsOK());
  ASSERT_TRUE(engine.SetOutputSlot(eOutputMap, CFileSavingParams()).IsOK());
  uint8_t data[4] = {1, 0, 'X', 0};
  SKVEvent event{12, 'E', kKVEventByReference, 0, data};
  // The call succeeds, but at clock 0 the event is not kept.
  EXPECT_EQ(engine.AddEvent(&event).m_eCode, eOK);  // clock 0: dropped
  EXPECT_EQ(engine.AddEvent(nullptr).m_eCode, eNotCreated);
  uint8_t record[4] = {2, 0, 'C', 0};
  // A definition identical to the stored one returns eUnchanged. Changing its last byte makes it
  // new again.
  EXPECT_EQ(engine.SetChannelDefinition(1, 10001, record).m_eCode, eOK);
  EXPECT_EQ(engine.SetChannelDefinition(1, 10001, record).m_eCode, eUnchanged);
  record[3] = 1;
  EXPECT_EQ(engine.SetChannelDefinition(1, 10001, record).m_eCode, eOK);

  // The event carrying a definition has a 16-bit size with its 8-byte head:
  // 32,763 words (65,526 bytes) fit, 32,764 words (65,528 bytes) do not.
  for (const auto& [words, expected] : {std::pair<uint16_t, EStatusCode>{32763, eOK},
                                        std::pair<uint16_t, EStatusCode>{32764, eNoEnoughSpaceInBuffer},
                                        std::pair<uint16_t, EStatusCode>{65535, eNoEnoughSpaceInBuffer}}) {
    // The record starts with its length in words, low byte first, then the type 'C', the same
    // layout as the small record above.
    std::vector<uint8_t> big(2 * size_t(words), 0);
    big[0] = static_cast<uint8_t>(words);
    big[1] = static_cast<uint8_t>(words >> 8);
    big[2] = 'C';
    EXPECT_EQ(engine.SetChannelDefinition(2, words, big.data()).m_eCode, expected) << words;
  }
}

TEST_F(CLoggingHandlerTest, OfflineInputTakesEveryBlockAtItsTimeStamp) {
  // Far jumps at any pace, backwards too: a recording read from a file is not
  // a live clock.
  CLoggingHandler engine(nullptr, nullptr);
  // With offline input set, blocks bypass the plausibility check: the last checked stamp stays 0,
  // and all five blocks are queued even when stamps jump back.
  ASSERT_TRUE(engine.Init(10, 1, nullptr).IsOK());
  engine.SetOfflineInput(1);
  ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelContinuous, 10001, "cont", 1000.0f, 10)).IsOK());
  const int16_t block[10] = {};
  for (const uint32_t ts : {100u, 20000100u, 20000110u, 19000000u, 40000000u}) {
    EXPECT_TRUE(engine.SetData(10001, block, 10, ts, 0).IsOK()) << ts;
    EXPECT_EQ(engine.FindChannelFifo(10001)->GetLastCheckedTimeStamp(), 0u) << "no plausibility check";
  }
  EXPECT_FALSE(engine.IsInvalidTimeStampSeen());
  EXPECT_EQ(engine.FindChannelFifo(10001)->GetCount(), 5);

  // A mark handed on through the demultiplexer's sink is stamped in a copy:
  // the record read from the recording stays as it was.
  ASSERT_TRUE(engine.SetOutputSlot(eOutputMap, CFileSavingParams()).IsOK());
  CEngineSinkAdapter<CLoggingHandler> sink(engine);
  // A 14-byte mark record in the same layout: length in words, then its type.
  const std::array<uint8_t, 14> read = {14, 0, '8', 0, 0x11, 0x27, 7, 0, 0, 0, 0, 0, 0, 0};
  std::array<uint8_t, 14> record = read;
  sink.AddMark(record.data());
  EXPECT_EQ(record, read);
  EXPECT_EQ(sink.FirstFailure(), 0);
  // A block the engine refuses is kept as the sink's failure.
  std::vector<int16_t> tooLong(20000, 0);
  // The sink's SetData result is not read here. The refusal shows up only through FirstFailure.
  sink.SetData(10001, tooLong.data(), 20000, 50000000, 0);
  EXPECT_NE(sink.FirstFailure(), 0);
}

// Runs the engine's commands with a manual clock: the test sets the current
// time stamp and calls Process.
struct SCommandRun {
  // No time or size limit is set, so files split only on command. feedbackMs sets the window that
  // commands wait.
  explicit SCommandRun(const std::string& folder, const std::string& ext, uint32_t index, uint32_t feedbackMs)
      : engine(&headers, &listener) {
    EXPECT_TRUE(engine.Init(10, 1, nullptr).IsOK());
    EXPECT_TRUE(engine.AddChannel(MakeChannel(eChannelContinuous, 10001, "c", 24000.0f, 240)).IsOK());
    CFileSavingParams p;
    p.SetFilePath(folder);
    p.SetFileName("NewFile");
    p.SetFileExt(ext);
    p.SetIndex(index);
    p.SetMaxFileTime(0);
    p.SetMaxFileSize(0);
    EXPECT_TRUE(engine.SetOutputSlot(eOutputMap, p).IsOK());
    engine.SetFeedBack(feedbackMs);
  }
  // Process runs the commands whose time has come by the stamp just set.
  void At(uint32_t ts) {
    engine.SetCurrentTimeStamp(ts);
    EXPECT_TRUE(engine.Process().IsOK());
  }
  CFileSerializable headers;
  CRecordingListener listener;
  CLoggingHandler engine;
};

TEST_F(CLoggingHandlerTest, FileNamesAndListFiles) {
  struct SCase {
    const char* ext;
    uint32_t index;
    const char* first;
    const char* second;
    const char* list;
  };
  // Index 0 numbers the files from 0001, while kNoIndex reuses one name. The list extension is
  // .lsx only for lowercase ".mpx", and .lsm otherwise.
  const SCase cases[] = {
      {".map", 0, "NewFile0001.map", "NewFile0002.map", "iewFile0001.lsm"},
      {".map", CFileSavingParams::kNoIndex, "NewFile.map", "NewFile.map", "iewFile.lsm"},
      {".mpx", 0, "NewFile0001.mpx", "NewFile0002.mpx", "iewFile0001.lsx"},
      {".MPX", 0, "NewFile0001.MPX", "NewFile0002.MPX", "iewFile0001.lsm"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.first);
    CTempDir dir;
    const std::string folder = dir.Path() + "/";
    SCommandRun run(folder, c.ext, c.index, 0);
    ASSERT_TRUE(run.engine.OpenFileAt(10).IsOK());
    run.At(10);
    EXPECT_EQ(run.engine.GetCurrentFileName(), folder + c.first);
    // The close at 20 and the reopen at 21 both run at the next At(30).
    ASSERT_TRUE(run.engine.CloseFileAt(20).IsOK());
    ASSERT_TRUE(run.engine.OpenFileAt(21).IsOK());
    run.At(30);
    ASSERT_TRUE(run.engine.CloseFileAt(40).IsOK());
    run.At(40);
    EXPECT_EQ(run.engine.GetListFileName(), folder + c.list);
    const SListFile list = ReadListFile(folder + c.list);
    // The list names each file once it has been closed.
    EXPECT_EQ(list.entries, (std::vector<std::string>{folder + c.first, folder + c.second}));
    EXPECT_TRUE(ReadMapFileBack(folder + c.second).closed);
    EXPECT_EQ(ReadMapFileBack(folder + c.second).version.mapFormat, std::string(c.ext) == ".mpx" ? 4 : 3);

    // After Reset the next file starts a new list file.
    run.engine.Reset();
    // Reset forgets the list file, so the next open starts a new one holding only that file.
    EXPECT_EQ(run.engine.GetListFileName(), "");
    ASSERT_TRUE(run.engine.OpenFileAt(50).IsOK());
    run.At(50);
    ASSERT_TRUE(run.engine.CloseFileAt(60).IsOK());
    run.At(60);
    EXPECT_EQ(ReadListFile(run.engine.GetListFileName()).entries.size(), 1u);
  }
}

// Dropping the engine's outputs removes the file being written, which the
// list never named (it names the files closed whole); the file closed before
// stays, and so does its line.
TEST_F(CLoggingHandlerTest, AbandonedFileLeavesNothingAndTheListNamesTheFilesBefore) {
  CTempDir dir;
  const std::string folder = dir.Path() + "/";
  SCommandRun run(folder, ".map", 0, 0);
  ASSERT_TRUE(run.engine.OpenFileAt(10).IsOK());
  run.At(10);
  ASSERT_TRUE(run.engine.CloseFileAt(20).IsOK());
  ASSERT_TRUE(run.engine.OpenFileAt(21).IsOK());
  run.At(30);
  // Only the first file is closed whole at this point, so the list names it alone.
  const std::vector<std::string> whole{folder + "NewFile0001.map"};
  EXPECT_EQ(ReadListFile(folder + "iewFile0001.lsm").entries, whole);
  EXPECT_FALSE(std::filesystem::exists(folder + "NewFile0002.map"));  // not whole yet
  run.engine.AbandonOutputFiles();
  EXPECT_TRUE(ReadMapFileBack(folder + "NewFile0001.map").closed);
  EXPECT_EQ(ReadListFile(folder + "iewFile0001.lsm").entries, whole);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 2u) << "the first file and the list";
}

// A run whose first file is dropped leaves the data file and the list of an
// earlier run under those names as they were.
TEST_F(CLoggingHandlerTest, AbandonedFirstFileLeavesTheEarlierFilesAsTheyWere) {
  CTempDir dir;
  const std::string folder = dir.Path() + "/";
  WriteFileText(folder + "NewFile0001.map", "earlier recording");
  WriteFileText(folder + "iewFile0001.lsm", "earlier list\n");
  SCommandRun run(folder, ".map", 0, 0);
  ASSERT_TRUE(run.engine.OpenFileAt(10).IsOK());
  run.At(30);
  // The dropped first file leaves the earlier data and list files untouched, and nothing else is
  // created.
  run.engine.AbandonOutputFiles();
  run.engine.RemoveAllChannels();
  EXPECT_EQ(ReadFileText(folder + "NewFile0001.map"), "earlier recording");
  EXPECT_EQ(ReadFileText(folder + "iewFile0001.lsm"), "earlier list\n");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 2u);
}

TEST_F(CLoggingHandlerTest, CommandsWaitOneFeedbackWindowAndNotifyWithTheSameName) {
  CTempDir dir;
  // A 100 ms window at 24 kHz is 2400 samples, so commands at 1000 run at 1000 + 2400 = 3400, and
  // 3399 is one short.
  SCommandRun run(dir.Path() + "/", ".map", 0, 100);  // 2400 samples at 24 kHz
  ASSERT_EQ(run.engine.GetFeedBackSamples(), 2400u);
  ASSERT_TRUE(run.engine.StartAcquisitionAt(1000).IsOK());
  ASSERT_TRUE(run.engine.OpenFileAt(1000).IsOK());
  run.At(3399);
  EXPECT_FALSE(run.engine.IsSaving());
  run.At(3400);
  EXPECT_TRUE(run.engine.IsSaving());
  // Without data the stop is told at once; the close waits for its command.
  ASSERT_TRUE(run.engine.StopAcquisitionAt(5000).IsOK());
  EXPECT_EQ(run.engine.GetCurrentTimeStamp(), 7400u);
  EXPECT_TRUE(run.engine.Process().IsOK());
  EXPECT_FALSE(run.engine.IsSaving());
  const std::string name = dir.Path() + "/NewFile0001.map";
  EXPECT_EQ(run.listener.events,
            (std::vector<std::string>{"acquisition started @1000", "opened " + name + " @1000",
                                      "saving disabled @3400", "acquisition stopped", "closed " + name + " @5000"}));
}

// Input read from a recording that stops where the clock ends (stamps up to
// the last time stamp there is, within a feedback window of it): the close
// still runs at the stop, and the file holds every block and event. An event
// stamped after the stop is never written: it is counted lost.
TEST_F(CLoggingHandlerTest, OfflineInputEndingAtTheClocksEndClosesItsFileWhole) {
  // The second start lies near the end of the 32-bit clock. first + 1200 is still UINT32_MAX -
  // 300, so no stamp wraps.
  for (const uint32_t first : {1000u, UINT32_MAX - 1500u}) {
    SCOPED_TRACE(first);
    CTempDir out;
    CFileSerializable headers;
    CRecordingListener listener;
    CLoggingHandler engine(&headers, &listener);
    ASSERT_TRUE(engine.Init(10, 1, nullptr).IsOK());
    engine.SetOfflineInput(1);
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelContinuous, 10001, "c", 1000.0f, 100)).IsOK());
    ASSERT_TRUE(engine.AddChannel(MakeChannel(eChannelDigital, 11001, "d", 1000.0f, 1)).IsOK());
    ASSERT_TRUE(
        engine.SetOutputSlot(eOutputMap, MakeSaving(out.Path() + "/", "rec", ".map", CFileSavingParams::kNoIndex, 0, 0))
            .IsOK());
    // 1000 ms at 1000 Hz makes the window 1000 samples.
    engine.SetFeedBack(1000);
    ASSERT_TRUE(engine.StartAcquisitionAt(first).IsOK());
    ASSERT_TRUE(engine.OpenFileAt(first).IsOK());
    const int16_t block[100] = {};
    // Ten 100-sample blocks cover first to first + 999, each with one digital value 50 samples in.
    for (uint32_t s = 0; s < 10; ++s) {
      ASSERT_TRUE(engine.SetData(10001, block, 100, first + 100 * s, 0).IsOK());
      const uint16_t value = s % 2;
      ASSERT_TRUE(engine.SetData(11001, &value, 1, first + 100 * s + 50, 0).IsOK());
      ASSERT_TRUE(engine.Process().IsOK());
    }
    const uint16_t late = 1;
    // This value falls after the stop at first + 999, so it is counted as lost outside the file.
    ASSERT_TRUE(engine.SetData(11001, &late, 1, first + 1200, 0).IsOK());
    const uint32_t last = first + 999;
    ASSERT_TRUE(engine.CloseFileAt(last).IsOK());
    ASSERT_TRUE(engine.StopAcquisitionAt(last).IsOK());
    ASSERT_TRUE(engine.Process().IsOK());
    EXPECT_FALSE(engine.IsSaving());
    EXPECT_FALSE(engine.HasFailed());
    EXPECT_EQ(engine.GetEventLoss().outside, 1u);
    EXPECT_EQ(engine.GetEventLoss().Total(), 1u);
    const std::string closed = "closed " + out.File("rec.map") + " @" + std::to_string(last);
    EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), closed), listener.events.end())
        << ::testing::PrintToString(listener.events);

    const SReadMapFile file = ReadMapFileBack(out.File("rec.map"));
    ASSERT_TRUE(file.closed);
    size_t samples = 0, events = 0;
    for (const SReadData& d : file.data) {
      if (d.type != '5') continue;
      // Each data record ends with two time-stamp words, so the sample count is the word count
      // minus 2.
      if (d.id == 10001) samples += d.words.size() - 2;
      if (d.id == 11001) ++events;
    }
    EXPECT_EQ(samples, 1000u);
    EXPECT_EQ(events, 10u);
  }
}

TEST_F(CLoggingHandlerTest, OverwriteRecreatesTheFileAndOpenWritesNoDataBeforeStart) {
  CTempDir dir;
  SCommandRun run(dir.Path() + "/", ".map", 0, 0);
  const int16_t block[240] = {};
  // An Open command opens the file without starting to save, so the block at 240 is not written.
  ASSERT_TRUE(run.engine.GetControl()->AddCommand(10, Open).IsOK());
  run.At(10);
  ASSERT_TRUE(run.engine.SetData(10001, block, 240, 240, 0).IsOK());
  ASSERT_TRUE(run.engine.Process().IsOK());
  ASSERT_TRUE(run.engine.GetControl()->AddCommand(480, Close).IsOK());
  run.At(480);
  const SReadMapFile opened = ReadMapFileBack(dir.Path() + "/NewFile0001.map");
  EXPECT_TRUE(opened.closed);
  EXPECT_TRUE(opened.data.empty());

  // Overwrite recreates the same file and saves the block at 500. It adds no list line.
  ASSERT_TRUE(run.engine.GetControl()->AddCommand(500, Overwrite).IsOK());
  run.At(500);
  ASSERT_TRUE(run.engine.SetData(10001, block, 240, 500, 0).IsOK());
  ASSERT_TRUE(run.engine.CloseFileAt(900).IsOK());
  run.At(900);
  EXPECT_EQ(ReadMapFileBack(dir.Path() + "/NewFile0001.map").data.size(), 1u);
  EXPECT_EQ(ReadListFile(run.engine.GetListFileName()).entries.size(), 1u);  // Overwrite adds no line
}

// Saving ends when the disk runs short, as a failure that says so: the file
// cut short never takes its name, and an earlier file of that name stays.
TEST_F(CLoggingHandlerTest, LowDiskSpaceEndsSavingAsAFailure) {
  CTempDir dir;
  SCommandRun run(dir.Path() + "/", ".map", 0, 0);
  const std::string name = dir.Path() + "/NewFile0001.map";
  WriteFileText(name, "earlier");
  uint64_t freeBytes = 1ull << 40;
  run.engine.GetControl()->SetDiskSpaceProbe([&](const std::string&, uint64_t& bytes) {
    bytes = freeBytes;
    return true;
  });
  ASSERT_TRUE(run.engine.OpenFileAt(100).IsOK());
  run.At(100);
  const int16_t block[240] = {};
  ASSERT_TRUE(run.engine.SetData(10001, block, 240, 100, 0).IsOK());
  // The first check sees plenty of free space, so this block is saved.
  ASSERT_TRUE(run.engine.ControlStep().IsOK());
  ASSERT_TRUE(run.engine.Process().IsOK());

  // The next check sees 29 MiB. Process then returns the disk-full status, closes at 580 (the
  // block at 340 plus 240 samples) and removes the cut file, leaving the earlier one.
  freeBytes = 29ull << 20;  // below the 30 MB minimum
  ASSERT_TRUE(run.engine.SetData(10001, block, 240, 340, 0).IsOK());
  run.listener.events.clear();
  ASSERT_TRUE(run.engine.ControlStep().IsOK());
  const SStatus status = run.engine.Process();
  EXPECT_EQ(status.m_eCode, StatusFromFileCause(eCauseDiskFull));
  EXPECT_EQ(run.engine.GetLastFailure().m_eCode, StatusFromFileCause(eCauseDiskFull));
  EXPECT_EQ(DescribeStatus(run.engine.GetLastFailure()),
            "Less than the 30 MB the writer keeps free is left on the disk.");
  EXPECT_FALSE(run.engine.IsSaving());
  EXPECT_EQ(run.listener.events,
            (std::vector<std::string>{"saving disabled @580", "closed " + name + " @580", "error 19"}));
  EXPECT_EQ(FolderContents(dir.Path()), (std::map<std::string, std::string>{{"NewFile0001.map", "earlier"}}));

  // A single request, not one per step.
  ASSERT_TRUE(run.engine.ControlStep().IsOK());
  EXPECT_EQ(run.engine.GetCommandsFifo()->GetCount(), 0);
}

TEST_F(CLoggingHandlerTest, LowDiskSpaceContinuesInTheNextFolderWithoutLoss) {
  CTempDir dir, next;
  SCommandRun run(dir.Path() + "/", ".map", 0, 0);
  CFileSavingParams p = run.engine.GetOutputSlotParams(eOutputMap);
  // A second folder lets a low-space check continue there instead of failing.
  p.AddDirectory(next.Path() + "/");
  ASSERT_TRUE(run.engine.SetOutputSlot(eOutputMap, p).IsOK());
  uint64_t freeBytes = 1ull << 40;
  run.engine.GetControl()->SetDiskSpaceProbe([&](const std::string&, uint64_t& bytes) {
    bytes = freeBytes;
    return true;
  });
  ASSERT_TRUE(run.engine.OpenFileAt(100).IsOK());
  run.At(100);
  int16_t block[240];
  for (int i = 0; i < 240; ++i) block[i] = static_cast<int16_t>(i);
  ASSERT_TRUE(run.engine.SetData(10001, block, 240, 100, 0).IsOK());
  // One byte free makes this check ask for a folder change at 340, between the two blocks.
  freeBytes = 1;
  ASSERT_TRUE(run.engine.ControlStep().IsOK());  // change at 340, inside no block
  ASSERT_TRUE(run.engine.SetData(10001, block, 240, 340, 0).IsOK());
  ASSERT_TRUE(run.engine.Process().IsOK());
  EXPECT_TRUE(run.engine.IsSaving());
  ASSERT_TRUE(run.engine.CloseFileAt(580).IsOK());
  ASSERT_TRUE(run.engine.Process().IsOK());
  // Every sample once, in one file or the other.
  std::vector<uint32_t> times;
  for (const std::string& path : {dir.File("NewFile0001.map"), next.File("NewFile0002.map")}) {
    const SReadMapFile file = ReadMapFileBack(path);
    EXPECT_TRUE(file.closed);
    for (const auto& d : file.data) {
      // The time stamp is stored as two words, low word first.
      const uint32_t ts = d.words[d.words.size() - 2] | (uint32_t{d.words.back()} << 16);
      for (uint32_t i = 0; i + 2 < d.words.size(); ++i) times.push_back(ts + i);
    }
  }
  ASSERT_EQ(times.size(), 480u);
  // The samples run 100 to 579 with none missing or repeated across the two files.
  for (uint32_t i = 0; i < 480; ++i) EXPECT_EQ(times[i], 100 + i);
  EXPECT_EQ(ReadListFile(run.engine.GetListFileName()).entries,
            (std::vector<std::string>{dir.File("NewFile0001.map"), next.File("NewFile0002.map")}));
}

TEST_F(CLoggingHandlerTest, UnmeasurableDiskSpacePasses) {
  CTempDir dir;
  SCommandRun run(dir.Path() + "/", ".map", 0, 0);
  // A probe that cannot measure is treated as enough space, so no command is queued.
  run.engine.GetControl()->SetDiskSpaceProbe([](const std::string&, uint64_t&) { return false; });
  ASSERT_TRUE(run.engine.OpenFileAt(100).IsOK());
  run.At(100);
  ASSERT_TRUE(run.engine.ControlStep().IsOK());
  EXPECT_EQ(run.engine.GetCommandsFifo()->GetCount(), 0);
  EXPECT_TRUE(run.engine.IsSaving());
}

TEST_F(CLoggingHandlerTest, AFileThatCannotBeWrittenIsAFailure) {
  CTempDir dir;
  // The first file name points to /dev/full, so writing it fails with the disk-full cause.
  std::filesystem::create_symlink("/dev/full", dir.File("NewFile0001.map"));
  SCommandRun run(dir.Path() + "/", ".map", 0, 0);
  ASSERT_TRUE(run.engine.OpenFileAt(100).IsOK());
  run.engine.SetCurrentTimeStamp(100);
  const SStatus status = run.engine.Process();
  EXPECT_EQ(status.m_eCode, StatusFromFileCause(eCauseDiskFull));
  EXPECT_TRUE(run.engine.HasFailed());
  EXPECT_FALSE(run.engine.IsSaving());
  EXPECT_EQ(run.listener.events.back(), "error 19");

  // Headers that write nothing: the first data written fails.
  struct CNoHeaders : CFileSerializable {
    SStatus WriteHeadersNow(CLoggingHandler*, SOutputSlot*, uint32_t, uint32_t*, CHashTable*) override {
      return SStatus(eOK);
    }
  } noHeaders;
  CRecordingListener listener;
  CLoggingHandler drained(&noHeaders, &listener);
  ASSERT_TRUE(drained.Init(10, 1, nullptr).IsOK());
  ASSERT_TRUE(drained.AddChannel(MakeChannel(eChannelContinuous, 10001, "c", 1000.0f, 10)).IsOK());
  ASSERT_TRUE(drained.SetOutputSlot(eOutputMap, MakeSaving(dir.Path() + "/", "NewFile", ".map", 0, 0, 0)).IsOK());
  ASSERT_TRUE(drained.OpenFileAt(100).IsOK());
  drained.SetCurrentTimeStamp(100);
  ASSERT_TRUE(drained.Process().IsOK());
  EXPECT_TRUE(drained.IsSaving());
  const int16_t block[10] = {};
  ASSERT_TRUE(drained.SetData(10001, block, 10, 100, 0).IsOK());
  // The data are held in memory; closing the file passes them on and fails.
  ASSERT_TRUE(drained.Process().IsOK());
  ASSERT_TRUE(drained.CloseFileAt(110).IsOK());
  drained.SetCurrentTimeStamp(110);
  EXPECT_EQ(drained.Process().m_eCode, StatusFromFileCause(eCauseDiskFull));
  EXPECT_EQ(drained.GetLastFailure().m_eCode, StatusFromFileCause(eCauseDiskFull));
  EXPECT_EQ(listener.events.back(), "error 19");

  CTempDir missing;
  // A folder that does not exist makes the open fail and marks the engine failed.
  SCommandRun nowhere(missing.Path() + "/no/such/folder/", ".map", 0, 0);
  ASSERT_TRUE(nowhere.engine.OpenFileAt(100).IsOK());
  nowhere.engine.SetCurrentTimeStamp(100);
  EXPECT_FALSE(nowhere.engine.Process().IsOK());
  EXPECT_TRUE(nowhere.engine.HasFailed());
}

}  // namespace
