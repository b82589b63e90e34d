#include "platform/mat/MatDeclaredSize.h"

#include <algorithm>
#include <vector>

#include "platform/mat/MatElementBytes.h"

namespace matlayer {

namespace {

// Array classes as the array flags give them.
constexpr uint32_t kCellClass = 1;
constexpr uint32_t kStructClass = 2;
constexpr uint32_t kObjectClass = 3;
constexpr uint32_t kCharClass = 4;
constexpr uint32_t kSparseClass = 5;
constexpr uint32_t kFirstNumericClass = 6;  // double
constexpr uint32_t kLastNumericClass = 15;  // uint64
constexpr uint32_t kFunctionClass = 16;     // held like a cell
constexpr uint32_t kComplexFlag = 0x0800;
constexpr uint32_t kLogicalFlag = 0x0200;

// Every nested array takes at least its tag.
constexpr uint64_t kTagBytes = 8;
// Arrays nested deeper are named by their depth in messages.
constexpr int kNamedDepth = 3;
// Field names kept to name the arrays in messages.
constexpr uint64_t kMaxKeptNames = 64 * 1024;
constexpr size_t kMaxKeptName = 63;

// miINT8 to miDOUBLE, miINT64 and miUINT64.
bool IsNumberType(uint32_t type) { return (type >= 1 && type <= 7) || type == 9 || type == 12 || type == 13; }

// miUTF8 to miUTF32.
bool IsTextType(uint32_t type) { return type >= 16 && type <= 18; }

uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

using STag = SMatTag;

bool ReadTag(CMatElementBytes& bytes, uint64_t& left, STag& tag) { return ReadMatTag(bytes, left, tag); }

// What one array declares.
struct SArray {
  uint32_t classId = 0;
  bool complex = false;
  bool logical = false;
  uint64_t count = 1;
  std::string dims;
  std::vector<uint64_t> sizes;  // the dimensions
  std::string where;  // "variable \"x\"", "field \"f\" of variable \"x\"", ...
};

class CElementWalk {
 public:
  CElementWalk(CMatElementBytes& bytes, const std::string& path, uint64_t held, bool compressed, std::string topWhere)
      : m_bytes(bytes), m_path(path), m_held(held), m_compressed(compressed), m_topWhere(std::move(topWhere)) {}

  // One array and what it holds; left is what the array holding it (or the
  // element) has left, and shrinks by what this one takes.
  bool Array(uint64_t& left, int depth, const std::string& where) {
    STag tag;
    if (!Tag(left, tag) || tag.type != kMiMatrix) {
      // No array at all at the top of a plain element: the reader finds
      // nothing to allocate for either, and says why. A compressed one it
      // inflates on past the bytes the element claims.
      if (depth == 0 && !m_compressed) return true;
      return Damaged(where, depth == 0 ? "its compressed data hold no array" : "it is cut short or is no array");
    }
    uint64_t in = tag.bytes;
    if (in > left) {
      // The top array may claim more than the file holds: its parts tell.
      if (depth > 0) return Damaged(where, "it runs past the array holding it");
      in = left;
    }
    left -= in;
    // An empty field or cell element; a variable of no bytes at all is no
    // variable, and the reader would take what follows for its parts.
    if (in == 0) return depth == 0 ? Damaged(where, "its tag claims no bytes") : true;
    if (depth > kMaxNestingDepth)
      return Damaged(m_topWhere, "its arrays are nested more than " + std::to_string(kMaxNestingDepth) + " deep");

    SArray array;
    array.where = Where(where);
    std::vector<uint8_t> flags, name;
    if (!Tag(in, tag) || tag.type != kMiUint32 || !Data(in, tag, &flags, 8) || flags.size() < 8)
      return Damaged(array.where, "its array flags are missing");
    // The reader takes the flags as 8 bytes, whatever their tag claims.
    if (tag.bytes != 8)
      return Damaged(array.where, "its array flags claim " + std::to_string(tag.bytes) + " bytes, not 8");
    const uint32_t flagWord = MatU32(flags.data(), m_bytes.BigEndian());
    array.classId = flagWord & 0xFF;
    array.complex = (flagWord & kComplexFlag) != 0;
    array.logical = (flagWord & kLogicalFlag) != 0;
    if (!Tag(in, tag) || tag.type != kMiInt32 || !Dims(in, tag, array))
      return Damaged(array.where, "its dimensions are missing");
    // Every value takes a byte at least, every element of a cell a tag.
    const bool values =
        array.classId == kCharClass || (array.classId >= kFirstNumericClass && array.classId <= kLastNumericClass);
    const bool cell = array.classId == kCellClass || array.classId == kFunctionClass;
    const bool named = Tag(in, tag) && Data(in, tag, &name, kMaxKeptName);
    const bool printable = std::all_of(name.begin(), name.end(), [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
    if (named && depth == 0 && !name.empty() && printable) {
      array.where = "variable \"" + std::string(name.begin(), name.end()) + "\"";
      m_topWhere = array.where;
    }
    if (depth == 0 && m_head && named && tag.type == kMiInt8) {
      m_head->classId = array.classId;
      m_head->complex = array.complex;
      m_head->logical = array.logical;
      m_head->dims = array.sizes;
      m_head->count = array.sizes.empty() ? 0 : array.count;
      m_head->name.assign(name.begin(), std::find(name.begin(), name.end(), uint8_t{0}));
      m_headRead = true;
      if (m_headMet) m_headMet(*m_head);
    }
    if ((values && array.count > in) || (cell && array.count > in / kTagBytes)) return TooLarge(array);
    // The reader passes over a name of another type its own way, and may
    // then take the name's bytes for the array's parts.
    if (!named || tag.type != kMiInt8) return Damaged(array.where, "its name is missing or of no known type");

    bool ok = true;
    if (values) {
      ok = Values(in, array) && (!array.complex || Values(in, array));
    } else if (array.classId == kSparseClass) {
      ok = Parts(in, array);
    } else if (cell) {
      ok = Elements(in, depth, array, {});
    } else if (array.classId == kStructClass || array.classId == kObjectClass) {
      ok = Fields(in, depth, array);
    }
    // What follows the parts (padding, or what a class of no interest
    // holds) is passed over; the top array has nothing after it.
    if (!ok) return false;
    if (depth > 0 && !m_bytes.Skip(in)) return Damaged(array.where, "it is cut short");
    return true;
  }

  const std::string& Problem() const { return m_problem; }
  // The top array's head goes to head as it is met, and headMet is told.
  void KeepHead(SMat5ArrayHead* head, const FMat5HeadMet& headMet) {
    m_head = head;
    m_headMet = headMet;
  }
  bool HeadRead() const { return m_headRead; }

 private:
  bool Tag(uint64_t& left, STag& tag) { return ReadTag(m_bytes, left, tag); }

  // The data of a tag: up to keepMax bytes into keep (when given), the rest
  // and the padding passed over. False when they are not all there.
  bool Data(uint64_t& left, const STag& tag, std::vector<uint8_t>* keep, uint64_t keepMax) {
    if (tag.small) {
      if (keep) keep->assign(tag.data, tag.data + std::min(tag.bytes, keepMax));
      return true;
    }
    if (tag.bytes > left) return false;
    const uint64_t kept = keep ? std::min(tag.bytes, keepMax) : 0;
    if (keep) {
      keep->resize(static_cast<size_t>(kept));
      if (!m_bytes.Read(keep->data(), keep->size())) return false;
    }
    const uint64_t passed = std::min(Pad8(tag.bytes), left);
    left -= passed;
    return m_bytes.Skip(passed - kept);
  }

  bool Dims(uint64_t& left, const STag& tag, SArray& array) {
    if (tag.bytes % 4 != 0) return false;
    const uint64_t rank = tag.bytes / 4;
    std::vector<uint8_t> values;
    if (tag.small) {
      values.assign(tag.data, tag.data + tag.bytes);
    } else if (tag.bytes > left || rank > 1024) {
      return false;
    } else {
      values.resize(static_cast<size_t>(tag.bytes));
      if (!m_bytes.Read(values.data(), values.size())) return false;
      const uint64_t padding = std::min(Pad8(tag.bytes), left) - tag.bytes;
      left -= tag.bytes + padding;
      if (!m_bytes.Skip(padding)) return false;
    }
    for (uint64_t i = 0; i < rank; ++i) {
      const uint32_t d = MatU32(values.data() + 4 * i, m_bytes.BigEndian());
      array.count = i == 0 ? d : SaturatingProduct(array.count, d);
      array.dims += (i ? " x " : "") + std::to_string(d);
      array.sizes.push_back(d);
    }
    return true;
  }

  // The real or imaginary values of a numeric or char array: as many as it
  // declares, each in the stored type's bytes. The reader takes the bytes
  // their tag claims (for text), so those must be there too, and the tag
  // itself even for an empty array (the reader reads on past the array for
  // it).
  bool Values(uint64_t& left, const SArray& array) {
    STag tag;
    const uint64_t held = left;  // the tag included: a small element's data are in it
    if (!Tag(left, tag)) return TooLarge(array);
    // The reader gives values of another type as zeros, or stops at them.
    if (array.count > 0 && !IsNumberType(tag.type) && !(array.classId == kCharClass && IsTextType(tag.type)))
      return Damaged(array.where, "its values are of no known type (" + std::to_string(tag.type) + ")");
    const uint64_t needed = SaturatingProduct(array.count, MatStoredSize(tag.type));
    if (needed > held) return TooLarge(array);
    if (needed > tag.bytes)
      return Damaged(array.where, "its data claim " + std::to_string(tag.bytes) + " bytes, fewer than the " +
                                      std::to_string(needed) + " its " + array.dims + " elements take");
    if (!tag.small && tag.bytes > left)
      return Damaged(array.where, "its data claim " + std::to_string(tag.bytes) + " bytes, more than it holds");
    if (!Data(left, tag, nullptr, 0)) return Damaged(array.where, "it is cut short");
    return true;
  }

  // The parts of a sparse array (row indexes, column starts, values): the
  // reader takes them as their tags say, wherever they are (it reads on past
  // the array for a part it lacks).
  bool Parts(uint64_t& left, const SArray& array) {
    uint32_t indexTypes[2] = {};
    for (int part = 0; part < (array.complex ? 4 : 3); ++part) {
      STag tag;
      if (!Tag(left, tag) || !Data(left, tag, nullptr, 0)) return Damaged(array.where, "a part is cut short");
      // The reader goes its own way through a part of no number type.
      if (!IsNumberType(tag.type)) return Damaged(array.where, "a part is of no known type");
      if (part < 2) indexTypes[part] = tag.type;
    }
    // It takes a 32-bit integer for every 4 bytes of the row indexes and
    // column starts, and reads that many values of their type.
    for (const uint32_t type : indexTypes)
      if (type != kMiInt32 && type != kMiUint32)
        return Damaged(array.where, "its row indexes or column starts are no 32-bit integers");
    return true;
  }

  // The arrays a cell or structure holds, each taking at least a tag.
  bool Elements(uint64_t& left, int depth, const SArray& array, const std::vector<std::string>& fields) {
    const uint64_t perElement = fields.empty() ? 1 : fields.size();
    const uint64_t children = SaturatingProduct(array.count, perElement);
    if (children > left / kTagBytes) return TooLarge(array);
    for (uint64_t i = 0; i < children; ++i) {
      std::string where;
      if (depth + 1 > kNamedDepth) {
        where = "an array " + std::to_string(depth + 1) + " deep in " + m_topWhere;
      } else if (fields.empty()) {
        where = "element " + std::to_string(i + 1) + " of " + array.where;
      } else {
        where = "field \"" + fields[static_cast<size_t>(i % perElement)] + "\"";
        if (array.count > 1) where += " (element " + std::to_string(i / perElement + 1) + ")";
        where += " of " + array.where;
      }
      if (!Array(left, depth + 1, where)) return false;
    }
    return true;
  }

  bool Fields(uint64_t& left, int depth, const SArray& array) {
    STag tag;
    if (array.classId == kObjectClass && (!Tag(left, tag) || tag.type != kMiInt8 || !Data(left, tag, nullptr, 0)))
      return Damaged(array.where, "its class name is missing");
    std::vector<uint8_t> length, names;
    if (!Tag(left, tag) || tag.type != kMiInt32) return Damaged(array.where, "its field names are missing");
    // The reader takes the length from a tag of the small form only: from
    // one of the long form it takes the tag's byte count, and the tag of the
    // names from where the length stands.
    if (!tag.small || !Data(left, tag, &length, 4) || length.size() < 4)
      return Damaged(array.where, "the length of its field names is not held as the reader takes it");
    const uint64_t nameLength = MatU32(length.data(), m_bytes.BigEndian());
    if (!Tag(left, tag) || tag.type != kMiInt8) return Damaged(array.where, "its field names are missing");
    const uint64_t fieldCount = nameLength == 0 ? 0 : tag.bytes / nameLength;
    const bool keep = tag.bytes <= kMaxKeptNames;
    if (!Data(left, tag, keep ? &names : nullptr, kMaxKeptNames))
      return Damaged(array.where, "its field names are cut short");
    if (fieldCount == 0) return true;
    std::vector<std::string> fields;
    for (uint64_t f = 0; f < fieldCount; ++f) {
      if (!keep) {
        fields.push_back(std::to_string(f + 1));
        continue;
      }
      const auto* begin = names.data() + f * nameLength;
      const auto* end = std::find(begin, begin + std::min<uint64_t>(nameLength, kMaxKeptName), uint8_t{0});
      fields.emplace_back(begin, end);
    }
    return Elements(left, depth, array, fields);
  }

  std::string Where(const std::string& where) const { return where.empty() ? m_topWhere : where; }

  bool TooLarge(const SArray& array) {
    m_problem = Where(array.where) + " of " + m_path + " declares " + array.dims + " elements, more than the " +
                std::to_string(m_held) + " bytes the file holds for it can give";
    return false;
  }

  bool Damaged(const std::string& where, const std::string& what) {
    m_problem = Where(where) + " of " + m_path + " is damaged: " + what;
    return false;
  }

  CMatElementBytes& m_bytes;
  const std::string& m_path;
  uint64_t m_held;
  bool m_compressed;
  std::string m_topWhere;
  std::string m_problem;
  SMat5ArrayHead* m_head = nullptr;
  FMat5HeadMet m_headMet;
  bool m_headRead = false;
};

}  // namespace

std::string CheckDeclaredSize(const std::string& path, const MatElement& element) {
  CBinaryFile file;
  if (file.Open(path, CBinaryFile::eRead) != eCauseNone) return "";  // the reader meets the same trouble
  return CheckDeclaredSize(file, path, element);
}

std::string CheckDeclaredSize(CBinaryFile& file, const std::string& path, const MatElement& element) {
  return CheckDeclaredSize(file, path, element, nullptr, nullptr);
}

std::string CheckDeclaredSize(CBinaryFile& file, const std::string& path, const MatElement& element,
                              SMat5ArrayHead* head, bool* headRead, const FMat5HeadMet& headMet) {
  if (headRead) *headRead = false;
  uint8_t tag[8];
  size_t got = 0;
  if (element.size < kTagBytes ||
      file.ReadAt(static_cast<int64_t>(element.offset), tag, sizeof tag, got) != eCauseNone || got < sizeof tag) {
    return "";  // the reader meets the same trouble and reports it
  }
  const uint32_t type = MatU32(tag, element.bigEndian);
  if (type != kMiMatrix && type != kMiCompressed) return "";  // no array: the reader refuses it
  const bool compressed = type == kMiCompressed;
  const uint64_t body = element.size - kTagBytes;
  CMatElementBytes bytes;
  // A compressed element holds the array's tag and parts, inflated.
  if (!bytes.Open(file, element.offset + (compressed ? kTagBytes : 0), compressed ? body : element.size, compressed,
                  element.bigEndian))
    return "";
  uint64_t room = compressed ? SaturatingProduct(body, kMaxDeflateRatio) : element.size;
  CElementWalk walk(bytes, path, body, compressed, "the variable at byte " + std::to_string(element.offset));
  if (head) *head = {};
  walk.KeepHead(head, headMet);
  const bool whole = walk.Array(room, 0, "");
  if (headRead) *headRead = walk.HeadRead();
  return whole ? "" : walk.Problem();
}

}  // namespace matlayer
