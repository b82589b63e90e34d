#include "platform/TextWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

TEST(TextWriter, DecimalsPrintAsPrintfRightAligned) {
  const long long values[] = {0, 1, -1, 9, 10, -10, 12345, -32768, 32767, 123456789, 4294967295LL, INT64_MIN + 1};
  for (const long long v : values) {
    for (const int width : {0, 1, 6, 11}) {
      char cell[32];
      const size_t n = FormatDecimal(cell, v, width);
      char printed[32];
      std::snprintf(printed, sizeof printed, "%*.1lld", width, v);
      EXPECT_EQ(std::string(cell, n), printed) << v << " width " << width;
    }
  }
}

TEST(TextWriter, WritesLinesCellsAndLongTextInOrder) {
  CTempDir dir;
  const std::string path = dir.File("out.txt");
  std::string expected;
  {
    CTextWriter writer;
    ASSERT_EQ(writer.Create(path), eCauseNone);
    writer.Printf("Info %s \t%.8f\n", "A1", 40.0);
    expected += "Info A1 \t40.00000000\n";
    // Enough cells to pass the buffer several times.
    for (int i = 0; i < 400000; ++i) {
      writer.PutChar(' ');
      writer.PutDecimal(static_cast<int16_t>(i * 7), 6);
      char cell[16];
      std::snprintf(cell, sizeof cell, " %6.1d", static_cast<int16_t>(i * 7));
      expected += cell;
    }
    const std::string longLine(200000, 'x');  // longer than the buffer's slack
    writer.Put(longLine);
    expected += longLine;
    writer.Printf("%s\n", longLine.c_str());
    expected += longLine + "\n";
    writer.PutUnsigned(4294967295u, 11);
    expected += " 4294967295";
    EXPECT_EQ(writer.Size(), expected.size());
    const uint8_t field[2] = {'I', 'N'};
    ASSERT_EQ(writer.Overwrite(0, field, 2), eCauseNone);
    expected.replace(0, 2, "IN");
    writer.PutChar('\n');
    expected += "\n";
    EXPECT_EQ(writer.Close(), eCauseNone);
  }
  EXPECT_EQ(ReadFileText(path), expected);
}

TEST(TextWriter, KeepsTheFirstFailure) {
  CTextWriter writer;
  ASSERT_EQ(writer.Create("/dev/full"), eCauseNone);
  writer.Put("held in memory\n");
  EXPECT_FALSE(writer.Failed());
  EXPECT_EQ(writer.Flush(), eCauseDiskFull);
  EXPECT_TRUE(writer.Failed());
  writer.Put("dropped\n");
  EXPECT_EQ(writer.Failure(), eCauseDiskFull);
  EXPECT_EQ(writer.Close(), eCauseDiskFull);

  // A failure when the buffer fills on its own is kept the same way.
  CTextWriter filling;
  ASSERT_EQ(filling.Create("/dev/full"), eCauseNone);
  for (size_t i = 0; i <= CTextWriter::kBufferBytes / 8; ++i) filling.Put("12345678");
  EXPECT_EQ(filling.Failure(), eCauseDiskFull);
  EXPECT_EQ(filling.Close(), eCauseDiskFull);

  CTempDir dir;
  EXPECT_EQ(CreateTextWriter(dir.File("missing/out.txt")), nullptr);
}

// Every 16-bit value, in runs that pass the buffer several times, against
// printf's " %6.1d" and " %.1d".
TEST(TextWriter, SampleCellsPrintEveryValueAsPrintf) {
  CTempDir dir;
  const std::string path = dir.File("samples.txt");
  std::vector<uint8_t> words(2 * 65536 * 3);
  for (size_t i = 0; i < words.size() / 2; ++i) {
    words[2 * i] = static_cast<uint8_t>(i * 37);
    words[2 * i + 1] = static_cast<uint8_t>((i * 37) >> 8);
  }
  const size_t count = words.size() / 2;
  auto valueAt = [&](size_t i) { return static_cast<int16_t>(words[2 * i] | (words[2 * i + 1] << 8)); };
  std::string expected;
  char cell[16];
  {
    CTextWriter writer;
    ASSERT_EQ(writer.Create(path), eCauseNone);
    writer.PutPaddedSamples(words.data(), count);
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(cell, sizeof cell, " %6.1d", valueAt(i));
      expected += cell;
    }
    writer.PutChar('\n');
    expected += "\n";
    // Every second word from word 1, then a run of 3 that ends mid-way.
    writer.PutPlainSamples(words.data(), 1, count, 2);
    for (size_t i = 1; i < count; i += 2) {
      std::snprintf(cell, sizeof cell, " %.1d", valueAt(i));
      expected += cell;
    }
    writer.PutPlainSamples(words.data(), 5, 8, 1);
    for (size_t i = 5; i < 8; ++i) {
      std::snprintf(cell, sizeof cell, " %.1d", valueAt(i));
      expected += cell;
    }
    // Cells written in place from the padded texts, as the text matrix does.
    for (int16_t value : {int16_t{-32768}, int16_t{0}, int16_t{32767}, int16_t{-5}}) {
      char* out = writer.RoomFor(8);
      ASSERT_NE(out, nullptr);
      std::memcpy(out, PaddedSampleText(value), 8);
      out[0] = '\t';
      writer.Advance(7);
      std::snprintf(cell, sizeof cell, "\t%6d", value);
      expected += cell;
    }
    EXPECT_EQ(writer.Size(), expected.size());
    EXPECT_EQ(writer.Close(), eCauseNone);
  }
  EXPECT_EQ(ReadFileText(path), expected);
}
