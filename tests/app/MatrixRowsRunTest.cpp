// The rows of the matrix outputs, through the real program headless: they
// start at the earliest sample of the data, wherever its block lies in the
// file.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/MatrixCells.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace mapbuild;

constexpr int kBlocks = 20, kBlockSamples = 10;
constexpr int kSamples = kBlocks * kBlockSamples;

int16_t SampleAt(int k) { return static_cast<int16_t>(3 * k - 100); }

// Continuous A1 at 10 kHz; its blocks cover samples 0 .. 199, the one
// stamped 100 written first, then those from 0 on, which go on from each
// other (the first block was the one out of its sequence). The header's
// times span the data.
void SaveRecording(const std::string& path) {
  CMapFileBuilder b;
  b.Header({.startTime = 0.0, .endTime = (kSamples - 1) / 10000.0});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  SChannelFields a1 = Continuous(10001, "A1", kBlockSamples + 2);
  a1.rateKHz = 10.0f;
  b.Channel(a1);
  std::vector<int> order = {10};
  for (int block = 0; block < kBlocks; ++block)
    if (block != 10) order.push_back(block);
  for (int block : order) {
    std::vector<int16_t> samples;
    for (int k = 0; k < kBlockSamples; ++k) samples.push_back(SampleAt(block * kBlockSamples + k));
    b.BoardData(1, CBoardItems().Analog(10001, samples, uint32_t(block * kBlockSamples)));
  }
  b.EndMark();
  b.Save(path);
}

class MatrixRowsRun : public ::testing::Test {
 protected:
  void SetUp() override { SaveRecording(dir.File("rec.map")); }

  SProgramRun Convert(const std::string& format) {
    out = dir.File("out-" + format);
    std::filesystem::create_directories(out);
    const SProgramRun run = RunProgram(SorvaleBinary(), {"=" + dir.File("rec.map") + "=" + format + "=" + out + "="},
                                       {{"SORVALE_HOME", dir.File("home")}}, 60);
    EXPECT_FALSE(run.timedOut);
    return run;
  }

  CTempDir dir;
  std::string out;
};

}  // namespace

TEST_F(MatrixRowsRun, BlockStampedBeforeTheFirstOneInTheFileIsKeptInTheBinaryMatrix) {
  const SProgramRun run = Convert("BinMatrix");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const SMatrixCells matrix = ReadMatrixCells(out + "/rec.mtc");
  EXPECT_EQ(matrix.firstRow, 0u);
  EXPECT_EQ(matrix.rows, kSamples);
  ASSERT_EQ(matrix.columns.size(), 1u);
  std::map<int64_t, int16_t> expected;
  for (int k = 0; k < kSamples; ++k) expected[k] = SampleAt(k);
  EXPECT_EQ(matrix.columns[0].cells, expected);
}

TEST_F(MatrixRowsRun, BlockStampedBeforeTheFirstOneInTheFileIsKeptInTheTextMatrix) {
  const SProgramRun run = Convert("TxtMatrix");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  std::istringstream text(ReadFileText(out + "/mec.txt"));
  std::string line;
  std::getline(text, line);  // date
  std::getline(text, line);
  EXPECT_EQ(line, "No of the first row=0");
  for (int header = 0; header < 3; ++header) std::getline(text, line);  // numbers, kinds, rates
  std::vector<int> values, expected;
  while (std::getline(text, line)) values.push_back(std::stoi(line.substr(1)));
  for (int k = 0; k < kSamples; ++k) expected.push_back(SampleAt(k));
  EXPECT_EQ(values, expected);
}
