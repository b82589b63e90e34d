/*
 * Reads one element's body as a stream of bytes. Open sets the file window and, for a compressed
 * body, a zlib inflate state. Read and Skip loop over Take, which pulls file bytes through
 * FillInput in chunks of at most 64 KiB and either copies or inflates them. m_input with m_inputAt
 * is the buffer both paths share, and m_fileAt with m_fileLeft bounds every read to the bytes
 * held. ReadMatTag builds on Read to decode tags in the file's byte order.
 */
#include "platform/mat/MatElementBytes.h"

#include <algorithm>

#include "platform/mat/MatFormat.h"

namespace matlayer {

namespace {

constexpr size_t kChunk = 64 * 1024;

}  // namespace

bool CMatElementBytes::Open(CBinaryFile& file, uint64_t offset, uint64_t held, bool compressed, bool bigEndian) {
  m_file = &file;
  m_bigEndian = bigEndian;
  m_fileAt = offset;
  m_fileLeft = held;
  m_compressed = compressed;
  m_input.reserve(static_cast<size_t>(std::min<uint64_t>(kChunk, held)));
  if (compressed) {
    m_stream = std::make_unique<z_stream>();
    *m_stream = {};
    if (inflateInit(m_stream.get()) != Z_OK) {
      m_stream.reset();
      return false;
    }
  }
  return true;
}

CMatElementBytes::~CMatElementBytes() {
  if (m_stream) inflateEnd(m_stream.get());
}

bool CMatElementBytes::FillInput() {
  if (m_inputAt < m_input.size()) return true;
  m_input.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, m_fileLeft)));
  m_inputAt = 0;
  size_t got = 0;
  // Reads only once every buffered byte is used. A failed read, or an empty window, gives got 0,
  // which also zeroes m_fileLeft, so later calls stop at once.
  if (m_input.empty() ||
      m_file->ReadAt(static_cast<int64_t>(m_fileAt), m_input.data(), m_input.size(), got) != eCauseNone)
    got = 0;
  m_input.resize(got);
  m_fileAt += got;
  m_fileLeft = got == 0 ? 0 : m_fileLeft - got;
  return got > 0;
}

size_t CMatElementBytes::Take(uint8_t* data, size_t count) {
  if (!m_compressed) {
    if (!FillInput()) return 0;
    const size_t n = std::min(count, m_input.size() - m_inputAt);
    std::copy_n(m_input.data() + m_inputAt, n, data);
    m_inputAt += n;
    return n;
  }
  if (m_streamEnded) return 0;
  z_stream& s = *m_stream;
  s.next_out = data;
  s.avail_out = static_cast<uInt>(std::min<size_t>(count, kChunk));
  const uInt wanted = s.avail_out;
  // Loops until inflate yields at least one byte, because one chunk of input can leave the output
  // untouched; Read calls again for the rest.
  while (s.avail_out == wanted) {
    if (!FillInput()) return 0;
    s.next_in = m_input.data() + m_inputAt;
    s.avail_in = static_cast<uInt>(m_input.size() - m_inputAt);
    const uInt offered = s.avail_in;
    const int result = inflate(&s, Z_NO_FLUSH);
    // Input that inflate did not consume stays buffered for the next call.
    m_inputAt = m_input.size() - s.avail_in;
    // The end of the stream, damage, or no progress: nothing more comes.
    if (result != Z_OK || (s.avail_in == offered && s.avail_out == wanted)) {
      m_streamEnded = true;
      break;
    }
  }
  return wanted - s.avail_out;
}

bool CMatElementBytes::Read(uint8_t* data, size_t count) {
  while (count > 0) {
    const size_t n = Take(data, count);
    if (n == 0) return false;
    data += n;
    count -= n;
  }
  return true;
}

bool CMatElementBytes::Skip(uint64_t count) {
  if (!m_compressed) {
    // Uncompressed bytes are passed over without reading them: first the buffered ones, then by
    // moving m_fileAt. It is refused when more is asked than the file holds of the body.
    const uint64_t buffered = m_input.size() - m_inputAt;
    if (count <= buffered) {
      m_inputAt += static_cast<size_t>(count);
      return true;
    }
    count -= buffered;
    m_inputAt = m_input.size();
    if (count > m_fileLeft) return false;
    m_fileAt += count;
    m_fileLeft -= count;
    return true;
  }
  // A compressed body can only be passed by inflating it, so it goes through m_scratch a chunk at
  // a time.
  m_scratch.resize(kChunk);
  while (count > 0) {
    const size_t n = Take(m_scratch.data(), static_cast<size_t>(std::min<uint64_t>(count, kChunk)));
    if (n == 0) return false;
    count -= n;
  }
  return true;
}

uint64_t MatStoredSize(uint32_t type) {
  switch (type) {
    case 3:   // miINT16
    case 4:   // miUINT16
    case 17:  // miUTF16
      return 2;
    case 5:   // miINT32
    case 6:   // miUINT32
    case 7:   // miSINGLE
    case 18:  // miUTF32
      return 4;
    case 9:   // miDOUBLE
    case 12:  // miINT64
    case 13:  // miUINT64
      return 8;
    default:
      return 1;
  }
}

bool ReadMatTag(CMatElementBytes& bytes, uint64_t& left, SMatTag& tag) {
  uint8_t raw[8];
  if (left < sizeof raw || !bytes.Read(raw, sizeof raw)) return false;
  left -= sizeof raw;
  const uint32_t first = MatU32(raw, bytes.BigEndian());
  tag = {};
  // A nonzero upper half marks the small form: the byte count is in the high 16 bits, the type in
  // the low 16, and the data in the tag's last 4 bytes. For example, first 0x00040005 is an
  // miINT32 of 4 bytes.
  if (first >> 16) {
    if ((first >> 16) > 4) return false;  // no small element holds more
    tag.type = first & 0xFFFF;
    tag.bytes = first >> 16;
    tag.small = true;
    std::copy_n(raw + 4, 4, tag.data);
  } else {
    tag.type = first;
    tag.bytes = MatU32(raw + 4, bytes.BigEndian());
  }
  return true;
}

}  // namespace matlayer
