// Memory of the MATLAB export follows the samples a recording holds, not the
// span its time stamps cover: the real program, headless, read back by scipy.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/MapFileBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

// gcc tells through __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define SORVALE_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVALE_ADDRESS_SANITIZED 1
#endif
#endif

using namespace mapbuild;

namespace {

constexpr int kSamples = 64;
constexpr uint32_t kFirst = 1000;
// Five minutes at 44 kHz between the first and the last block: 13.2 million
// samples (26 MB) per channel, from a recording of a few kilobytes.
constexpr uint32_t kSpan = 44000u * 300u;

std::vector<int16_t> Block(int channel, int block) {
  std::vector<int16_t> samples(kSamples);
  for (int i = 0; i < kSamples; ++i) samples[size_t(i)] = int16_t(channel * 1000 + block * 100 + i + 1);
  return samples;
}

// Two 44 kHz channels, each with blocks at the first time stamp, right after
// it, in the middle of the span and at its end.
std::string SparseRecording(CTempDir& dir) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2});
  for (uint16_t number : {10001, 10002}) {
    SChannelFields channel = Continuous(number, number == 10001 ? "A" : "B", kSamples + 2);
    channel.rateKHz = 44.0f;
    b.Channel(channel);
  }
  const uint32_t times[] = {kFirst, kFirst + kSamples, kFirst + kSpan / 2, kFirst + kSpan};
  for (int block = 0; block < 4; ++block) {
    CBoardItems items;
    for (int channel = 1; channel <= 2; ++channel)
      items.Analog(int16_t(10000 + channel), Block(channel, block), times[block]);
    b.BoardData(1, items);
  }
  b.EndMark();
  const std::string path = dir.File("sparse.map");
  b.Save(path);
  return path;
}

TEST(MatlabMemory, LongSpanOfFewSamplesCostsTheSamplesNotTheSpan) {
  CTempDir dir;
  const std::string map = SparseRecording(dir);
  ASSERT_EQ(RunProgram("/bin/mkdir", {dir.File("out")}).exitCode, 0);
  const SProgramRun run =
      RunProgram(SorvaleBinary(), {"=" + map + "=Matlab=" + dir.File("out") + "="}, {{"SORVALE_HOME", dir.File("home")}});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The two channels span 53 MB of samples; the program itself needs far less
  // (a sanitized build's own bookkeeping says nothing about that).
#ifndef SORVALE_ADDRESS_SANITIZED
  EXPECT_LT(run.peakKiB, 30 * 1024) << "peak resident memory";
#endif

  // Every variable as the span asks: the blocks at their places, zeros between.
  const std::string check = R"(
import numpy as np, scipy.io
m = scipy.io.loadmat(')" + dir.File("out/sparse.mat") + R"(')
times = [0, 64, )" + std::to_string(kSpan / 2) + ", " + std::to_string(kSpan) + R"(]
for channel, name in ((1, 'CA'), (2, 'CB')):
    a = m[name]
    expected = np.zeros((1, )" + std::to_string(kSpan + kSamples) + R"(), np.int16)
    for block, t in enumerate(times):
        expected[0, t:t + 64] = channel * 1000 + block * 100 + np.arange(1, 65)
    begin, end = m[name + '_TimeBegin'][0, 0], m[name + '_TimeEnd'][0, 0]
    print(name, a.dtype, a.shape, np.array_equal(a, expected), abs(begin - )" + std::to_string(kFirst) +
                            R"( / 44000) < 1e-12, abs(end - begin - )" + std::to_string(kSpan + kSamples - 1) +
                            R"( / 44000) < 1e-9)
print([str(n[0]) for n in m['Channel_ID_Name_Map']['Name'].flatten()])
)";
  const SProgramRun scipy = RunProgram("/usr/bin/python3", {"-c", check});
  ASSERT_EQ(scipy.exitCode, 0) << scipy.err;
  const std::string shape = "(1, " + std::to_string(kSpan + kSamples) + ")";
  EXPECT_EQ(scipy.out, "CA int16 " + shape + " True True True\nCB int16 " + shape + " True True True\n" +
                           "['CA', 'CB']\n");
  if (const char* keep = std::getenv("KEEP_SPARSE")) RunProgram("/bin/cp", {map, keep});
}

}  // namespace
