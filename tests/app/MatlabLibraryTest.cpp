// matio is loaded only when a MAT file is written: the program starts and
// runs every other job without it, and a MATLAB job without it fails cleanly.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mat/MatioLibrary.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

TEST(MatlabLibrary, MatlabJobWithoutALoadableLibraryFailsWithTheLoadersReason) {
  CTempDir dir;
  const std::string map = dir.File("rec.map");
  ASSERT_EQ(RunProgram(MakeRecordingBinary(), {map, "--channels", "2", "--seconds", "1", "--rate-khz", "4"}).exitCode,
            0);
  std::filesystem::create_directory(dir.File("out"));
  // What the loader finds first under matio's name is no library.
  std::filesystem::create_directory(dir.File("lib"));
  const std::string fake = dir.File("lib/") + matlayer::MatioLibraryName();
  std::ofstream(fake) << "not a shared object\n";
  const std::map<std::string, std::string> env = {{"SORVALE_HOME", dir.File("home")},
                                                  {"LD_LIBRARY_PATH", dir.File("lib")}};

  const SProgramRun matlab = RunProgram(SorvaleBinary(), {"=" + map + "=Matlab=" + dir.File("out") + "="}, env, 60);
  EXPECT_EQ(matlab.exitCode, 1) << matlab.out << matlab.err;
  const std::string line =
      "(" + dir.File("out/rec.mat") + ")MatLab file is not created: MATLAB files cannot be written: " + fake + ": ";
  EXPECT_NE(matlab.out.find(line), std::string::npos) << matlab.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out/rec.mat")));

  // Nothing else needs it.
  const SProgramRun matrix = RunProgram(SorvaleBinary(), {"=" + map + "=Text=" + dir.File("out") + "="}, env, 60);
  EXPECT_EQ(matrix.exitCode, 0) << matrix.out << matrix.err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("out/rec.txt"))) << matrix.out;
}

}  // namespace
