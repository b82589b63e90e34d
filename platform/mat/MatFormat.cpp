/*
 * Sizes, checks and byte-order helpers for MAT 5 variables, plus listing and joining whole files.
 * CheckVariable validates the name and the array tree through CheckContents, then bounds
 * EncodedVariableSize, which must count the same bytes the encoder emits. ListMatElements reads
 * the header to learn the byte order, then walks the top-level tags through a read window,
 * recording each element's offset and size. AssembleMatFile copies the first piece's header and
 * every piece's listed elements into a hidden file beside the target, then renames it over the
 * target.
 */
#include "platform/mat/MatFormat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/BinaryFile.h"
#include "platform/LeBytes.h"
#include "platform/mat/MxArrayImpl.h"

namespace matlayer {

namespace {

constexpr uint32_t kMiMatrix = 14;
constexpr uint32_t kMiCompressed = 15;
constexpr uint64_t kMaxDimension = 0x7FFFFFFF;

// A tagged sub-element holding bytes: small form (8 bytes) up to 4 bytes.
uint64_t SubElementSize(uint64_t bytes) { return bytes <= 4 ? 8 : 8 + Pad8(bytes); }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// "" when every part of the array can be written.
std::string CheckContents(const mxArray& array, std::string_view where) {
  // Dimensions are written as 32-bit values, so each must fit a signed 32-bit int.
  for (mwSize d : array.dims) {
    if (d > kMaxDimension) {
      return where.empty() ? "a dimension is too large" : "a dimension of " + Quoted(where) + " is too large";
    }
  }
  if (array.classId == mxSTRUCT_CLASS) {
    std::set<std::string_view> seen;
    for (const std::string& field : array.fieldNames) {
      if (!IsValidMatName(field)) return Quoted(field) + " is not a valid field name";
      if (!seen.insert(field).second) return "the field name " + Quoted(field) + " occurs twice";
    }
    for (size_t i = 0; i < array.values.size(); ++i) {
      if (!array.values[i]) continue;
      // Value i is checked under the name of field i modulo the field count.
      std::string field = array.fieldNames[i % array.fieldNames.size()];
      std::string problem = CheckContents(*array.values[i], field);
      if (!problem.empty()) return problem;
    }
    return "";
  }
  // ElementSize 0 marks a class with no stored size, which the writer cannot hold.
  if (ElementSize(array.classId) == 0) {
    return where.empty() ? "arrays of this class cannot be written"
                         : "the field " + Quoted(where) + " holds an array of a class that cannot be written";
  }
  return "";
}

}  // namespace

bool IsValidMatName(std::string_view name) {
  // For example, "x_1" passes, while "1x", "_x" and "" fail.
  if (name.empty() || name.size() > kMaxNameLength || !IsLetter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
}

uint64_t EncodedVariableSize(const mxArray& array, std::string_view name) {
  // The matrix tag takes 8, the array flags 16, the dims 4 bytes each, then the name. A 2-D array
  // named "abc" takes 8 + 16 + 16 + 8 = 48 bytes before its data.
  uint64_t size = 8 + 16 + SubElementSize(4 * array.dims.size()) + SubElementSize(name.size());
  if (array.classId == mxSTRUCT_CLASS) {
    size_t longest = 0;
    for (const std::string& field : array.fieldNames) longest = std::max(longest, field.size() + 1);
    // 8 bytes for the small element giving the name length, then the slots of all names.
    size += 8 + SubElementSize(static_cast<uint64_t>(longest) * array.fieldNames.size());
    const mxArray emptyValue{};  // a null value is written as an empty double
    for (const auto& value : array.values) size += EncodedVariableSize(value ? *value : emptyValue, "");
  } else {
    size += SubElementSize(static_cast<uint64_t>(array.count) * ElementSize(array.classId));
  }
  return size;
}

std::string CheckVariable(const mxArray* array, std::string_view name) {
  if (!IsValidMatName(name)) {
    return Quoted(name) + " is not a valid variable name (a letter, then letters, digits or '_', at most 63)";
  }
  if (!array) return "no array to store as " + Quoted(name);
  std::string problem = CheckContents(*array, "");
  if (!problem.empty()) return "variable " + Quoted(name) + ": " + problem;
  uint64_t bytes = EncodedVariableSize(*array, name);
  if (bytes > kMaxVariableBytes) {
    return "variable " + Quoted(name) + " is too large for a MAT file: " + std::to_string(bytes) + " bytes, at most " +
           std::to_string(kMaxVariableBytes);
  }
  return "";
}

uint16_t MatU16(const uint8_t* bytes, bool bigEndian) {
  return bigEndian ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : le::GetU16(bytes, 0);
}

uint32_t MatU32(const uint8_t* bytes, bool bigEndian) {
  if (!bigEndian) return le::GetU32(bytes, 0);
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

void SwapMatValues(uint8_t* values, uint64_t count, uint64_t width) {
  if (width < 2) return;
  for (uint64_t i = 0; i < count; ++i) std::reverse(values + i * width, values + (i + 1) * width);
}

bool ListMatElements(const std::string& path, std::vector<MatElement>& elements, std::string& error, bool* bigEndian) {
  elements.clear();
  CBinaryFile file;
  if (file.Open(path, CBinaryFile::eRead) != eCauseNone) {
    error = "cannot read the file back";
    return false;
  }
  return ListMatElements(file, elements, error, bigEndian);
}

bool ListMatElements(CBinaryFile& file, std::vector<MatElement>& elements, std::string& error, bool* bigEndian) {
  elements.clear();
  int64_t length = 0;
  uint8_t header[kMatHeaderSize];
  size_t got = 0;
  if (file.Length(length) != eCauseNone || file.Seek(0, CBinaryFile::eBegin) != eCauseNone ||
      file.Read(header, sizeof header, got) != eCauseNone) {
    error = "cannot read the file back";
    return false;
  }
  // The endian indicator "IM" as the writer's machine stored it: "MI" from
  // a big-endian one, whose every number is stored so.
  const bool big = got == sizeof header && header[126] == 'M' && header[127] == 'I';
  // The version is read in the file's order. With big false the last two bytes must be 'I','M';
  // with big true they must be 'M','I'.
  if (got != sizeof header || MatU16(header + 124, big) != 0x0100 || header[126 + big] != 'I' ||
      header[127 - big] != 'M') {
    error = "the file has no complete MAT 5 header";
    return false;
  }
  if (bigEndian) *bigEndian = big;
  uint64_t end = static_cast<uint64_t>(length);
  uint64_t position = kMatHeaderSize;
  // The tags are read a window at a time: a file of many small variables
  // holds thousands in one.
  constexpr size_t kWindow = 256 * 1024;
  std::vector<uint8_t> window;
  uint64_t windowAt = 0;
  while (position < end) {
    // The window is refilled, starting at the tag, whenever the next 8-byte tag does not lie
    // wholly inside it. A short read leaves a shorter window, which the check below catches.
    if (position < windowAt || position + 8 > windowAt + window.size()) {
      window.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, end - position)));
      windowAt = position;
      if (file.ReadAt(static_cast<int64_t>(position), window.data(), window.size(), got) != eCauseNone) got = 0;
      window.resize(got);
    }
    if (position + 8 > windowAt + window.size()) {
      error = "the file ends inside a variable";
      return false;
    }
    const uint8_t* tag = window.data() + (position - windowAt);
    uint32_t type = MatU32(tag, big);
    uint64_t bytes = MatU32(tag + 4, big);
    // Only matrix and compressed elements are accepted at the top level.
    if (type != kMiMatrix && type != kMiCompressed) {
      error = "the file holds a damaged variable";
      return false;
    }
    // The next element follows at once, as the reader takes it: a damaged
    // array whose size is no multiple of 8 is not padded.
    uint64_t size = 8 + bytes;
    // Compared against the remainder, so a huge declared size cannot overflow position plus size.
    if (size > end - position) {
      error = "the file ends inside a variable";
      return false;
    }
    elements.push_back({position, size, big});
    position += size;
  }
  return true;
}

namespace {

// Copies through buffer in chunks of its size. A short read fails the copy rather than writing a
// shorter file.
bool CopyRange(CBinaryFile& from, CBinaryFile& to, uint64_t offset, uint64_t size, std::vector<uint8_t>& buffer) {
  if (from.Seek(static_cast<int64_t>(offset), CBinaryFile::eBegin) != eCauseNone) return false;
  while (size > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
    size_t got = 0;
    if (from.Read(buffer.data(), chunk, got) != eCauseNone || got != chunk) return false;
    if (to.Write(buffer.data(), chunk) != eCauseNone) return false;
    size -= chunk;
  }
  return true;
}

}  // namespace

bool AssembleMatFile(const std::vector<SMatPiece>& pieces, const std::string& target, CHiddenFileHold& hold,
                     std::string& error) {
  std::string temp;
  const int fd = MakeHiddenFileBeside(target, temp);
  if (fd < 0) {
    error = "cannot create a file beside " + target;
    return false;
  }
  struct stat info {};
  // The new file takes the permission bits of the file it replaces, when there is one.
  if (stat(target.c_str(), &info) == 0) fchmod(fd, info.st_mode & 07777);
  CHiddenFileHold held(fd);

  CBinaryFile to;
  std::vector<uint8_t> buffer(1 << 20);
  // With no pieces nothing is written and the call fails.
  bool ok = !pieces.empty() && to.Open(temp, CBinaryFile::eReadWrite) == eCauseNone;
  for (size_t p = 0; ok && p < pieces.size(); ++p) {
    CBinaryFile from;
    ok = from.Open(pieces[p].path, CBinaryFile::eRead) == eCauseNone &&
         (p > 0 || CopyRange(from, to, 0, kMatHeaderSize, buffer));
    for (size_t i = 0; ok && i < pieces[p].elements.size(); ++i) {
      ok = CopyRange(from, to, pieces[p].elements[i].offset, pieces[p].elements[i].size, buffer);
    }
  }
  ok = ok && to.Close() == eCauseNone;
  // rename replaces the target in one step; on success the hold moves to the caller.
  if (ok && std::rename(temp.c_str(), target.c_str()) == 0) {
    hold = std::move(held);
    return true;
  }
  // Every failure, including a failed rename, removes the hidden file.
  error = "cannot write " + target;
  std::remove(temp.c_str());
  return false;
}

}  // namespace matlayer
