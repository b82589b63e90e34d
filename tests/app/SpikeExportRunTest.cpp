// Spike channels through the MATLAB and matrix outputs of the real program
// headless: a spike that begins before the clock's start (a damaged stamp,
// left out and reported), and level spikes that come in board data blocks
// without a unit.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/MapFileBuilder.h"
#include "tests/support/MatPython.h"
#include "tests/support/MatrixCells.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace mapbuild;

class SpikeExportRun : public ::testing::Test {
 protected:
  SProgramRun Convert(const std::string& file, const std::string& format) {
    out = dir.File("out-" + format);
    std::filesystem::create_directories(out);
    const SProgramRun run = RunProgram(SorvaleBinary(), {"=" + dir.File(file) + "=" + format + "=" + out + "="},
                                       {{"SORVALE_HOME", dir.File("home")}}, 60);
    EXPECT_FALSE(run.timedOut);
    return run;
  }

  CTempDir dir;
  std::string out;
};

// Python list text of a vector.
template <class T>
std::string PyList(const std::vector<T>& values) {
  std::string text = "[";
  for (const T& v : values) text += std::to_string(v) + ",";
  return text + "]";
}

// ---- a spike that begins before sample 0 -----------------------------------

constexpr int kPre = 5, kPost = 5;  // 0.5 ms at 10 kHz
constexpr int kSpikeSamples = kPre + kPost;

std::vector<int16_t> SpikeSamples(int spike) {
  std::vector<int16_t> samples;
  for (int k = 0; k < kSpikeSamples; ++k) samples.push_back(static_cast<int16_t>(100 * (spike + 1) + k));
  return samples;
}

// Window discriminator W1 (10001) with spikes whose trigger points are at
// these stamps (the first is 3, within its 5 pre-trigger samples of the
// clock's start), and continuous A1 (10002) from stamp 50 on.
const std::vector<uint32_t> kTriggers = {3, 100, 200};
constexpr uint32_t kContinuousFirst = 50;
constexpr int kContinuousBlocks = 10, kBlockSamples = 3;

int16_t ContinuousSample(int k) { return static_cast<int16_t>(-7 * k - 1); }

void SaveEarlySpikeRecording(const std::string& path) {
  CMapFileBuilder b;
  b.Header();
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2});
  b.Channel({.kind = EChannelKind::eWindowDiscriminator, .number = 10001, .name = "W1", .rateKHz = 10.0f,
             .itemLength = kSpikeSamples + 2, .preMs = 0.5f, .postMs = 0.5f});
  SChannelFields a1 = Continuous(10002, "A1", kBlockSamples + 2);
  a1.rateKHz = 10.0f;
  b.Channel(a1);
  b.BoardData(1, CBoardItems().Analog(10001, SpikeSamples(0), kTriggers[0]));
  for (int i = 0; i < kContinuousBlocks; ++i) {
    std::vector<int16_t> samples;
    for (int k = 0; k < kBlockSamples; ++k) samples.push_back(ContinuousSample(i * kBlockSamples + k));
    b.BoardData(1, CBoardItems().Analog(10002, samples, kContinuousFirst + uint32_t(i * kBlockSamples)));
  }
  b.BoardData(1, CBoardItems().Analog(10001, SpikeSamples(1), kTriggers[1]));
  b.BoardData(1, CBoardItems().Analog(10001, SpikeSamples(2), kTriggers[2]));
  b.EndMark();
  b.Save(path);
}

// W1's cells, row by sample index: each spike from its trigger point less
// the pre-trigger samples. The first spike's window would begin before the
// clock's first sample: its stamp is damaged, and it is left out.
std::map<int64_t, int16_t> ExpectedSpikeCells() {
  std::map<int64_t, int16_t> cells;
  for (size_t s = 1; s < kTriggers.size(); ++s) {
    const std::vector<int16_t> samples = SpikeSamples(int(s));
    for (int k = 0; k < kSpikeSamples; ++k) cells[int64_t(kTriggers[s]) - kPre + k] = samples[size_t(k)];
  }
  return cells;
}

constexpr const char* kLeftOut =
    " - incomplete: the input file is corrupted, blocks whose time stamps lie outside the recording were left out";

TEST_F(SpikeExportRun, SpikeBeginningBeforeTheClockStartIsLeftOutOfTheMatlabSeries) {
  SaveEarlySpikeRecording(dir.File("early.map"));
  const SProgramRun run = Convert("early.map", "Matlab");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + out + "/early.mat)MatLab file" + kLeftOut), std::string::npos) << run.out;

  // W1's series runs from the second spike's first sample to the last spike's last sample.
  const std::map<int64_t, int16_t> cells = ExpectedSpikeCells();
  const int64_t first = cells.begin()->first;
  std::vector<int> w1(size_t(cells.rbegin()->first + 1 - first), 0);
  for (const auto& [index, value] : cells) w1[size_t(index - first)] = value;
  std::vector<int> a1;
  for (int k = 0; k < kContinuousBlocks * kBlockSamples; ++k) a1.push_back(ContinuousSample(k));
  const std::string result = RunOnMat(out + "/early.mat", "import numpy as np\n"
                                                          "w = m['CW1'].reshape(-1)\n"
                                                          "a = m['CA1'].reshape(-1)\n"
                                                          "print(w.size, np.array_equal(w, " + PyList(w1) + "))\n"
                                                          "print(a.size, np.array_equal(a, " + PyList(a1) + "))\n"
                                                          "print(m['CW1_TimeBegin'].item())\n");
  EXPECT_EQ(result, std::to_string(w1.size()) + " True\n" + std::to_string(a1.size()) + " True\n" +
                        std::to_string(double(first) / 10000.0).substr(0, 6) + "\n");
}

TEST_F(SpikeExportRun, SpikeBeginningBeforeTheClockStartIsLeftOutOfTheMatrix) {
  SaveEarlySpikeRecording(dir.File("early.map"));
  const SProgramRun run = Convert("early.map", "BinMatrix");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + out + "/early.mtc)Matrix file" + kLeftOut), std::string::npos) << run.out;
  const SMatrixCells matrix = ReadMatrixCells(out + "/early.mtc");
  const std::vector<SMatrixColumnCells>& columns = matrix.columns;
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(matrix.firstRow, kContinuousFirst);  // the earliest sample kept
  EXPECT_EQ(columns[0].cells, ExpectedSpikeCells());
  EXPECT_EQ(columns[0].marked, (std::vector<int64_t>(kTriggers.begin() + 1, kTriggers.end())));
  std::map<int64_t, int16_t> continuous;
  for (int k = 0; k < kContinuousBlocks * kBlockSamples; ++k) continuous[kContinuousFirst + k] = ContinuousSample(k);
  EXPECT_EQ(columns[1].cells, continuous);
}

// ---- level spikes of board data blocks ---------------------------------------

constexpr int kLevelHalf = 48;  // 4.8 ms at 10 kHz before and after the trigger point
constexpr int kLevelSamples = 2 * kLevelHalf;

std::vector<int16_t> LevelSpike(int channel, int spike) {
  std::vector<int16_t> samples;
  for (int k = 0; k < kLevelSamples; ++k) samples.push_back(static_cast<int16_t>(1000 * channel + 100 * spike + k));
  return samples;
}

// L1 (10001): 25 spikes 200 samples apart, the even ones in channel blocks
// of the level unit (0), the odd ones in board blocks (no unit). L2 (10002):
// 3 spikes 300 samples apart, all in board blocks.
constexpr int kL1Spikes = 25, kL2Spikes = 3;

TEST_F(SpikeExportRun, LevelSpikesOfBoardBlocksAreExportedWithTheLevelUnit) {
  CMapFileBuilder b;
  b.Header();
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2});
  for (uint16_t number : {10001, 10002}) {
    SChannelFields level = Level(number, number == 10001 ? "L1" : "L2", 4.8f, 4.8f);
    level.rateKHz = 10.0f;
    level.itemLength = kLevelSamples + 2;
    b.Channel(level);
  }
  for (int i = 0; i < kL1Spikes; ++i) {
    const uint32_t trigger = 100 + 200 * uint32_t(i);
    if (i % 2 == 0)
      b.AnalogData(10001, LevelSpike(1, i), trigger, 0);
    else
      b.BoardData(1, CBoardItems().Analog(10001, LevelSpike(1, i), trigger));
    if (i < kL2Spikes) b.BoardData(1, CBoardItems().Analog(10002, LevelSpike(2, i), 150 + 300 * uint32_t(i)));
  }
  b.EndMark();
  b.Save(dir.File("level.map"));

  const SProgramRun run = Convert("level.map", "Matlab");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Each channel's series starts at its first spike's first sample: the
  // positions are the spikes' distances from it; one spike per column.
  std::string script = "import numpy as np\n", expected;
  for (const auto& [name, channel, spikes, spacing] :
       {std::tuple{"CL1", 1, kL1Spikes, 200}, std::tuple{"CL2", 2, kL2Spikes, 300}}) {
    std::vector<int> positions, columns;
    for (int s = 0; s < spikes; ++s) {
      positions.push_back(spacing * s);
      for (int16_t v : LevelSpike(channel, s)) columns.push_back(v);
    }
    const std::string n = name;
    script += "pos = m.get('" + n + "_LEVEL', np.zeros(0, np.int32)).reshape(-1)\n"
              "seg = m.get('" + n + "_LEVEL_SEG', np.zeros((96, 0), np.int16))\n"
              "print(pos.size, pos.dtype == np.int32, np.array_equal(pos, " + PyList(positions) + "), seg.shape, "
              "np.array_equal(seg.T.reshape(-1), " + PyList(columns) + "))\n";
    expected += std::to_string(spikes) + " True True (96, " + std::to_string(spikes) + ") True\n";
  }
  script += "print(sorted(k for k in m if 'Template' in k))\n";
  EXPECT_EQ(RunOnMat(out + "/level.mat", script), expected + "[]\n");
}

}  // namespace
