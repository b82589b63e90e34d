// The two stages of a text matrix through the real program headless: the
// text stage reads the binary matrix its own pass wrote, whatever another
// run gives that name in the meantime.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// Cells of the text matrix's lines after its five header lines; -1 for a
// line of another width.
std::vector<int> CellsPerRow(const std::string& text) {
  std::vector<int> cells;
  std::istringstream lines(text);
  std::string line;
  for (int skipped = 0; skipped < 5 && std::getline(lines, line); ++skipped) {
  }
  while (std::getline(lines, line)) cells.push_back(line.size() % 8 == 0 ? static_cast<int>(line.size() / 8) : -1);
  return cells;
}

}  // namespace

// A BinMatrix run of one channel gives its rec.mtc that name right after a
// TxtMatrix run of four channels on the same recording, in the same folder,
// gave its binary matrix that name: the text matrix still has the four
// columns of its own binary matrix, and the other run's file is left as it was.
TEST(MatrixStagesRun, TextStageReadsItsOwnBinaryMatrixWhateverTakesItsName) {
  CTempDir dir;
  const SProgramRun made =
      RunProgram(MakeRecordingBinary(), {dir.File("rec.map"), "--channels", "4", "--seconds", "0.2"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  for (const char* folder : {"other", "out", "alone"}) std::filesystem::create_directory(dir.File(folder));
  const std::map<std::string, std::string> home = {{"SORVALE_HOME", dir.File("home")}};
  auto convert = [&](const char* format, const char* folder, const char* channels,
                     std::map<std::string, std::string> env) {
    env.insert(home.begin(), home.end());
    return RunProgram(SorvaleBinary(),
                      {"=" + dir.File("rec.map") + "=" + format + "=" + dir.File(folder) + "=" + channels + "="}, env,
                      60);
  };
  SProgramRun run = convert("BinMatrix", "other", "10001", {});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string others = ReadFileText(dir.File("other/rec.mtc"));
  run = convert("TxtMatrix", "alone", "10001-10004", {});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string alone = ReadFileText(dir.File("alone/mec.txt"));
  ASSERT_EQ(CellsPerRow(alone), std::vector<int>(CellsPerRow(alone).size(), 4));
  ASSERT_GT(CellsPerRow(alone).size(), 1000u);

  run = convert("TxtMatrix", "out", "10001-10004",
                {{"LD_PRELOAD", ReplaceAfterRenameLibrary()},
                 {"SORVALE_REPLACE_NAMED", "/out/rec.mtc"},
                 {"SORVALE_REPLACE_WITH", dir.File("other/rec.mtc")}});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "(" + dir.File("out/mec.txt") + ")Text matrix\n");
  EXPECT_EQ(ReadFileText(dir.File("out/mec.txt")), alone);
  // The binary matrix that took the name last stays: the other run's.
  EXPECT_FALSE(FileExists(dir.File("other/rec.mtc")));
  EXPECT_EQ(ReadFileText(dir.File("out/rec.mtc")), others);
}
