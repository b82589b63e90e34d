// A recording of the oldest form (no 'h' record, continuous blocks without
// time stamps, placed by a running sample index) through every batch format
// of the real program: the matrix and MATLAB outputs hold the same samples
// as the text.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/MatPython.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace mapbuild;

constexpr int kBlocks = 20;
constexpr int kBlockSamples = 500;  // 50 ms segments at 10 kHz
constexpr int kSamples = kBlocks * kBlockSamples;

int16_t SampleAt(int k) { return static_cast<int16_t>(k * 37 % 2001 - 1000); }

// No header record: MapFormat 1, application version 0.
CMapFileBuilder OldRecording() {
  CMapFileBuilder b;
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .newLayout = false});
  SChannelFields a1 = Continuous(10001, "A1", 66);
  a1.rateKHz = 10.0f;
  a1.cont = 50.0f;
  b.Channel(a1);
  for (int block = 0; block < kBlocks; ++block) {
    std::vector<uint16_t> words;
    for (int i = 0; i < kBlockSamples; ++i) words.push_back(static_cast<uint16_t>(SampleAt(block * kBlockSamples + i)));
    b.BoardData(1, CBoardItems().Code(10001, words));
  }
  b.EndMark();
  return b;
}

class OldFormatRun : public ::testing::Test {
 protected:
  void SetUp() override { OldRecording().Save(dir.File("old.map")); }

  SProgramRun Convert(const std::string& format) {
    out = dir.File("out-" + format);
    std::filesystem::create_directories(out);
    return RunProgram(SorvaleBinary(), {"=" + dir.File("old.map") + "=" + format + "=" + out + "="},
                      {{"SORVALE_HOME", dir.File("home")}}, 60);
  }

  CTempDir dir;
  std::string out;
};

}  // namespace

TEST_F(OldFormatRun, TextPlacesEveryBlockByTheRunningIndex) {
  const SProgramRun run = Convert("Text");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::istringstream text(ReadFileText(out + "/old.txt"));
  std::string line;
  int blocks = 0;
  while (std::getline(text, line)) {
    if (line.rfind("Contin \t10001 \t", 0) != 0) continue;
    std::istringstream cells(line.substr(15));
    int64_t index = 0;
    cells >> index;
    EXPECT_EQ(index, blocks * kBlockSamples);
    for (int i = 0, value = 0; cells >> value; ++i) ASSERT_EQ(value, SampleAt(int(index) + i)) << line;
    ++blocks;
  }
  EXPECT_EQ(blocks, kBlocks);
}

TEST_F(OldFormatRun, TextMatrixHoldsEverySampleInItsRow) {
  const SProgramRun run = Convert("TxtMatrix");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Five header lines (date, first row, channel numbers, kinds, rates), then a row per sample.
  std::istringstream text(ReadFileText(out + "/mld.txt"));
  std::string line;
  for (int header = 0; header < 5; ++header) std::getline(text, line);
  EXPECT_EQ(line, "\t10.00000000  ");
  int row = 0;
  while (std::getline(text, line)) {
    ASSERT_LT(row, kSamples);
    EXPECT_EQ(std::stoi(line.substr(1)), SampleAt(row)) << "row " << row;
    ++row;
  }
  EXPECT_EQ(row, kSamples);
}

TEST_F(OldFormatRun, MatlabHoldsEverySample) {
  const SProgramRun run = Convert("Matlab");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string result = RunOnMat(out + "/old.mat", R"(
import numpy as np
k = np.arange()" + std::to_string(kSamples) + R"()
a = m['CA1'].reshape(-1)
print(a.size, np.array_equal(a, (k * 37 % 2001 - 1000).astype(np.int16)))
)");
  EXPECT_EQ(result, std::to_string(kSamples) + " True\n");
}
