#include "platform/TextWriter.h"

#include <cstdarg>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/LeBytes.h"

namespace {

// Room past the flush mark, so one line or cell never has to be split.
constexpr size_t kSlackBytes = 64 * 1024;
constexpr size_t kCapacity = CTextWriter::kBufferBytes + kSlackBytes;

// Digits of magnitude, right-aligned in width with an optional '-' before
// them; returns the count.
size_t FormatMagnitude(char* out, uint64_t magnitude, bool negative, int width) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  const size_t length = static_cast<size_t>(end - p);
  size_t pad = width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, p, length);
  return pad + length;
}

// Every 16-bit value's text, made once: " %6d" in 7 bytes (plus one spare so
// a cell is one 8-byte copy) and " %d" with its length.
struct SSampleCells {
  std::array<std::array<char, 8>, 65536> padded;
  std::array<std::array<char, 8>, 65536> plain;
  std::array<uint8_t, 65536> plainLength;

  SSampleCells() {
    for (uint32_t word = 0; word < 65536; ++word) {
      const int value = static_cast<int16_t>(word);
      char text[16];
      std::snprintf(text, sizeof text, " %6d ", value);
      std::memcpy(padded[word].data(), text, 8);
      const int length = std::snprintf(text, sizeof text, " %d", value);
      std::memset(plain[word].data(), ' ', 8);
      std::memcpy(plain[word].data(), text, static_cast<size_t>(length));
      plainLength[word] = static_cast<uint8_t>(length);
    }
  }
};

const SSampleCells& SampleCells() {
  static const auto* cells = new SSampleCells;
  return *cells;
}

// Samples written between two checks of the buffer's room.
constexpr size_t kSamplesPerTurn = 4096;

uint64_t Magnitude(int64_t value) {
  return value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

size_t FormatDecimal(char* out, int64_t value, int width) {
  return FormatMagnitude(out, Magnitude(value), value < 0, width);
}

CTextWriter::~CTextWriter() { Close(); }

EFileCause CTextWriter::Create(const std::string& path) { return OpenMode(path, CBinaryFile::eCreate); }

EFileCause CTextWriter::Append(const std::string& path) { return OpenMode(path, CBinaryFile::eAppend); }

EFileCause CTextWriter::OpenMode(const std::string& path, CBinaryFile::EMode mode) {
  Close();
  m_failure = eCauseNone;
  m_used = 0;
  m_written = 0;
  const EFileCause cause = m_file.Open(path, mode);
  if (cause != eCauseNone) return cause;
  if (!m_buffer) m_buffer = std::make_unique<char[]>(kCapacity);
  return eCauseNone;
}

void CTextWriter::Fail(EFileCause cause) {
  if (m_failure == eCauseNone) m_failure = cause;
  m_used = 0;
}

EFileCause CTextWriter::Flush() {
  if (m_failure != eCauseNone || m_used == 0) {
    m_used = 0;
    return m_failure;
  }
  if (!m_file.IsOpen()) {
    Fail(eCauseInvalidFile);
    return m_failure;
  }
  const EFileCause cause = m_file.Write(m_buffer.get(), m_used);
  if (cause != eCauseNone) {
    Fail(cause);
    return m_failure;
  }
  m_written += m_used;
  m_used = 0;
  return eCauseNone;
}

EFileCause CTextWriter::Close() {
  if (!m_file.IsOpen()) {
    m_used = 0;
    return m_failure;
  }
  Flush();
  const EFileCause closed = m_file.Close();
  if (closed != eCauseNone) Fail(closed);
  m_buffer.reset();
  return m_failure;
}

bool CTextWriter::Reserve(size_t count) {
  if (m_failure != eCauseNone || !m_buffer) {
    if (!m_buffer && m_failure == eCauseNone) Fail(eCauseInvalidFile);
    return false;
  }
  if (m_used + count > kCapacity) Flush();
  return m_failure == eCauseNone;
}

void CTextWriter::Put(const void* data, size_t count) {
  if (count == 0) return;
  if (count > kSlackBytes) {
    if (!Reserve(0) || Flush() != eCauseNone) return;
    if (const EFileCause cause = m_file.Write(data, count); cause != eCauseNone) {
      Fail(cause);
      return;
    }
    m_written += count;
    return;
  }
  if (!Reserve(count)) return;
  std::memcpy(m_buffer.get() + m_used, data, count);
  m_used += count;
  if (m_used >= kBufferBytes) Flush();
}

void CTextWriter::Put(std::string_view text) { Put(text.data(), text.size()); }

void CTextWriter::PutChar(char c) {
  if (!Reserve(1)) return;
  m_buffer[m_used++] = c;
  if (m_used >= kBufferBytes) Flush();
}

void CTextWriter::PutDigits(uint64_t magnitude, bool negative, int width) {
  const size_t room = static_cast<size_t>(width > 24 ? width : 24);
  if (room > kSlackBytes) {
    std::vector<char> cell(room);
    Put(cell.data(), FormatMagnitude(cell.data(), magnitude, negative, width));
    return;
  }
  if (!Reserve(room)) return;
  m_used += FormatMagnitude(m_buffer.get() + m_used, magnitude, negative, width);
  if (m_used >= kBufferBytes) Flush();
}

void CTextWriter::PutPaddedSamples(const uint8_t* words, size_t count) {
  const SSampleCells& cells = SampleCells();
  while (count != 0) {
    const size_t turn = count < kSamplesPerTurn ? count : kSamplesPerTurn;
    if (!Reserve(turn * 7 + 8)) return;
    char* out = m_buffer.get() + m_used;
    for (size_t i = 0; i < turn; ++i, out += 7) std::memcpy(out, cells.padded[le::GetU16(words, 2 * i)].data(), 8);
    m_used += turn * 7;
    words += 2 * turn;
    count -= turn;
    if (m_used >= kBufferBytes) Flush();
  }
}

void CTextWriter::PutPlainSamples(const uint8_t* words, size_t first, size_t end, size_t step) {
  if (step == 0) return;
  const SSampleCells& cells = SampleCells();
  for (size_t i = first; i < end;) {
    if (!Reserve(kSamplesPerTurn * 8)) return;
    char* out = m_buffer.get() + m_used;
    char* const start = out;
    for (size_t n = 0; n < kSamplesPerTurn && i < end; ++n, i += step) {
      const uint16_t word = le::GetU16(words, 2 * i);
      std::memcpy(out, cells.plain[word].data(), 8);
      out += cells.plainLength[word];
    }
    m_used += static_cast<size_t>(out - start);
    if (m_used >= kBufferBytes) Flush();
  }
}

char* CTextWriter::RoomFor(size_t count) {
  if (count > kSlackBytes || !Reserve(count)) return nullptr;
  return m_buffer.get() + m_used;
}

void CTextWriter::Advance(size_t n) {
  m_used += n;
  if (m_used >= kBufferBytes) Flush();
}

const char* PaddedSampleText(int16_t value) { return SampleCells().padded[static_cast<uint16_t>(value)].data(); }

void CTextWriter::PutDecimal(int64_t value, int width) { PutDigits(Magnitude(value), value < 0, width); }

void CTextWriter::PutUnsigned(uint64_t value, int width) { PutDigits(value, false, width); }

void CTextWriter::Printf(const char* format, ...) {
  if (!Reserve(0)) return;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const size_t room = kCapacity - m_used;
  const int n = std::vsnprintf(m_buffer.get() + m_used, room, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < room) {
    m_used += static_cast<size_t>(n);
    va_end(again);
    if (m_used >= kBufferBytes) Flush();
    return;
  }
  std::vector<char> text(static_cast<size_t>(n) + 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  Put(text.data(), static_cast<size_t>(n));
}

EFileCause CTextWriter::Overwrite(int64_t offset, const void* data, size_t count) {
  if (Flush() != eCauseNone) return m_failure;
  EFileCause cause = m_file.Seek(offset, CBinaryFile::eBegin);
  if (cause == eCauseNone) cause = m_file.Write(data, count);
  if (cause == eCauseNone) cause = m_file.Seek(0, CBinaryFile::eEnd);
  if (cause != eCauseNone) Fail(cause);
  return m_failure;
}

std::unique_ptr<CTextWriter> CreateTextWriter(const std::string& path) {
  auto writer = std::make_unique<CTextWriter>();
  if (writer->Create(path) != eCauseNone) return nullptr;
  return writer;
}
