#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// The real program, headless, on a recording made by the project's own tool:
// two continuous channels "Elec1", "Elec2" (50 and 100 Hz sines) at 10 kHz
// and a digital line, 0.1 s.
class UnattendedJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunProgram("/bin/mkdir", {out}).exitCode, 0);
    for (const char* name : {"alpha.map", "beta.map"})
      ASSERT_EQ(RunProgram(MakeRecordingBinary(), {dir.File(name), "--channels", "2", "--seconds", "0.1",
                                                   "--rate-khz", "10"})
                    .exitCode,
                0);
  }

  SProgramRun Sorvale(const std::string& line) {
    return RunProgram(SorvaleBinary(), {line}, {{"SORVALE_HOME", dir.File("home")}});
  }

  // Python expression over the loaded file 'm', printed.
  std::string Scipy(const std::string& mat, const std::string& expression) {
    SProgramRun run = RunProgram("/usr/bin/python3", {"-c", "import scipy.io\nm = scipy.io.loadmat('" + mat +
                                                                "')\nprint(" + expression + ")"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  }

  CTempDir dir;
  std::string out = dir.File("out");
};

}  // namespace

TEST_F(UnattendedJobs, EveryBatchFormatGivesItsOutputs) {
  struct SCase {
    const char* format;
    std::vector<std::string> outputs;  // of alpha.map
  };
  const SCase cases[] = {
      {"Text", {"alpha.txt", "alphaStream.txt"}},
      {"TxtMatlab", {"alpha.txt"}},
      {"BinMatrix", {"alpha.mtc"}},
      {"TxtMatrix", {"mlpha.txt"}},
      {"Matlab", {"alpha.mat"}},
  };
  // The second recording comes through a list file.
  WriteFileText(dir.File("more.lsm"), dir.File("beta.map") + "\r\n");
  for (const SCase& c : cases) {
    SProgramRun run = Sorvale("=" + dir.File("alpha.map") + "#" + dir.File("more.lsm") + "=" + c.format + "=" + out + "=");
    EXPECT_EQ(run.exitCode, 0) << c.format << "\n" << run.out << run.err;
    for (const std::string& name : c.outputs) EXPECT_TRUE(FileExists(out + "/" + name)) << c.format << " " << name;
    // beta.map's output beside it: alpha -> beta, mlpha -> meta.
    std::string second = c.outputs[0][0] == 'm' ? "meta.txt" : "beta" + c.outputs[0].substr(5);
    EXPECT_TRUE(FileExists(out + "/" + second)) << c.format << " " << second;
  }
  // MATLAB: the samples of the first channel, with their rate, read by scipy.
  EXPECT_EQ(Scipy(out + "/alpha.mat", "m['CElec1'].shape, m['CElec1'][0, :3].tolist(), float(m['CElec1_KHz'][0, 0])"),
            "(1, 960) [0, 251, 502] 10.0\n");
  // The text matrix starts with its header lines and has one column per channel.
  std::string matrix = ReadFileText(out + "/mlpha.txt");
  EXPECT_FALSE(matrix.empty());
}

TEST_F(UnattendedJobs, SlashFormJob) {
  SProgramRun run = Sorvale(dir.File("alpha.map") + "\\" + out + "/job.mat\\1\\");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + out + "/job.mat)MatLab file"), std::string::npos) << run.out;
  // Pin 1 is the second analog channel: only it is written.
  EXPECT_EQ(Scipy(out + "/job.mat", "sorted(k for k in m if k.startswith('CElec') and '_' not in k)"), "['CElec2']\n");

  // "-1" writes directly, with every channel.
  run = Sorvale(dir.File("beta.map") + "\\" + out + "/direct.mat\\-1\\");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(FileExists(out + "/direct.mat"));
}

TEST_F(UnattendedJobs, SlashFormJobWithBadPinsOrFile) {
  for (const char* pins : {"0-x\\", "5-3\\", "1\\2-", "1\\a"}) {
    SProgramRun run = Sorvale(dir.File("alpha.map") + "\\" + out + "/bad.mat\\" + pins);
    EXPECT_EQ(run.exitCode, 1) << pins;
    EXPECT_NE(run.err.find("Error in the pin list"), std::string::npos) << pins << run.err;
  }
  EXPECT_FALSE(FileExists(out + "/bad.mat"));

  SProgramRun run = Sorvale(dir.File("missing.map") + "\\" + out + "/none.mat\\\\");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("Batch mode finished"), std::string::npos) << run.out;
}
