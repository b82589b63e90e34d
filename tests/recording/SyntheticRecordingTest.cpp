#include <gtest/gtest.h>

#include "recording/Board.h"
#include "recording/SetBoards.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

// The demo and benchmark recordings must open like any recording.
TEST(SyntheticRecording, OpensWithItsChannels) {
  CTempDir dir;
  std::string path = dir.File("demo.map");
  SProgramRun run = RunProgram(MakeRecordingBinary(), {path, "--channels", "3", "--seconds", "0.5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  SLoadedRecording rec = LoadRecording(path);
  ASSERT_TRUE(rec.opened);
  ASSERT_EQ(rec.boardCount, 1);
  for (int16_t number : {10001, 10002, 10003, 11001}) EXPECT_NE(rec.boards->FindChannel(number), nullptr) << number;
  bool closed = false;
  rec.file->CheckClosed(closed);
  EXPECT_TRUE(closed);

  EXPECT_EQ(RunProgram(MakeRecordingBinary(), {path, "--channels", "0"}).exitCode, 2);
}
