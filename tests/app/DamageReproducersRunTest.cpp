// Recordings of known faults (tests/fixtures/repro/damage/, written by an
// independent generator) through the real program headless: the batch line
// in every format and the folder run. A sound recording loses nothing and
// ends with status 0.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/RecentFiles.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kFormats[] = {"Text", "BinMatrix", "TxtMatrix", "Matlab"};

std::string Reproducer(const std::string& name) { return ReproFixturePath("damage/" + name); }

class DamageReproducersRun : public ::testing::Test {
 protected:
  // The batch line on file in format, into a folder of its own.
  SProgramRun Convert(const std::string& file, const std::string& format) {
    out = dir.File("out-" + format);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const std::string line = "=" + file + "=" + format + "=" + out + "=";
    SProgramRun run = RunProgram(SorvaleBinary(), {line}, {{"SORVALE_HOME", dir.File("home")}}, 120);
    EXPECT_FALSE(run.timedOut) << line;
    return run;
  }

  // The folder run on folder, into out with a workspace of the program
  // settings that writes map and Plexon files.
  SProgramRun RunFolder(const std::string& folder) {
    const std::string home = dir.File("home");
    out = dir.File("out-folder");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(out);
    CConversionWorkspace workspace;
    workspace.SetPath(home + "/job.ini");
    workspace.SetOutputFolder(out);
    workspace.SetSaveAsMap(1);
    workspace.SetSaveAsPlx(1);
    EXPECT_EQ(workspace.Save(), 1);
    CRecentFiles recent(10);
    recent.AddToFront(home + "/job.ini");
    EXPECT_EQ(recent.Write(home + "/Sorvale.ini", "Post Processing Recent Workspaces"), 1);
    SProgramRun run = RunProgram(SorvaleBinary(), {folder + "/"},
                                 {{"SORVALE_HOME", home}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 120);
    EXPECT_FALSE(run.timedOut) << folder;
    return run;
  }

  CTempDir dir;
  std::string out;
};

}  // namespace

// The second part of a recording split in two holds an erase item stamped
// just before its first block, as the part after a split does: it belongs
// to the recording, alone, in the list, and in the folder run.
TEST_F(DamageReproducersRun, TheSecondPartOfASplitRecordingIsSound) {
  const std::string parts = dir.File("parts");
  std::filesystem::copy(Reproducer("list_clean_erase_before_first_block"), parts);
  const std::string second = parts + "/List0002.map";
  WriteFileText(dir.File("parts.lsm"), parts + "/List0001.map\n" + second + "\n");
  for (const std::string& file : {second, dir.File("parts.lsm")}) {
    for (const char* format : kFormats) {
      SCOPED_TRACE(file + " " + format);
      const SProgramRun run = Convert(file, format);
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_EQ(run.out.find("incomplete"), std::string::npos) << run.out;
    }
  }
  Convert(second, "Text");
  EXPECT_NE(ReadFileText(out + "/List0002.txt").find("Erase \t10003 \t23900 \t24099 \t200\n"), std::string::npos);
  const SProgramRun run = RunFolder(parts);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("incomplete"), std::string::npos) << run.out;
}
