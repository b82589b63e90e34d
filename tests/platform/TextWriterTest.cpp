#include "platform/TextWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

// Against printf: every value up to a million, both sides of every power of
// ten (where a digit is added), the ends of the 32- and 64-bit ranges, and
// widths below, at and above the digit count.
TEST(TextWriter, DecimalsPrintAsPrintfRightAligned) {
  std::vector<uint64_t> magnitudes;
  for (uint64_t v = 0; v <= 1000000; ++v) magnitudes.push_back(v);
  uint64_t power = 1;
  for (int digits = 1; digits <= 19; ++digits) {
    power *= 10;
    for (uint64_t d = 0; d < 3; ++d) magnitudes.insert(magnitudes.end(), {power - 1 - d, power + d});
  }
  magnitudes.insert(magnitudes.end(), {4294967295u, 4294967296u, UINT64_MAX, UINT64_MAX - 1, uint64_t{INT64_MAX},
                                       uint64_t{INT64_MAX} + 1});
  char cell[32];
  char printed[32];
  for (const uint64_t m : magnitudes) {
    // Every value at width 0 and 11 (the line heads), the rarer ones at more.
    const bool dense = m <= 1000000 && m % 997 != 0;
    for (const int width : {0, 1, 6, 11, 20}) {
      if (dense && width != 0 && width != 11) continue;
      size_t n = FormatUnsigned(cell, m, width);
      std::snprintf(printed, sizeof printed, "%*.1llu", width, static_cast<unsigned long long>(m));
      ASSERT_EQ(std::string(cell, n), printed) << m << " width " << width;
      if (m > uint64_t{INT64_MAX} + 1 || (dense && width != 0)) continue;
      // The negative of m, and m itself when it fits.
      const int64_t negative = static_cast<int64_t>(uint64_t{0} - m);
      for (const int64_t v : {negative, m <= uint64_t{INT64_MAX} ? static_cast<int64_t>(m) : negative}) {
        n = FormatDecimal(cell, v, width);
        std::snprintf(printed, sizeof printed, "%*.1lld", width, static_cast<long long>(v));
        ASSERT_EQ(std::string(cell, n), printed) << v << " width " << width;
      }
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
    // Runs that end inside a round of cells.
    for (const size_t run : {size_t{1}, size_t{7}, size_t{13}}) {
      writer.PutPaddedSamples(words.data() + 2, run);
      for (size_t i = 1; i <= run; ++i) {
        std::snprintf(cell, sizeof cell, " %6.1d", valueAt(i));
        expected += cell;
      }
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

// Line-head fields the way the channels repeat them (numbers in turn, a time
// stamp shared by a block), mixed with scattered values that share memo
// slots, at the widths the heads use and past the memo's widest.
TEST(TextWriter, RecurringFieldsPrintAsPrintf) {
  CTextWriter writer;
  char cell[48];
  char printed[48];
  uint64_t stamp = 0;
  uint64_t scattered = 1;
  for (int i = 0; i < 200000; ++i) {
    if (i % 16 == 0) stamp += 64;
    scattered = scattered * 6364136223846793005ull + 1442695040888963407ull;
    const uint64_t value = i % 3 == 0 ? scattered >> (i % 64) : i % 3 == 1 ? stamp : 10001 + i % 16;
    const int width = i % 7 == 0 ? 21 : i % 5 == 0 ? 0 : i % 5 == 1 ? 20 : 11;
    const size_t n = writer.FormatRecurring(cell, value, width);
    std::snprintf(printed, sizeof printed, "%*.1llu", width, static_cast<unsigned long long>(value));
    ASSERT_EQ(std::string(cell, n), printed) << value << " width " << width;
  }
  // One value at every width, twice.
  for (int round = 0; round < 2; ++round) {
    for (int width = 0; width <= 20; ++width) {
      const size_t n = writer.FormatRecurring(cell, 7, width);
      std::snprintf(printed, sizeof printed, "%*.1d", width, 7);
      ASSERT_EQ(std::string(cell, n), printed) << "width " << width;
    }
  }
}

// Every 16-bit value as a cell with a sample, marked and not, and cells
// without one, written in spans that begin and end inside a bit word.
TEST(TextWriter, MatrixCellsPrintAsPrintf) {
  const int columns = 65536 + 21;
  const size_t bitWords = (columns + 15) / 16;
  std::vector<uint8_t> values(2 * static_cast<size_t>(columns));
  std::vector<uint8_t> present(2 * bitWords);
  std::vector<uint8_t> marks(2 * bitWords);
  std::string expected;
  char cell[16];
  for (int c = 0; c < columns; ++c) {
    const uint16_t word = static_cast<uint16_t>(c * 37);
    values[2 * c] = static_cast<uint8_t>(word);
    values[2 * c + 1] = static_cast<uint8_t>(word >> 8);
    const bool isPresent = c % 7 != 3;
    const bool isMarked = c % 5 == 1;
    if (isPresent) present[2 * (c / 16) + (c % 16) / 8] |= static_cast<uint8_t>(1u << (c % 8));
    if (isMarked) marks[2 * (c / 16) + (c % 16) / 8] |= static_cast<uint8_t>(1u << (c % 8));
    if (isPresent)
      std::snprintf(cell, sizeof cell, "\t%6d%c", static_cast<int16_t>(word), isMarked ? '!' : ' ');
    else
      std::snprintf(cell, sizeof cell, "\t-1     ");
    expected += cell;
  }
  std::string text(expected.size(), '?');
  char* out = text.data();
  for (const auto& [first, last] : {std::pair{0, 5}, std::pair{5, 16}, std::pair{16, 40}, std::pair{40, columns}}) {
    char* const end = FormatMatrixCells(out, values.data(), present.data(), marks.data(), first, last);
    ASSERT_EQ(end - out, 8 * (last - first));
    out = end;
  }
  EXPECT_EQ(text, expected);
}
