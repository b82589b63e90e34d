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
// Failure() gives its cause to every caller alike. Closed (without a report)
// on destruction.
class CTextWriter {
 public:
  static constexpr size_t kBufferBytes = size_t{1} << 20;

  CTextWriter() = default;
  ~CTextWriter();
  CTextWriter(const CTextWriter&) = delete;
  CTextWriter& operator=(const CTextWriter&) = delete;

  // Creates (or empties) the file; append adds to an existing one.
  EFileCause Create(const std::string& path);
  EFileCause Append(const std::string& path);
  bool IsOpen() const { return m_file.IsOpen(); }
  const std::string& Path() const { return m_file.Path(); }

  // Writes what is held and closes; the first failure of the file's life, or
  // eCauseNone.
  EFileCause Close();
  // Writes what is held; the first failure, or eCauseNone.
  EFileCause Flush();

  bool Failed() const { return m_failure != eCauseNone; }
  EFileCause Failure() const { return m_failure; }
  // Bytes handed to the writer since the file was opened.
  uint64_t Size() const { return m_written + m_used; }

  void Put(std::string_view text);
  void Put(const void* data, size_t count);
  void PutChar(char c);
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
  char* RoomFor(size_t count);
  void Advance(size_t n);

  // Writes count bytes at offset of the file (after what is held), then goes
  // on at the end. For headers whose fields are known only at the end.
  EFileCause Overwrite(int64_t offset, const void* data, size_t count);

 private:
  EFileCause OpenMode(const std::string& path, CBinaryFile::EMode mode);
  // Room for at least count bytes; false after a failure.
  bool Reserve(size_t count);
  void Fail(EFileCause cause);
  void PutDigits(uint64_t magnitude, bool negative, int width);

  CBinaryFile m_file;
  std::unique_ptr<char[]> m_buffer;
  size_t m_used = 0;
  uint64_t m_written = 0;
  EFileCause m_failure = eCauseNone;
};

// Formats a decimal right-aligned in width characters into out (room for at
// least max(width, 20) characters); returns the number of characters.
size_t FormatDecimal(char* out, int64_t value, int width = 0);

// " %6d" of a 16-bit value: 7 characters and a spare, for 8-byte copies.
const char* PaddedSampleText(int16_t value);

// A writer of a new (or emptied) file; null when the file cannot be created.
std::unique_ptr<CTextWriter> CreateTextWriter(const std::string& path);
