// Variables of several megabytes, deflated in blocks on several cores, read
// back by scipy, by zlib itself and by our own MAT reader, in both layouts.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mat/MatReader.h"
#include "platform/mat/MxArrayImpl.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

constexpr int kItemSamples = 4000;
constexpr int kItems = 300;  // 1.2 million samples, 2.4 MB per channel
constexpr uint32_t kFirst = 500;

// Runs of 50,000 scrambled samples (which hardly deflate) take turns with
// runs of a short ramp (which deflate well).
int16_t Sample(int channel, uint32_t i) {
  if (i / 50000 % 2 == 0) return int16_t(uint16_t(((i * 2654435761u) >> 13) ^ uint32_t(channel)));
  return int16_t(i % 700 + uint32_t(channel));
}

std::string DenseRecording(CTempDir& dir) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2});
  for (uint16_t number : {10001, 10002}) {
    SChannelFields channel = Continuous(number, number == 10001 ? "A" : "B", kItemSamples + 2);
    channel.rateKHz = 44.0f;
    b.Channel(channel);
  }
  std::vector<int16_t> samples(kItemSamples);
  for (int item = 0; item < kItems; ++item) {
    CBoardItems items;
    for (int channel = 1; channel <= 2; ++channel) {
      for (int k = 0; k < kItemSamples; ++k) samples[size_t(k)] = Sample(channel, uint32_t(item * kItemSamples + k));
      items.Analog(int16_t(10000 + channel), samples, kFirst + uint32_t(item * kItemSamples));
    }
    b.BoardData(1, items);
  }
  b.EndMark();
  const std::string path = dir.File("dense.map");
  b.Save(path);
  return path;
}

// Per channel: the samples as scipy reads them, equal to the formula; then
// every compressed element of the file inflated by zlib, the largest of them
// holding the first channel's bytes.
std::string ScipyCheck(const std::string& mat, bool inStruct) {
  return R"(
import numpy as np, scipy.io, struct, zlib
m = scipy.io.loadmat(')" +
         mat + R"(')
i = np.arange()" +
         std::to_string(kItems * kItemSamples) + R"(, dtype=np.uint64)
def expected(channel):
    scrambled = (((i * 2654435761) & 0xFFFFFFFF) >> 13) ^ channel
    ramp = i % 700 + channel
    return np.where(i // 50000 % 2 == 0, scrambled, ramp).astype(np.uint16).view(np.int16).reshape(1, -1)
for channel, name in ((1, 'CA'), (2, 'CB')):
    a = m[name][0, 0]['Samples'] if )" +
         (inStruct ? "True" : "False") + R"( else m[name]
    print(name, a.dtype, a.shape, np.array_equal(a, expected(channel)))
data = open(')" +
         mat + R"(', 'rb').read()
at, largest = 128, b''
while at < len(data):
    kind, size = struct.unpack_from('<II', data, at)
    if kind == 15:
        element = zlib.decompress(data[at + 8:at + 8 + size])
        assert len(element) == struct.unpack_from('<I', element, 4)[0] + 8
        largest = max(largest, element, key=len)
    at += 8 + size
print('largest inflated holds CA:', expected(1).tobytes() in largest)
)";
}

TEST(MatlabLargeVariables, BlockDeflatedVariablesReadBackInBothLayouts) {
  CTempDir dir;
  const std::string map = DenseRecording(dir);
  for (int inStruct : {0, 1}) {
    SCOPED_TRACE(inStruct ? "structure layout" : "separate variables");
    const std::string home = dir.File("home" + std::to_string(inStruct));
    const std::string out = dir.File("out" + std::to_string(inStruct));
    ASSERT_EQ(RunProgram("/bin/mkdir", {"-p", home, out}).exitCode, 0);
    std::ofstream(home + "/Sorvale.ini") << "[Matlab options]\nVariables in struct=" << inStruct << "\n";
    const SProgramRun run = RunProgram(SorvaleBinary(), {"=" + map + "=Matlab=" + out + "="}, {{"SORVALE_HOME", home}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string mat = out + "/dense.mat";

    const SProgramRun scipy = RunProgram("/usr/bin/python3", {"-c", ScipyCheck(mat, inStruct != 0)});
    ASSERT_EQ(scipy.exitCode, 0) << scipy.err;
    const std::string shape = "(1, " + std::to_string(kItems * kItemSamples) + ")";
    EXPECT_EQ(scipy.out, "CA int16 " + shape + " True\nCB int16 " + shape + " True\nlargest inflated holds CA: True\n");

    // Our own reader reads every variable; the first channel's samples as made.
    std::string error;
    std::unique_ptr<matlayer::CMatReader> reader = matlayer::CMatReader::Open(mat, error);
    ASSERT_TRUE(reader) << error;
    bool sawA = false;
    std::string name;
    while (std::unique_ptr<mxArray> array = reader->Next(name)) {
      if (name != "CA") continue;
      sawA = true;
      if (inStruct) continue;
      ASSERT_EQ(array->classId, mxINT16_CLASS);
      ASSERT_EQ(array->count, size_t(kItems * kItemSamples));
      const auto* samples = static_cast<const int16_t*>(array->data.get());
      size_t wrong = 0;
      for (uint32_t i = 0; i < array->count; ++i) wrong += samples[i] != Sample(1, i);
      EXPECT_EQ(wrong, 0u);
    }
    EXPECT_TRUE(reader->Close());
    EXPECT_TRUE(reader->Errors().empty());
    EXPECT_TRUE(sawA);
  }
}

}  // namespace
