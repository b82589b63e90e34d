/*
 * Tests how CLoggingControl turns manual requests, trigger and advanced pulses, and split checks
 * into time-stamped commands in a commands FIFO. SRig gives each test a control wired to its own
 * FIFOs, plus an engine holding the trigger channel. Begin must run before any request, because it
 * sets the mode and then calls Init. Take drains the FIFO, and tests compare the (time stamp,
 * command) pairs. The split tests use a real file and a replaceable disk-space probe; some also
 * fix the clock to check how often a spaced probe is asked.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/CommandsFifo.h"
#include "engine/DigitalChannelFifo.h"
#include "engine/FileHandler.h"
#include "engine/FileSavingParams.h"
#include "engine/LoggingControl.h"
#include "engine/LoggingHandler.h"
#include "platform/Clock.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TraceFixture.h"

namespace {

using SCommand = std::pair<uint32_t, int32_t>;

// A control over its own commands FIFO, trigger and advanced FIFOs, driven
// through an engine that only supplies the master rate.
struct SRig {
  // Every FIFO holds 100 entries and must be created before use. The engine is given the 1000 Hz
  // trigger channel so it has a rate to report.
  SRig()
      : m_commands(100),
        m_trigger(MakeChannel(eChannelDigital, 11001, "trigger", 1000.0f, 1), 100),
        m_advanced(MakeChannel(eChannelDigital, 11002, "advanced", 1000.0f, 1), 100),
        m_engine(nullptr, nullptr) {
    m_commands.Create();
    m_trigger.Create();
    m_advanced.Create();
    m_engine.Init(10, 0, nullptr);
    m_engine.AddChannel(MakeChannel(eChannelDigital, 11001, "trigger", 1000.0f, 1));
  }
  // The saving parameters are set before Init so the control starts in the requested mode and
  // trigger polarity.
  void Begin(int32_t type, int32_t triggerOnUp = 1) {
    m_params.SetType(type);
    m_params.SetTriggerOnUp(triggerOnUp);
    m_control.Init(&m_params, &m_trigger, &m_commands, &m_advanced, nullptr);
  }
  // Pops every queued command, so the next Take sees only commands added after this call.
  std::vector<SCommand> Take() {
    std::vector<SCommand> taken;
    uint32_t ts = 0;
    int32_t command = 0;
    while (m_commands.PopCommand(&ts, &command)) taken.push_back({ts, command});
    return taken;
  }
  void Trigger(uint32_t ts, uint16_t value) { m_trigger.SetData(11001, &value, 1, ts, 0); }
  void Advanced(uint32_t ts, uint16_t value) { m_advanced.SetData(11002, &value, 1, ts, 0); }
  // The default now of 1,000,000 is far past every pulse in these tests, so no queued pulse is
  // held back.
  void Step(uint32_t now = 1000000) { EXPECT_TRUE(m_control.ProcessTriggers(0, now, &m_engine).IsOK()); }

  CFileSavingParams m_params;
  CCommandsFifo m_commands;
  CDigitalChannelFifo m_trigger;
  CDigitalChannelFifo m_advanced;
  CLoggingHandler m_engine;
  CLoggingControl m_control;
};

class CControlTest : public CTraceTest {};

// In manual mode a second open while one is pending is dropped, but each acquisition request is
// queued. Enabling saving after a close queues StartOpen.
TEST_F(CControlTest, ManualRequestsAndTheEmissionRule) {
  SRig r;
  r.Begin(eManual);
  EXPECT_TRUE(r.m_control.OnOpenFile(10).IsOK());
  EXPECT_TRUE(r.m_control.OnOpenFile(20).IsOK());  // a repeat is dropped
  EXPECT_TRUE(r.m_control.OnStartAcquisition(30).IsOK());
  EXPECT_TRUE(r.m_control.OnStartAcquisition(40).IsOK());  // acquisition commands always go
  EXPECT_TRUE(r.m_control.OnCloseFile(50).IsOK());
  EXPECT_TRUE(r.m_control.OnEnableSaving(60).IsOK());
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{{10, StartOpen}, {30, StartAcquisition}, {40, StartAcquisition},
                                           {50, StopClose}, {60, StartOpen}}));
  // A control that was never given Init refuses requests with eNotCreated.
  CLoggingControl unset;
  EXPECT_EQ(unset.OnOpenFile(1).m_eCode, eNotCreated);
}

// In trigger mode, enabling saving discards the Close queued at 5 and leaves only EnableSaving.
TEST_F(CControlTest, EnablingSavingInTriggerModeDropsPendingCommands) {
  SRig r;
  r.Begin(eTrigger);
  r.m_control.AddCommand(5, Close);
  EXPECT_TRUE(r.m_control.OnEnableSaving(10).IsOK());
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{{10, EnableSaving}}));
}

TEST_F(CControlTest, TriggerSequences) {
  struct SCase {
    int32_t type;
    int32_t onUp;
    std::vector<uint16_t> values;
    std::vector<int32_t> commands;
  };
  // The cases differ in the commands after the third value. In trigger mode each rising value
  // gives StartOpen and each falling value StopClose. With eTrigAdvConfirm the second rise gives
  // Overwrite then Start instead of StartOpen. With onUp 0 the polarity is reversed, and a value
  // of 7 is ignored.
  const SCase cases[] = {
      {eTrigger, 1, {1, 0, 1}, {StartOpen, StopClose, StartOpen}},
      {eTrigAdvConfirm, 1, {1, 0, 1}, {StartOpen, StopClose, Overwrite, Start}},
      {eTrigger, 0, {0, 1}, {StartOpen, StopClose}},
      {eTrigger, 1, {1, 7, 0}, {StartOpen, StopClose}},  // other values are passed over
  };
  for (const SCase& c : cases) {
    SRig r;
    r.Begin(c.type, c.onUp);
    // Saving is enabled and its command drained, so only the commands that come from trigger
    // values are compared.
    r.m_control.OnEnableSaving(1);
    r.Take();
    // The values arrive at time stamps 100, 200, 300 and so on.
    for (size_t i = 0; i < c.values.size(); ++i) r.Trigger(static_cast<uint32_t>(100 * (i + 1)), c.values[i]);
    for (size_t i = 0; i < c.values.size() + 2; ++i) r.Step();  // extra steps handle nothing twice
    std::vector<int32_t> commands;
    for (const auto& [ts, command] : r.Take()) commands.push_back(command);
    EXPECT_EQ(commands, c.commands) << "type " << c.type;
  }
}

// With the trigger up at 100, an advanced pulse at 200 closes and reopens at its own time stamp,
// 200.
TEST_F(CControlTest, AdvancedPulses) {
  SRig r;
  r.Begin(eTrigAdvNoConfirm);
  r.m_control.OnEnableSaving(1);
  r.Take();
  r.Trigger(100, 1);
  r.Advanced(200, 1);
  r.Step();
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{{100, StartOpen}, {200, StopClose}, {200, StartOpen}}));
  // Not yet due: a block waits one delay.
  r.Advanced(300, 0);
  r.Trigger(400, 0);
  // The first argument acts as a delay. The trigger fall at 400 is due at 400 + 100 = 500, so
  // nothing comes out at 450. At 500 it gives StopClose stamped 400, while the advanced fall at
  // 300 adds no command.
  EXPECT_TRUE(r.m_control.ProcessTriggers(100, 450, &r.m_engine).IsOK());
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{}));
  EXPECT_TRUE(r.m_control.ProcessTriggers(100, 500, &r.m_engine).IsOK());
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{{400, StopClose}}));
  // Closed, no confirmation: a pulse opens and closes at once.
  r.Advanced(600, 1);
  // With the file closed and no confirmation mode, a single advanced pulse gives Open and Close at
  // the same time stamp.
  r.Step();
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{{600, Open}, {600, Close}}));
}

// The arguments used here are the time and size limits, the minimum free space in KB (30 * 1024,
// that is 30 MB), the file's start and current time stamps, the rate, the file and the slot.
TEST_F(CControlTest, SplitByTimeAndFreeSpace) {
  SRig r;
  r.Begin(eManual);
  CTempDir dir;
  CFileHandler file;
  ASSERT_TRUE(file.Create(dir.File("f.map")).IsOK());
  uint64_t freeBytes = 1ull << 40;
  r.m_control.SetDiskSpaceProbe([&](const std::string&, uint64_t& bytes) {
    bytes = freeBytes;
    return true;
  });
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 5000000, 0, 24000.0, &file, 0);
  EXPECT_TRUE(r.Take().empty());  // no limits, no split
  // At 24000 Hz a one-unit time limit is reached after 1,440,000 ticks (60 seconds). 1000 +
  // 1,439,999 is one tick short.
  r.m_control.CheckSplit(1, 0, 30 * 1024, 1000, 1000 + 1439999, 0, 24000.0, &file, 0);
  EXPECT_TRUE(r.Take().empty());
  r.m_control.CheckSplit(1, 0, 30 * 1024, 1000, 1000 + 1440000, 0, 24000.0, &file, 0);
  // The split closes at the current time stamp and reopens one tick later.
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{{1441000, StopClose}, {1441001, StartOpen}}));
  r.m_control.CheckSplit(1, 0, 30 * 1024, 1000, 1000 + 2000000, 0, 24000.0, &file, 0);
  // A split stays pending until cleared. The test clears m_bSplitPending directly in place of a
  // completed split.
  EXPECT_TRUE(r.Take().empty());  // the first split has not completed
  r.m_control.CheckSplit(1, 0, 30 * 1024, 1000, 1000, 0, 0.0, &file, 0);
  r.m_control.m_bSplitPending = 0;
  r.m_control.CheckSplit(1, 0, 30 * 1024, 0, 9000000, 0, 0.0, &file, 0);
  EXPECT_TRUE(r.Take().empty());  // no rate: no time test

  // Size: whole megabytes written against the limit.
  r.m_control.m_bSplitPending = 0;
  const std::vector<uint8_t> megabyte(1u << 20, 0);
  // One byte short of a whole megabyte does not reach a size limit of 1. The extra byte written
  // next completes it.
  ASSERT_TRUE(file.Write(megabyte.data(), static_cast<uint32_t>(megabyte.size()) - 1).IsOK());
  r.m_control.CheckSplit(0, 1, 30 * 1024, 0, 500, 0, 24000.0, &file, 0);
  EXPECT_TRUE(r.Take().empty());
  ASSERT_TRUE(file.Write(megabyte.data(), 1).IsOK());
  // The same check on slot 1 gives nothing. On slot 0 at 700 it splits.
  r.m_control.CheckSplit(0, 1, 30 * 1024, 0, 600, 0, 24000.0, &file, 1);
  EXPECT_TRUE(r.Take().empty());  // the CED slot has no size
  r.m_control.CheckSplit(0, 1, 30 * 1024, 0, 700, 0, 24000.0, &file, 0);
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{{700, StopClose}, {701, StartOpen}}));

  r.m_control.m_bSplitPending = 0;
  // Free space is one byte under 30 MiB. The check at 77 asks for a folder change, and the check
  // at 78 adds nothing more.
  freeBytes = (30ull << 20) - 1;
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 77, 0, 24000.0, &file, 0);
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 78, 0, 24000.0, &file, 0);
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{{77, ChangeDirectory}}));
}

// The file system's probe is asked only now and then; the minimum must still
// be found at the check where the free space drops below it.
TEST_F(CControlTest, ASpacedProbeFindsTheMinimumAtTheSameCheck) {
  // The manual clock means the probe's spacing depends only on the test's Advance calls.
  CManualClock clock;
  CScopedClock scope(clock);
  SRig r;
  r.Begin(eManual);
  CTempDir dir;
  CFileHandler file;
  ASSERT_TRUE(file.Create(dir.File("f.map")).IsOK());
  // A disk only this file fills: 130 MiB free at the start, 30 MiB minimum.
  int asked = 0;
  r.m_control.SetDiskSpaceProbe(
      [&](const std::string&, uint64_t& bytes) {
        ++asked;
        // Free space falls as the file grows, so the probe must be asked again before the drop
        // below the minimum is seen.
        bytes = (130ull << 20) - file.GetBytesWritten64();
        return true;
      },
      true);
  // Each chunk is a quarter MiB. After 400 chunks exactly 30 MiB are free, which is not below the
  // minimum. After 401 chunks 29.75 MiB are free, so the check at 401 must fire.
  const std::vector<uint8_t> chunk(256 << 10, 0);
  // After k chunks 130 MiB - k/4 MiB are free: below 30 MiB from k = 401.
  uint32_t check = 0;
  for (; check < 1000; ++check) {
    r.m_control.CheckSplit(0, 0, 30 * 1024, 0, check, 0, 24000.0, &file, 0);
    const std::vector<SCommand> taken = r.Take();
    if (!taken.empty()) {
      EXPECT_EQ(taken, (std::vector<SCommand>{{check, ChangeDirectory}}));
      break;
    }
    ASSERT_TRUE(file.Write(chunk.data(), static_cast<uint32_t>(chunk.size())).IsOK());
  }
  EXPECT_EQ(check, 401u);
  EXPECT_LT(asked, 40);  // far fewer than the 402 checks
}

// The probe records each folder it is asked about, to count calls and show which folder was
// measured.
TEST_F(CControlTest, ASpacedProbeIsAskedAgainAfterASecondAFolderChangeOrBelowTheMinimum) {
  CManualClock clock;
  CScopedClock scope(clock);
  SRig r;
  r.Begin(eManual);
  CTempDir dir;
  CFileHandler file;
  ASSERT_TRUE(file.Create(dir.File("f.map")).IsOK());
  uint64_t freeBytes = 1ull << 40;
  std::vector<std::string> asked;
  r.m_control.SetDiskSpaceProbe(
      [&](const std::string& folder, uint64_t& bytes) {
        asked.push_back(folder);
        bytes = freeBytes;
        return true;
      },
      true);
  // The folder passed to the probe comes from the saving parameters' path.
  r.m_params.SetFilePath("/a/");
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 10, 0, 24000.0, &file, 0);
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 11, 0, 24000.0, &file, 0);
  // The check at 11 reuses the answer from 10.
  EXPECT_EQ(asked.size(), 1u);
  // Another program fills the disk: seen once a second has passed.
  freeBytes = 29ull << 20;
  // After 999 ms the old answer still stands. One more millisecond makes the check at 13 probe and
  // see 29 MiB.
  clock.Advance(999);
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 12, 0, 24000.0, &file, 0);
  EXPECT_TRUE(r.Take().empty());
  clock.Advance(1);
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 13, 0, 24000.0, &file, 0);
  EXPECT_EQ(r.Take(), (std::vector<SCommand>{{13, ChangeDirectory}}));
  // Below the minimum every check asks; so does a new folder.
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 14, 0, 24000.0, &file, 0);
  EXPECT_EQ(asked.size(), 3u);
  freeBytes = 1ull << 40;
  r.m_params.SetFilePath("/b/");
  // The new folder forces a probe at 15. At 16 the answer for /b/ is recent and plentiful, so no
  // call is made.
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 15, 0, 24000.0, &file, 0);
  r.m_control.CheckSplit(0, 0, 30 * 1024, 0, 16, 0, 24000.0, &file, 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"/a/", "/a/", "/a/", "/b/"}));
}

}  // namespace
