// Lists that are not what they seem, through the real program headless: a
// list that is no regular file, and lines that can name no file. Every road
// that reads a list (the batch line, a list given alone, a list named by
// another) ends at once, names each such list or line with its cause, ends
// with status 1 and converts every other entry.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

class HostileListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(out);
    const SProgramRun made =
        RunProgram(MakeRecordingBinary(), {dir.File("rec.map"), "--channels", "1", "--seconds", "0.05"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }

  SProgramRun Sorvale(const std::string& line) {
    return RunProgram(SorvaleBinary(), {line}, {{"SORVALE_HOME", dir.File("home")}}, 60);
  }

  std::string Batch(const std::string& files) { return "=" + files + "=Text=" + out + "="; }

  struct SCase {
    std::string line;
    bool summary;                    // a list given alone: its reasons go to standard error
    std::vector<std::string> lines;  // lines the run prints
    std::vector<std::string> made;   // outputs the run makes
  };

  // Each run ends in time with status 1, its lines, and exactly its outputs.
  void Check(const SCase& c) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const SProgramRun run = Sorvale(c.line);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    for (const std::string& line : c.lines)
      EXPECT_NE((c.summary ? run.err : run.out).find(line + "\n"), std::string::npos) << line << "\n"
                                                                                      << run.out << run.err;
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(out)) made.push_back(entry.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, c.made);
  }

  CTempDir dir;
  const std::string out = dir.File("out");
};

}  // namespace

// A list that is a FIFO (its open would wait for a writer) or a link to an
// endless device: refused as a map file of the same kind is.
TEST_F(HostileListFiles, ListsThatAreNoRegularFileAreRefusedOnEveryRoad) {
  ASSERT_EQ(mkfifo(dir.File("fifo.lsm").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.File("zero.lsm"));
  WriteFileText(dir.File("outer.lsm"),
                dir.File("fifo.lsm") + "\n" + dir.File("zero.lsm") + "\n" + dir.File("rec.map") + "\n");
  auto refused = [&](const std::string& name) {
    return "(" + dir.File(name) + ")The file is not opened: it is not a regular file";
  };
  const std::vector<std::string> text = {"rec.txt", "recStream.txt"};
  const SCase cases[] = {
      {Batch(dir.File("fifo.lsm") + "#" + dir.File("rec.map")), false, {refused("fifo.lsm")}, text},
      {Batch(dir.File("zero.lsm") + "#" + dir.File("rec.map")), false, {refused("zero.lsm")}, text},
      // The batch line's list names them: each is opened as a list of its own.
      {Batch(dir.File("outer.lsm")), false, {refused("fifo.lsm"), refused("zero.lsm")}, text},
      {dir.File("fifo.lsm"), true, {refused("fifo.lsm")}, {}},
      {dir.File("zero.lsm"), true, {refused("zero.lsm")}, {}},
      // A list given alone shows the summaries of its recordings and names
      // each entry that does not open.
      {dir.File("outer.lsm"), true, {refused("fifo.lsm"), refused("zero.lsm")}, {}},
  };
  for (const SCase& c : cases) Check(c);
}

// A line is a path as long as the system allows: a recording at a path
// longer than 259 characters is converted. A line that can name no file (a
// NUL byte in it, or longer than the system's longest path, PATH_MAX with its
// terminating NUL) is named with its cause, never cut into another path.
TEST_F(HostileListFiles, LinesThatCanNameNoFileAreNamedAndTheOthersConvert) {
  const std::string deep = dir.File(std::string(120, 'd') + "/" + std::string(120, 'e'));
  std::filesystem::create_directories(deep);
  const std::string longPath = deep + "/long.map";
  ASSERT_GT(longPath.size(), 259u);
  std::filesystem::copy_file(dir.File("rec.map"), longPath);
  const std::string list = deep + "/list.lsm";
  const std::string nul = dir.File("rec.map") + std::string(1, '\0') + "/etc/passwd";
  const std::string tooLong = "/" + std::string(PATH_MAX, 'x') + ".map";
  WriteFileText(list, longPath + "\n" + nul + "\n" + tooLong + "\n");
  WriteFileText(dir.File("outer.lsm"), list + "\n");

  const std::string nulLine = "(" + dir.File("rec.map") +
                              "\\0/etc/passwd)The file is not opened: the path holds a "
                              "NUL byte, which no file name can hold (line 2 of " +
                              list + ")";
  const std::string longLine = "(/" + std::string(79, 'x') + "...)The file is not opened: the path is longer than " +
                               "the system allows (" + std::to_string(PATH_MAX - 1) + " bytes) (line 3 of " + list +
                               ")";
  const std::vector<std::string> text = {"long.txt", "longStream.txt"};
  const SCase cases[] = {
      {Batch(list), false, {nulLine, longLine, "(" + out + "/long.txt)Usual text"}, text},
      // A list named by the batch line's list is opened as a document: it
      // opens its entries and names the first line it refused.
      {Batch(dir.File("outer.lsm")),
       false,
       {"(" + list + ")The file is not opened: " + dir.File("rec.map") +
        "\\0/etc/passwd: the path holds a NUL byte, which no file name can hold (line 2 of " + list +
        ") (and 1 more of its entries)"},
       text},
      {list, true, {nulLine, longLine}, {}},
  };
  for (const SCase& c : cases) Check(c);
}
