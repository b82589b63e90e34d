#include "platform/mat/Mat4Layout.h"

#include <algorithm>

#include "platform/BinaryFile.h"
#include "platform/FormatText.h"
#include "platform/LeBytes.h"
#include "platform/mat/MatDeclaredSize.h"
#include "platform/mat/MatFormat.h"

namespace matlayer {

namespace {

constexpr size_t kHeaderBytes = 20;

uint32_t SwapBytes(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

// A type word MOPT the reader takes: machine 0 or 1 (IEEE little- or
// big-endian), O 0, precision 0-5, type 0-2.
bool IsTypeWord(uint32_t type) {
  return type < 2000 && (type / 100) % 10 == 0 && (type / 10) % 10 <= 5 && type % 10 <= 2;
}

uint64_t PrecisionBytes(uint32_t type) {
  switch ((type / 10) % 10) {
    case 0:
      return 8;  // double
    case 1:
    case 2:
      return 4;  // single, int32
    case 3:
    case 4:
      return 2;  // int16, uint16
    default:
      return 1;  // uint8
  }
}

uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// Memory the column starts of any sparse matrix may take, however small its file.
constexpr double kSparseColumnBytesFloor = 16.0 * (1 << 20);

// One stored value of the type's precision and byte order, as a double.
double StoredValue(const uint8_t* bytes, uint32_t type) {
  uint8_t value[8];
  const size_t size = static_cast<size_t>(PrecisionBytes(type));
  // The machine digit: 1 big-endian.
  if (type / 1000 == 1) {
    std::reverse_copy(bytes, bytes + size, value);
  } else {
    std::copy_n(bytes, size, value);
  }
  switch ((type / 10) % 10) {
    case 0:
      return le::GetF64(value, 0);
    case 1:
      return le::GetF32(value, 0);
    case 2:
      return le::GetI32(value, 0);
    case 3:
      return le::GetI16(value, 0);
    case 4:
      return le::GetU16(value, 0);
    default:
      return value[0];
  }
}

// A sparse matrix is stored as rows of (row, column, value[, imaginary]),
// its last row giving its size: the reader takes as many row indexes as
// there are rows, and as many column starts as the last row's column count
// says. "" when both fit the held bytes the file holds for the variable
// (its data from data on); else what is wrong.
std::string CheckSparse(CBinaryFile& file, uint64_t data, uint64_t held, uint32_t type, uint32_t rows,
                        uint32_t columns) {
  if (columns != 3 && columns != 4)
    return " is damaged: a sparse matrix is stored in 3 or 4 columns, not " + std::to_string(columns);
  if (rows == 0) return " is damaged: a sparse matrix has no row giving its size";
  const uint64_t precision = PrecisionBytes(type);
  uint8_t bytes[8];
  size_t got = 0;
  // The last row's second value, column by column.
  if (file.ReadAt(static_cast<int64_t>(data + (2 * uint64_t(rows) - 1) * precision), bytes, precision, got) !=
          eCauseNone ||
      got != precision)
    return " is cut short";
  const double count = StoredValue(bytes, type);
  const double room = std::max(kSparseColumnBytesFloor, double(SaturatingProduct(held, kMaxDeflateRatio)));
  if ((count + 1.0) * 4.0 > room)
    return " declares a sparse matrix of " + FormatText("%.15g", count) + " columns, more than the " +
           std::to_string(held) + " bytes the file holds for it can give";
  return "";
}

}  // namespace

bool HasMat5Header(const std::string& path) {
  CBinaryFile file;
  uint8_t header[kMatHeaderSize];
  size_t got = 0;
  if (file.Open(path, CBinaryFile::eRead) != eCauseNone || file.Read(header, sizeof header, got) != eCauseNone ||
      got != sizeof header) {
    return false;
  }
  const bool little = header[126] == 'I' && header[127] == 'M';
  const bool big = header[126] == 'M' && header[127] == 'I';
  const uint16_t version = little ? le::GetU16(header, 124) : static_cast<uint16_t>(header[124] << 8 | header[125]);
  return (little || big) && (version == 0x0100 || version == 0x0200);
}

SMat4Listing ListMat4Variables(const std::string& path) {
  SMat4Listing listing;
  CBinaryFile file;
  int64_t length = 0;
  if (file.Open(path, CBinaryFile::eRead) != eCauseNone || file.Length(length) != eCauseNone) {
    listing.problem = "the file cannot be read";
    return listing;
  }
  const uint64_t end = static_cast<uint64_t>(length);
  uint64_t at = 0;
  while (at < end) {
    const std::string where = "the variable at byte " + std::to_string(at) + " of " + path;
    uint8_t header[kHeaderBytes];
    size_t got = 0;
    if (end - at < kHeaderBytes || file.ReadAt(static_cast<int64_t>(at), header, sizeof header, got) != eCauseNone ||
        got != sizeof header) {
      listing.problem = where + " is cut short";
      return listing;
    }
    uint32_t words[5];
    for (int i = 0; i < 5; ++i) words[i] = le::GetU32(header, 4 * static_cast<size_t>(i));
    // The type word is read in either byte order; its machine digit then
    // tells the byte order of the rest (0 little-endian, 1 big-endian), as
    // the reader takes them.
    if (!IsTypeWord(words[0])) words[0] = SwapBytes(words[0]);
    if (words[0] / 1000 == 1)
      for (int i = 1; i < 5; ++i) words[i] = SwapBytes(words[i]);
    const uint32_t type = words[0], rows = words[1], columns = words[2], imaginary = words[3], nameBytes = words[4];
    if (!IsTypeWord(type) || imaginary > 1 || static_cast<int32_t>(rows) < 0 || static_cast<int32_t>(columns) < 0) {
      listing.problem = where + " has no MAT 4 header";
      return listing;
    }
    const uint64_t data = SaturatingProduct(SaturatingProduct(rows, columns), PrecisionBytes(type) * (imaginary + 1));
    const uint64_t left = end - at - kHeaderBytes;
    if (nameBytes > left || data > left - nameBytes) {
      listing.problem = where + " declares " + std::to_string(rows) + " x " + std::to_string(columns) +
                        " elements and a name of " + std::to_string(nameBytes) + " bytes, more than the " +
                        std::to_string(left) + " bytes the file holds for it";
      return listing;
    }
    if (type % 10 == 2) {
      const std::string problem =
          CheckSparse(file, at + kHeaderBytes + nameBytes, kHeaderBytes + nameBytes + data, type, rows, columns);
      if (!problem.empty()) {
        listing.problem = where + problem;
        return listing;
      }
    }
    SMat4Head head{{}, static_cast<int>(type % 10), rows, columns};
    std::vector<char> name(std::min<uint64_t>(nameBytes, kMaxNameLength));
    if (!name.empty() &&
        (file.ReadAt(static_cast<int64_t>(at + kHeaderBytes), name.data(), name.size(), got) != eCauseNone ||
         got != name.size())) {
      listing.problem = where + " is cut short";
      return listing;
    }
    head.name.assign(name.begin(), std::find(name.begin(), name.end(), '\0'));
    listing.heads.push_back(std::move(head));
    at += kHeaderBytes + nameBytes + data;
    ++listing.whole;
  }
  return listing;
}

}  // namespace matlayer
