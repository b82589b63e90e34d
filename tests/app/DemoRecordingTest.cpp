// The demo recording of the main job (examples/demo.map): it is what the
// recording tool makes with the command its README gives, and its text
// conversion writes the stream message into the stream file.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

TEST(DemoRecording, RemadeByTheToolAndItsStreamMessageIsWritten) {
  const std::string demo = std::string(SORVALE_SOURCE_DIR) + "/examples/demo.map";
  CTempDir dir;
  const std::string remade = dir.File("demo.map");
  ASSERT_EQ(RunProgram(MakeRecordingBinary(), {remade, "--channels", "4", "--seconds", "1", "--rate-khz", "10"}).exitCode,
            0);
  EXPECT_TRUE(ReadFileText(remade) == ReadFileText(demo)) << "examples/demo.map is not what the tool makes";

  const SProgramRun run =
      RunProgram(SorvaleBinary(), {"=" + demo + "=Text=" + dir.Path() + "="}, {{"SORVALE_HOME", dir.File("home")}}, 60);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The text message at the stimulus (command 7, code 20, source 1): its own
  // time stamp as the prefix, row 150 of the command table, on by default.
  EXPECT_EQ(ReadFileText(dir.File("demoStream.txt")), "0000000000 ID=150 Text=Stimulus SourceID=1\n");
}
