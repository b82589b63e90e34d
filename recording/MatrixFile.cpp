/*
 * Writes channel samples into a binary matrix with one row per tick of the fastest channel, and
 * turns such a file into tab-separated text. Create lays out the header and a window of rows kept
 * in memory. WriteChannelSamples and WriteChannelRun place each sample at row index × step − first
 * row, appending rows as needed; they zero cells lazily and defer the present bits of runs until
 * WriteWindowRows writes those rows. Cells for rows already on disk are merged in place. For text,
 * EndBinaryForText and StartText (or OpenForText for a file on disk) read the header, then
 * WriteTextRows prints one chunk per call until the end.
 */
#include "recording/MatrixFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/LeBytes.h"

namespace {

// The window of rows kept in memory holds about this many bytes, in whole rows: with 48-byte rows
// that is 21845 rows, 1048560 bytes.
constexpr size_t kWindowBytes = 1 << 20;
// The text stage hands out rows in chunks of at least this many 16-bit words, always a whole
// number of rows.
constexpr uint32_t kChunkWords = 512;
constexpr size_t kTextReadBytes = size_t{1} << 20;  // binary rows read at once by the text stage
// The header length is a 16-bit byte count: 2 × (12 n + 10) ≤ 65535.
constexpr int kMaxColumns = (65535 / 2 - 10) / 12;

// Each name is four characters wide and indexed by weekday − 1, so weekday 1 gives Sunday.
const char* const kDayNames[7] = {"Sun ", "Mon ", "Tue ", "Wed ", "Thr ", "Fri ", "Sat "};

// Label of a column's kind word in the text header; any value outside 0 to 4 prints nothing.
const char* KindLabel(int32_t kind) {
  switch (kind) {
    case 0:
      return "\tCont.  ";
    case 1:
      return "\tLevel  ";
    case 2:
      return "\tExtTr. ";
    case 3:
      return "\tWinDis. ";
    case 4:
      return "\tDigit. ";
    default:
      return "";
  }
}

// Turns a sample count into u32: NaN, zero and negative values give 0, and values from 2^32 − 1 up
// give 0xFFFFFFFF, so the cast never sees a double out of range.
uint32_t TruncateToU32(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

// Two paths name one file when the strings are equal, or std::filesystem::equivalent holds while b
// exists, or their weakly canonical forms match; the last test also covers a b not yet created.
// Any error in the canonical step means different.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (a == b) return true;
  std::error_code ec;
  if (fs::exists(b, ec) && fs::equivalent(a, b, ec)) return true;
  ec.clear();
  const fs::path ca = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

// Stores count samples, step words apart, into cells stride bytes apart.
void FillCells(uint8_t* cell, size_t stride, const uint8_t* source, size_t step, uint32_t count) {
  // Each memcpy moves one 16-bit sample, so cells and sources need no alignment; the source
  // advances 2 × step bytes per sample.
  for (uint32_t k = 0; k < count; ++k, cell += stride, source += 2 * step) std::memcpy(cell, source, 2);
}

// The same for a fixed step. The cells are in different rows, so every store
// is its own: eight a turn from two row pointers, with the source offsets
// fixed, then four.
template <size_t Step>
void FillColumn(uint8_t* cell, size_t stride, const uint8_t* source, uint32_t count) {
  const size_t stride2 = 2 * stride, stride3 = 3 * stride, stride4 = 4 * stride, stride8 = 8 * stride;
  // half points four rows ahead, so each turn reaches its eight rows from two pointers with
  // strides 0 to 3.
  uint8_t* half = cell + stride4;
  // Example: count 13 runs one turn of eight, then the block of four (13 & 4), then one cell
  // through FillCells.
  const uint8_t* const turnsEnd = source + 2 * Step * (count & ~7u);
  for (; source != turnsEnd; cell += stride8, half += stride8, source += 16 * Step) {
    std::memcpy(cell, source, 2);
    std::memcpy(cell + stride, source + 2 * Step, 2);
    std::memcpy(cell + stride2, source + 4 * Step, 2);
    std::memcpy(cell + stride3, source + 6 * Step, 2);
    std::memcpy(half, source + 8 * Step, 2);
    std::memcpy(half + stride, source + 10 * Step, 2);
    std::memcpy(half + stride2, source + 12 * Step, 2);
    std::memcpy(half + stride3, source + 14 * Step, 2);
  }
  if (count & 4u) {
    std::memcpy(cell, source, 2);
    std::memcpy(cell + stride, source + 2 * Step, 2);
    std::memcpy(cell + stride2, source + 4 * Step, 2);
    std::memcpy(cell + stride3, source + 6 * Step, 2);
    cell += stride4;
    source += 8 * Step;
  }
  FillCells(cell, stride, source, Step, count & 3u);
}

// Every step-th sample; steps 1 and 2 (a channel, an interleaved pair) four
// cells a turn.
void FillColumn(uint8_t* cell, size_t stride, const uint8_t* source, size_t step, uint32_t count) {
  switch (step) {
    case 1:
      return FillColumn<1>(cell, stride, source, count);
    case 2:
      return FillColumn<2>(cell, stride, source, count);
    default:
      return FillCells(cell, stride, source, step, count);
  }
}

// Zeroes Bytes bytes at the same place of count rows stride bytes apart,
// four rows a turn.
template <size_t Bytes>
void ZeroInRows(uint8_t* at, size_t stride, size_t count) {
  const size_t stride2 = 2 * stride, stride3 = 3 * stride, stride4 = 4 * stride;
  // count / 4 turns of four rows, then the remaining count % 4 rows one at a time.
  for (uint8_t* const turnsEnd = at + stride4 * (count / 4); at != turnsEnd; at += stride4) {
    std::memset(at, 0, Bytes);
    std::memset(at + stride, 0, Bytes);
    std::memset(at + stride2, 0, Bytes);
    std::memset(at + stride3, 0, Bytes);
  }
  for (size_t k = 0; k < count % 4; ++k, at += stride) std::memset(at, 0, Bytes);
}

// The same for the bit words at the end of the rows.
void ZeroRowTails(uint8_t* tail, size_t stride, size_t bytes, size_t count) {
  // bytes is the present words plus the mark words, 4 × bit words: 4 for up to 16 columns, 8 for
  // up to 32. Wider rows take the plain loop.
  switch (bytes) {
    case 4:
      return ZeroInRows<4>(tail, stride, count);
    case 8:
      return ZeroInRows<8>(tail, stride, count);
    default:
      for (size_t k = 0; k < count; ++k, tail += stride) std::memset(tail, 0, bytes);
  }
}

// Sets the bits of mask in count words stride bytes apart.
void OrIntoWords(uint8_t* word, size_t stride, uint16_t mask, size_t count) {
  // ORs into the stored word so that bits already set in those rows, such as by SetCell, stay.
  for (size_t k = 0; k < count; ++k, word += stride) le::PutU16(word, 0, le::GetU16(word, 0) | mask);
}

}  // namespace

const char* MatrixWeekdayName(uint16_t weekday) {
  return weekday >= 1 && weekday <= 7 ? kDayNames[weekday - 1] : "??? ";
}

CMatrixFile::CMatrixFile() = default;

// Uses Abandon, not Close, so anything still open when Close was not called is dropped, as after a
// failure.
CMatrixFile::~CMatrixFile() { Abandon(); }

void CMatrixFile::Abandon() {
  m_file.Abandon();
  m_text.Abandon();
  m_window.reset();
  m_nWindowBytes = 0;
}

// Keeps only the first error message, so a later failure it caused cannot hide it. Returns false
// so that callers can return Fail(...) directly.
bool CMatrixFile::Fail(const std::string& text) {
  if (m_sError.empty()) m_sError = text;
  return false;
}

// Once the pump returns false the stop is permanent: every later call returns false without
// calling the pump again.
bool CMatrixFile::Pump() {
  if (m_bStopped) return false;
  if (m_pump && !m_pump()) m_bStopped = true;
  return !m_bStopped;
}

bool CMatrixFile::Create(const std::string& path, const std::vector<SMatrixColumn>& columns,
                         const SMatrixRecording& recording) {
  Close();
  m_bTextStage = false;
  m_sError.clear();
  m_bFolderNotSynced = false;
  m_bStopped = false;
  m_bPublishBinary = m_bBinaryPublished = false;
  m_sPath = path;
  // The limit comes from the 16-bit header length: (65535 / 2 − 10) / 12 = 2729 columns give a
  // 65516-byte header.
  if (columns.size() > static_cast<size_t>(kMaxColumns))
    return Fail("Too many channels for a matrix file: " + std::to_string(columns.size()));
  const int n = static_cast<int>(columns.size());

  float maxRate = -1.0f;
  for (const SMatrixColumn& c : columns) {
    // Rates must be finite and positive, because each column's step is the fastest rate divided by
    // its own rate.
    if (!std::isfinite(c.fRate) || c.fRate <= 0.0f)
      return Fail("Invalid sampling rate of channel " + std::to_string(c.nChannel));
    maxRate = std::max(maxRate, c.fRate);
  }

  m_nColumns = n;
  m_fMaxRate = maxRate;
  // A row holds n i16 cells, then n present bits and then n mark bits, each bit set rounded up to
  // 16-bit words. With n = 20 there are 2 bit words and the row is 2 × (20 + 4) = 48 bytes.
  m_nBitWords = (n + 15) / 16;
  m_uRowBytes = static_cast<uint32_t>(2 * (n + 2 * m_nBitWords));
  m_header.assign(2u * (12u * static_cast<uint32_t>(n) + 10u), 0);
  m_columnRows.assign(static_cast<size_t>(n), SColumnRows{});
  m_bitMasks.assign(static_cast<size_t>(m_nBitWords), 0);
  m_nCellsSincePump = 0;
  m_columnOfChannel.Clear();

  uint64_t firstRow = UINT64_MAX;
  for (int i = 0; i < n; ++i) {
    const SMatrixColumn& c = columns[static_cast<size_t>(i)];
    // The step is how many rows apart the column's samples lie: a 5 kHz channel beside a 20 kHz
    // one has step 4. The step is stored as i16, hence the limit.
    const double step = std::trunc(static_cast<double>(maxRate) / static_cast<double>(c.fRate));
    if (step > 32767.0)
      return Fail("Sampling rate of channel " + std::to_string(c.nChannel) + " too low for a matrix file");
    m_columnRows[static_cast<size_t>(i)].step = static_cast<int16_t>(step);
    m_columnOfChannel.Add(c.nChannel, static_cast<size_t>(i));

    uint8_t* e = m_header.data() + kFileHeaderBytes + kEntryBytes * static_cast<uint32_t>(i);
    le::PutI16(e, 0, c.nChannel);
    le::PutI32(e, 4, c.nKind);
    le::PutI16(e, 8, static_cast<int16_t>(step));
    le::PutF32(e, 12, c.fRate);
    le::PutI16(e, 16, c.nPreSamples);
    le::PutI16(e, 18, static_cast<int16_t>(c.nSamplesPerItem - c.nPreSamples));
    le::PutI16(e, 20, c.nSamplesPerItem);

    // A first time stamp of -1 means none. The first row is the smallest step × stamp over all
    // columns. When the export start differs from the recording start, the stamp is raised to the
    // export start (seconds × 1000 × kHz gives samples).
    if (c.nFirstTimeStamp != -1) {
      uint32_t s = static_cast<uint32_t>(c.nFirstTimeStamp);
      if (recording.dExportStart != recording.dRecordingStart)
        s = std::max(s, TruncateToU32(recording.dExportStart * 1000.0 * static_cast<double>(c.fRate)));
      firstRow = std::min(firstRow, static_cast<uint64_t>(step) * s);
    }
  }
  // Rows are then counted from that first row (m_nRowBase). With no stamp at all, the header
  // stores kNoFirstRow and rows count from 0.
  if (firstRow != UINT64_MAX && firstRow >= kNoFirstRow) return Fail("First row of the matrix out of range");
  m_uFirstRow = firstRow == UINT64_MAX ? kNoFirstRow : static_cast<uint32_t>(firstRow);
  m_nRowBase = firstRow == UINT64_MAX ? 0 : static_cast<int64_t>(firstRow);

  // File header: total header length, column count, application version, time, date, weekday, and
  // the first row at 16. The column entries follow it.
  uint8_t* h = m_header.data();
  le::PutU16(h, 0, static_cast<uint16_t>(m_header.size()));
  le::PutI16(h, 2, static_cast<int16_t>(n));
  le::PutU16(h, 4, recording.uAppVersion);
  le::PutU8(h, 6, recording.uHour);
  le::PutU8(h, 7, recording.uMinute);
  le::PutU8(h, 8, recording.uSecond);
  le::PutU8(h, 9, recording.uHundredths);
  le::PutU8(h, 10, recording.uDay);
  le::PutU8(h, 11, recording.uMonth);
  le::PutU16(h, 12, recording.uYear);
  le::PutU16(h, 14, recording.uWeekday);
  le::PutU32(h, 16, m_uFirstRow);

  if (EFileCause cause = m_file.Open(path, CBinaryFile::eCreate); cause != eCauseNone)
    return Fail(std::string("Can't create file ") + path + ": " + GetFileExceptionText(cause));
  if (EFileCause cause = m_file.Write(m_header.data(), m_header.size()); cause != eCauseNone) {
    m_file.Close();
    return Fail(std::string("Can't write file ") + path + ": " + GetFileExceptionText(cause));
  }
  m_row.assign(m_uRowBytes, 0);
  // The window holds about 1 MiB of whole rows, at least one, unless m_nPendingRows gives the
  // count. Its bytes start uninitialized: AppendEmptyRows zeroes the bit words of new rows and
  // DefineCells zeroes their cells.
  const size_t rows = m_nPendingRows ? m_nPendingRows : kWindowBytes / std::max<uint32_t>(m_uRowBytes, 1);
  m_windowCapacity = std::max<size_t>(rows, 1) * m_uRowBytes;
  m_window = std::make_unique_for_overwrite<uint8_t[]>(m_windowCapacity);
  m_nWindowBytes = 0;
  m_nWindowFirstRow = 0;
  // No row exists yet, so the first cell appends every row from 0 up to its own.
  m_nLastRow = -1;
  return true;
}

// Stores the cell, sets its bit in present word column / 16 after the cells, and when marked sets
// the same bit in the mark words that follow. Example: with n = 20, column 17 sets bit 1 of the
// word at byte 42, and when marked also at byte 46.
void CMatrixFile::SetCell(uint8_t* row, int column, int16_t value, bool marked) const {
  le::PutI16(row, 2 * static_cast<size_t>(column), value);
  const uint16_t bit = static_cast<uint16_t>(1u << (column % 16));
  const size_t present = 2 * static_cast<size_t>(m_nColumns + column / 16);
  le::PutU16(row, present, le::GetU16(row, present) | bit);
  if (marked) {
    const size_t mark = present + 2 * static_cast<size_t>(m_nBitWords);
    le::PutU16(row, mark, le::GetU16(row, mark) | bit);
  }
}

// Writes the first rows of the window to their place in the file and drops them from memory. First
// every column's undefined cells up to the end are zeroed and pending present bits are settled,
// because those rows can no longer change in memory. Later cells for them go through
// MergeIntoFileRow.
bool CMatrixFile::WriteWindowRows(size_t rows) {
  if (m_nWindowBytes == 0 || m_uRowBytes == 0) return true;
  rows = std::min(rows, m_nWindowBytes / m_uRowBytes);
  if (rows == 0) return true;
  const int64_t end = m_nWindowFirstRow + static_cast<int64_t>(rows);
  for (int c = 0; c < m_nColumns; ++c) DefineCells(c, end);
  SettlePresentBits(end);
  const size_t bytes = rows * m_uRowBytes;
  const int64_t offset = static_cast<int64_t>(m_header.size()) + m_nWindowFirstRow * m_uRowBytes;
  EFileCause cause = m_file.Seek(offset, CBinaryFile::eBegin);
  if (cause == eCauseNone) cause = m_file.Write(m_window.get(), bytes);
  if (cause != eCauseNone) return Fail(std::string("Can't write file ") + m_sPath + ": " + GetFileExceptionText(cause));
  m_nWindowBytes -= bytes;
  // The rows still held move to the buffer's start, which now holds row m_nWindowFirstRow.
  std::memmove(m_window.get(), m_window.get() + bytes, m_nWindowBytes);
  m_nWindowFirstRow += static_cast<int64_t>(rows);
  return true;
}

// Cells of a column below defined have been written or zeroed. This zeroes the column from there,
// or from the window start when defined lies before it, up to end. Rows already in the file are
// not touched; WriteWindowRows defined them before writing.
void CMatrixFile::DefineCells(int column, int64_t end) {
  int64_t& defined = m_columnRows[static_cast<size_t>(column)].defined;
  if (defined >= end) return;
  const int64_t from = std::max(defined, m_nWindowFirstRow);
  ZeroInRows<2>(WindowRow(from) + 2 * static_cast<size_t>(column), m_uRowBytes, static_cast<size_t>(end - from));
  defined = end;
}

// Sets the present bit of column in rows first, first + step, … up to last, one byte at a time:
// bit column % 8 of byte (column % 16) / 8 of the little-endian word column / 16.
void CMatrixFile::SetPresentBits(int column, int64_t first, int64_t last) {
  const int64_t step = m_columnRows[static_cast<size_t>(column)].step;
  const uint8_t bit = static_cast<uint8_t>(1u << (column % 8));
  const size_t present = 2 * static_cast<size_t>(m_nColumns + column / 16) + (column % 16) / 8;
  for (int64_t row = first; row <= last; row += step) WindowRow(row)[present] |= bit;
}

// A column keeps one span of rows filled by runs whose present bits are still unset. Starting a
// new span sets the old span's bits first, so none are lost.
void CMatrixFile::StartStoredRows(int column, int64_t first, int64_t last) {
  SRowSpan& rows = m_columnRows[static_cast<size_t>(column)].unmarked;
  if (rows.last >= rows.first) SetPresentBits(column, rows.first, rows.last);
  rows = {first, last};
}

// Sets the present bits of every pending span for rows before end and moves each span's start past
// them. Slower columns set bits row by row. Step-1 columns add a start event and a stop event;
// after sorting, each stretch between event rows gets the OR of the open columns' masks, one word
// at a time.
void CMatrixFile::SettlePresentBits(int64_t end) {
  // Columns of the fastest rate mark every row of their span: their bits are
  // gathered into masks that change only where a span starts or ends.
  m_bitEvents.clear();
  for (int c = 0; c < m_nColumns; ++c) {
    SRowSpan& rows = m_columnRows[static_cast<size_t>(c)].unmarked;
    if (rows.last < rows.first || rows.first >= end) continue;
    const int64_t step = m_columnRows[static_cast<size_t>(c)].step;
    const int64_t last = std::min(rows.last, end - 1);
    if (step == 1) {
      m_bitEvents.push_back({rows.first, c, true});
      m_bitEvents.push_back({last + 1, c, false});
    } else {
      SetPresentBits(c, rows.first, last);
    }
    // Moves first to the first row on the step after last. Example: first 4, last 10, step 3
    // settles rows 4, 7 and 10 and moves first to 13, which leaves the span empty when all of it
    // lay before end.
    rows.first += ((last - rows.first) / step + 1) * step;
  }
  if (m_bitEvents.empty()) return;
  std::sort(m_bitEvents.begin(), m_bitEvents.end(),
            [](const SBitEvent& a, const SBitEvent& b) { return a.row < b.row; });
  const size_t present = 2 * static_cast<size_t>(m_nColumns);
  for (size_t e = 0; e < m_bitEvents.size();) {
    const int64_t from = m_bitEvents[e].row;
    for (; e < m_bitEvents.size() && m_bitEvents[e].row == from; ++e) {
      const int c = m_bitEvents[e].column;
      const uint16_t bit = static_cast<uint16_t>(1u << (c % 16));
      uint16_t& mask = m_bitMasks[static_cast<size_t>(c / 16)];
      mask = m_bitEvents[e].starts ? mask | bit : mask & ~bit;
    }
    // Every start has its stop at a later row in the same list, so all masks are zero again once
    // the last event is applied.
    if (e == m_bitEvents.size()) break;
    // The stretch runs from this event row to the next one; the masks do not change within it.
    const size_t rows = static_cast<size_t>(m_bitEvents[e].row - from);
    for (int w = 0; w < m_nBitWords; ++w)
      if (const uint16_t mask = m_bitMasks[static_cast<size_t>(w)])
        OrIntoWords(WindowRow(from) + present + 2 * static_cast<size_t>(w), m_uRowBytes, mask, rows);
  }
}

bool CMatrixFile::FlushWindow() { return WriteWindowRows(m_nWindowBytes); }

// Called when the window is full. Rows up to the smallest last row among the columns still active
// in the window are complete. At least half the held rows are written anyway, so room is freed
// even when a column lags. Example: with 1000 rows held and 300 complete, 500 rows are written.
bool CMatrixFile::FlushCompleteRows() {
  // A channel whose last cell lies before the window (a sparse or ended one)
  // holds nothing back.
  int64_t frontier = m_nLastRow;
  for (const SColumnRows& column : m_columnRows)
    if (column.last >= m_nWindowFirstRow) frontier = std::min(frontier, column.last);
  const size_t held = m_nWindowBytes / m_uRowBytes;
  const size_t complete = static_cast<size_t>(frontier - m_nWindowFirstRow + 1);
  return WriteWindowRows(std::max(complete, (held + 1) / 2));
}

bool CMatrixFile::AppendEmptyRows(int64_t count) {
  while (count > 0) {
    // A flush happens only when the next row does not fit. If it frees nothing, room stays 0 and
    // the call fails.
    if (m_nWindowBytes + m_uRowBytes > m_windowCapacity && !FlushCompleteRows()) return false;
    const size_t room = (m_windowCapacity - m_nWindowBytes) / m_uRowBytes;
    if (room == 0) return Fail("Matrix window full: " + m_sPath);
    const size_t rows = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(room)));
    const size_t cellBytes = 2 * static_cast<size_t>(m_nColumns);
    // Only the present and mark words of new rows are zeroed here. Cells are zeroed by DefineCells
    // as columns reach them, so cells filled by runs are not zeroed first.
    ZeroRowTails(m_window.get() + m_nWindowBytes + cellBytes, m_uRowBytes, m_uRowBytes - cellBytes, rows);
    m_nWindowBytes += rows * m_uRowBytes;
    m_nLastRow += static_cast<int64_t>(rows);
    count -= static_cast<int64_t>(rows);
  }
  return true;
}

// Handles a row already written out: reads it back, sets the cell and its bits, and writes it over
// the same place. A short read counts as end of file and fails like a write.
bool CMatrixFile::MergeIntoFileRow(int64_t row, int column, int16_t value, bool marked) {
  const int64_t offset = static_cast<int64_t>(m_header.size()) + row * m_uRowBytes;
  size_t got = 0;
  EFileCause cause = m_file.Seek(offset, CBinaryFile::eBegin);
  if (cause == eCauseNone) cause = m_file.Read(m_row.data(), m_uRowBytes, got);
  if (cause == eCauseNone && got != m_uRowBytes) cause = eCauseEndOfFile;
  if (cause == eCauseNone) {
    SetCell(m_row.data(), column, value, marked);
    cause = m_file.Seek(offset, CBinaryFile::eBegin);
  }
  if (cause == eCauseNone) cause = m_file.Write(m_row.data(), m_uRowBytes);
  if (cause != eCauseNone) return Fail(std::string("Can't write file ") + m_sPath + ": " + GetFileExceptionText(cause));
  return true;
}

int CMatrixFile::ColumnOf(int channel) const { return m_columnOfChannel.Find(static_cast<int16_t>(channel)); }

bool CMatrixFile::PutCell(int column, uint32_t index, int16_t value, bool marked) {
  // The row is a 32-bit signed count from the first row: a damaged time
  // stamp far outside the recording gives a row out of that range, which is
  // dropped instead of growing the file by gigabytes.
  SColumnRows& rows = m_columnRows[static_cast<size_t>(column)];
  // Example: step 4, index 1000 and row base 2000 give row 2000. With row base 6000 the row is
  // negative and the sample is dropped.
  const int64_t row = static_cast<int64_t>(index) * rows.step - m_nRowBase;
  if (row < 0 || row > INT32_MAX) return true;
  // Appending can flush and move m_nWindowFirstRow, so the window test comes after it.
  if (row > m_nLastRow && !AppendEmptyRows(row - m_nLastRow)) return false;
  rows.last = std::max(rows.last, row);
  if (row >= m_nWindowFirstRow) {
    // Zeroes the cells of earlier rows this column skipped before the cell is set. SetCell sets
    // the present bit directly, not through the pending span.
    DefineCells(column, row);
    SetCell(WindowRow(row), column, value, marked);
    rows.defined = std::max(rows.defined, row + 1);
    return true;
  }
  return MergeIntoFileRow(row, column, value, marked);
}

int CMatrixFile::WriteChannelSamples(int channel, uint32_t index, int16_t value, int marked) {
  // Returns 1 to go on and 0 to stop: after an error, after a stop by the pump, or with no open
  // file or no columns. A channel without a column is skipped with 1.
  if (m_nColumns == 0 || !m_file.IsOpen() || !m_sError.empty() || m_bStopped) return 0;
  const int column = ColumnOf(channel);
  if (column < 0) return 1;
  if (!PutCell(column, index, value, marked != 0)) return 0;
  return Pump() ? 1 : 0;
}

int CMatrixFile::WriteChannelRun(int channel, uint32_t index, const SMapWords& samples, uint32_t first, uint32_t step,
                                 int64_t markedIndex) {
  if (m_nColumns == 0 || !m_file.IsOpen() || !m_sError.empty() || m_bStopped) return 0;
  const int column = ColumnOf(channel);
  if (column < 0 || step == 0) return 1;
  // count is the number of samples, every step-th word from first. Example: 10 words, first 1 and
  // step 2 leave 9 words and 5 samples (words 1, 3, 5, 7, 9).
  const uint32_t words = first < samples.count ? samples.count - first : 0;
  const uint32_t count = step == 1 ? words : (words + step - 1) / step;
  SColumnRows& rows = m_columnRows[static_cast<size_t>(column)];
  const int64_t rowStep = rows.step;
  const int64_t firstRow = static_cast<int64_t>(index) * rowStep - m_nRowBase;
  // The fast path needs the run's indexes to stay within 2^32 − 1 and all its rows to fit the
  // signed 32-bit range. Otherwise each sample goes through PutCell, which drops out-of-range rows
  // one at a time.
  const bool indexWraps = count > 0 && uint64_t{index} + count - 1 > UINT32_MAX;
  const int64_t lastRow = count > 0 ? firstRow + static_cast<int64_t>(count - 1) * rowStep : firstRow;
  if (count > 0 && !indexWraps && firstRow >= 0 && lastRow <= INT32_MAX) {
    // The rows of a run are evenly spaced: make room once and fill them.
    if (lastRow > m_nLastRow && !AppendEmptyRows(lastRow - m_nLastRow)) return 0;
    // Appending can flush, so whether the first row is still in memory is tested after it. A run
    // that starts before the window falls back to PutCell.
    if (firstRow >= m_nWindowFirstRow) {
      // Cells and samples are both little-endian words, so bytes are copied
      // as they stand.
      const size_t stride = static_cast<size_t>(rowStep) * m_uRowBytes;
      uint8_t* cell = WindowRow(firstRow) + 2 * static_cast<size_t>(column);
      const uint8_t* source = samples.bytes + 2 * static_cast<size_t>(first);
      // Rows before the run and between its cells that the column has not
      // defined are zeroed first.
      const int64_t zeroedEnd = rowStep == 1 ? firstRow : lastRow + 1;
      if (rows.defined < zeroedEnd) DefineCells(column, zeroedEnd);
      FillColumn(cell, stride, source, step, count);
      rows.defined = std::max(rows.defined, lastRow + 1);
      // A run that goes on from (or repeats rows of) the column's span
      // extends it; a column's rows are all on its step.
      SRowSpan& span = rows.unmarked;
      if (span.last >= span.first && firstRow >= span.first && firstRow <= span.last + rowStep)
        span.last = std::max(span.last, lastRow);
      else
        StartStoredRows(column, firstRow, lastRow);
      // If the marked sample is in this run, SetCell gives it its mark bit and rewrites the cell
      // with the value already copied.
      if (markedIndex >= index && markedIndex < int64_t{index} + count) {
        uint8_t* row = WindowRow(firstRow + (markedIndex - index) * rowStep);
        SetCell(row, column, le::GetI16(row, 2 * static_cast<size_t>(column)), true);
      }
      rows.last = std::max(rows.last, lastRow);
      return PumpAfterCells(count) ? 1 : 0;
    }
  }
  // Slow path: index advances with the samples, one PutCell each, and the marked index is compared
  // per sample.
  for (uint32_t i = first; i < samples.count; i += step, ++index)
    if (!PutCell(column, index, samples.I16(i), int64_t{index} == markedIndex)) return 0;
  return PumpAfterCells(count) ? 1 : 0;
}

// Text stage for a matrix already on disk. The file is opened for reading only, so ReleaseMatrix
// just closes it.
bool CMatrixFile::OpenForText(const std::string& mtcPath, const std::string& textPath,
                              const SMatrixTextOptions& options) {
  Close();
  m_sError.clear();
  m_bFolderNotSynced = false;
  m_bStopped = false;
  m_bPublishBinary = m_bBinaryPublished = false;
  m_sPath = mtcPath;
  if (SameFile(mtcPath, textPath))
    return Fail("The text matrix file " + textPath + " would overwrite its binary matrix file");
  if (EFileCause cause = m_file.Open(mtcPath, CBinaryFile::eRead); cause != eCauseNone)
    return Fail(std::string("Can't open file ") + mtcPath + ": " + GetFileExceptionText(cause));
  return BeginText(textPath, options);
}

// Ends the binary stage of a matrix that becomes text next. The window is flushed and the file
// rewound, so BeginText reads the header from the start. publish is kept for ReleaseMatrix, which
// keeps the binary only with whole text. On failure the binary is abandoned.
bool CMatrixFile::EndBinaryForText(bool publish) {
  bool ok = m_sError.empty() && !m_bStopped && m_file.IsOpen();
  if (ok && !FlushWindow()) ok = false;
  // Its data go to the disk while the text is written.
  if (ok) m_file.SyncInBackground();
  if (ok) {
    const EFileCause cause = m_file.Seek(0, CBinaryFile::eBegin);
    if (cause != eCauseNone) ok = Fail("Can't write file " + m_sPath + ": " + GetFileExceptionText(cause));
  }
  m_bPublishBinary = ok && publish;
  if (!ok) m_file.Abandon();
  m_window.reset();
  m_nWindowBytes = 0;
  m_row.clear();
  m_row.shrink_to_fit();
  return ok;
}

bool CMatrixFile::StartText(const std::string& textPath, const SMatrixTextOptions& options) {
  // Goes on with the file that EndBinaryForText left open and rewound; it fails when that file was
  // abandoned.
  if (!m_file.IsOpen()) return Fail("The matrix file " + m_sPath + " is not open");
  if (SameFile(m_sPath, textPath))
    return Fail("The text matrix file " + textPath + " would overwrite its binary matrix file");
  return BeginText(textPath, options);
}

// Reads the header from the current position, which must be the file's start, and checks its
// length against the column count. It then derives the row layout as Create does, sizes the read
// chunks and creates the text file.
bool CMatrixFile::BeginText(const std::string& textPath, const SMatrixTextOptions& options) {
  const std::string& mtcPath = m_sPath;
  m_bTextStage = true;
  m_bTextComplete = false;
  m_sTextPath = textPath;
  uint8_t lengthBytes[2];
  size_t got = 0;
  if (m_file.Read(lengthBytes, 2, got) != eCauseNone || got != 2) return Fail("Not a matrix file: " + mtcPath);
  const uint16_t headerBytes = le::GetU16(lengthBytes, 0);
  if (headerBytes < kFileHeaderBytes) return Fail("Not a matrix file: " + mtcPath);
  m_header.assign(headerBytes, 0);
  std::copy(lengthBytes, lengthBytes + 2, m_header.begin());
  if (m_file.Read(m_header.data() + 2, headerBytes - 2u, got) != eCauseNone || got != headerBytes - 2u)
    return Fail("Not a matrix file: " + mtcPath);
  const int n = le::GetI16(m_header.data(), 2);
  // The length word must equal 2 × (12 n + 10) exactly. A negative count or any other length means
  // the file is not a matrix.
  if (n < 0 || headerBytes != 2 * (12 * n + 10)) return Fail("Not a matrix file: " + mtcPath);
  // Without a column a row has no bytes: there would be nothing to read.
  if (n == 0) return Fail("The matrix file " + mtcPath + " has no channel column");
  m_nColumns = n;
  m_nBitWords = (n + 15) / 16;
  m_uRowBytes = static_cast<uint32_t>(2 * (n + 2 * m_nBitWords));
  m_uFirstRow = le::GetU32(m_header.data(), 16);

  int64_t length = 0;
  if (EFileCause cause = m_file.Length(length); cause != eCauseNone)
    return Fail("Can't read file " + mtcPath + ": " + GetFileExceptionText(cause));
  // Counts whole rows after the header; a partial last row is not counted.
  m_nRowCount = m_uRowBytes ? (length - headerBytes) / m_uRowBytes : 0;

  const uint32_t rowWords = m_uRowBytes / 2;
  uint32_t chunkWords = rowWords;
  // A chunk is the fewest whole rows that reach 512 words: 24-word rows give 22 rows, 528 words or
  // 1056 bytes. Rows of 512 words or more make a chunk of one row.
  if (rowWords > 0 && rowWords < kChunkWords) chunkWords = (kChunkWords + rowWords - 1) / rowWords * rowWords;
  m_uChunkBytes = 2 * chunkWords;
  m_uRowsPerChunk = m_uRowBytes ? m_uChunkBytes / m_uRowBytes : 0;
  m_row.assign(m_uChunkBytes, 0);
  m_textRows.clear();
  m_nTextRowsAt = 0;
  m_nTextRowsHeld = 0;

  if (EFileCause cause = m_text.Create(textPath); cause != eCauseNone)
    return Fail("Can't create file " + textPath + ": " + GetFileExceptionText(cause));
  return WriteTextHeader(options);
}

// Writes the chosen header lines from the stored header: date and time, the first row number, then
// one line each of channel numbers, kind labels and rates, with one tab-led field per column.
bool CMatrixFile::WriteTextHeader(const SMatrixTextOptions& options) {
  const uint8_t* h = m_header.data();
  CTextWriter& f = m_text;
  // "%.2d" prints what "%0.2d" does (the 0 flag is ignored with a precision).
  if (options.m_bMatrixDate)
    f.Printf(" %s %.2d/%.2d/%.2d    %.2d:%.2d:%.2d\n", MatrixWeekdayName(le::GetU16(h, 14)), le::GetU8(h, 10),
             le::GetU8(h, 11), le::GetU16(h, 12), le::GetU8(h, 6), le::GetU8(h, 7), le::GetU8(h, 8));
  if (options.m_bMatrixFirstTimestamp) f.Printf("No of the first row=%lu\n", static_cast<unsigned long>(m_uFirstRow));
  auto entry = [h](int i) { return h + kFileHeaderBytes + kEntryBytes * static_cast<uint32_t>(i); };
  if (options.m_bMatrixChannelNumber) {
    for (int i = 0; i < m_nColumns; ++i) f.Printf("\t%7d  ", le::GetI16(entry(i), 0));
    f.PutChar('\n');
  }
  if (options.m_bMatrixChannelMode) {
    for (int i = 0; i < m_nColumns; ++i) f.Put(KindLabel(le::GetI32(entry(i), 4)));
    f.PutChar('\n');
  }
  if (options.m_bMatrixSamplingRate) {
    for (int i = 0; i < m_nColumns; ++i) f.Printf("\t%.8f  ", static_cast<double>(le::GetF32(entry(i), 12)));
    f.PutChar('\n');
  }
  if (f.Failed()) return FailTextWrite();
  return true;
}

// Passes a close result through, recording eCauseFolderNotSynced in m_bFolderNotSynced whatever
// TookItsName then makes of it.
EFileCause CMatrixFile::NoteNaming(EFileCause cause) {
  if (cause == eCauseFolderNotSynced) m_bFolderNotSynced = true;
  return cause;
}

// Reports the text writer's own cause, or a generic cause when the writer has none.
bool CMatrixFile::FailTextWrite() {
  const EFileCause cause = m_text.Failure() != eCauseNone ? m_text.Failure() : eCauseGeneric;
  return Fail("Can't write file " + m_sTextPath + ": " + GetFileExceptionText(cause));
}

bool CMatrixFile::CloseText() {
  if (!m_text.IsOpen()) return true;
  if (!TookItsName(NoteNaming(m_text.Close()))) return FailTextWrite();
  return true;
}

// Ends the binary file after the text stage. A file opened only for reading is closed. A created
// file is closed and kept only when the text is whole and EndBinaryForText asked to publish it;
// the exchange uses that request once. Otherwise the binary is abandoned.
void CMatrixFile::ReleaseMatrix(bool textWhole) {
  if (!m_file.IsCreated()) {
    m_file.Close();
  } else if (textWhole && std::exchange(m_bPublishBinary, false)) {
    if (const EFileCause cause = NoteNaming(m_file.Close()); !TookItsName(cause))
      Fail("Can't write file " + m_sPath + ": " + GetFileExceptionText(cause));
    else
      m_bBinaryPublished = true;
  } else {
    m_file.Abandon();
  }
}

// Writes one chunk of rows per call and returns 1 to be called again, 0 when done or failed. At
// the end of the file it closes the text and releases the binary; m_bTextComplete tells whether
// the text came out whole.
int CMatrixFile::WriteTextRows() {
  if (m_uRowBytes == 0 || !m_text.IsOpen() || !m_file.IsOpen() || !m_sError.empty() || m_bStopped) return 0;
  // The rows are read about a MiB at a time and handed out a chunk per call.
  if (m_nTextRowsAt >= m_textRows.size() || m_nTextRowsAt >= m_nTextRowsHeld) {
    // The read buffer is a whole number of chunks, about 1 MiB: 1056-byte chunks give 992 chunks,
    // 1047552 bytes. Reads continue from where the header read stopped.
    if (m_textRows.empty()) m_textRows.resize(std::max<size_t>(1, kTextReadBytes / m_uChunkBytes) * m_uChunkBytes);
    m_nTextRowsAt = 0;
    m_nTextRowsHeld = 0;
    if (EFileCause cause = m_file.Read(m_textRows.data(), m_textRows.size(), m_nTextRowsHeld); cause != eCauseNone) {
      Fail(std::string("Can't read file ") + m_sPath + ": " + GetFileExceptionText(cause));
      return 0;
    }
  }
  // A short last read can leave a chunk with a partial row; only whole rows are printed.
  const size_t got = std::min<size_t>(m_uChunkBytes, m_nTextRowsHeld - m_nTextRowsAt);
  const uint8_t* const rows = m_textRows.data() + m_nTextRowsAt;
  m_nTextRowsAt += got;
  if (got == 0) {
    const bool textOk = CloseText();
    ReleaseMatrix(textOk);
    m_bTextComplete = textOk;
    return 0;
  }
  const size_t presentOffset = 2 * static_cast<size_t>(m_nColumns);
  const size_t markOffset = presentOffset + 2 * static_cast<size_t>(m_nBitWords);
  // Every cell takes 8 characters: "\t%6d" and '!' or ' ', or "\t-1     ".
  // A row goes into the buffer in turns of at most kCellsPerTurn cells.
  constexpr int kCellsPerTurn = 4096;
  for (size_t r = 0; r + m_uRowBytes <= got && !m_text.Failed(); r += m_uRowBytes) {
    const uint8_t* row = rows + r;
    for (int first = 0; first < m_nColumns; first += kCellsPerTurn) {
      const int last = std::min(m_nColumns, first + kCellsPerTurn);
      // Asks the writer for room for one turn of cells; a null answer ends the cells of this row.
      char* out = m_text.RoomFor(8 * static_cast<size_t>(last - first));
      if (!out) break;
      FormatMatrixCells(out, row, row + presentOffset, row + markOffset, first, last);
      m_text.Advance(8 * static_cast<size_t>(last - first));
    }
    m_text.PutChar('\n');
  }
  if (m_text.Failed()) {
    FailTextWrite();
    return 0;
  }
  return Pump() ? 1 : 0;
}

// Ends whichever stage is open. In the binary stage the file is flushed and kept only with no
// error and no stop; otherwise it is abandoned. The text file is abandoned on error or stop, else
// closed. Returns false when any step failed.
bool CMatrixFile::Close() {
  bool ok = m_sError.empty();
  if (m_bTextStage) {
    ReleaseMatrix(false);  // read, never an output of the text stage
  } else if (m_file.IsOpen()) {
    if (ok && !m_bStopped && !FlushWindow()) ok = false;
    if (!ok || m_bStopped)
      m_file.Abandon();  // a matrix being written is no output; one being read stays
    else if (const EFileCause cause = NoteNaming(m_file.Close()); !TookItsName(cause))
      ok = Fail("Can't write file " + m_sPath + ": " + GetFileExceptionText(cause));
  }
  if (!ok || m_bStopped)
    m_text.Abandon();
  else if (!CloseText())
    ok = false;
  m_window.reset();
  m_nWindowBytes = 0;
  m_row.clear();
  m_row.shrink_to_fit();
  m_bTextStage = false;
  return ok;
}
