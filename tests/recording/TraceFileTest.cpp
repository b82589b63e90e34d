#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "recording/TraceFile.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

TEST(TraceFile, ResetEmptiesAndLinesAreLiteral) {
  CScopedProgramHome home;
  WriteFileText(home.File("trace_sv.dat"), "old run\n");
  TraceReset();
  EXPECT_EQ(ReadFileText(home.File("trace_sv.dat")), "");

  TraceWrite("x", kTraceNoValue, 2.0f, kTraceNoValue);
  TraceWrite("gap in /data/100%sure%n.map");
  TraceWrite("v", 1.25f, -3.0f, 7.0f);
  EXPECT_EQ(ReadFileText(home.File("trace_sv.dat")),
            "x\t2.0,\n"
            "gap in /data/100%sure%n.map\n"
            "v\t1.2,\t-3.0,\t7.0,\n");
}

TEST(TraceFile, SwitchedLines) {
  CScopedProgramHome home;
  CManualClock clock;
  clock.SetLocal({2026, 1, 2, 5, 8, 7, 6, 0});
  CScopedClock useClock(clock);
  TraceReset();

  TraceWriteTimed("not written");  // timed trace is off after a reset
  SetTimedTraceSwitch(1);
  TraceWriteTimed("timed");
  int16_t values[] = {-1, 20};
  TraceDump(values, 2);
  TraceDump(nullptr, 2);
  SetTraceSwitch(0);
  TraceDump(values, 2);
  EXPECT_EQ(ReadFileText(home.File("trace_sv.dat")),
            "timed\t\t8:7:6\n"
            "0-2  :     -1     20 \t\t\t7:6\n"
            "0-2  :      0      1 \t\t\t7:6\n");
}

TEST(TraceFile, UnwritableFileTellsTheUser) {
  CScopedProgramHome home;
  // A folder where the trace file should be: it cannot be opened as a file.
  mkdir(home.File("trace_sv.dat").c_str(), 0755);
  CScriptedShell shell;
  CScopedShell useShell(shell);
  // Told through the notice the program sets (this test program sets the same).
  TraceWrite("lost");
  TraceWrite("lost too");
  ASSERT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(shell.prompts[0].caption, "trace_sv.dat");
  EXPECT_EQ(shell.prompts[0].text, "Can't to open file");
  EXPECT_EQ(shell.prompts[0].kind, EPromptKind::eInfo);

  // The program tells its user from its start on; headless, on standard error.
  const SProgramRun run = RunProgram(SorvaleBinary(), {"=a.map=Text"}, {{"SORVALE_HOME", home.Path()}});
  EXPECT_NE(run.err.find("trace_sv.dat: Can't to open file\n"), std::string::npos) << run.err;
}

// A run writes a bounded trace: past the bound one note ends it, and the
// next run starts a new bound.
TEST(TraceFile, RunWritesAtMostItsBoundThenOneNote) {
  CScopedProgramHome home;
  TraceReset();
  const std::string message(99, 'm');  // 100 bytes a line
  const uint64_t lines = kTraceRunLimitBytes / 100 + 50;
  for (uint64_t i = 0; i < lines; ++i) TraceWrite(message);
  const std::string text = ReadFileText(home.File("trace_sv.dat"));
  const std::string note = "trace truncated\n";
  ASSERT_EQ(text.size(), kTraceRunLimitBytes / 100 * 100 + note.size());
  EXPECT_EQ(text.substr(text.size() - note.size()), note);
  EXPECT_EQ(text.find("trace"), text.size() - note.size());

  TraceReset();
  TraceWrite("next run");
  EXPECT_EQ(ReadFileText(home.File("trace_sv.dat")), "next run\n");
}

// A program starting while another one writes the trace leaves its lines:
// the file is emptied only when nobody else has it open.
TEST(TraceFile, StartingProgramKeepsTheTraceOfARunningOne) {
  CScopedProgramHome home;
  TraceReset();
  TraceWrite("line of the running program");
  // The program empties the trace when it starts, then refuses the line.
  const SProgramRun run = RunProgram(SorvaleBinary(), {"=a.map=Text"}, {{"SORVALE_HOME", home.Path()}});
  ASSERT_EQ(run.exitCode, 2) << run.err;
  TraceWrite("and its next line");
  EXPECT_EQ(ReadFileText(home.File("trace_sv.dat")), "line of the running program\nand its next line\n");
}
