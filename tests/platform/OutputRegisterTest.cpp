// The run's register of what it reads and the outputs it took: a file the
// run reads is refused under any name that reaches it; a name an output of
// the run took is refused to every other output, however it is spelt.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/OutputRegister.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(OutputRegister, ARecordingTheRunReadsIsRefusedUnderEveryNameThatReachesIt) {
  CTempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  const std::string recording = dir.File("rec.map");
  WriteFileText(recording, "recording");
  std::filesystem::create_symlink(recording, dir.File("link.map"));
  std::filesystem::create_hard_link(recording, dir.File("hard.map"));
  std::filesystem::create_directory_symlink(dir.Path(), dir.File("again"));
  WriteFileText(dir.File("other.map"), "other");

  COutputRegister run;
  run.AddInput(recording);
  run.AddInput(dir.File("missing.map"));  // nothing to replace
  const SOutputOwner owner{recording, "text"};
  struct SCase {
    std::string output;
    bool refused;
  };
  const SCase cases[] = {
      {recording, true},
      {dir.File("sub/../rec.map"), true},
      {dir.File("again/rec.map"), true},
      {dir.File("link.map"), true},
      {dir.File("hard.map"), true},
      {dir.File("other.map"), false},
      {dir.File("missing.map"), false},
      {dir.File("rec.txt"), false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string why = run.Refusal(c.output);
    EXPECT_EQ(!why.empty(), c.refused) << why;
    // An owner changes nothing for an input; the refusal names the recording.
    EXPECT_EQ(run.Claim(c.output, owner), why);
    if (c.refused) {
      EXPECT_TRUE(Mentions(why, recording)) << why;
    }
  }
}

// A recording open in a window is refused as one, unless the run reads it
// too: what a file is to the run is what it was added as first.
TEST(OutputRegister, ARecordingOpenInAWindowIsNamedAsSuch) {
  CTempDir dir;
  const std::string read = dir.File("read.map"), open = dir.File("open.map");
  WriteFileText(read, "read");
  WriteFileText(open, "open");
  std::filesystem::create_symlink(open, dir.File("link.txt"));
  COutputRegister run;
  run.AddInput(read);
  run.AddInput(read, COutputRegister::EInput::eOpenInWindow);
  run.AddInput(open, COutputRegister::EInput::eOpenInWindow);
  EXPECT_EQ(run.Refusal(dir.File("link.txt")), "it is the same file as " + open + ", which is open in a window");
  EXPECT_EQ(run.Refusal(read), "it is the same file as " + read + ", which the run reads");
}

TEST(OutputRegister, ANameAnOutputTookIsRefusedToTheOthersOnly) {
  CTempDir dir;
  std::filesystem::create_directory(dir.File("out"));
  std::filesystem::create_directory_symlink(dir.File("out"), dir.File("alias"));
  COutputRegister run;
  const SOutputOwner first{"/d1/rec.map", "text"};
  const SOutputOwner second{"/d3/rec.map", "text"};
  const SOutputOwner stream{"/d1/rec.map", "stream file"};

  EXPECT_EQ(run.Claim(dir.File("out/rec.txt"), first), "");
  // The same output again (a retry) keeps its name.
  EXPECT_EQ(run.Claim(dir.File("out/rec.txt"), first), "");
  // Another output, by any spelling of the name, whether the file exists yet or not.
  for (const std::string& spelling :
       {dir.File("out/rec.txt"), dir.File("out//rec.txt"), dir.File("out/./rec.txt"), dir.File("alias/rec.txt")}) {
    SCOPED_TRACE(spelling);
    const std::string why = run.Claim(spelling, second);
    EXPECT_TRUE(Mentions(why, dir.File("out/rec.txt")) && Mentions(why, "/d1/rec.map")) << why;
    EXPECT_EQ(run.Claim(spelling, stream), why);
  }
  WriteFileText(dir.File("out/rec.txt"), "text");
  EXPECT_NE(run.Claim(dir.File("alias/rec.txt"), second), "");
  // Without an owner only the inputs count; other names stay free.
  EXPECT_EQ(run.Refusal(dir.File("out/rec.txt")), "");
  EXPECT_EQ(run.Claim(dir.File("out/recStream.txt"), stream), "");
  EXPECT_EQ(run.Claim(dir.File("out/REC.txt"), second), "");
  // A folder that does not exist is compared by its path.
  EXPECT_EQ(run.Claim(dir.File("none/rec.txt"), first), "");
  EXPECT_NE(run.Claim(dir.File("none/x/../rec.txt"), second), "");
}
