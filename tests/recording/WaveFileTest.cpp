/*
 * Writes 16-bit WAVE files through the channel set, through a single channel and through the raw
 * file writer. Results are checked through the 44-byte header and read back with soxi and sox. The
 * set places blocks by time stamp in samples: a gap becomes silence, while an overlapping block is
 * written after what is there. Gain with saturation, refused channels, write failures on a full
 * device, the format's size limit, the per-format sample writers and path naming are also covered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/LeBytes.h"
#include "recording/WaveFile.h"
#include "recording/WaveFileChannels.h"
#include "tests/support/Files.h"
#include "tests/support/SoxRead.h"
#include "tests/support/TempDir.h"

namespace {

// One cycle per period samples, so period 40 at a 40 kHz rate is a 1 kHz tone.
std::vector<int16_t> Sine(int n, double amplitude, double period) {
  std::vector<int16_t> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    out[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * i / period)));
  return out;
}

}  // namespace

TEST(WaveFile, SineAt40kHzReadsBackWithFinalHeader) {
  CTempDir dir;
  const std::string path = dir.File("rec A1.wav");
  const std::vector<int16_t> sine = Sine(1000, 30000.0, 40.0);
  {
    CSetWaveFileChannels set;
    ASSERT_EQ(set.Init(4), 1);
    ASSERT_EQ(set.AddChannel("A1", 10001, 40000, path, 1.0f), 1);
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetFileName(0), path);
    // An index past the last channel gives an empty name.
    EXPECT_EQ(set.GetFileName(1), "");
    ASSERT_EQ(set.WriteBlock(10001, sine.data(), 600, 5000), 1);
    // The first block starts the data at time stamp 5000, and 5600 is exactly 600 samples later,
    // so no silence is written between the blocks.
    ASSERT_EQ(set.WriteBlock(10001, sine.data() + 600, 400, 5600), 1);
    EXPECT_EQ(set.RemoveAll(), 1);
    EXPECT_EQ(set.GetCount(), 0);
  }
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  // 44 header bytes plus 1000 samples of two bytes each.
  ASSERT_EQ(bytes.size(), 44u + 2000u);
  // The RIFF size is the file length minus 8. The byte rate 80000 is 40000 × 2, the block
  // alignment is 2 and the data size is 2000.
  EXPECT_EQ(le::GetU32(bytes.data(), 4), 2036u);
  EXPECT_EQ(le::GetU16(bytes.data(), 20), 1);
  EXPECT_EQ(le::GetU16(bytes.data(), 22), 1);
  EXPECT_EQ(le::GetU32(bytes.data(), 24), 40000u);
  EXPECT_EQ(le::GetU32(bytes.data(), 28), 80000u);
  EXPECT_EQ(le::GetU16(bytes.data(), 32), 2);
  EXPECT_EQ(le::GetU16(bytes.data(), 34), 16);
  EXPECT_EQ(le::GetU32(bytes.data(), 40), 2000u);

  EXPECT_EQ(Soxi("-r", path), "40000");
  EXPECT_EQ(Soxi("-s", path), "1000");
  EXPECT_EQ(Soxi("-b", path), "16");
  EXPECT_EQ(Soxi("-c", path), "1");
  EXPECT_EQ(SoxSamples(path), sine);
}

TEST(WaveFile, GapsBecomeSilenceAndOverlapsAreWrittenAsTheyCome) {
  CTempDir dir;
  const std::string path = dir.File("gap.wav");
  const std::vector<int16_t> a(100, 1000), b(100, -2000), c(10, 7);
  CSetWaveFileChannels set;
  ASSERT_EQ(set.Init(0), 1);
  ASSERT_EQ(set.AddChannel("G", 10002, 1000, path, 1.0f), 1);
  ASSERT_EQ(set.WriteBlock(10002, a.data(), 100, 1000), 1);
  ASSERT_EQ(set.WriteBlock(10002, b.data(), 100, 1200), 1);
  ASSERT_EQ(set.WriteBlock(10002, c.data(), 10, 1250), 1);  // overlaps the block before
  ASSERT_EQ(set.WriteBlock(10002, c.data(), 10, 1260), 1);  // right after it: no gap
  ASSERT_EQ(set.RemoveAll(), 1);

  // a covers 1000 to 1099, and the gap to b at 1200 becomes 100 zeros. c at 1250 falls inside b's
  // 1200 to 1299 but is appended after b's last sample. The second c at 1260 then follows it
  // directly, giving 100 + 100 + 100 + 20 = 320 samples.
  std::vector<int16_t> expected(100, 1000);
  expected.insert(expected.end(), 100, 0);
  expected.insert(expected.end(), 100, -2000);
  expected.insert(expected.end(), 20, 7);
  EXPECT_EQ(Soxi("-s", path), "320");
  EXPECT_EQ(SoxSamples(path), expected);
}

TEST(WaveFile, GainScalesACopyAndHoldsTheRange) {
  CTempDir dir;
  std::vector<int16_t> block = {3000, -3000, 100, 2047, -2048, 0};
  const std::vector<int16_t> original = block;
  CSetWaveFileChannels set;
  ASSERT_EQ(set.Init(4), 1);
  ASSERT_EQ(set.AddChannel("x16", 10001, 8000, dir.File("x16.wav"), 16.0f), 1);
  ASSERT_EQ(set.AddChannel("x1", 10002, 8000, dir.File("x1.wav"), 1.0f), 1);
  ASSERT_EQ(set.WriteBlock(10001, block.data(), 6, 0), 1);
  ASSERT_EQ(set.WriteBlock(10002, block.data(), 6, 0), 1);
  EXPECT_EQ(block, original);
  ASSERT_EQ(set.RemoveAll(), 1);
  // With gain 16, 3000 becomes 48000, held at 32767, and 2047 becomes 32752. -2048 gives exactly
  // -32768. The unchanged block shows that scaling works on a copy.
  EXPECT_EQ(SoxSamples(dir.File("x16.wav")), (std::vector<int16_t>{32767, -32768, 1600, 32752, -32768, 0}));
  EXPECT_EQ(SoxSamples(dir.File("x1.wav")), original);
}

TEST(WaveFile, SetRefusesUnknownDuplicateAndUncreatableChannels) {
  CTempDir dir;
  const std::vector<int16_t> s = {1, 2, 3, 4};
  CSetWaveFileChannels set;
  // Before Init the set refuses the channel and no file is made.
  EXPECT_EQ(set.AddChannel("A", 10001, 1000, dir.File("early.wav"), 1.0f), 0);  // before Init
  EXPECT_FALSE(FileExists(dir.File("early.wav")));
  ASSERT_EQ(set.Init(2), 1);
  ASSERT_EQ(set.AddChannel("A", 10001, 1000, dir.File("a.wav"), 1.0f), 1);
  ASSERT_EQ(set.WriteBlock(10001, s.data(), 4, 0), 1);

  // The same number again, or another number on the same file, leaves the
  // live file alone.
  EXPECT_EQ(set.AddChannel("A again", 10001, 1000, dir.File("a2.wav"), 1.0f), 0);
  EXPECT_FALSE(FileExists(dir.File("a2.wav")));
  EXPECT_EQ(set.AddChannel("B", 10003, 1000, dir.File("a.wav"), 1.0f), 0);
  EXPECT_EQ(set.AddChannel("C", 10004, 1000, dir.File("no such folder/c.wav"), 1.0f), 0);
  // A rate of 0 is refused like the unknown folder, and the count stays at the one live channel.
  EXPECT_EQ(set.AddChannel("D", 10005, 0, dir.File("d.wav"), 1.0f), 0);
  EXPECT_EQ(set.GetCount(), 1);

  EXPECT_EQ(set.WriteBlock(10009, s.data(), 4, 0), 0);
  // Time stamp 4 directly follows the four samples written at 0, so the file simply holds both
  // blocks.
  ASSERT_EQ(set.WriteBlock(10001, s.data(), 4, 4), 1);
  ASSERT_EQ(set.RemoveAll(), 1);
  EXPECT_EQ(SoxSamples(dir.File("a.wav")), (std::vector<int16_t>{1, 2, 3, 4, 1, 2, 3, 4}));

  CWaveFileChannel lone;
  EXPECT_EQ(lone.Create("C", 1, 1000, dir.File("missing/c.wav")), 0);
  // A channel created on its own reports the failure through GetError.
  EXPECT_STREQ(lone.GetError(), "Couldn't open output file");
}

TEST(WaveFile, FailedWritesAreReportedNotFinished) {
  const std::vector<int16_t> s(100000, 5);
  CSetWaveFileChannels set;
  ASSERT_EQ(set.Init(2), 1);
  ASSERT_EQ(set.AddChannel("full", 10001, 1000, "/dev/full", 1.0f), 1);
  // Small writes sit in the stream buffer; the failure shows when it is
  // flushed, at the latest when the file is closed.
  set.WriteBlock(10001, s.data(), 10, 0);
  // The large write fails once the buffer has to be flushed. After that the channel is not good
  // and later writes return 0 too, as do CloseAll and RemoveAll.
  EXPECT_EQ(set.WriteBlock(10001, s.data(), 100000, 10), 0);
  EXPECT_EQ(set.GetChannelAt(0)->IsGood(), 0);
  EXPECT_EQ(set.WriteBlock(10001, s.data(), 10, 100010), 0);
  EXPECT_EQ(set.CloseAll(), 0);
  EXPECT_EQ(set.RemoveAll(), 0);

  CWaveFile small;
  ASSERT_TRUE(small.Open("/dev/full"));
  small.SetFormat(1000, 16, 1);
  EXPECT_TRUE(small.Write16(1));
  // The single sample stays in the buffer, so only Close finds the full device.
  EXPECT_FALSE(small.Close());
}

TEST(WaveFile, SizeLimitOfTheFormatIsKept) {
  CTempDir dir;
  const std::string path = dir.File("big.wav");
  {
    CWaveFileChannel channel;
    ASSERT_EQ(channel.Create("big", 10001, 1000, path), 1);
    const std::vector<int16_t> s = {9, 9};
    ASSERT_EQ(channel.AddBlock(s.data(), 2, 0), 1);
    // A time stamp 2^31 samples ahead would need 4 GiB of silence: the block
    // is refused whole and the file keeps what it had.
    EXPECT_EQ(channel.AddBlock(s.data(), 2, 0x80000000u), 0);
    EXPECT_STREQ(channel.GetError(), "WAVE file size limit reached");
    // The refused block leaves the channel good, so it still closes with 1 and the file keeps its
    // two samples.
    EXPECT_EQ(channel.IsGood(), 1);
    EXPECT_EQ(channel.Close(), 1);
  }
  EXPECT_EQ(SoxSamples(path), (std::vector<int16_t>{9, 9}));

  CWaveFile file;
  ASSERT_TRUE(file.Open(dir.File("limit.wav")));
  file.SetFormat(1000, 16, 1);
  // Two bytes below kMaxDataBytes, one 16-bit sample fits exactly and the next is refused, with
  // the count left at the limit.
  file.SetDataBytes(CWaveFile::kMaxDataBytes - 2);
  EXPECT_TRUE(file.Write16(1));
  EXPECT_FALSE(file.Write16(2));
  EXPECT_STREQ(file.GetError(), "WAVE file size limit reached");
  EXPECT_EQ(file.GetDataBytes(), CWaveFile::kMaxDataBytes);
  // 2^31 frames of 2 bytes would be 4 GiB, refused like the time stamp above.
  EXPECT_FALSE(file.SetFrameCount(0x80000000u));
}

TEST(WaveFile, SampleWritersFollowTheFormat) {
  CTempDir dir;
  struct SCase {
    uint16_t bits;
    double x;
    std::vector<uint8_t> bytes;  // bytes written, or empty when refused
  };
  // 16 bits scales by 32767, so 0.5 gives 16383 and -1 gives -32767. 8 bits centres on 127 with a
  // span of 127, so 0 gives 127 and 1 gives 254. 24 bits refuse the float, leaving only the
  // header.
  const SCase cases[] = {
      {16, 0.5, {0xFF, 0x3F}},   // 16383
      {16, -1.0, {0x01, 0x80}},  // -32767
      {8, 0.0, {127}},
      {8, 1.0, {254}},
      {24, 0.5, {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.x));
    CWaveFile file;
    ASSERT_TRUE(file.Open(dir.File("f.wav")));
    file.SetFormat(8000, c.bits, 1);
    EXPECT_EQ(file.WriteFloat(c.x), !c.bytes.empty());
    if (c.bytes.empty()) {
      EXPECT_STREQ(file.GetError(), "Floats can be written only as 8 or 16-bit samples");
    }
    ASSERT_TRUE(file.Close());
    const std::vector<uint8_t> all = ReadFileBytes(dir.File("f.wav"));
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 44, all.end()), c.bytes);
  }

  CWaveFile stereo, other;
  ASSERT_TRUE(stereo.Open(dir.File("s.wav")));
  // SetFormat returns the frame size: 16 bits × 2 channels = 4 bytes.
  EXPECT_EQ(stereo.SetFormat(22050, 16, 2), 4);
  EXPECT_FALSE(stereo.Write8(1));
  EXPECT_STREQ(stereo.GetError(), "Sample size mismatch");
  const int16_t frames[] = {1, -1, 2, -2};
  // Two stereo frames are four samples, 8 bytes of data.
  EXPECT_TRUE(stereo.Write16Frames(frames, 2));
  EXPECT_EQ(stereo.GetDataBytes(), 8u);
  other.SetFormat(22050, 16, 2);
  EXPECT_TRUE(stereo.SameFormat(other));
  other.SetChannels(1);
  // A change of the channel count alone makes the formats differ.
  EXPECT_FALSE(stereo.SameFormat(other));
  ASSERT_TRUE(stereo.Close());
  EXPECT_EQ(Soxi("-c", dir.File("s.wav")), "2");
  EXPECT_EQ(Soxi("-s", dir.File("s.wav")), "2");
}

TEST(WaveFile, PathsFromChannelNamesStayInTheFolder) {
  // A slash is added after the folder only when it is missing. Slashes, backslashes and the
  // newline in the channel name become '_', so "../x/y" cannot leave /out.
  EXPECT_EQ(MakeWaveFilePath("/out", "rec", "A1"), "/out/recA1.wav");
  EXPECT_EQ(MakeWaveFilePath("/out/", "rec", "../x/y"), "/out/rec.._x_y.wav");
  EXPECT_EQ(MakeWaveFilePath("/out", "rec", "a\\b\n"), "/out/reca_b_.wav");
}
