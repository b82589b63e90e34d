/*
 * Implements the program's mxArray: creation with normalised dimensions and zeroed storage,
 * adoption of outside buffers, struct arrays whose field values are owned children, deep copies,
 * and an mx-style C API on top. A struct's values vector holds element-major slots of children,
 * each pointing back at its parent through holder. mxDestroyArray and mxSetField check holder, so
 * a child is freed only with its parent and cannot sit in two places. An array may hold no buffer
 * but a generate callback, and optionally a view, which produce data on demand. Strings cross the
 * API as Windows-1252 bytes and are stored as UTF-16 units.
 */
#include "platform/mat/MxArray.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/mat/MxArrayImpl.h"
#include "platform/mat/Windows1252.h"

namespace matlayer {

// A class with no size listed here gets 0 and holds no data buffer.
size_t ElementSize(mxClassID classId) {
  switch (classId) {
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
      return 1;
    case mxCHAR_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
      return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    default:
      return 0;
  }
}

bool IsNumericClass(mxClassID classId) { return classId != mxCHAR_CLASS && ElementSize(classId) != 0; }

namespace {

// Normalised dimensions and their product; false when the product overflows.
bool NormaliseDims(const mwSize* dims, size_t ndim, std::vector<mwSize>& out, mwSize& count) {
  // Zero dimensions give 0x0, and one dimension gives an n x 1 column. Trailing 1s beyond the
  // second are dropped, so {3,4,1,1} becomes {3,4} with count 12.
  if (ndim == 0) {
    out = {0, 0};
  } else if (ndim == 1) {
    out = {dims[0], 1};
  } else {
    out.assign(dims, dims + ndim);
    while (out.size() > 2 && out.back() == 1) out.pop_back();
  }
  count = 1;
  for (mwSize d : out) {
    // A zero dimension makes the count 0, and skipping it avoids dividing by zero.
    if (d != 0 && count > std::numeric_limits<mwSize>::max() / d) return false;
    count *= d;
  }
  return true;
}

}  // namespace

std::unique_ptr<mxArray> MakeArray(mxClassID classId, const mwSize* dims, size_t ndim) {
  try {
    auto array = std::make_unique<mxArray>();
    array->classId = classId;
    if (!NormaliseDims(dims, ndim, array->dims, array->count)) return nullptr;
    size_t size = ElementSize(classId);
    // Zero-size classes and empty arrays keep a null buffer.
    if (size != 0 && array->count != 0) {
      // calloc checks count * size for overflow and leaves large zeroed
      // blocks untouched until written.
      array->data.reset(std::calloc(array->count, size));
      if (!array->data) return nullptr;
    }
    return array;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<mxArray> AdoptArray(mxClassID classId, const mwSize* dims, size_t ndim, void* data) {
  // The buffer is owned from the first line, so every failing return, including bad_alloc, frees
  // it unless it was moved into the array. An empty array frees it too.
  std::unique_ptr<void, FreeDeleter> owned(data);
  try {
    auto array = std::make_unique<mxArray>();
    array->classId = classId;
    if (ElementSize(classId) == 0 || !NormaliseDims(dims, ndim, array->dims, array->count)) return nullptr;
    if (array->count != 0) array->data = std::move(owned);
    return array;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<mxArray> MakeStruct(const mwSize* dims, size_t ndim, std::vector<std::string> names) {
  try {
    auto array = MakeArray(mxSTRUCT_CLASS, dims, ndim);
    if (!array) return nullptr;
    // Guards count * fields * pointer size against overflow before the slots are allocated.
    if (!names.empty() && array->count > std::numeric_limits<size_t>::max() / names.size() / sizeof(void*)) {
      return nullptr;
    }
    // The slots are laid out element-major, and each starts null.
    array->values.resize(array->count * names.size());
    array->fieldNames = std::move(names);
    return array;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<mxArray> CloneArray(const mxArray& source) {
  try {
    std::unique_ptr<mxArray> copy = source.classId == mxSTRUCT_CLASS
                                        ? MakeStruct(source.dims.data(), source.dims.size(), source.fieldNames)
                                        : MakeArray(source.classId, source.dims.data(), source.dims.size());
    if (!copy) return nullptr;
    // A source with only a generator is materialised: the copy holds real data for all count
    // elements. A source with neither keeps the zeroed buffer.
    if (copy->data && source.data)
      std::memcpy(copy->data.get(), source.data.get(), source.count * ElementSize(source.classId));
    else if (copy->data && source.generate)
      source.generate(copy->data.get(), 0, source.count);
    // Children are cloned recursively, each pointing at the copy as its holder. Any failure
    // returns null, which destroys the partial copy.
    for (size_t i = 0; i < source.values.size(); ++i) {
      if (!source.values[i]) continue;
      copy->values[i] = CloneArray(*source.values[i]);
      if (!copy->values[i]) return nullptr;
      copy->values[i]->holder = copy.get();
    }
    return copy;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool HoldsGeneratedData(const mxArray& array) {
  if (array.generate) return true;
  for (const auto& value : array.values)
    if (value && HoldsGeneratedData(*value)) return true;
  return false;
}

size_t DataBytes(const mxArray& array) {
  // Counts the bytes the array holds or would generate, plus those of all its children. Structs
  // contribute only through their children.
  size_t bytes = array.data || array.generate ? array.count * ElementSize(array.classId) : 0;
  for (const auto& value : array.values) {
    if (value) bytes += DataBytes(*value);
  }
  return bytes;
}

}  // namespace matlayer

using matlayer::ElementSize;
using matlayer::IsNumericClass;
using matlayer::MakeArray;

namespace {

// An m x n numeric array of the shape given that holds no data yet.
std::unique_ptr<mxArray> Shell(mwSize m, mwSize n, mxClassID classId) {
  // The 0x0 creation allocates nothing. The real shape is set afterwards, so the m * n overflow is
  // checked here instead of in NormaliseDims.
  if (!IsNumericClass(classId) || (m != 0 && n > std::numeric_limits<mwSize>::max() / m)) return nullptr;
  const mwSize none[2] = {0, 0};
  std::unique_ptr<mxArray> array = MakeArray(classId, none, 2);
  if (!array) return nullptr;
  array->dims = {m, n};
  array->count = m * n;
  return array;
}

}  // namespace

MxArrayPtr MakeNumericView(mwSize m, mwSize n, mxClassID classId, const void* data) {
  std::unique_ptr<mxArray> array = Shell(m, n, classId);
  if (!array) return nullptr;
  if (array->count != 0) {
    // A non-empty view needs data, and an empty view keeps no pointer.
    if (!data) return nullptr;
    array->data = std::unique_ptr<void, matlayer::FreeDeleter>(const_cast<void*>(data), matlayer::FreeDeleter{false});
  }
  return MxArrayPtr(array.release());
}

MxArrayPtr MakeGeneratedArray(mwSize m, mwSize n, mxClassID classId, MxFill fill) {
  std::unique_ptr<mxArray> array = Shell(m, n, classId);
  if (!array || !fill) return nullptr;
  // An empty array keeps no generator.
  if (array->count != 0) array->generate = std::move(fill);
  return MxArrayPtr(array.release());
}

MxArrayPtr MakeViewedArray(mwSize m, mwSize n, mxClassID classId, MxView view) {
  if (!view) return nullptr;
  const size_t size = matlayer::ElementSize(classId);
  // Each view call returns a run starting at first and may shrink n to the run's length. The clamp
  // to 1..count keeps the loop moving and within bounds. For count 10, runs of 4 and 6 take two
  // copies.
  MxFill copy = [view, size](void* dest, mwSize first, mwSize count) {
    while (count > 0) {
      mwSize n = count;
      const void* source = view(first, n);
      n = std::clamp<mwSize>(n, 1, count);
      std::memcpy(dest, source, n * size);
      dest = static_cast<char*>(dest) + n * size;
      first += n;
      count -= n;
    }
  };
  MxArrayPtr array = MakeGeneratedArray(m, n, classId, std::move(copy));
  // The view is kept beside the generator only for a non-empty array, where the generator exists.
  if (array && array->count != 0) array->view = std::move(view);
  return array;
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return mxCreateNumericMatrix(m, n, mxDOUBLE_CLASS, complexity);
}

mxArray* mxCreateDoubleScalar(double value) {
  mxArray* array = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (array) *mxGetPr(array) = value;
  return array;
}

mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classId, mxComplexity complexity) {
  const mwSize dims[2] = {m, n};
  return mxCreateNumericArray(2, dims, classId, complexity);
}

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classId, mxComplexity complexity) {
  // Only real numeric classes are accepted, and dimensions are required when ndim is positive.
  if (complexity != mxREAL || !IsNumericClass(classId) || (ndim > 0 && !dims)) return nullptr;
  return MakeArray(classId, dims, ndim).release();
}

mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields, const char** fieldnames) {
  if (nfields < 0 || (nfields > 0 && !fieldnames) || (ndim > 0 && !dims)) return nullptr;
  try {
    std::vector<std::string> names;
    for (int i = 0; i < nfields; ++i) {
      if (!fieldnames[i]) return nullptr;
      names.emplace_back(fieldnames[i]);
    }
    return matlayer::MakeStruct(dims, ndim, std::move(names)).release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

mxArray* mxCreateString(const char* text) {
  if (!text) return nullptr;
  size_t length = std::strlen(text);
  // An empty string gives 0x0, and any other string gives 1 x length.
  const mwSize dims[2] = {length == 0 ? 0u : 1u, length};
  auto array = MakeArray(mxCHAR_CLASS, dims, 2);
  if (!array) return nullptr;
  auto* chars = static_cast<mxChar*>(array->data.get());
  // Each byte becomes one UTF-16 unit through Windows-1252.
  for (size_t i = 0; i < length; ++i) chars[i] = Windows1252ToUtf16(static_cast<unsigned char>(text[i]));
  return array.release();
}

void mxDestroyArray(mxArray* array) {
  // An array held by a struct is left alone and is freed with its parent. The temporary unique_ptr
  // deletes the array and its children at the end of the statement.
  if (array && !array->holder) std::unique_ptr<mxArray> owned(array);
}

namespace {

// Index of the field, or -1.
int FieldIndex(const mxArray* structure, const char* fieldname) {
  if (!structure || !fieldname || structure->classId != mxSTRUCT_CLASS) return -1;
  for (size_t i = 0; i < structure->fieldNames.size(); ++i) {
    if (structure->fieldNames[i] == fieldname) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int mxSetField(mxArray* structure, mwIndex index, const char* fieldname, mxArray* value) {
  int field = FieldIndex(structure, fieldname);
  // Returns 1, changing nothing, for an unknown field or an index past the element count.
  if (field < 0 || index >= structure->count) return 1;
  if (value) {
    // A value held by another struct is refused. The loop also refuses the struct itself or any of
    // its holders, which would make a cycle.
    if (value->holder) return 1;
    for (const mxArray* up = structure; up; up = up->holder) {
      if (up == value) return 1;
    }
  }
  auto& slot = structure->values[index * structure->fieldNames.size() + static_cast<size_t>(field)];
  // Storing the same value again is a no-op. Otherwise reset destroys the slot's previous value.
  if (slot.get() == value) return 0;
  slot.reset(value);
  if (value) value->holder = structure;
  return 0;
}

mxArray* mxGetField(const mxArray* structure, mwIndex index, const char* fieldname) {
  int field = FieldIndex(structure, fieldname);
  if (field < 0 || index >= structure->count) return nullptr;
  // The struct still owns the returned child. mxDestroyArray ignores it because its holder is set.
  return structure->values[index * structure->fieldNames.size() + static_cast<size_t>(field)].get();
}

int mxGetNumberOfFields(const mxArray* structure) {
  if (!structure || structure->classId != mxSTRUCT_CLASS) return 0;
  return static_cast<int>(structure->fieldNames.size());
}

const char* mxGetFieldNameByNumber(const mxArray* structure, int number) {
  if (number < 0 || number >= mxGetNumberOfFields(structure)) return nullptr;
  return structure->fieldNames[static_cast<size_t>(number)].c_str();
}

void* mxGetData(const mxArray* array) { return array ? array->data.get() : nullptr; }

double* mxGetPr(const mxArray* array) { return mxIsDouble(array) ? static_cast<double*>(array->data.get()) : nullptr; }

mxChar* mxGetChars(const mxArray* array) { return mxIsChar(array) ? static_cast<mxChar*>(array->data.get()) : nullptr; }

namespace {

template <typename T>
double First(const mxArray* array) {
  T value;
  std::memcpy(&value, array->data.get(), sizeof value);
  return static_cast<double>(value);
}

}  // namespace

double mxGetScalar(const mxArray* array) {
  // Returns NaN for a null, empty, char or struct array. Otherwise it returns the first element
  // converted to double.
  if (!array || !array->data || !IsNumericClass(array->classId)) return mxGetNaN();
  switch (array->classId) {
    case mxDOUBLE_CLASS:
      return First<double>(array);
    case mxSINGLE_CLASS:
      return First<float>(array);
    case mxINT8_CLASS:
      return First<int8_t>(array);
    case mxUINT8_CLASS:
      return First<uint8_t>(array);
    case mxINT16_CLASS:
      return First<int16_t>(array);
    case mxUINT16_CLASS:
      return First<uint16_t>(array);
    case mxINT32_CLASS:
      return First<int32_t>(array);
    case mxUINT32_CLASS:
      return First<uint32_t>(array);
    case mxINT64_CLASS:
      return First<int64_t>(array);
    case mxUINT64_CLASS:
      return First<uint64_t>(array);
    default:
      return mxGetNaN();
  }
}

// The arrays made here carry at least two dimensions, so dims[0] exists.
mwSize mxGetM(const mxArray* array) { return array ? array->dims[0] : 0; }

// N is the product of every dimension after the first, so 2x3x4 gives 12.
mwSize mxGetN(const mxArray* array) {
  if (!array) return 0;
  mwSize n = 1;
  for (size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
  return n;
}

mwSize mxGetNumberOfElements(const mxArray* array) { return array ? array->count : 0; }
mwSize mxGetNumberOfDimensions(const mxArray* array) { return array ? array->dims.size() : 0; }
const mwSize* mxGetDimensions(const mxArray* array) { return array ? array->dims.data() : nullptr; }
mxClassID mxGetClassID(const mxArray* array) { return array ? array->classId : mxUNKNOWN_CLASS; }
bool mxIsChar(const mxArray* array) { return array && array->classId == mxCHAR_CLASS; }
bool mxIsDouble(const mxArray* array) { return array && array->classId == mxDOUBLE_CLASS; }
bool mxIsStruct(const mxArray* array) { return array && array->classId == mxSTRUCT_CLASS; }
bool mxIsEmpty(const mxArray* array) { return !array || array->count == 0; }

double mxGetNaN() { return std::numeric_limits<double>::quiet_NaN(); }

char* mxArrayToString(const mxArray* array) {
  if (!mxIsChar(array)) return nullptr;
  // The caller frees the result with mxFree. Each UTF-16 unit maps back to one Windows-1252 byte.
  auto* text = static_cast<char*>(std::malloc(array->count + 1));
  if (!text) return nullptr;
  const mxChar* chars = mxGetChars(array);
  for (size_t i = 0; i < array->count; ++i) text[i] = Utf16ToWindows1252(chars[i]);
  text[array->count] = '\0';
  return text;
}

void mxFree(void* memory) { std::free(memory); }
