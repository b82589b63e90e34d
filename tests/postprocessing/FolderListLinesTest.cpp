// The folder run's list through the real program: a line that can name no
// file (a NUL byte in it, or longer than the system's longest path) is named
// with its cause and fails the run; the list's other recordings are
// processed, and the line is never cut into another path.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "postprocessing/RecentFiles.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

TEST(FolderListLines, LinesThatCanNameNoFileAreNamedAndTheOthersProcessed) {
  CScopedProgramHome home;
  CTempDir in, out;
  planted::WriteRecording(in.File("rec.map"), {1200}, 8);
  planted::WriteRecording(in.File("other.map"), {1200}, 8);
  ASSERT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
  CRecentFiles recent(10);
  recent.AddToFront(home.File("job.ini"));
  ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
  // The NUL line, cut at its NUL, would name other.map and its output the
  // name after the NUL.
  WriteFileText(in.File("list.lsm"), "rec.map\n" + in.File("other.map") + std::string(1, '\0') + "/x/evil.map\n/" +
                                         std::string(PATH_MAX, 'x') + ".map\n");

  const SProgramRun run = RunProgram(SorvaleBinary(), {in.Path() + "/"},
                                     {{"SORVALE_HOME", home.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 60);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + in.File("other.map") +
                         "\\0/x/evil.map)Not processed: the path holds a NUL byte, which no file name can hold (line 2 "
                         "of " +
                         in.File("list.lsm") + ")."),
            std::string::npos)
      << run.err;
  EXPECT_NE(
      run.out.find("(/" + std::string(79, 'x') + "...)Not processed: the path is longer than the system allows (" +
                   std::to_string(PATH_MAX - 1) + " bytes) (line 3 of " + in.File("list.lsm") + ")."),
      std::string::npos)
      << run.err;
  EXPECT_TRUE(FileExists(out.File("recPost.map")));
  EXPECT_FALSE(FileExists(out.File("evilPost.map")));
  EXPECT_FALSE(FileExists(out.File("otherPost.map")));
}
