// Lists that name themselves, or each other, opened by the real program
// headless: the entry that leads back to a list being opened is refused and
// named, everything else in the lists opens, and the run ends with status 1.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace mapbuild;

void WriteRecording(const std::string& path) {
  CMapFileBuilder b;
  b.Header();
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  b.Channel(Continuous(10001, "A1", 5));
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3}, 400));
  b.EndMark();
  b.Save(path);
}

}  // namespace

TEST(SelfNamingList, RefusedNamedAndTheRunEnds) {
  CTempDir dir;
  std::filesystem::create_directory(dir.File("out"));
  WriteRecording(dir.File("rec.map"));
  // The list of the report: it names itself by its bare name.
  std::filesystem::copy_file(ReproFixturePath("self-list.lsm"), dir.File("self-list.lsm"));
  // Entries of a list opened as a document are found in the list's folder;
  // the batch line takes a list's lines as they are written.
  WriteFileText(dir.File("pair-a.lsm"), "rec.map\npair-b.lsm\n");
  WriteFileText(dir.File("pair-b.lsm"), "pair-a.lsm\n");
  WriteFileText(dir.File("full.lsm"), dir.File("full.lsm") + "\n");
  WriteFileText(dir.File("full-a.lsm"), dir.File("rec.map") + "\n" + dir.File("full-b.lsm") + "\n");
  WriteFileText(dir.File("full-b.lsm"), dir.File("full-a.lsm") + "\n");

  // The list whose line closes the loop is named, and the one it leads back to.
  auto refused = [&](const std::string& entry, const std::string& closing, const std::string& list) {
    return "(" + dir.File(entry) + ")The file is not opened: the list " + dir.File(closing) +
           " leads back to the list " + dir.File(list) + ", which is already being opened";
  };
  const std::string batch = "=Text=" + dir.File("out") + "=";
  struct SCase {
    std::string line;
    bool summary;  // the line opens one file for its summary (reasons on standard error)
    std::vector<std::string> lines;
  };
  const SCase cases[] = {
      {dir.File("self-list.lsm"), true, {refused("self-list.lsm", "self-list.lsm", "self-list.lsm")}},
      // a -> b -> a: b closes the loop.
      {dir.File("pair-a.lsm"), true, {refused("pair-a.lsm", "pair-b.lsm", "pair-a.lsm")}},
      {"=" + dir.File("full.lsm") + batch, false, {refused("full.lsm", "full.lsm", "full.lsm")}},
      // The batch line's list gives the recording and the second list,
      // which leads back to the first.
      {"=" + dir.File("full-a.lsm") + batch,
       false,
       {refused("full-b.lsm", "full-b.lsm", "full-a.lsm"), "(" + dir.File("out/rec.txt") + ")Usual text"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.line);
    const SProgramRun run = RunProgram(SorvaleBinary(), {c.line}, {{"SORVALE_HOME", dir.File("home")}}, 60);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    for (const std::string& line : c.lines)
      EXPECT_NE((c.summary ? run.err : run.out).find(line + "\n"), std::string::npos) << line << "\n"
                                                                                      << run.out << run.err;
  }
}
