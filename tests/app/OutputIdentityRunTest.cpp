// The real program, headless: an output never replaces a recording its run
// reads, whatever name reaches the recording, and two outputs of one run
// never share a file. The output is refused before anything is written, with
// a line naming both files, and the run fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/MotorRecording.h"
#include "tests/support/PlainRecording.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

SProgramRun RunLine(const CTempDir& dir, const std::string& line) {
  return RunProgram(SorvaleBinary(), {line}, {{"SORVALE_HOME", dir.File("home")}}, 120);
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find(part) != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string FirstLine(const std::string& path) {
  const std::string text = ReadFileText(path);
  return text.substr(0, text.find('\n'));
}

}  // namespace

// The slash form naming its recording as its MATLAB output, by the same path,
// another spelling, a symbolic link or a hard link: nothing is written, the
// recording stays byte for byte under every name, and the line names both.
TEST(OutputIdentityRun, TheSlashFormNeverWritesOverItsRecording) {
  CTempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  const std::string recording = dir.File("a.map");
  SavePlainRecording(recording);
  const std::string bytes = ReadFileText(recording);
  std::filesystem::create_symlink(recording, dir.File("link.map"));
  std::filesystem::create_hard_link(recording, dir.File("hard.map"));
  for (const std::string& output : {recording, dir.File("sub/../a.map"), dir.File("link.map"), dir.File("hard.map")}) {
    SCOPED_TRACE(output);
    const SProgramRun run = RunLine(dir, recording + "\\" + output + "\\\\");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(ReadFileText(recording), bytes);
    EXPECT_EQ(ReadFileText(output), bytes);
    EXPECT_EQ(LinesWith(run.out, "(" + output + ")Can't create file: it is the same file as " + recording).size(), 1u)
        << run.out;
    EXPECT_TRUE(LinesWith(run.out, "Matlab file").empty()) << run.out;
  }
  // Files named after the recording elsewhere are written as ever.
  const SProgramRun run = RunLine(dir, recording + "\\" + dir.File("a.mat") + "\\\\");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(FileExists(dir.File("a.mat")));
}

// Two recordings of one name converted into one folder: the first keeps the
// output, the second is refused with a line naming the clash.
TEST(OutputIdentityRun, TwoRecordingsOfOneNameGiveOneOutputAndARefusal) {
  CTempDir dir;
  for (const char* folder : {"d1", "d3", "out"}) std::filesystem::create_directory(dir.File(folder));
  SavePlainRecording(dir.File("d1/rec.map"));
  SavePlainRecording(dir.File("d3/rec.map"));
  const std::string output = dir.File("out/rec.txt");
  const SProgramRun run =
      RunLine(dir, "=" + dir.File("d1/rec.map") + "#" + dir.File("d3/rec.map") + "=Text=" + dir.File("out") + "=");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_EQ(LinesWith(run.out, "Usual text"), std::vector<std::string>{"(" + output + ")Usual text"}) << run.out;
  EXPECT_EQ(LinesWith(run.out, "Can't create file"),
            std::vector<std::string>{"(" + output + ")Can't create file: an earlier output of the run took the name (" +
                                     output + ", from " + dir.File("d1/rec.map") + ")"})
      << run.out;
  EXPECT_EQ(FirstLine(output).rfind(dir.File("d1/rec.map") + " ", 0), 0u) << FirstLine(output);
}

// a.map beside aStream.map: a's stream file and aStream's text are both
// aStream.txt. Whichever comes first keeps the name; the other is refused
// with its line, and the report never says it was made.
TEST(OutputIdentityRun, AStreamFileAndATextOfOneNameNeverShareIt) {
  for (const bool streamFirst : {true, false}) {
    SCOPED_TRACE(streamFirst ? "a.map first" : "aStream.map first");
    CTempDir dir;
    std::filesystem::create_directory(dir.File("out"));
    BuildMotorRecording(40, 4, 10).Save(dir.File("a.map"));
    SavePlainRecording(dir.File("aStream.map"));
    const std::string a = dir.File("a.map"), aStream = dir.File("aStream.map");
    const std::string shared = dir.File("out/aStream.txt");
    const SProgramRun run =
        RunLine(dir, "=" + (streamFirst ? a + "#" + aStream : aStream + "#" + a) + "=Text=" + dir.File("out") + "=");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string first = streamFirst ? a : aStream;
    EXPECT_EQ(LinesWith(run.out, "(" + shared + ")Can't create file: an earlier output of the run took the name (" +
                                     shared + ", from " + first + ")")
                  .size(),
              1u)
        << run.out;
    EXPECT_EQ(LinesWith(run.out, "(" + dir.File("out/a.txt") + ")Usual text").size(), 1u) << run.out;
    if (streamFirst) {
      // a's stream lines, not a text of aStream.map.
      EXPECT_EQ(LinesWith(run.out, "(" + shared + ")Stream file").size(), 1u) << run.out;
      EXPECT_TRUE(LinesWith(run.out, "(" + shared + ")Usual text").empty()) << run.out;
      EXPECT_TRUE(LinesWith(ReadFileText(shared), aStream).empty());
      EXPECT_FALSE(ReadFileText(shared).empty());
    } else {
      EXPECT_EQ(LinesWith(run.out, "(" + shared + ")Usual text").size(), 1u) << run.out;
      EXPECT_TRUE(LinesWith(run.out, "Stream file").empty()) << run.out;
      EXPECT_EQ(FirstLine(shared).rfind(aStream + " ", 0), 0u) << FirstLine(shared);
    }
  }
}
