#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/MatFixtures.h"
#include "tests/support/PlainRecording.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the real program headless with its own program folder.
class CommandLineBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    out = dir.File("out");
    ASSERT_EQ(RunProgram("/bin/mkdir", {out}).exitCode, 0);
    MakeRecording("a.map", 2);
    MakeRecording("b.map", 1);
  }

  void MakeRecording(const std::string& name, int channels) {
    SProgramRun run = RunProgram(MakeRecordingBinary(),
                                 {dir.File(name), "--channels", std::to_string(channels), "--seconds", "0.05"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }

  SProgramRun Sorvale(const std::string& line) {
    return RunProgram(SorvaleBinary(), {line}, {{"SORVALE_HOME", dir.File("home")}});
  }

  CTempDir dir;
  std::string out;
};

}  // namespace

TEST_F(CommandLineBatch, TextOfTwoFilesAndAListFile) {
  mapbuild::WriteListFile(dir.File("c.lsm"), {"c:\\rec\\ignored\\b.map"}, "\r\n", false);
  // The list's entries are taken as written: this one names a file in the list's own folder.
  WriteFileText(dir.File("c.lsm"), dir.File("b.map") + "\r\n");
  SProgramRun run = Sorvale("=" + dir.File("a.map") + "#" + dir.File("c.lsm") + "=text=" + out + "=");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + out + "/a.txt)Usual text"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(" + out + "/b.txt)Usual text"), std::string::npos) << run.out;
  std::string text = ReadFileText(out + "/a.txt");
  EXPECT_EQ(text.substr(0, text.find('\n')), dir.File("a.map") + " Wed  01/01/2020    12:30:15");
  EXPECT_NE(text.find("Info Contin \t10002 \t"), std::string::npos);
}

TEST_F(CommandLineBatch, ChannelListRestrictsTheOutput) {
  SProgramRun run = Sorvale("=" + dir.File("a.map") + "=Text=" + out + "=10002=");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::string text = ReadFileText(out + "/a.txt");
  EXPECT_EQ(text.find("\t10001 \t"), std::string::npos);
  EXPECT_NE(text.find("\t10002 \t"), std::string::npos);
}

TEST_F(CommandLineBatch, FailuresEndCleanlyWithStatusOne) {
  struct SCase {
    std::string line;
    std::string expected;  // a line of the report
  };
  WriteFileText(dir.File("empty.lsm"), "\n");
  const SCase cases[] = {
      {"=" + dir.File("a.map") + "#" + dir.File("missing.map") + "=Text=" + out + "=", "missing.map)The file is not opened"},
      {"=" + dir.File("a.map") + "#" + dir.File("empty.lsm") + "=Text=" + out + "=",
       "empty.lsm)The file is not opened: the list names no file"},
      {"=" + dir.File("a.map") + "=Plexon=" + out + "=", "is not converted from the command line"},
      {"=" + dir.File("a.map") + "=CED=" + out + "=", "is not converted from the command line"},
      {"=" + dir.File("none.map") + "=Text=" + out + "=", "No file of the batch could be opened"},
      {"=" + dir.File("a.map") + "=Text=" + dir.File("no/such/folder") + "=", "Can't create file"},
  };
  for (const SCase& c : cases) {
    SProgramRun run = Sorvale(c.line);
    EXPECT_EQ(run.exitCode, 1) << c.line << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.line << "\n" << run.out;
  }
  // The good file of the first case was still converted.
  EXPECT_TRUE(FileExists(out + "/a.txt"));
}

// Started from a desktop session, the suite still runs the program without
// windows: a display in the caller's environment does not reach it.
TEST_F(CommandLineBatch, RunsWithoutWindowsWhateverTheCallersDisplay) {
  struct SScopedVariable {
    SScopedVariable(const char* name, const char* value) : name(name) {
      if (const char* old = std::getenv(name)) saved = old;
      setenv(name, value, 1);
    }
    ~SScopedVariable() {
      if (saved)
        setenv(name, saved->c_str(), 1);
      else
        unsetenv(name);
    }
    const char* name;
    std::optional<std::string> saved;
  };
  SScopedVariable display("DISPLAY", ":4242");
  SScopedVariable wayland("WAYLAND_DISPLAY", "wayland-4242");
  const SProgramRun run = RunProgram(SorvaleBinary(), {dir.File("a.map")}, {{"SORVALE_HOME", dir.File("home")}}, 60);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Total number of boards - 1"), std::string::npos) << run.out << run.err;
}

TEST_F(CommandLineBatch, BadCommandLineGivesStatusTwo) {
  EXPECT_EQ(Sorvale("=" + dir.File("a.map") + "=Text").exitCode, 2);
}

// A channel list with an item that is no channel number or range is refused
// as a bad command line, naming the item; nothing is converted (before, the
// item was dropped and, with none left, every channel converted).
TEST_F(CommandLineBatch, MalformedChannelListIsRefusedNamingItsItem) {
  for (const std::string item : {"10002x", "10001;10002", "abc", "1OOO1"}) {
    const SProgramRun run = Sorvale("=" + dir.File("a.map") + "=Text=" + out + "=" + item + "=");
    EXPECT_EQ(run.exitCode, 2) << item << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find("Error: the channel list \"" + item + "\" is refused: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("in the item \"" + item + "\" is not allowed"), std::string::npos) << run.err;
    EXPECT_TRUE(FolderContents(out).empty()) << item;
  }
}

TEST_F(CommandLineBatch, FileGivenAloneShowsItsSummary) {
  SProgramRun run = Sorvale(dir.File("a.map"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Total number of Analog Input -  2,work channels -2 (Level - 0,Continuous - 2,"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Sorvale(dir.File("missing.map")).exitCode, 1);
}

// A list given alone shows the summary of each recording it names, after its
// path; it ends with status 0 when every one opened, else 1 with each that
// did not named on standard error.
TEST_F(CommandLineBatch, ListGivenAloneShowsTheSummaryOfEachRecording) {
  const std::string twoChannels = "Total number of Analog Input -  2,work channels -2 (Level - 0,Continuous - 2,";
  const std::string oneChannel = "Total number of Analog Input -  1,work channels -1 (Level - 0,Continuous - 1,";
  WriteFileText(dir.File("good.lsm"), "a.map\nb.map\n");
  SProgramRun run = Sorvale(dir.File("good.lsm"));
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const size_t a = run.out.find(dir.File("a.map") + "\nRecorded by ");
  const size_t b = run.out.find(dir.File("b.map") + "\nRecorded by ");
  ASSERT_NE(a, std::string::npos) << run.out;
  ASSERT_NE(b, std::string::npos) << run.out;
  EXPECT_LT(a, run.out.find(twoChannels));
  EXPECT_LT(run.out.find(twoChannels), b);
  EXPECT_GT(run.out.find(oneChannel), b);

  WriteFileText(dir.File("mixed.lsm"), "missing.map\nb.map\nnotes.txt\n");
  WriteFileText(dir.File("notes.txt"), "not a recording\n");
  run = Sorvale(dir.File("mixed.lsm"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find(dir.File("b.map") + "\nRecorded by "), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("(" + dir.File("missing.map") + ")The file is not opened: the file does not exist\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("(" + dir.File("notes.txt") + ")The file is not opened: "), std::string::npos) << run.err;

  WriteFileText(dir.File("empty.lsm"), "\n");
  run = Sorvale(dir.File("empty.lsm"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "(" + dir.File("empty.lsm") + ")The file is not opened: the list names no file\n");
}

// A MATLAB file given alone, or named by a list, has no summary without a
// display: its line says that it is imported in the main window, and the
// run ends with status 1 having made no map file of it.
TEST_F(CommandLineBatch, MatlabFileWithoutADisplayIsSentToTheWindow) {
  const std::string mat = dir.File("sound.mat");
  ASSERT_EQ(SaveMatWithScipy(mat, "{'data': np.array([[1.0, 2.0]])}"), "");
  const std::string line = "(" + mat +
                           ")The file is not opened: it is a MATLAB file: it is imported into a new map file in the "
                           "main window (File > Open, or the same command with a display)\n";
  SProgramRun run = Sorvale(mat);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, line);

  WriteFileText(dir.File("mixed.lsm"), "a.map\nsound.mat\n");
  run = Sorvale(dir.File("mixed.lsm"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find(dir.File("a.map") + "\nRecorded by "), std::string::npos) << run.out;
  EXPECT_EQ(run.err, line);
  EXPECT_FALSE(FileExists(dir.File("sound.map")));
}

// A recording without stream records gives no stream file: one of an earlier
// conversion beside the new text is no part of it. A batch leaves it, names
// it with why, and fails; nothing is written beside a refused output.
TEST_F(CommandLineBatch, AnEarlierStreamFileBesideANewTextIsNamedAndStays) {
  SavePlainRecording(dir.File("x.map"));

  SProgramRun run = Sorvale("=" + dir.File("x.map") + "=Text=" + out + "=");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_FALSE(FileExists(out + "/xStream.txt"));

  WriteFileText(out + "/xStream.txt", "OLD\n");
  run = Sorvale("=" + dir.File("x.map") + "=Text=" + out + "=");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + out + "/x.txt)Usual text"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(" + out +
                         "/xStream.txt)Error: the stream file of an earlier conversion stays beside the new output "
                         "(the recording has no stream records; it goes only when the question to remove it is "
                         "answered Yes)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFileText(out + "/xStream.txt"), "OLD\n");
  // The question, answered No without a user.
  EXPECT_NE(run.err.find("Stream file: The recording has no stream records"), std::string::npos) << run.err;
}

// The slash form's MATLAB file must be a regular file: a device or a pipe
// under its name is refused with that cause, and nothing is written beside it
// (no stream file named after it).
TEST_F(CommandLineBatch, ASlashFormOutputThatIsNoRegularFileIsRefusedAndNothingIsWrittenBesideIt) {
  ASSERT_EQ(RunProgram("/usr/bin/mkfifo", {out + "/pipe.mat"}).exitCode, 0);
  std::filesystem::create_symlink("/dev/null", out + "/null.mat");
  for (const char* name : {"pipe", "null"}) {
    SCOPED_TRACE(name);
    const std::string output = out + "/" + name + ".mat";
    const SProgramRun run = Sorvale(dir.File("a.map") + "\\" + output + "\\\\");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("(" + output + ")Can't create file: It is not a regular file."), std::string::npos)
        << run.out;
    EXPECT_FALSE(FileExists(out + "/" + name + "Stream.txt"));
  }
}
