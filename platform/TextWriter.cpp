/*
 * Buffers text for a file and writes it in large blocks, with fast decimal formatting for samples.
 * Every Put path reserves room, copies into the buffer and flushes once m_used reaches
 * kBufferBytes; the slack past that mark lets up to kSlackBytes go in unsplit. The first failure
 * empties the buffer and makes later reservations refuse. Sample output draws on one table, built
 * once, of every 16-bit value's padded text, copied eight bytes at a time.
 */
#include "platform/TextWriter.h"

#include <cstdarg>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/LeBytes.h"

namespace {

constexpr size_t kSlackBytes = CTextWriter::kSlackBytes;
// The buffer is flushed once m_used reaches kBufferBytes, so a write reserved within kSlackBytes
// always fits after that mark.
constexpr size_t kCapacity = CTextWriter::kBufferBytes + kSlackBytes;

// "00" to "99".
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Powers of ten up to 10^19, for counting digits.
constexpr std::array<uint64_t, 20> kPowersOfTen = [] {
  std::array<uint64_t, 20> powers{};
  uint64_t p = 1;
  for (uint64_t& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

int DigitCount(uint64_t magnitude) {
  // Zero counts as one digit; an odd value has as many digits as the even
  // one below it.
  const uint64_t m = magnitude | 1;
  // bit_width * log10(2) is the count or one more.
  const int estimate = (std::bit_width(m) * 1233) >> 12;
  // For 100, m is 101, bit_width 7 and the estimate (7*1233)>>12 is 2; 101 is not below 10^2, so 3
  // digits. For 99 the estimate is also 2, but 99 < 100 gives 2. The largest estimate, for 64
  // bits, is 19, the last index.
  return estimate + 1 - (m < kPowersOfTen[static_cast<size_t>(estimate)] ? 1 : 0);
}

// Writes the digits of magnitude to end just before p; returns where they
// begin.
template <typename T>
char* DigitsBefore(char* p, T magnitude) {
  // Two digits per division, from the right, with the pair taken from the table.
  while (magnitude >= 100) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * static_cast<size_t>(magnitude % 100)], 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * static_cast<size_t>(magnitude)], 2);
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  return p;
}

// Digits of magnitude, right-aligned in width with an optional '-' before
// them; returns the count.
size_t FormatMagnitude(char* out, uint64_t magnitude, bool negative, int width) {
  const size_t length = static_cast<size_t>(DigitCount(magnitude)) + (negative ? 1 : 0);
  const size_t total = width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) : length;
  // For -42 in width 6, length is 3 and total is 6, giving "   -42". Up to 16 characters the pad
  // is one fixed copy, so out needs room for 16 even when total is smaller; the digits then
  // overwrite its tail.
  if (total <= 16)
    std::memcpy(out, "                ", 16);
  else
    std::memset(out, ' ', total - length);
  char* p = out + total;
  // 32-bit arithmetic where it serves: the divisions by 100 are cheaper.
  if (magnitude <= UINT32_MAX)
    p = DigitsBefore(p, static_cast<uint32_t>(magnitude));
  else
    p = DigitsBefore(p, magnitude);
  if (negative) *--p = '-';
  return total;
}

// Samples written between two checks of the buffer's room.
constexpr size_t kSamplesPerTurn = 4096;

uint64_t Magnitude(int64_t value) {
  // Negating in unsigned arithmetic gives INT64_MIN its magnitude, 2^63, which int64_t cannot
  // hold.
  return value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

const SSampleCells& MakeSampleCells() {
  static const auto* cells = [] {
    auto* made = new SSampleCells;
    for (uint32_t word = 0; word < 65536; ++word) {
      const int value = static_cast<int16_t>(word);
      char* cell = made->padded[word];
      // Width 7 gives every value at least one leading space, -32768 included. The 16-byte fill
      // reaches into the next cell, which the loop writes afterwards.
      const size_t length = FormatMagnitude(cell, Magnitude(value), value < 0, 7);
      cell[7] = ' ';
      // The sign or the first digit, and the space before it.
      size_t lead = 0;
      while (lead < length && cell[lead] == ' ') ++lead;
      // For 5 the cell is six spaces and "5", so lead is 6 and plainLength 2 covers " 5": the sign
      // or first digit and the space before it.
      made->plainLength[word] = static_cast<uint8_t>(8 - lead);
    }
    // Set after the loop because cell 65535's 16-byte fill runs into it. It also keeps inside the
    // table the 8-byte copies PutPlainSamples starts within a cell.
    std::memset(made->padded[65536], ' ', 8);
    return made;
  }();
  return *cells;
}

size_t FormatDecimal(char* out, int64_t value, int width) {
  return FormatMagnitude(out, Magnitude(value), value < 0, width);
}

size_t FormatUnsigned(char* out, uint64_t value, int width) { return FormatMagnitude(out, value, false, width); }

char* FormatMatrixCells(char* out, const uint8_t* values, const uint8_t* present, const uint8_t* marks, int first,
                        int last) {
  const auto& padded = SampleCells().padded;
  // A padded sample's leading ' ' becomes '\t', its spare ' ' a '!' when
  // marked: one XOR on the 8 bytes.
  constexpr int kFirstByteShift = std::endian::native == std::endian::little ? 0 : 56;
  constexpr uint64_t kTab = uint64_t{' ' ^ '\t'} << kFirstByteShift;
  static_assert((' ' ^ '!') == 1);
  constexpr int kMarkShift = 56 - kFirstByteShift;
  uint64_t absent;
  std::memcpy(&absent, "\t-1     ", 8);
  const uint8_t* value = values + 2 * static_cast<size_t>(first);
  for (int c = first; c < last;) {
    // The rest of this bit word's cells, their bits shifted out in turn.
    const size_t word = 2 * static_cast<size_t>(c / 16);
    const int offset = c % 16;
    uint32_t presentBits = static_cast<uint32_t>(le::GetU16(present, word)) >> offset;
    uint32_t markBits = static_cast<uint32_t>(le::GetU16(marks, word)) >> offset;
    const int stop = std::min(last, c - offset + 16);
    for (; c < stop; ++c, out += 8, value += 2, presentBits >>= 1, markBits >>= 1) {
      uint64_t cell = absent;
      if (presentBits & 1) {
        std::memcpy(&cell, padded[le::GetU16(value, 0)], 8);
        cell ^= kTab | (uint64_t{markBits & 1} << kMarkShift);
      }
      std::memcpy(out, &cell, 8);
    }
  }
  return out;
}

size_t CTextWriter::FormatRecurring(char* out, uint64_t value, int width) {
  if (width < 0 || width > 20) return FormatUnsigned(out, value, width);
  if (!m_recent) m_recent = std::make_unique<SRecentText[]>(kRecentSlots);
  static_assert(kRecentSlots == 64);
  // Multiplying by a 64-bit odd constant and keeping the top 6 bits picks one of the 64 slots. A
  // slot holds one value and width, and a different pair replaces it.
  SRecentText& slot = m_recent[(value * 0x9E3779B97F4A7C15ull) >> (64 - 6)];
  if (slot.value != value || slot.width != width) {
    slot.length = static_cast<uint32_t>(FormatUnsigned(slot.text, value, width));
    slot.value = value;
    slot.width = width;
  }
  // All 24 bytes are copied whatever the length, which is why out needs room for 24.
  std::memcpy(out, slot.text, sizeof slot.text);
  return slot.length;
}

CTextWriter::~CTextWriter() {
  if (m_bCreated)
    Abandon();
  else
    Close();
}

EFileCause CTextWriter::Create(const std::string& path) { return OpenMode(path, CBinaryFile::eCreate); }

EFileCause CTextWriter::Append(const std::string& path) { return OpenMode(path, CBinaryFile::eAppend); }

EFileCause CTextWriter::OpenMode(const std::string& path, CBinaryFile::EMode mode) {
  if (m_bCreated)
    Abandon();
  else
    Close();
  m_bCreated = mode == CBinaryFile::eCreate;
  m_failure = eCauseNone;
  m_used = 0;
  m_written = 0;
  const EFileCause cause = m_file.Open(path, mode);
  if (cause != eCauseNone) return cause;
  if (!m_buffer) m_buffer = std::make_unique<char[]>(kCapacity);
  return eCauseNone;
}

void CTextWriter::Fail(EFileCause cause) {
  // Only the first cause is kept, and held text is dropped.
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
  if (m_failure != eCauseNone) {
    // After a failure the file is abandoned, so a created output is not given its name.
    m_file.Abandon();
  } else if (const EFileCause closed = m_file.Close(); closed != eCauseNone) {
    Fail(closed);
  }
  m_buffer.reset();
  m_bCreated = false;
  return m_failure;
}

void CTextWriter::Abandon() {
  m_file.Abandon();
  m_used = 0;
  m_buffer.reset();
  m_bCreated = false;
}

bool CTextWriter::ReserveSlow(size_t count) {
  if (m_failure != eCauseNone || !m_buffer) {
    // A buffer is missing when no file was opened, or after Close or Abandon; writing then fails
    // with eCauseInvalidFile.
    if (!m_buffer && m_failure == eCauseNone) Fail(eCauseInvalidFile);
    return false;
  }
  if (m_used + count > kCapacity) Flush();
  return m_failure == eCauseNone;
}

void CTextWriter::Put(const void* data, size_t count) {
  if (count == 0) return;
  // Data too large for the slack goes straight to the file, after what is held, so the order of
  // bytes is kept.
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

void CTextWriter::PutDigits(uint64_t magnitude, bool negative, int width) {
  // 24 characters cover the longest number with its sign and the 16-byte fill. A wider field
  // beyond the slack is formatted on the heap and passed to Put.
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
  const auto& padded = SampleCells().padded;
  while (count != 0) {
    const size_t turn = count < kSamplesPerTurn ? count : kSamplesPerTurn;
    // Each cell is 7 characters, but the last 8-byte copy writes one spare byte past them, so 4096
    // samples reserve 28680 bytes.
    if (!Reserve(turn * 7 + 8)) return;
    char* out = m_buffer.get() + m_used;
    // Eight cells per round: each is an 8-byte copy whose spare byte the
    // next cell overwrites.
    for (size_t round = turn / 8; round != 0; --round, words += 16, out += 56) {
      std::memcpy(out, padded[le::GetU16(words, 0)], 8);
      std::memcpy(out + 7, padded[le::GetU16(words, 2)], 8);
      std::memcpy(out + 14, padded[le::GetU16(words, 4)], 8);
      std::memcpy(out + 21, padded[le::GetU16(words, 6)], 8);
      std::memcpy(out + 28, padded[le::GetU16(words, 8)], 8);
      std::memcpy(out + 35, padded[le::GetU16(words, 10)], 8);
      std::memcpy(out + 42, padded[le::GetU16(words, 12)], 8);
      std::memcpy(out + 49, padded[le::GetU16(words, 14)], 8);
    }
    for (size_t i = turn % 8; i != 0; --i, words += 2, out += 7) std::memcpy(out, padded[le::GetU16(words, 0)], 8);
    m_used += turn * 7;
    count -= turn;
    if (m_used >= kBufferBytes) Flush();
  }
}

void CTextWriter::PutPlainSamples(const uint8_t* words, size_t first, size_t end, size_t step) {
  if (step == 0) return;
  const SSampleCells& cells = SampleCells();
  for (size_t i = first; i < end;) {
    // Each sample's 8-byte copy may write up to 8 bytes. out advances only by the sample's length,
    // so the next sample overwrites the spare bytes.
    if (!Reserve(kSamplesPerTurn * 8)) return;
    char* out = m_buffer.get() + m_used;
    char* const start = out;
    for (size_t n = 0; n < kSamplesPerTurn && i < end; ++n, i += step) {
      const uint16_t word = le::GetU16(words, 2 * i);
      const size_t length = cells.plainLength[word];
      std::memcpy(out, cells.padded[word] + 7 - length, 8);
      out += length;
    }
    m_used += static_cast<size_t>(out - start);
    if (m_used >= kBufferBytes) Flush();
  }
}

void CTextWriter::PutDecimal(int64_t value, int width) { PutDigits(Magnitude(value), value < 0, width); }

void CTextWriter::PutUnsigned(uint64_t value, int width) { PutDigits(value, false, width); }

void CTextWriter::Printf(const char* format, ...) {
  if (!Reserve(0)) return;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // Formats in place when the text fits the room left. Otherwise n sizes a heap copy made from the
  // second va_list, because the first is used up.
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
  // Held text is written first so the seek does not reorder it, and the seek back to the end lets
  // later writes append.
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
