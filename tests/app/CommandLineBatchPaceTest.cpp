// The command-line batch in this process, on a headless loop with a manual
// clock: the clock moves only while the loop waits, so it shows how long the
// batch sat waiting for its timers between the documents.

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/SorvaleApp.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

TEST(CommandLineBatchPace, DocumentsFollowEachOtherWithoutWaitingForTheConvertTimer) {
  CScopedProgramHome home;
  CTempDir dir;
  for (const char* name : {"a.map", "b.map"})
    ASSERT_EQ(RunProgram(MakeRecordingBinary(), {dir.File(name), "--channels", "2", "--seconds", "0.05"}).exitCode, 0);
  CScriptedShell shell;
  CScopedShell useShell{shell};
  CManualClock clock;
  CHeadlessEventLoop loop{clock};
  {
    CSorvaleApp app(loop);
    SCommandLine line;
    line.mode = EStartMode::eBatch;
    line.batchFiles = {dir.File("a.map"), dir.File("b.map")};
    line.batchFormat = eBatchBinMatrix;
    line.batchFolder = dir.Path();
    const uint64_t start = clock.NowMs();
    app.InitInstance(line);
    for (int ms = 0; ms < 10000 && shell.reportLines.size() < 2; ++ms) loop.RunFor(1);
    // Two documents, each started at once and followed at once when it
    // reported: the 100 ms timer between them never had to fire.
    EXPECT_LT(clock.NowMs() - start, 100u);
  }
  EXPECT_TRUE(FileExists(dir.File("a.mtc")));
  EXPECT_TRUE(FileExists(dir.File("b.mtc")));
  ASSERT_EQ(shell.reportLines.size(), 2u);
  for (const std::string& report : shell.reportLines) EXPECT_NE(report.find("Matrix file"), std::string::npos) << report;
}

TEST(CommandLineBatchPace, MissingFilesAreReportedWithoutWaitingForTheOpenTimer) {
  CScopedProgramHome home;
  CTempDir dir;
  ASSERT_EQ(RunProgram(MakeRecordingBinary(), {dir.File("a.map"), "--channels", "1", "--seconds", "0.05"}).exitCode, 0);
  CScriptedShell shell;
  CScopedShell useShell{shell};
  CManualClock clock;
  CHeadlessEventLoop loop{clock};
  SCommandLine line;
  line.mode = EStartMode::eBatch;
  // 300 names of files that are not there, then the one that is.
  for (int i = 0; i < 300; ++i) line.batchFiles.push_back(dir.File("gone" + std::to_string(i) + ".map"));
  line.batchFiles.push_back(dir.File("a.map"));
  line.batchFormat = eBatchBinMatrix;
  line.batchFolder = dir.Path();
  {
    CSorvaleApp app(loop);
    const uint64_t start = clock.NowMs();
    app.InitInstance(line);
    for (int ms = 0; ms < 10000 && shell.reportLines.size() < 301; ++ms) loop.RunFor(1);
    // Each missing file once cost the open timer's 10 ms period: 3 s here.
    EXPECT_LT(clock.NowMs() - start, 100u);
  }
  ASSERT_EQ(shell.reportLines.size(), 301u);
  EXPECT_NE(shell.reportLines[299].find("gone299.map)The file is not opened"), std::string::npos)
      << shell.reportLines[299];
  EXPECT_NE(shell.reportLines[300].find("Matrix file"), std::string::npos) << shell.reportLines[300];
  EXPECT_TRUE(FileExists(dir.File("a.mtc")));
}

TEST(CommandLineBatchPace, ListEntriesOpenOneAfterTheOtherWithoutWaitingForATimer) {
  CScopedProgramHome home;
  CTempDir dir;
  ASSERT_EQ(RunProgram(MakeRecordingBinary(), {dir.File("a.map"), "--channels", "1", "--seconds", "0.05"}).exitCode, 0);
  ASSERT_EQ(RunProgram(MakeRecordingBinary(), {dir.File("b.map"), "--channels", "1", "--seconds", "0.05"}).exitCode, 0);
  // A list of 300 entries, all but the last naming one recording.
  std::string list;
  for (int i = 0; i < 299; ++i) list += dir.File("a.map") + "\n";
  WriteFileText(dir.File("many.lsm"), list + dir.File("b.map") + "\n");
  CScriptedShell shell;
  CScopedShell useShell{shell};
  CManualClock clock;
  CHeadlessEventLoop loop{clock};
  {
    CSorvaleApp app(loop);
    SCommandLine line = ParseCommandLine("=" + dir.File("many.lsm") + "=BinMatrix=" + dir.Path() + "=");
    ASSERT_EQ(line.mode, EStartMode::eBatch);
    const uint64_t start = clock.NowMs();
    app.InitInstance(line);
    for (int ms = 0; ms < 10000 && shell.reportLines.size() < 2; ++ms) loop.RunFor(1);
    // Each entry once waited for the open timer's 10 ms period: 3 s here.
    EXPECT_LT(clock.NowMs() - start, 100u);
  }
  // One conversion for each recording the list names.
  ASSERT_EQ(shell.reportLines.size(), 2u);
  for (const std::string& report : shell.reportLines)
    EXPECT_NE(report.find("Matrix file"), std::string::npos) << report;
  EXPECT_TRUE(FileExists(dir.File("a.mtc")));
  EXPECT_TRUE(FileExists(dir.File("b.mtc")));
}
