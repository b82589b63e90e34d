/*
 * Reads the top char or double array of a MAT 5 element straight from the file. ReadMat5Array
 * checks the element's outer tag and opens a byte stream over it, inflated when the tag is
 * miCOMPRESSED. It then walks the array's sub-elements in order: flags, dimensions, name, then the
 * real values and, for a complex double, the imaginary ones. Each sub-element goes through
 * ReadMatTag and TakeData, which draw down one shared budget, left, so no sub-element can claim
 * more bytes than the array declares. ReadValues builds the mxArray and converts its stored
 * values, swapping bytes first for big-endian files.
 */
#include "platform/mat/Mat5ArrayReader.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/mat/MatDeclaredSize.h"
#include "platform/mat/MatElementBytes.h"
#include "platform/mat/MatioBridge.h"

namespace matlayer {

namespace {

constexpr uint32_t kComplexFlag = 0x0800;
constexpr uint64_t kTagBytes = 8;
constexpr uint64_t kMaxRank = 1024;

// A sub-element's data, tag read: up to the bytes it holds into out (when
// given), its padding passed over.
bool TakeData(CMatElementBytes& bytes, uint64_t& left, const SMatTag& tag, std::vector<uint8_t>* out) {
  if (tag.small) {
    // A small element's data lie in its tag, so nothing is read from the stream and left is not
    // drawn down.
    if (out) out->assign(tag.data, tag.data + tag.bytes);
    return true;
  }
  // Padding is clamped to left, so a last element whose padding is cut off still reads; the check
  // below still refuses data longer than left. Example: 5 bytes pad to 8; with out given, 5 are
  // read and 3 skipped.
  const uint64_t padded = std::min(Pad8(tag.bytes), left);
  if (tag.bytes > left) return false;
  if (out) {
    out->resize(static_cast<size_t>(tag.bytes));
    if (!bytes.Read(out->data(), out->size())) return false;
  }
  left -= padded;
  return bytes.Skip(padded - (out ? tag.bytes : 0));
}

// The real or imaginary values of an array of classId and dims.
std::unique_ptr<mxArray> ReadValues(CMatElementBytes& bytes, uint64_t& left, mxClassID classId,
                                    const std::vector<mwSize>& dims) {
  std::unique_ptr<mxArray> array = MakeArray(classId, dims.data(), dims.size());
  SMatTag tag;
  if (!array || !ReadMatTag(bytes, left, tag)) return nullptr;
  const uint64_t count = array->count;
  const uint64_t needed = count * MatStoredSize(tag.type);
  // An empty array still passes over its data sub-element, so the stream stays aligned for the
  // imaginary part that may follow.
  if (count == 0) return TakeData(bytes, left, tag, nullptr) ? std::move(array) : nullptr;
  if (classId == mxDOUBLE_CLASS && tag.type == kMiDouble && !tag.small) {
    // Doubles go straight into the array.
    if (tag.bytes < needed || tag.bytes > left) return nullptr;
    const uint64_t padded = std::min(Pad8(tag.bytes), left);
    auto* values = static_cast<uint8_t*>(array->data.get());
    // Only the needed bytes land in the array; any surplus up to the padding is skipped below.
    if (!bytes.Read(values, static_cast<size_t>(needed))) return nullptr;
    if (bytes.BigEndian()) SwapMatValues(values, count, sizeof(double));
    left -= padded;
    return bytes.Skip(padded - needed) ? std::move(array) : nullptr;
  }
  std::vector<uint8_t> stored;
  if (!TakeData(bytes, left, tag, &stored)) return nullptr;
  if (bytes.BigEndian()) {
    const uint64_t width = MatStoredSize(tag.type);
    // Bytes are swapped at the stored type's width before conversion; a trailing partial value is
    // left as it is.
    SwapMatValues(stored.data(), stored.size() / width, width);
  }
  if (classId == mxCHAR_CLASS) {
    if (!ConvertStoredChars(*array, stored.data(), stored.size(), tag.type)) return nullptr;
  } else if (stored.size() < needed || !ConvertStoredNumbers(*array, stored.data(), tag.type)) {
    return nullptr;
  }
  return array;
}

}  // namespace

std::unique_ptr<mxArray> ReadMat5Array(CBinaryFile& file, const MatElement& element,
                                       std::unique_ptr<mxArray>* imaginary) {
  // Cleared first, so imaginary is null on every failure and for a real array.
  if (imaginary) imaginary->reset();
  try {
    uint8_t raw[kTagBytes];
    size_t got = 0;
    if (element.size < kTagBytes ||
        file.ReadAt(static_cast<int64_t>(element.offset), raw, sizeof raw, got) != eCauseNone || got < sizeof raw)
      return nullptr;
    const uint32_t type = MatU32(raw, element.bigEndian);
    if (type != kMiMatrix && type != kMiCompressed) return nullptr;
    const bool compressed = type == kMiCompressed;
    const uint64_t body = element.size - kTagBytes;
    CMatElementBytes bytes;
    // A compressed stream starts after the outer tag, and its inflated bytes begin with the
    // miMATRIX tag; an uncompressed one starts at the tag itself, so either way the next tag read
    // is miMATRIX.
    if (!bytes.Open(file, element.offset + (compressed ? kTagBytes : 0), compressed ? body : element.size, compressed,
                    element.bigEndian))
      return nullptr;
    // The inflated size is not known here, so the budget is body times kMaxDeflateRatio,
    // saturating at UINT64_MAX instead of wrapping.
    uint64_t left = compressed ? (body > UINT64_MAX / kMaxDeflateRatio ? UINT64_MAX : body * kMaxDeflateRatio)
                               : element.size;
    SMatTag tag;
    if (!ReadMatTag(bytes, left, tag) || tag.type != kMiMatrix) return nullptr;
    // From here on, the sub-elements may use no more than the matrix tag declares.
    left = std::min<uint64_t>(left, tag.bytes);

    std::vector<uint8_t> flags, dimsBytes;
    if (!ReadMatTag(bytes, left, tag) || tag.type != kMiUint32 || tag.bytes != 8 ||
        !TakeData(bytes, left, tag, &flags))
      return nullptr;
    const uint32_t flagWord = MatU32(flags.data(), element.bigEndian);
    // The class is the flags word's low byte; only char and double arrays are read.
    const auto classId = static_cast<mxClassID>(flagWord & 0xFF);
    if (classId != mxCHAR_CLASS && classId != mxDOUBLE_CLASS) return nullptr;
    if (!ReadMatTag(bytes, left, tag) || tag.type != kMiInt32 || tag.bytes % 4 != 0 || tag.bytes / 4 > kMaxRank ||
        !TakeData(bytes, left, tag, &dimsBytes))
      return nullptr;
    std::vector<mwSize> dims;
    // Each 4 bytes become one dimension, read in the element's byte order.
    for (size_t i = 0; i + 4 <= dimsBytes.size(); i += 4)
      dims.push_back(MatU32(dimsBytes.data() + i, element.bigEndian));
    // The name, read from the head already.
    if (!ReadMatTag(bytes, left, tag) || tag.type != kMiInt8 || !TakeData(bytes, left, tag, nullptr)) return nullptr;

    std::unique_ptr<mxArray> array = ReadValues(bytes, left, classId, dims);
    if (array && imaginary && classId == mxDOUBLE_CLASS && (flagWord & kComplexFlag)) {
      *imaginary = ReadValues(bytes, left, classId, dims);
      // A complex array whose imaginary part fails is refused whole rather than returned half
      // read.
      if (!*imaginary) array.reset();
    }
    return array;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace matlayer
