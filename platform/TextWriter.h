#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/BinaryFile.h"

// The one buffered writer of the program's text outputs. Text is gathered in
// a buffer of about 1 MiB and written in one call when the buffer is full, on
// Flush and on Close. The first failure is kept: later writes are dropped, and
// Failure() gives its cause to every caller alike.
//
// A created file is an output (CBinaryFile::eCreate): it takes its name on a
// Close without failure, and is removed on a failed Close, on Abandon and on
// destruction before Close. An appended file is closed on destruction.
class CTextWriter {
 public:
  static constexpr size_t kBufferBytes = size_t{1} << 20;
  // Room past the flush mark, so one line or cell never has to be split.
  static constexpr size_t kSlackBytes = 64 * 1024;

  CTextWriter() = default;
  ~CTextWriter();
  CTextWriter(const CTextWriter&) = delete;
  CTextWriter& operator=(const CTextWriter&) = delete;

  // Starts a new output under path; append adds to an existing file.
  EFileCause Create(const std::string& path);
  EFileCause Append(const std::string& path);
  bool IsOpen() const { return m_file.IsOpen(); }

  // Writes what is held and closes; the first failure of the file's life, or
  // eCauseNone. A created file takes its name only when there was none.
  EFileCause Close();
  // Drops what is held and closes; a created file is removed.
  void Abandon();
  // Writes what is held; the first failure, or eCauseNone.
  EFileCause Flush();

  bool Failed() const { return m_failure != eCauseNone; }
  EFileCause Failure() const { return m_failure; }
  // Bytes handed to the writer since the file was opened.
  uint64_t Size() const { return m_written + m_used; }

  void Put(std::string_view text);
  void Put(const void* data, size_t count);
  void PutChar(char c) {
    if (!Reserve(1)) return;
    m_buffer[m_used++] = c;
    if (m_used >= kBufferBytes) Flush();
  }
  // printf-style text (for lines written once, not per sample).
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A decimal right-aligned in width characters, as "%*d" and "%*.1d" print.
  void PutDecimal(int64_t value, int width = 0);
  void PutUnsigned(uint64_t value, int width = 0);
  // 16-bit samples from little-endian words, as the per-sample loops print
  // them: " %6d" each (PutPaddedSamples), or " %d" for every step-th word
  // from first up to end (PutPlainSamples).
  void PutPaddedSamples(const uint8_t* words, size_t count);
  void PutPlainSamples(const uint8_t* words, size_t first, size_t end, size_t step);
  // Room to write up to count bytes (at most 64 KiB) straight into the
  // buffer, null after a failure; Advance keeps the first n of them.
  char* RoomFor(size_t count) {
    if (count > kSlackBytes || !Reserve(count)) return nullptr;
    return m_buffer.get() + m_used;
  }
  void Advance(size_t n) {
    m_used += n;
    if (m_used >= kBufferBytes) Flush();
  }
  // FormatUnsigned for fields that recur from line to line (channel numbers,
  // time stamps shared by a block's channels): the text of recent values is
  // kept and copied. out needs room for 24 characters and width.
  size_t FormatRecurring(char* out, uint64_t value, int width = 0);

  // Writes count bytes at offset of the file (after what is held), then goes
  // on at the end. For headers whose fields are known only at the end.
  EFileCause Overwrite(int64_t offset, const void* data, size_t count);

 private:
  EFileCause OpenMode(const std::string& path, CBinaryFile::EMode mode);
  // Room for at least count bytes; false after a failure.
  bool Reserve(size_t count) {
    if (m_failure == eCauseNone && m_buffer && m_used + count <= kBufferBytes + kSlackBytes) return true;
    return ReserveSlow(count);
  }
  bool ReserveSlow(size_t count);
  void Fail(EFileCause cause);
  void PutDigits(uint64_t magnitude, bool negative, int width);

  // Recently formatted values, by a hash of the value.
  struct SRecentText {
    uint64_t value = 0;
    int width = -1;  // none yet
    uint32_t length = 0;
    char text[24];
  };
  static constexpr size_t kRecentSlots = 64;

  CBinaryFile m_file;
  std::unique_ptr<char[]> m_buffer;
  std::unique_ptr<SRecentText[]> m_recent;
  size_t m_used = 0;
  uint64_t m_written = 0;
  EFileCause m_failure = eCauseNone;
  bool m_bCreated = false;  // an output not yet closed
};

// Formats a decimal right-aligned in width characters into out (room for at
// least max(width, 20) characters); returns the number of characters.
size_t FormatDecimal(char* out, int64_t value, int width = 0);
size_t FormatUnsigned(char* out, uint64_t value, int width = 0);

// Every 16-bit value's " %6d" in 7 characters and a spare (so a cell is one
// 8-byte copy), indexed by the value's 16-bit word; one more cell of spaces
// ends the table. " %d" of a word is its last plainLength characters.
struct SSampleCells {
  char padded[65537][8];
  uint8_t plainLength[65536];
};
const SSampleCells& MakeSampleCells();

inline const SSampleCells& SampleCells() {
  static const SSampleCells& cells = MakeSampleCells();
  return cells;
}

inline const char* PaddedSampleText(int16_t value) { return SampleCells().padded[static_cast<uint16_t>(value)]; }

// A text matrix row's cells from first to last (exclusive), 8 characters
// each: "\t%6d" and '!' (marked) or ' ' for a cell with a sample, "\t-1     "
// for one without. Cell c's value is the c-th little-endian word of values;
// its present and marked bits are bit c % 16 of the (c / 16)-th words of
// present and marks. Returns the end of the cells.
char* FormatMatrixCells(char* out, const uint8_t* values, const uint8_t* present, const uint8_t* marks, int first,
                        int last);

// A writer of a new output under path; null when it cannot be created.
std::unique_ptr<CTextWriter> CreateTextWriter(const std::string& path);
