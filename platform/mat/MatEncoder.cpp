/*
 * Appends one variable as a compressed MAT 5 element. AppendCompressedVariable writes a
 * miCOMPRESSED tag with a zero size, streams the matrix through a CDeflater, then seeks back to
 * write the compressed size. PutMatrix emits the array flags, dimensions, name and then either the
 * data (PutData) or, for structures, the field names and each value recursively. PutBytes lays out
 * each sub-element in the small or padded form. The sizes in tags come from EncodedVariableSize,
 * so they must match exactly what these functions emit.
 */
#include "platform/mat/MatEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/LeBytes.h"
#include "platform/mat/BlockDeflater.h"
#include "platform/mat/MatFormat.h"
#include "platform/mat/MxArrayImpl.h"

namespace matlayer {

namespace {

enum : uint32_t {
  miINT8 = 1, miUINT8 = 2, miINT16 = 3, miUINT16 = 4, miINT32 = 5, miUINT32 = 6,
  miSINGLE = 7, miDOUBLE = 9, miINT64 = 12, miUINT64 = 13, miMATRIX = 14, miCOMPRESSED = 15,
};

// Small enough to be reused from the heap without fresh pages each time.
constexpr size_t kPieceBytes = 64 * 1024;
// zlib's default, which deflateInit takes.
constexpr int kMemLevel = 8;

// Maps a class to the data type its values are stored as. 0 marks classes that PutMatrix refuses
// unless they are structures.
uint32_t DataType(mxClassID classId) {
  switch (classId) {
    case mxDOUBLE_CLASS: return miDOUBLE;
    case mxSINGLE_CLASS: return miSINGLE;
    case mxINT8_CLASS: return miINT8;
    case mxUINT8_CLASS: return miUINT8;
    case mxINT16_CLASS: return miINT16;
    case mxUINT16_CLASS: return miUINT16;
    case mxINT32_CLASS: return miINT32;
    case mxUINT32_CLASS: return miUINT32;
    case mxINT64_CLASS: return miINT64;
    case mxUINT64_CLASS: return miUINT64;
    case mxCHAR_CLASS: return miUINT16;  // UTF-16 code units
    default: return 0;
  }
}

// The zlib state and output buffer, made once per thread and reset for each
// variable (a fresh state per variable costs more than a small variable).
struct SDeflateState {
  SDeflateState() : out(new uint8_t[kPieceBytes]) {
    ok = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~SDeflateState() {
    if (ok) deflateEnd(&stream);
  }
  SDeflateState(const SDeflateState&) = delete;
  SDeflateState& operator=(const SDeflateState&) = delete;
  z_stream stream{};
  std::unique_ptr<uint8_t[]> out;
  bool ok = false;
};

// Deflates what it is given into the file: as one stream on this thread, or
// in blocks on several cores when the input fills more than one block.
class CDeflater {
 public:
  // Input of a block or more goes to the block deflater, which writes with fwrite to the same
  // file. Smaller input resets this thread's zlib state; m_ok stays false when that state failed
  // to initialise, so Pump writes nothing and Finish reports failure.
  CDeflater(std::FILE* file, uint64_t inputBytes, CBlockDeflater& blocks) : m_file(file), m_state(State()) {
    if (inputBytes >= CBlockDeflater::kDefaultBlockBytes) {
      m_blocks = &blocks;
      m_blocks->Start([file](const uint8_t* bytes, size_t n) { return std::fwrite(bytes, 1, n, file) == n; });
      return;
    }
    m_ok = m_state.ok && deflateReset(&m_state.stream) == Z_OK;
  }
  CDeflater(const CDeflater&) = delete;
  CDeflater& operator=(const CDeflater&) = delete;

  void Put(const void* bytes, size_t n) {
    if (m_blocks)
      m_blocks->Put(bytes, n);
    else
      Pump(bytes, n, Z_NO_FLUSH);
  }
  // Writes the two words of an 8-byte tag in little-endian order.
  void PutU32(uint32_t a, uint32_t b) {
    uint8_t tag[8];
    le::PutU32(tag, 0, a);
    le::PutU32(tag, 4, b);
    Put(tag, sizeof tag);
  }
  // Only called with padding here, so n is 0 to 7 and fits the static zeros.
  void Zeros(size_t n) {
    static const uint8_t zeros[8] = {};
    Put(zeros, n);
  }
  // Ends the stream; false when anything failed.
  bool Finish() {
    if (m_blocks) return m_blocks->Finish();
    Pump(nullptr, 0, Z_FINISH);
    return m_ok;
  }
  uint64_t Written() const { return m_blocks ? m_blocks->Written() : m_written; }

 private:
  static SDeflateState& State() {
    thread_local SDeflateState state;
    return state;
  }

  // Deflates the input into the 64 KiB buffer and writes each filled part. It loops while the
  // buffer came back full and, with Z_FINISH, until zlib reports the end of the stream. A stream
  // error or a short write stops all further output.
  void Pump(const void* bytes, size_t n, int flush) {
    if (!m_ok) return;
    z_stream& stream = m_state.stream;
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    stream.avail_in = static_cast<uInt>(n);
    int result;
    do {
      stream.next_out = m_state.out.get();
      stream.avail_out = static_cast<uInt>(kPieceBytes);
      result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) {
        m_ok = false;
        return;
      }
      const size_t have = kPieceBytes - stream.avail_out;
      if (have != 0 && std::fwrite(m_state.out.get(), 1, have, m_file) != have) {
        m_ok = false;
        return;
      }
      m_written += have;
    } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }

  std::FILE* m_file;
  SDeflateState& m_state;
  CBlockDeflater* m_blocks = nullptr;  // deflating in blocks
  uint64_t m_written = 0;
  bool m_ok = false;
};

// A sub-element of raw bytes: the small form (one 8-byte word) up to 4 bytes.
void PutBytes(CDeflater& out, uint32_t type, const void* bytes, size_t n) {
  // For example, 3 bytes of miINT8 become the word 0x00030001 followed by the bytes and one zero.
  // 6 bytes take an 8-byte tag, the bytes and 2 pad bytes.
  if (n <= 4) {
    uint8_t small[8] = {};
    le::PutU32(small, 0, type | uint32_t(n) << 16);
    if (n != 0) std::memcpy(small + 4, bytes, n);
    out.Put(small, sizeof small);
    return;
  }
  out.PutU32(type, uint32_t(n));
  out.Put(bytes, n);
  out.Zeros((8 - n % 8) % 8);
}

// The numeric data of an array, held, viewed or generated, in pieces.
void PutData(CDeflater& out, const mxArray& array) {
  const size_t size = ElementSize(array.classId);
  const size_t bytes = array.count * size;
  // Small data, or an array without a generator, go out as one sub-element from the held data. A
  // small array with no held data is generated into a local buffer first.
  if (bytes <= 4 || !array.generate) {
    std::vector<uint8_t> small;
    const void* data = array.data.get();
    if (!data && bytes != 0) {
      small.resize(bytes);
      array.generate(small.data(), 0, array.count);
      data = small.data();
    }
    PutBytes(out, DataType(array.classId), data, bytes);
    return;
  }
  // The tag gives the unpadded byte count; the padding follows the data.
  out.PutU32(DataType(array.classId), uint32_t(bytes));
  // A view hands out runs of values starting at first. n is clamped to at least one and at most
  // what is left, so the loop always advances and never passes the end.
  if (array.view) {
    for (size_t first = 0; first < array.count;) {
      const size_t left = array.count - first;
      size_t n = left;
      const void* piece = array.view(first, n);
      n = std::clamp<size_t>(n, 1, left);
      out.Put(piece, n * size);
      first += n;
    }
    out.Zeros((8 - bytes % 8) % 8);
    return;
  }
  // Generated data are made in pieces of about 64 KiB of values, at least one value each, so the
  // array is never held whole. Doubles, for example, give 8192 values a piece.
  const size_t perPiece = std::max<size_t>(kPieceBytes / size, 1);
  std::unique_ptr<uint8_t[]> piece(new uint8_t[std::min(perPiece, array.count) * size]);
  for (size_t first = 0; first < array.count; first += perPiece) {
    const size_t n = std::min(perPiece, array.count - first);
    array.generate(piece.get(), first, n);
    out.Put(piece.get(), n * size);
  }
  out.Zeros((8 - bytes % 8) % 8);
}

bool PutMatrix(CDeflater& out, const mxArray& array, std::string_view name) {
  const bool isStruct = array.classId == mxSTRUCT_CLASS;
  if (!isStruct && DataType(array.classId) == 0) return false;
  // The matrix tag's size excludes its own 8 bytes. It is computed ahead of time, so everything
  // written below must add up to EncodedVariableSize.
  out.PutU32(miMATRIX, uint32_t(EncodedVariableSize(array, name) - 8));
  out.PutU32(miUINT32, 8);
  out.PutU32(uint32_t(array.classId), 0);
  std::vector<uint8_t> dims(4 * array.dims.size());
  for (size_t i = 0; i < array.dims.size(); ++i) le::PutU32(dims.data(), 4 * i, uint32_t(array.dims[i]));
  PutBytes(out, miINT32, dims.data(), dims.size());
  PutBytes(out, miINT8, name.data(), name.size());
  if (!isStruct) {
    PutData(out, array);
    return true;
  }
  // Each field name takes a fixed slot as long as the longest name plus its terminating zero.
  // Fields "a" and "abc" give slots of 4 bytes, 8 bytes in all.
  size_t longest = 0;
  for (const std::string& field : array.fieldNames) longest = std::max(longest, field.size() + 1);
  uint8_t length[4];
  le::PutU32(length, 0, uint32_t(longest));
  PutBytes(out, miINT32, length, 4);
  std::vector<char> names(longest * array.fieldNames.size(), '\0');
  for (size_t i = 0; i < array.fieldNames.size(); ++i)
    std::memcpy(names.data() + i * longest, array.fieldNames[i].data(), array.fieldNames[i].size());
  PutBytes(out, miINT8, names.data(), names.size());
  // Null values are written as an empty double array with no name.
  const mxArray emptyDouble = [] {
    mxArray empty;
    empty.classId = mxDOUBLE_CLASS;
    return empty;
  }();
  for (const auto& value : array.values)
    if (!PutMatrix(out, value ? *value : emptyDouble, "")) return false;
  return true;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::unique_ptr<CBlockDeflater> MakeVariableBlockDeflater() {
  return std::make_unique<CBlockDeflater>(Z_DEFAULT_COMPRESSION, kMemLevel);
}

bool AppendCompressedVariable(const std::string& path, const mxArray& array, std::string_view name,
                              CBlockDeflater& blocks, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r+b"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
    error = "cannot open " + path + " to add \"" + std::string(name) + "\"";
    return false;
  }
  // start is where the compressed element begins, so its size can be written back there once
  // known.
  const long start = std::ftell(file.get());
  uint8_t tag[8];
  le::PutU32(tag, 0, miCOMPRESSED);
  le::PutU32(tag, 4, 0);
  bool ok = start >= 0 && std::fwrite(tag, 1, sizeof tag, file.get()) == sizeof tag;
  // The uncompressed size decides whether the block deflater is used.
  CDeflater out(file.get(), EncodedVariableSize(array, name), blocks);
  if (ok && !PutMatrix(out, array, name)) {
    error = "\"" + std::string(name) + "\" holds arrays of a class that cannot be written this way";
    return false;
  }
  // The tag's size field holds 32 bits, so compressed output larger than that fails.
  ok = ok && out.Finish() && out.Written() <= 0xFFFFFFFFu;
  if (ok) {
    le::PutU32(tag, 4, uint32_t(out.Written()));
    ok = std::fseek(file.get(), start, SEEK_SET) == 0 && std::fwrite(tag, 1, sizeof tag, file.get()) == sizeof tag;
  }
  // fclose runs even after a failure. Its result counts, since buffered bytes are written at that
  // point.
  ok = std::fclose(file.release()) == 0 && ok;
  if (!ok) error = "cannot write \"" + std::string(name) + "\" to " + path;
  return ok;
}

}  // namespace matlayer
