#include "platform/mat/MatDeclaredSize.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "platform/BinaryFile.h"
#include "platform/LeBytes.h"

namespace matlayer {

namespace {

constexpr uint32_t kMiInt32 = 5;
constexpr uint32_t kMiMatrix = 14;
constexpr uint32_t kMiCompressed = 15;
// Enough of a matrix element for its flags, up to 32 dimensions and its name.
constexpr size_t kHeaderBytes = 8 + 16 + 8 + 32 * 4 + 8 + 64;
// Compressed input read to find that header.
constexpr size_t kCompressedPeek = 64 * 1024;

// The first bytes of a compressed element, inflated; fewer when the stream
// ends or is damaged (matio then reports it).
std::vector<uint8_t> InflateStart(const std::vector<uint8_t>& input) {
  std::vector<uint8_t> output(kHeaderBytes);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(output.size());
  inflate(&stream, Z_SYNC_FLUSH);
  output.resize(output.size() - stream.avail_out);
  inflateEnd(&stream);
  return output;
}

// A sub-element: its type, its bytes and where its data start, in the small
// form (4 bytes of data in the tag) or the normal one.
struct SSub {
  uint32_t type = 0;
  uint32_t bytes = 0;
  size_t data = 0;
  size_t next = 0;
};

bool ReadSub(const std::vector<uint8_t>& b, size_t at, SSub& sub) {
  if (at + 8 > b.size()) return false;
  const uint32_t first = le::GetU32(b.data(), at);
  if (first >> 16) {
    sub = {first & 0xFFFF, first >> 16, at + 4, at + 8};
  } else {
    sub.type = first;
    sub.bytes = le::GetU32(b.data(), at + 4);
    sub.data = at + 8;
    sub.next = at + 8 + (uint64_t(sub.bytes) + 7) / 8 * 8;
  }
  return true;
}

}  // namespace

std::string CheckDeclaredSize(const std::string& path, const MatElement& element) {
  CBinaryFile file;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(element.size, kCompressedPeek + 8)));
  size_t got = 0;
  if (file.Open(path, CBinaryFile::eRead) != eCauseNone ||
      file.Seek(static_cast<int64_t>(element.offset), CBinaryFile::eBegin) != eCauseNone ||
      file.Read(bytes.data(), bytes.size(), got) != eCauseNone || got < 8) {
    return "";  // the reader meets the same trouble and reports it
  }
  bytes.resize(got);
  const uint32_t type = le::GetU32(bytes.data(), 0);
  const uint64_t body = element.size - 8;
  uint64_t available = body;
  std::vector<uint8_t> matrix;
  if (type == kMiCompressed) {
    matrix = InflateStart(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()));
    available = body * kMaxDeflateRatio;
  } else {
    matrix = std::move(bytes);
  }
  SSub tag, flags, dims, name;
  if (!ReadSub(matrix, 0, tag) || tag.type != kMiMatrix) return "";
  if (!ReadSub(matrix, 8, flags) || !ReadSub(matrix, flags.next, dims) || dims.type != kMiInt32) return "";
  const size_t rank = dims.bytes / 4;
  std::string declared;
  uint64_t count = 1;
  for (size_t i = 0; i < rank && dims.data + 4 * i + 4 <= matrix.size(); ++i) {
    const uint64_t d = le::GetU32(matrix.data(), dims.data + 4 * i);
    count = d == 0 || count == 0 ? 0 : (count > UINT64_MAX / d ? UINT64_MAX : count * d);
    declared += (i ? " x " : "") + std::to_string(d);
  }
  if (count <= available) return "";
  std::string variable = "variable " + std::to_string(element.offset);
  if (ReadSub(matrix, dims.next, name) && name.data + name.bytes <= matrix.size() && name.bytes > 0) {
    variable = "variable \"" + std::string(reinterpret_cast<const char*>(matrix.data() + name.data), name.bytes) + "\"";
  } else {
    variable = "the variable at byte " + std::to_string(element.offset);
  }
  return variable + " of " + path + " declares " + declared + " elements, more than the " + std::to_string(body) +
         " bytes the file holds for it can give";
}

}  // namespace matlayer
