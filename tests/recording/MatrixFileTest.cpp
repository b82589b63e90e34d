/*
 * Tests CMatrixFile, which places per-channel samples into a binary matrix of rows and can later
 * turn such a file into tab-separated text. The binary stage is Create, which writes a header
 * describing each column, then WriteChannelSamples or WriteChannelRun calls that put cells into
 * rows, then Close. The text stage is OpenForText, repeated WriteTextRows calls, then Close. Most
 * cases compare the output with bytes built independently or with a fixed text. They repeat under
 * several pending-row counts, because rows still held in memory and rows merged back into the file
 * must give identical output. Other cases check the pump callback and the error texts on stop
 * requests and failures.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/LeBytes.h"
#include "platform/ShellServices.h"
#include "recording/MatrixFile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// The golden text's first line prints weekday 3 as Tue and the date as day/month/year, so changing
// any of these fields changes that line.
SMatrixRecording Recording() {
  SMatrixRecording r;
  r.uAppVersion = 0x0305;
  r.uHour = 9;
  r.uMinute = 7;
  r.uSecond = 2;
  r.uHundredths = 40;
  r.uDay = 5;
  r.uMonth = 3;
  r.uYear = 2024;
  r.uWeekday = 3;
  return r;
}

// Two continuous channels at 4 and 1 kHz and a level channel at 4 kHz.
std::vector<SMatrixColumn> ThreeColumns() {
  // Fields in order: channel, kind, rate in kHz, two item sizes and the first time stamp. In the
  // header, the fourth field becomes the pre count and the fifth the per-item count. The first row
  // is the smallest first time stamp times the column's row step: 10001 gives 100×1, 10002 gives
  // 25×4 = 100 and 10003 gives 102. The matrix therefore starts at 100, and column 10003 first
  // fills row 2.
  return {
      {10001, 0, 4.0f, 40, 40, 100},
      {10002, 0, 1.0f, 40, 40, 25},
      {10003, 1, 4.0f, 1, 3, 102},
  };
}

// One WriteChannelSamples call. A nonzero marked flag sets the cell's marked bit, which shows as
// '!' after the value in the text.
struct SSample {
  int channel;
  uint32_t index;
  int16_t value;
  int marked;
};

// Samples in the order blocks arrive: the fast channel first, the others
// after it, a late block of the fast channel merged into an earlier row.
const std::vector<SSample> kSamples = {
    {10001, 99, 9, 0},  // before the first row: dropped
    {10001, 100, 10, 0}, {10001, 101, 11, 0}, {10001, 102, 12, 0}, {10001, 103, 13, 0},
    {10001, 104, 14, 0}, {10001, 105, 15, 0}, {10001, 106, 16, 0}, {10001, 107, 17, 0},
    {10002, 25, -5, 0},  {10002, 26, -6, 0},  {10002, 27, -7, 0},
    {10003, 102, 300, 0}, {10003, 103, 301, 1}, {10003, 104, 302, 0},
    {10001, 110, 20, 0},  // rows 9 empty, row 10 appended
    {10001, 108, 18, 0},  // merged into row 8
    {10009, 100, 1, 0},   // no column: ignored
};

// Text that the default options give for kSamples: five header lines, then one line per row. A
// sample's row is its index times the column's row step, minus 100. For example, 10002 at index 26
// gives 104 − 100 = row 4 with value -6. Each cell is a tab followed by the value right-aligned in
// six places and then '!' or ' ', or by -1 padded to seven characters when absent. Row 9 is all -1
// because no sample lands there.
const char* const kGoldenText =
    " Tue  05/03/2024    09:07:02\n"
    "No of the first row=100\n"
    "\t  10001  \t  10002  \t  10003  \n"
    "\tCont.  \tCont.  \tLevel  \n"
    "\t4.00000000  \t1.00000000  \t4.00000000  \n"
    "\t    10 \t    -5 \t-1     \n"
    "\t    11 \t-1     \t-1     \n"
    "\t    12 \t-1     \t   300 \n"
    "\t    13 \t-1     \t   301!\n"
    "\t    14 \t    -6 \t   302 \n"
    "\t    15 \t-1     \t-1     \n"
    "\t    16 \t-1     \t-1     \n"
    "\t    17 \t-1     \t-1     \n"
    "\t    18 \t    -7 \t-1     \n"
    "\t-1     \t-1     \t-1     \n"
    "\t    20 \t-1     \t-1     \n";

// Every call must return 1, including the sample before row 0 and the unknown channel, so neither
// counts as an error. The last row is 10, from index 110 of the fast channel.
void WriteBinary(const std::string& path, size_t pendingRows) {
  CMatrixFile matrix;
  matrix.SetPendingRows(pendingRows);
  ASSERT_TRUE(matrix.Create(path, ThreeColumns(), Recording())) << matrix.GetError();
  for (const SSample& s : kSamples)
    ASSERT_EQ(matrix.WriteChannelSamples(s.channel, s.index, s.value, s.marked), 1);
  EXPECT_EQ(matrix.GetLastRow(), 10);
  ASSERT_TRUE(matrix.Close()) << matrix.GetError();
}

// Runs the text stage to its end; returns the number of steps.
int WriteText(CMatrixFile& matrix) {
  // Counts only the calls that returned 1. The cap stops a stage that never reports its end from
  // hanging the test.
  int steps = 0;
  while (matrix.WriteTextRows() == 1 && steps < 100000) ++steps;
  return steps;
}

}  // namespace

// With four columns the header is 2×(12×4+10) = 116 bytes: a 20-byte block, then a 24-byte entry
// per column. The file holds no rows because nothing is written. In the block, the first word
// repeats the header size, followed by the column count, app version, six time and date bytes,
// year, weekday and the export start.
TEST(MatrixFile, HeaderDescribesTheColumns) {
  CTempDir dir;
  std::vector<SMatrixColumn> columns = ThreeColumns();
  columns.push_back({20001, 4, 1.0f, 1, 1, -1});  // no first time stamp: does not decide the first row
  SMatrixRecording recording = Recording();
  recording.dExportStart = 0.05;  // 200 samples at 4 kHz, 50 at 1 kHz
  CMatrixFile matrix;
  ASSERT_TRUE(matrix.Create(dir.File("h.mtc"), columns, recording));
  ASSERT_TRUE(matrix.Close());

  const std::vector<uint8_t> b = ReadFileBytes(dir.File("h.mtc"));
  ASSERT_EQ(b.size(), 2u * (12 * 4 + 10));
  const uint8_t* p = b.data();
  EXPECT_EQ(le::GetU16(p, 0), 116);
  EXPECT_EQ(le::GetI16(p, 2), 4);
  EXPECT_EQ(le::GetU16(p, 4), 0x0305);
  EXPECT_EQ(std::vector<uint8_t>(p + 6, p + 12), (std::vector<uint8_t>{9, 7, 2, 40, 5, 3}));
  EXPECT_EQ(le::GetU16(p, 12), 2024);
  EXPECT_EQ(le::GetU16(p, 14), 3);
  EXPECT_EQ(le::GetU32(p, 16), 200u);

  struct SEntry {
    int16_t channel;
    int32_t kind;
    int16_t step;
    float rate;
    int16_t pre, post, perItem;
  };
  // The row step is the fastest rate divided by the column's rate, so 4/1 = 4 for the 1 kHz
  // columns. The post count is the per-item count minus the pre count: 3 − 1 = 2 for the level
  // column and 0 for the others.
  const SEntry expected[] = {
      {10001, 0, 1, 4.0f, 40, 0, 40},
      {10002, 0, 4, 1.0f, 40, 0, 40},
      {10003, 1, 1, 4.0f, 1, 2, 3},
      {20001, 4, 4, 1.0f, 1, 0, 1},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Entries follow the 20-byte block at 24-byte strides. The words at offsets 2, 10 and 22 of
    // each entry must stay zero.
    const uint8_t* e = p + 20 + 24 * i;
    EXPECT_EQ(le::GetI16(e, 0), expected[i].channel);
    EXPECT_EQ(le::GetU16(e, 2), 0);
    EXPECT_EQ(le::GetI32(e, 4), expected[i].kind);
    EXPECT_EQ(le::GetI16(e, 8), expected[i].step);
    EXPECT_EQ(le::GetU16(e, 10), 0);
    EXPECT_EQ(le::GetF32(e, 12), expected[i].rate);
    EXPECT_EQ(le::GetI16(e, 16), expected[i].pre);
    EXPECT_EQ(le::GetI16(e, 18), expected[i].post);
    EXPECT_EQ(le::GetI16(e, 20), expected[i].perItem);
    EXPECT_EQ(le::GetU16(e, 22), 0);
  }
}

TEST(MatrixFile, BinaryRowsAndTextRoundTrip) {
  CTempDir dir;
  // Rows held in memory and rows merged back into the file give the same
  // bytes.
  WriteBinary(dir.File("disk.mtc"), 2);
  // The file written with two pending rows is the reference that every other pending count must
  // match byte for byte.
  const std::vector<uint8_t> bytes = ReadFileBytes(dir.File("disk.mtc"));
  for (const size_t pending : {0, 1, 3, 5}) {
    WriteBinary(dir.File("mem.mtc"), pending);
    EXPECT_EQ(ReadFileBytes(dir.File("mem.mtc")), bytes) << pending;
  }

  // n = 3: a 92-byte header and rows of 3 values, a present word and a
  // marked word.
  ASSERT_EQ(bytes.size(), 92u + 11 * 10);
  // Row 3 holds index 103 of 10001 and index 103 of 10003 (marked). Column 10002 has nothing
  // there, so present is bits 0 and 2 and marked is bit 2 alone.
  const uint8_t* row3 = bytes.data() + 92 + 3 * 10;
  EXPECT_EQ(le::GetI16(row3, 0), 13);
  EXPECT_EQ(le::GetI16(row3, 4), 301);
  EXPECT_EQ(le::GetU16(row3, 6), 0b101);
  EXPECT_EQ(le::GetU16(row3, 8), 0b100);

  CMatrixFile text;
  ASSERT_TRUE(text.OpenForText(dir.File("disk.mtc"), dir.File("m.txt"), SMatrixTextOptions{})) << text.GetError();
  // Eleven rows, 0 to 10. A row is 5 words here, and a chunk is the fewest whole rows that reach
  // 512 words: 103×5 = 515. All eleven rows therefore go out in one WriteTextRows call.
  EXPECT_EQ(text.GetRowCount(), 11);
  EXPECT_EQ(text.GetChunkBytes(), 2u * 515);
  EXPECT_EQ(text.GetRowsPerChunk(), 103u);
  EXPECT_EQ(WriteText(text), 1);
  EXPECT_TRUE(text.IsTextComplete());
  EXPECT_TRUE(text.Close());
  EXPECT_EQ(ReadFileText(dir.File("m.txt")), kGoldenText);
}

TEST(MatrixFile, RunsOfInterleavedChannelsGiveTheSameRowsAsSingleCells) {
  CTempDir dir;
  // Blocks of 6 rows per channel, each channel a block behind the other:
  // whatever the window, every cell lands in its row.
  const std::vector<SMatrixColumn> columns = {{10001, 0, 4.0f, 6, 6, 0}, {10002, 0, 2.0f, 6, 6, 0}};
  std::vector<uint8_t> words(2 * 6);
  const SMapWords samples{words.data(), 6};
  auto write = [&](const std::string& path, size_t pending, bool runs) {
    CMatrixFile matrix;
    matrix.SetPendingRows(pending);
    ASSERT_TRUE(matrix.Create(path, columns, Recording()));
    for (uint32_t block = 0; block < 10; ++block) {
      for (int c = 0; c < 2; ++c) {
        const uint32_t first = block * 6;
        for (uint32_t i = 0; i < 6; ++i) le::PutI16(words.data(), 2 * i, static_cast<int16_t>(100 * c + first + i));
        // Only column 10001 marks a sample, the third of each block. WriteChannelRun takes the
        // mark as an index, while WriteChannelSamples takes it as a flag for the one cell.
        const int64_t marked = c == 0 ? first + 2 : IMatrixSink::kNoMark;
        if (runs) {
          ASSERT_EQ(matrix.WriteChannelRun(10001 + c, first, samples, 0, 1, marked), 1);
        } else {
          for (uint32_t i = 0; i < 6; ++i)
            ASSERT_EQ(matrix.WriteChannelSamples(10001 + c, first + i, samples.I16(i), first + i == marked), 1);
        }
      }
    }
    ASSERT_TRUE(matrix.Close()) << matrix.GetError();
  };
  write(dir.File("cells.mtc"), 1, false);
  const std::vector<uint8_t> expected = ReadFileBytes(dir.File("cells.mtc"));
  // Channel 10002 at half the rate fills every other row up to row 118.
  ASSERT_EQ(expected.size(), 2u * (12 * 2 + 10) + 119u * 8);
  // Row 10 holds index 10 of 10001 (value 10) and index 5 of 10002 (100 + 5). Both present bits
  // are set.
  const uint8_t* row10 = expected.data() + 68 + 10 * 8;
  EXPECT_EQ(le::GetI16(row10, 0), 10);
  EXPECT_EQ(le::GetI16(row10, 2), 105);
  EXPECT_EQ(le::GetU16(row10, 4), 0b11);
  // Pending counts from 0 to beyond two blocks all give the cell-by-cell bytes.
  for (const size_t pending : {0, 1, 4, 7, 13}) {
    write(dir.File("runs.mtc"), pending, true);
    EXPECT_EQ(ReadFileBytes(dir.File("runs.mtc")), expected) << pending;
  }
}

TEST(MatrixFile, RunsTakingEveryStepthSampleGiveTheSameRowsAsSingleCells) {
  CTempDir dir;
  // One item of 11 words shared out with steps 1, 2 (a pair) and 3: runs of
  // 11, 6, 5 and 4 cells, whole turns of four and remainders.
  const std::vector<SMatrixColumn> columns = {
      {10001, 0, 1.0f, 11, 11, 0}, {10002, 0, 1.0f, 6, 6, 0}, {10003, 0, 1.0f, 5, 5, 0}, {10004, 0, 1.0f, 4, 4, 0}};
  std::vector<uint8_t> words(2 * 11);
  for (uint32_t i = 0; i < 11; ++i) le::PutI16(words.data(), 2 * i, static_cast<int16_t>(-300 + 7 * i));
  const SMapWords samples{words.data(), 11};
  // Each entry gives the channel, the first word of the item and the step. Every run starts at
  // index 5 and marks index 6.
  const struct { int channel; uint32_t first, step; } runs[] = {{10001, 0, 1}, {10002, 0, 2}, {10003, 1, 2}, {10004, 2, 3}};
  auto write = [&](const std::string& path, bool asRuns) {
    CMatrixFile matrix;
    ASSERT_TRUE(matrix.Create(path, columns, Recording()));
    for (const auto& run : runs) {
      const uint32_t index = 5;
      if (asRuns) {
        ASSERT_EQ(matrix.WriteChannelRun(run.channel, index, samples, run.first, run.step, index + 1), 1);
      } else {
        uint32_t at = index;
        // The cell-by-cell form walks the same words as the run, one index per word taken, so both
        // files must match.
        for (uint32_t i = run.first; i < 11; i += run.step, ++at)
          ASSERT_EQ(matrix.WriteChannelSamples(run.channel, at, samples.I16(i), at == index + 1), 1);
      }
    }
    ASSERT_TRUE(matrix.Close()) << matrix.GetError();
  };
  write(dir.File("cells.mtc"), false);
  write(dir.File("runs.mtc"), true);
  const std::vector<uint8_t> expected = ReadFileBytes(dir.File("cells.mtc"));
  // Row 7 (the columns start at row 0): each column's third sample.
  const uint8_t* row = expected.data() + 2 * (12 * 4 + 10) + 7 * 12;
  EXPECT_EQ(le::GetI16(row, 0), -300 + 7 * 2);
  EXPECT_EQ(le::GetI16(row, 2), -300 + 7 * 4);
  EXPECT_EQ(le::GetI16(row, 4), -300 + 7 * 5);
  EXPECT_EQ(le::GetI16(row, 6), -300 + 7 * 8);
  EXPECT_EQ(le::GetU16(row, 8), 0b1111);
  EXPECT_EQ(ReadFileBytes(dir.File("runs.mtc")), expected);
}

TEST(MatrixFile, HeaderLinesFollowTheOptions) {
  CTempDir dir;
  WriteBinary(dir.File("a.mtc"), 0);
  // rows is the golden text from the first data line on, so each case checks only the header lines
  // it adds.
  const std::string rows = std::string(kGoldenText).substr(std::string(kGoldenText).find("\t    10 "));
  struct SCase {
    SMatrixTextOptions options;
    std::string head;
  };
  // The first option is 0 in every case, and no output has the date line. The second option gives
  // the first-row line, the fourth gives the kind line, and the third and fifth together give the
  // channel and rate lines.
  const SCase cases[] = {
      {{0, 0, 0, 0, 0}, ""},
      {{0, 1, 0, 0, 0}, "No of the first row=100\n"},
      {{0, 0, 1, 0, 1}, "\t  10001  \t  10002  \t  10003  \n\t4.00000000  \t1.00000000  \t4.00000000  \n"},
      {{0, 0, 0, 1, 0}, "\tCont.  \tCont.  \tLevel  \n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.head);
    CMatrixFile text;
    ASSERT_TRUE(text.OpenForText(dir.File("a.mtc"), dir.File("t.txt"), c.options));
    WriteText(text);
    ASSERT_TRUE(text.Close());
    EXPECT_EQ(ReadFileText(dir.File("t.txt")), c.head + rows);
  }
}

TEST(MatrixFile, WeekdayNamesCountFromSunday) {
  EXPECT_STREQ(MatrixWeekdayName(1), "Sun ");
  EXPECT_STREQ(MatrixWeekdayName(5), "Thr ");
  EXPECT_STREQ(MatrixWeekdayName(7), "Sat ");
  EXPECT_STREQ(MatrixWeekdayName(0), "??? ");
  EXPECT_STREQ(MatrixWeekdayName(8), "??? ");
}

TEST(MatrixFile, TextChunksHoldWholeRows) {
  CTempDir dir;
  struct SCase {
    int columns;
    uint32_t chunkWords;
    uint32_t rowsPerChunk;
  };
  // A row has one word per column plus two bit words per started group of 16 columns: 8+2 = 10,
  // 14+2 = 16 and 532+2×34 = 600. A chunk is the fewest whole rows that reach 512 words: 52×10 =
  // 520, 32×16 = 512, or one 600-word row.
  const SCase cases[] = {
      {8, 520, 52},   // 10-word rows
      {14, 512, 32},  // 16-word rows divide 512
      {532, 600, 1},  // 600-word rows
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.columns);
    std::vector<SMatrixColumn> columns;
    for (int i = 0; i < c.columns; ++i) columns.push_back({static_cast<int16_t>(10001 + i), 0, 1.0f, 2, 2, 0});
    CMatrixFile matrix;
    ASSERT_TRUE(matrix.Create(dir.File("c.mtc"), columns, Recording()));
    // Only column 10001 gets samples, at indexes 0 to 59. Every matrix therefore has 60 rows
    // whatever its column count, and the other columns stay absent.
    for (uint32_t k = 0; k < 60; ++k) ASSERT_EQ(matrix.WriteChannelSamples(10001, k, static_cast<int16_t>(k), 0), 1);
    ASSERT_TRUE(matrix.Close());

    CMatrixFile text;
    ASSERT_TRUE(text.OpenForText(dir.File("c.mtc"), dir.File("c.txt"), SMatrixTextOptions{0, 0, 0, 0, 0}));
    EXPECT_EQ(text.GetChunkBytes(), 2 * c.chunkWords);
    EXPECT_EQ(text.GetRowsPerChunk(), c.rowsPerChunk);
    EXPECT_EQ(text.GetRowCount(), 60);
    // One step per chunk: ceil(60/52) = 2, ceil(60/32) = 2, and 60 when each chunk holds one row.
    EXPECT_EQ(WriteText(text), static_cast<int>((60 + c.rowsPerChunk - 1) / c.rowsPerChunk));
    ASSERT_TRUE(text.IsTextComplete());
    const std::string out = ReadFileText(dir.File("c.txt"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 60);
    // With no header lines the text starts with row 0: column 10001's value 0, then the absent
    // second column.
    EXPECT_EQ(out.substr(0, 16), "\t     0 \t-1     ");
  }
}

TEST(MatrixFile, StopRequestsEndBothStages) {
  CTempDir dir;
  int polls = 0;
  bool closeRequested = false;
  {
    CMatrixFile matrix;
    // The pump counts its calls and asks to go on until closeRequested is set.
    matrix.SetPump([&] {
      ++polls;
      return !closeRequested;
    });
    ASSERT_TRUE(matrix.Create(dir.File("s.mtc"), ThreeColumns(), Recording()));
    EXPECT_EQ(matrix.WriteChannelSamples(10001, 100, 1, 0), 1);
    EXPECT_EQ(matrix.WriteChannelSamples(10001, 104, 1, 0), 1);  // three empty rows, one pump
    // One poll per write call. The empty rows before index 104 add no poll of their own.
    EXPECT_EQ(polls, 2);
    closeRequested = true;
    // Once the pump returns false, the write returns 0 and the matrix stays stopped, so later
    // writes return 0 as well.
    EXPECT_EQ(matrix.WriteChannelSamples(10001, 105, 1, 0), 0);
    EXPECT_TRUE(matrix.IsStopped());
    EXPECT_EQ(matrix.WriteChannelSamples(10001, 106, 1, 0), 0);
    matrix.Close();
  }
  WriteBinary(dir.File("full.mtc"), 0);
  {
    // The owner's pump asks to stop: the text stage ends after the chunk it
    // wrote, and a text matrix cut short is no output.
    CScriptedShell shell;
    shell.keepRunning = false;
    CScopedShell useShell(shell);
    CMatrixFile text;
    // The pump forwards to the shell installed by CScopedShell. That shell is set not to keep
    // running, so its first pump ends the stage.
    text.SetPump([] { return GetShell().PumpOnce(); });
    ASSERT_TRUE(text.OpenForText(dir.File("full.mtc"), dir.File("s.txt"), SMatrixTextOptions{0, 0, 0, 0, 0}));
    EXPECT_EQ(text.WriteTextRows(), 0);
    EXPECT_TRUE(text.IsStopped());
    EXPECT_FALSE(text.IsTextComplete());
    EXPECT_EQ(shell.pumps, 1);
    text.Close();
    EXPECT_FALSE(FileExists(dir.File("s.txt")));
  }
}

TEST(MatrixFile, TextNeverOverwritesItsInput) {
  CTempDir dir;
  WriteBinary(dir.File("in.mtc"), 0);
  const std::vector<uint8_t> before = ReadFileBytes(dir.File("in.mtc"));
  ASSERT_EQ(symlink(dir.File("in.mtc").c_str(), dir.File("link.txt").c_str()), 0);
  // Three spellings of the input path: the path itself, the path with a "/./" component, and a
  // symlink to it. Each is refused at open. A later WriteTextRows returns 0 and Close reports
  // failure.
  for (const std::string& target : {dir.File("in.mtc"), dir.Path() + "/./in.mtc", dir.File("link.txt")}) {
    SCOPED_TRACE(target);
    CMatrixFile text;
    EXPECT_FALSE(text.OpenForText(dir.File("in.mtc"), target, SMatrixTextOptions{}));
    EXPECT_NE(text.GetError().find("would overwrite"), std::string::npos);
    EXPECT_EQ(text.WriteTextRows(), 0);
    EXPECT_FALSE(text.Close());
  }
  // The input's bytes are unchanged after all three attempts.
  EXPECT_EQ(ReadFileBytes(dir.File("in.mtc")), before);
}

TEST(MatrixFile, FailuresAreReported) {
  CTempDir dir;
  {
    CMatrixFile matrix;
    EXPECT_FALSE(matrix.Create(dir.File("missing/x.mtc"), ThreeColumns(), Recording()));
    EXPECT_NE(matrix.GetError().find("Can't create file"), std::string::npos);
    // After a failed Create, writes return 0 rather than 1.
    EXPECT_EQ(matrix.WriteChannelSamples(10001, 100, 1, 0), 0);
  }
  {
    CMatrixFile matrix;
    // Create fails on /dev/full because writing the header fails, and the error says the disk is
    // full.
    EXPECT_FALSE(matrix.Create("/dev/full", ThreeColumns(), Recording()));
    EXPECT_NE(matrix.GetError().find("disk is full"), std::string::npos) << matrix.GetError();
  }
  {
    std::vector<SMatrixColumn> columns = ThreeColumns();
    // Create refuses a zero rate, and the message names the channel.
    columns[1].fRate = 0.0f;
    CMatrixFile matrix;
    EXPECT_FALSE(matrix.Create(dir.File("r.mtc"), columns, Recording()));
    EXPECT_EQ(matrix.GetError(), "Invalid sampling rate of channel 10002");
  }
  WriteBinary(dir.File("ok.mtc"), 0);
  {
    // The text goes to a full disk: the stage ends without being complete.
    CMatrixFile text;
    // Opening succeeds because only writing fails on /dev/full. The failure shows up in
    // IsTextComplete, GetError and Close.
    ASSERT_TRUE(text.OpenForText(dir.File("ok.mtc"), "/dev/full", SMatrixTextOptions{}));
    WriteText(text);
    EXPECT_FALSE(text.IsTextComplete());
    EXPECT_FALSE(text.GetError().empty());
    EXPECT_FALSE(text.Close());
  }
  for (const std::vector<uint8_t>& damaged : {std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'},
                                              std::vector<uint8_t>{92, 0, 4, 0}, std::vector<uint8_t>{1}}) {
    // Inputs that cannot be a matrix file. OpenForText refuses each one without creating the text
    // file.
    WriteFileBytes(dir.File("bad.mtc"), damaged);
    CMatrixFile text;
    EXPECT_FALSE(text.OpenForText(dir.File("bad.mtc"), dir.File("bad.txt"), SMatrixTextOptions{}));
    EXPECT_NE(text.GetError().find("Not a matrix file"), std::string::npos);
    EXPECT_FALSE(FileExists(dir.File("bad.txt")));
  }
  // Matrix files without a column (found by fuzzing; the input's first byte
  // chose the header lines): refused with that cause, not a text stage that
  // ends without one.
  for (const char* name : {"matrixfuzz-uncaused-1.bin", "matrixfuzz-uncaused-2.bin", "matrixfuzz-uncaused-3.bin"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> input = ReadFileBytes(ReproFixturePath(name));
    ASSERT_GT(input.size(), 1u);
    // Drops the input's first byte and writes the rest as the matrix file.
    WriteFileBytes(dir.File("none.mtc"), std::vector<uint8_t>(input.begin() + 1, input.end()));
    CMatrixFile text;
    EXPECT_FALSE(text.OpenForText(dir.File("none.mtc"), dir.File("none.txt"), SMatrixTextOptions{}));
    EXPECT_EQ(text.GetError(), "The matrix file " + dir.File("none.mtc") + " has no channel column");
    EXPECT_EQ(text.WriteTextRows(), 0);
    EXPECT_FALSE(text.Close());
    EXPECT_FALSE(FileExists(dir.File("none.txt")));
  }
}

namespace {

// One call of the matrix: a run of every step-th word of an item from first,
// or a single cell (step 0).
struct SRunCall {
  // Index into the test's column list, not a channel number; the channel is 10001 + column.
  int column;
  uint32_t index;
  std::vector<int16_t> item;
  uint32_t first;
  uint32_t step;
  // Index of the marked cell, or kNoMark. For a single cell, the flag passed is marked == index.
  int64_t marked;
};

// The rows the calls give, built cell by cell without the matrix: every
// cell in its row (index × row step), the last value of a repeated cell,
// absent cells 0, present and marked bits per column.
std::vector<uint8_t> ExpectedRows(int columns, const std::vector<int>& rowSteps, const std::vector<SRunCall>& calls) {
  struct SCell {
    int16_t value = 0;
    // Cells start absent with value 0, as an unwritten cell is expected to appear in the file.
    bool present = false, marked = false;
  };
  std::vector<std::vector<SCell>> rows;
  for (const SRunCall& call : calls) {
    uint32_t index = call.index;
    // A step of 0 stands for a single cell. The loop then takes step 1 over an item of one value.
    const uint32_t step = call.step ? call.step : 1;
    for (uint32_t i = call.first; i < call.item.size(); i += step, ++index) {
      // Rows carry no first-row offset. The test gives only column 0 a first time stamp, 0, so row
      // 0 is index 0.
      const size_t row = static_cast<size_t>(index) * static_cast<size_t>(rowSteps[static_cast<size_t>(call.column)]);
      // Rows grow on demand, so skipped rows stay all-zero and a write behind the end fills its
      // row in place.
      if (row >= rows.size()) rows.resize(row + 1, std::vector<SCell>(static_cast<size_t>(columns)));
      SCell& cell = rows[row][static_cast<size_t>(call.column)];
      cell.value = call.item[i];
      cell.present = true;
      // A mark sticks once set. A later repeat of the cell replaces the value but keeps the mark.
      cell.marked = cell.marked || int64_t{index} == call.marked;
    }
  }
  // One bit word per 16 columns; 18 columns need two present words and two marked words.
  const int words = (columns + 15) / 16;
  std::vector<uint8_t> bytes;
  for (const std::vector<SCell>& row : rows) {
    std::vector<uint8_t> out(2 * static_cast<size_t>(columns + 2 * words), 0);
    for (int c = 0; c < columns; ++c) {
      const SCell& cell = row[static_cast<size_t>(c)];
      le::PutI16(out.data(), 2 * static_cast<size_t>(c), cell.value);
      // Column c's present bit is in word columns + c/16, and its marked bit is words further on.
      // For example, column 17 uses bit 1 at bytes 38 and 42.
      const size_t present = 2 * static_cast<size_t>(columns + c / 16), mark = present + 2 * static_cast<size_t>(words);
      if (cell.present) le::PutU16(out.data(), present, le::GetU16(out.data(), present) | (1u << (c % 16)));
      if (cell.marked) le::PutU16(out.data(), mark, le::GetU16(out.data(), mark) | (1u << (c % 16)));
    }
    bytes.insert(bytes.end(), out.begin(), out.end());
  }
  return bytes;
}

}  // namespace

TEST(MatrixFile, RunsThatSkipRepeatOrGoBackLandInTheirRowsWhateverTheWindow) {
  CTempDir dir;
  // 18 columns (two bit words); 0, 16 and 17 at 4 kHz, 1 at 2 kHz (every
  // other row), the others never written.
  std::vector<SMatrixColumn> columns;
  for (int c = 0; c < 18; ++c)
    columns.push_back({static_cast<int16_t>(10001 + c), 0, c == 1 ? 2.0f : 4.0f, 4, 4, c == 0 ? 0 : -1});
  const std::vector<int> rowSteps = {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const int64_t none = IMatrixSink::kNoMark;
  const std::vector<SRunCall> calls = {
      {0, 0, {10, 11, 12, 13, 14, 15}, 0, 1, none},
      {1, 0, {20, 21, 22}, 0, 1, none},                           // rows 0, 2, 4
      {16, 0, {30, -1, 31, -1, 32, -1, 33, -1, 34, -1}, 0, 2, none},  // rows 0-4
      {17, 1, {-1, 40, -1, 41, -1, 42, -1, 43, -1, 44, -1}, 1, 2, none},  // rows 1-5, six words: a turn and one
      {0, 6, {16, 17, 18, 19}, 0, 1, 7},                          // goes on, row 7 marked
      {0, 3, {-13, -14}, 0, 1, none},                             // repeats rows 3 and 4
      {1, 3, {23, 24}, 0, 1, none},                               // rows 6, 8: goes on
      {1, 3, {-23}, 0, 1, none},                                  // row 6 again
      {0, 12, {50, 51, 52}, 0, 1, none},                          // skips rows 10 and 11
      {16, 5, {35}, 0, 1, none},
      {16, 7, {37, 38}, 0, 1, none},                              // skips row 6
      {17, 20, {60, 61, 62}, 0, 1, 21},                           // empty rows 15-19 before it
      {1, 11, {70}, 0, 1, none},                                  // row 22
      {1, 10, {71}, 0, 1, none},                                  // row 20: back
      {16, 13, {80}, 0, 0, 13},                                   // a single marked cell
      {0, 22, {90, 91, 92, 93, 94, 95, 96}, 0, 1, none},          // three turns ending mid-turn
  };
  const std::vector<uint8_t> rows = ExpectedRows(18, rowSteps, calls);
  // A few cells by hand: rows of 18 cells, two present and two marked words.
  constexpr size_t kRow = 2 * (18 + 4);
  // The last call writes column 0 from index 22 through 28, giving 29 rows.
  ASSERT_EQ(rows.size(), 29 * kRow);
  EXPECT_EQ(le::GetI16(rows.data() + 3 * kRow, 0), -13);
  EXPECT_EQ(le::GetI16(rows.data() + 6 * kRow, 2), -23);
  // Row 6 holds column 0 (index 6) and column 1 (index 3). Neither column 16 nor 17 is there, so
  // the second present word is 0.
  EXPECT_EQ(le::GetU16(rows.data() + 6 * kRow, 36), 0b11u);
  EXPECT_EQ(le::GetU16(rows.data() + 6 * kRow, 38), 0u);
  EXPECT_EQ(le::GetU16(rows.data() + 8 * kRow, 38), 0b01u);
  EXPECT_EQ(std::vector<uint8_t>(rows.data() + 10 * kRow, rows.data() + 12 * kRow), std::vector<uint8_t>(2 * kRow, 0));
  // Column 17's index 21 is present and marked: bit 1 of both second words.
  EXPECT_EQ(le::GetU16(rows.data() + 21 * kRow, 38), 0b10u);
  EXPECT_EQ(le::GetU16(rows.data() + 21 * kRow, 42), 0b10u);
  EXPECT_EQ(le::GetU16(rows.data() + 4 * kRow, 36), 0b11u);

  // Each pending count must give these rows after a header of 2×(12×18+10) = 452 bytes.
  for (const size_t pending : {0, 1, 2, 3, 5, 8}) {
    SCOPED_TRACE(pending);
    CMatrixFile matrix;
    matrix.SetPendingRows(pending);
    ASSERT_TRUE(matrix.Create(dir.File("m.mtc"), columns, Recording()));
    for (const SRunCall& call : calls) {
      const int channel = 10001 + call.column;
      std::vector<uint8_t> words(2 * call.item.size());
      for (size_t i = 0; i < call.item.size(); ++i) le::PutI16(words.data(), 2 * i, call.item[i]);
      const SMapWords item{words.data(), static_cast<uint32_t>(call.item.size())};
      // Step-0 calls go through the single-cell writer with the mark as a flag.
      if (call.step == 0)
        ASSERT_EQ(matrix.WriteChannelSamples(channel, call.index, call.item[0], call.marked == call.index), 1);
      else
        ASSERT_EQ(matrix.WriteChannelRun(channel, call.index, item, call.first, call.step, call.marked), 1);
    }
    ASSERT_TRUE(matrix.Close()) << matrix.GetError();
    const std::vector<uint8_t> file = ReadFileBytes(dir.File("m.mtc"));
    const size_t header = 2 * (12 * 18 + 10);
    ASSERT_EQ(file.size(), header + rows.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(header), file.end()), rows);
  }
}

// The text stage reads the binary rows a MiB at a time: a matrix of several
// MiB, not a whole number of reads, gives every row once and in order.
TEST(MatrixFile, TextOfAMatrixLargerThanItsReadsHasEveryRow) {
  CTempDir dir;
  const int rows = 400000;  // 6-byte rows: 2.4 MB
  {
    CMatrixFile matrix;
    // A single column at 4 kHz with first time stamp 100. Index 100 + i fills row i, and each row
    // is 6 bytes.
    ASSERT_TRUE(matrix.Create(dir.File("big.mtc"), {ThreeColumns()[0]}, Recording())) << matrix.GetError();
    for (int i = 0; i < rows; ++i)
      ASSERT_EQ(matrix.WriteChannelSamples(10001, 100 + i, static_cast<int16_t>(i % 2000 - 1000), i % 7 == 0), 1);
    ASSERT_TRUE(matrix.Close()) << matrix.GetError();
  }
  CMatrixFile text;
  ASSERT_TRUE(text.OpenForText(dir.File("big.mtc"), dir.File("big.txt"), SMatrixTextOptions{})) << text.GetError();
  WriteText(text);
  EXPECT_TRUE(text.IsTextComplete());
  EXPECT_TRUE(text.Close());

  std::string expected;
  char cell[32];
  for (int i = 0; i < rows; ++i) {
    // Each row is one tab-led cell: the value in six places, with '!' on every seventh row.
    std::snprintf(cell, sizeof cell, "\t%6d%c\n", i % 2000 - 1000, i % 7 == 0 ? '!' : ' ');
    expected += cell;
  }
  const std::string written = ReadFileText(dir.File("big.txt"));
  ASSERT_GE(written.size(), expected.size());
  // Only the tail is compared with the expected rows. The header's presence is checked through the
  // newline count instead.
  EXPECT_EQ(written.substr(written.size() - expected.size()), expected);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), rows + 5);  // five header lines
}
