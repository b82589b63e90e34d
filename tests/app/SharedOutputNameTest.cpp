#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

class SharedOutputName : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"out", "text", "matlab"})
      ASSERT_TRUE(std::filesystem::create_directory(dir.File(folder)));
    // Some megabytes of text, so that the two runs overlap.
    SProgramRun made = RunProgram(MakeRecordingBinary(), {dir.File("a.map"), "--channels", "8", "--seconds", "8"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }

  SProgramRun Convert(const std::string& format, const std::string& folder) {
    return RunProgram(SorvaleBinary(), {"=" + dir.File("a.map") + "=" + format + "=" + folder + "="},
                      {{"SORVALE_HOME", dir.File("home")}});
  }

  CTempDir dir;
};

}  // namespace

// Text and MATLAB-compatible text of one recording both make <name>.txt.
// Run at once into one folder, each run's file is whole: whoever looks at the
// name, during or after the runs, finds nothing or one of the two whole
// files, never a mix or a cut one.
TEST_F(SharedOutputName, TwoRunsWritingOneNameLeaveAWholeFile) {
  ASSERT_EQ(Convert("Text", dir.File("text")).exitCode, 0);
  ASSERT_EQ(Convert("TxtMatlab", dir.File("matlab")).exitCode, 0);
  const std::set<std::string> whole = {ReadFileText(dir.File("text/a.txt")), ReadFileText(dir.File("matlab/a.txt"))};
  ASSERT_EQ(whole.size(), 2u);
  ASSERT_GT(whole.begin()->size(), size_t{2} << 20);

  const std::string shared = dir.File("out/a.txt");
  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> running{true};
    int seen = 0, torn = 0;
    std::thread reader([&] {
      while (running) {
        if (!FileExists(shared)) continue;
        ++seen;
        if (!whole.count(ReadFileText(shared))) ++torn;
      }
    });
    SProgramRun text, matlab;
    std::thread first([&] { text = Convert("Text", dir.File("out")); });
    std::thread second([&] { matlab = Convert("TxtMatlab", dir.File("out")); });
    first.join();
    second.join();
    running = false;
    reader.join();
    EXPECT_EQ(text.exitCode, 0) << text.out << text.err;
    EXPECT_EQ(matlab.exitCode, 0) << matlab.out << matlab.err;
    EXPECT_EQ(torn, 0) << "round " << round << ": " << torn << " of " << seen << " looks found a cut file";
    EXPECT_EQ(whole.count(ReadFileText(shared)), 1u) << "round " << round;
    // No file being written is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("out")))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    std::filesystem::remove(shared);
  }
}
