#include "platform/mat/Mat73RootHeap.h"

#include <cstring>

#include "platform/BinaryFile.h"
#include "platform/LeBytes.h"

namespace matlayer {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
// Message types of an object header.
constexpr uint16_t kSymbolTableMessage = 0x0011;
constexpr uint16_t kContinuationMessage = 0x0010;

// Bytes of the file read at its own offsets; reads past its end give nothing.
class CFileBytes {
 public:
  bool Open(const std::string& path) {
    int64_t length = 0;
    if (m_file.Open(path, CBinaryFile::eRead) != eCauseNone || m_file.Length(length) != eCauseNone) return false;
    m_length = static_cast<uint64_t>(length);
    return true;
  }
  uint64_t Length() const { return m_length; }
  bool Read(uint64_t at, uint8_t* data, size_t count) {
    size_t got = 0;
    return at <= m_length && count <= m_length - at &&
           m_file.ReadAt(static_cast<int64_t>(at), data, count, got) == eCauseNone && got == count;
  }

 private:
  CBinaryFile m_file;
  uint64_t m_length = 0;
};

// A little-endian number of size bytes (2, 4 or 8).
uint64_t Number(const uint8_t* bytes, unsigned size) {
  uint64_t value = 0;
  for (unsigned i = size; i > 0; --i) value = value << 8 | bytes[i - 1];
  return value;
}

bool IsFieldSize(unsigned size) { return size == 2 || size == 4 || size == 8; }

struct SLayout {
  uint64_t base = 0;  // where the HDF5 data begin: the superblock's place
  unsigned offsets = 8, lengths = 8;
};

// The local heap's address from the symbol table message in the object
// header at address (version 1 or 2, its first chunk only); false when
// there is none.
bool HeapFromObjectHeader(CFileBytes& file, const SLayout& layout, uint64_t address, uint64_t& heap) {
  const uint64_t at = layout.base + address;
  uint8_t head[16];
  if (!file.Read(at, head, sizeof head)) return false;
  uint64_t first = 0, end = 0;
  bool versionTwo = false;
  uint8_t flags = 0;
  if (std::memcmp(head, "OHDR", 4) == 0 && head[4] == 2) {
    versionTwo = true;
    flags = head[5];
    uint64_t p = at + 6 + ((flags & 0x20) ? 16 : 0) + ((flags & 0x10) ? 4 : 0);
    const unsigned sizeBytes = 1u << (flags & 3);
    uint8_t size[8];
    if (!file.Read(p, size, sizeBytes)) return false;
    first = p + sizeBytes;
    end = first + Number(size, sizeBytes);
  } else if (head[0] == 1) {
    first = at + 16;
    end = first + le::GetU32(head, 8);
  } else {
    return false;
  }
  // Messages in the chunk, each read on its own: a damaged size ends the walk.
  const unsigned headBytes = versionTwo ? 4 + ((flags & 0x04) ? 2 : 0) : 8;
  for (uint64_t p = first; p + headBytes <= end && p + headBytes <= file.Length();) {
    uint8_t message[8];
    if (!file.Read(p, message, headBytes)) return false;
    const uint16_t type = versionTwo ? message[0] : le::GetU16(message, 0);
    const uint16_t size = versionTwo ? le::GetU16(message, 1) : le::GetU16(message, 2);
    if (type == kSymbolTableMessage) {
      uint8_t addresses[16];
      if (!file.Read(p + headBytes, addresses, 2 * layout.offsets)) return false;
      heap = Number(addresses + layout.offsets, layout.offsets);
      return true;
    }
    if (type == kContinuationMessage) return false;  // further chunks are not followed
    p += headBytes + size;
  }
  return false;
}

// Where the superblock lies (at 0, 512, 1024, ...) and what it says of the
// root group: the heap's address from the cached symbol table entry or the
// root's object header. False when it cannot be told.
bool RootHeapAddress(CFileBytes& file, SLayout& layout, uint64_t& heap) {
  uint8_t block[96];
  for (uint64_t at = 0; at < file.Length(); at = at == 0 ? 512 : at * 2) {
    if (!file.Read(at, block, 16) || std::memcmp(block, kSignature, sizeof kSignature) != 0) continue;
    layout.base = at;
    const uint8_t version = block[8];
    if (version <= 1) {
      layout.offsets = block[13];
      layout.lengths = block[14];
      if (!IsFieldSize(layout.offsets) || !IsFieldSize(layout.lengths)) return false;
      // Base, free space, end of file and driver addresses, then the root's
      // entry: its name's offset, object header, cache type and scratch pad.
      const uint64_t entry = at + (version == 0 ? 24 : 28) + 4 * layout.offsets;
      if (!file.Read(entry, block, 2 * layout.offsets + 8 + 16)) return false;
      const uint64_t header = Number(block + layout.offsets, layout.offsets);
      if (le::GetU32(block, 2 * layout.offsets) == 1) {
        heap = Number(block + 2 * layout.offsets + 8 + layout.offsets, layout.offsets);
        return true;
      }
      return HeapFromObjectHeader(file, layout, header, heap);
    }
    if (version == 2 || version == 3) {
      layout.offsets = block[9];
      layout.lengths = block[10];
      if (!IsFieldSize(layout.offsets) || !IsFieldSize(layout.lengths)) return false;
      // Base, extension, end of file, then the root's object header.
      if (!file.Read(at + 12 + 3 * layout.offsets, block, layout.offsets)) return false;
      return HeapFromObjectHeader(file, layout, Number(block, layout.offsets), heap);
    }
    return false;
  }
  return false;
}

}  // namespace

bool Mat73RootHeapFits(const std::string& path, uint64_t& declared) {
  declared = 0;
  CFileBytes file;
  SLayout layout;
  uint64_t heap = 0;
  if (!file.Open(path) || !RootHeapAddress(file, layout, heap) || heap > file.Length() - layout.base) return true;
  // "HEAP", version 0, 3 reserved bytes, the data's size, the free list's
  // offset and the data's address.
  const uint64_t at = layout.base + heap;
  uint8_t prefix[8 + 8 + 8 + 8];
  if (!file.Read(at, prefix, 8 + 2 * layout.lengths + layout.offsets) || std::memcmp(prefix, "HEAP", 4) != 0 ||
      prefix[4] != 0)
    return true;
  declared = Number(prefix + 8, layout.lengths);
  return declared <= file.Length() - layout.base;
}

}  // namespace matlayer
