/*
 * Converts between the program's mxArray and matio's matvar_t in both directions, and routes
 * matio's log messages to a collector on the calling thread. ToMatvar builds matio variables that
 * point into the array's own buffer, recursing through struct fields. FromMatvar copies a read
 * variable into a new array, converting the stored element type to the array's class and decoding
 * character data to UTF-16 units. TakeFromMatvar and TakeImaginaryFromMatvar move a real double
 * buffer out of matio's variable instead of copying it, and fall back to FromMatvar when the
 * variable does not fit. Every call goes through the Matio() table, so LoadMatio must have
 * succeeded first, which CanReadMatFile checks before OpenMatFileToRead is used.
 */
#include "platform/mat/MatioBridge.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/FileCause.h"
#include "platform/FileChecks.h"
#include "platform/mat/Hdf5Library.h"

namespace matlayer {

namespace {

// The matio class of a variable paired with the data type its elements are written as.
struct STypes {
  matio_classes classType;
  matio_types dataType;
};

// Characters are written as 16-bit units, matching the UTF-16 units an mxChar holds. Struct, cell
// and every other class give false, so ToMatvar returns null for them.
bool MatioTypes(mxClassID classId, STypes& types) {
  switch (classId) {
    case mxCHAR_CLASS:
      types = {MAT_C_CHAR, MAT_T_UINT16};
      return true;
    case mxDOUBLE_CLASS:
      types = {MAT_C_DOUBLE, MAT_T_DOUBLE};
      return true;
    case mxSINGLE_CLASS:
      types = {MAT_C_SINGLE, MAT_T_SINGLE};
      return true;
    case mxINT8_CLASS:
      types = {MAT_C_INT8, MAT_T_INT8};
      return true;
    case mxUINT8_CLASS:
      types = {MAT_C_UINT8, MAT_T_UINT8};
      return true;
    case mxINT16_CLASS:
      types = {MAT_C_INT16, MAT_T_INT16};
      return true;
    case mxUINT16_CLASS:
      types = {MAT_C_UINT16, MAT_T_UINT16};
      return true;
    case mxINT32_CLASS:
      types = {MAT_C_INT32, MAT_T_INT32};
      return true;
    case mxUINT32_CLASS:
      types = {MAT_C_UINT32, MAT_T_UINT32};
      return true;
    case mxINT64_CLASS:
      types = {MAT_C_INT64, MAT_T_INT64};
      return true;
    case mxUINT64_CLASS:
      types = {MAT_C_UINT64, MAT_T_UINT64};
      return true;
    default:
      return false;
  }
}

// Written in place of a struct field that was never set, so that every field slot of the matio
// struct holds a variable.
MatvarPtr EmptyDouble() {
  size_t dims[2] = {0, 0};
  return MatvarPtr(Matio().VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, nullptr, MAT_F_DONT_COPY_DATA));
}

}  // namespace

// Struct arrays are rebuilt field by field, with a child variable per slot. Any other class must
// be one MatioTypes knows, or the result is null.
MatvarPtr ToMatvar(const mxArray& array, const char* name) {
  try {
    std::vector<size_t> dims(array.dims.begin(), array.dims.end());
    int rank = static_cast<int>(dims.size());
    if (array.classId == mxSTRUCT_CLASS) {
      std::vector<const char*> names;
      for (const std::string& field : array.fieldNames) names.push_back(field.c_str());
      size_t fieldCount = names.size();
      // The name pointer is null when the struct has no fields, so no pointer into an empty vector
      // is passed.
      MatvarPtr var(Matio().VarCreateStruct(name, rank, dims.data(), names.empty() ? nullptr : names.data(),
                                            static_cast<unsigned>(fieldCount)));
      if (!var) return nullptr;
      // Values are laid out element-major: element e, field f is at e * fieldCount + f. With 3
      // fields, element 2's field 1 is at index 7.
      for (size_t element = 0; element < array.count; ++element) {
        for (size_t field = 0; field < fieldCount; ++field) {
          const mxArray* value = array.values[element * fieldCount + field].get();
          // Children get no name (nullptr) because they live inside the struct, not at the file's
          // top level.
          MatvarPtr child = value ? ToMatvar(*value, nullptr) : EmptyDouble();
          if (!child) return nullptr;
          // The set call hands back the slot's previous variable. The read-back confirms the
          // struct now holds the child before ownership passes to it through release; otherwise
          // the MatvarPtr still frees the child on return.
          matvar_t* old = Matio().VarSetStructFieldByIndex(var.get(), field, element, child.get());
          if (Matio().VarGetStructFieldByIndex(var.get(), field, element) != child.get()) return nullptr;
          child.release();
          Matio().VarFree(old);
        }
      }
      return var;
    }
    STypes types{};
    if (!MatioTypes(array.classId, types)) return nullptr;
    // An empty array passes a null data pointer. MAT_F_DONT_COPY_DATA makes the variable point
    // into array.data, so the array must outlive it.
    return MatvarPtr(Matio().VarCreate(name, types.classType, types.dataType, rank, dims.data(),
                                       array.count == 0 ? nullptr : array.data.get(), MAT_F_DONT_COPY_DATA));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

template <typename D, typename S>
D ConvertValue(S value) {
  // Only a float-to-integer conversion needs clamping, because casting NaN or an out-of-range
  // float to an integer is undefined in C++. For example, 300.7 into int8 gives 127, -1.5 into
  // uint8 gives 0, NaN gives 0, and 2.9 truncates to 2.
  if constexpr (std::is_floating_point_v<S> && std::is_integral_v<D>) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<S>(std::numeric_limits<D>::lowest())) return std::numeric_limits<D>::lowest();
    if (value >= static_cast<S>(std::numeric_limits<D>::max())) return std::numeric_limits<D>::max();
  }
  return static_cast<D>(value);
}

template <typename D, typename S>
void ConvertAll(const void* source, D* target, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    S value;
    // memcpy reads each value without requiring the source to be aligned for S.
    std::memcpy(&value, static_cast<const char*>(source) + i * sizeof(S), sizeof value);
    target[i] = ConvertValue<D>(value);
  }
}

// Converts count values of the stored type into D; false for a type that is
// not a number.
template <typename D>
bool ConvertNumbers(const void* source, matio_types type, D* target, size_t count) {
  // The stored file type chooses how the source bytes are read; D, the target's type, was chosen
  // by the caller from the array's class.
  switch (type) {
    case MAT_T_DOUBLE:
      ConvertAll<D, double>(source, target, count);
      return true;
    case MAT_T_SINGLE:
      ConvertAll<D, float>(source, target, count);
      return true;
    case MAT_T_INT8:
      ConvertAll<D, int8_t>(source, target, count);
      return true;
    case MAT_T_UINT8:
      ConvertAll<D, uint8_t>(source, target, count);
      return true;
    case MAT_T_INT16:
      ConvertAll<D, int16_t>(source, target, count);
      return true;
    case MAT_T_UINT16:
      ConvertAll<D, uint16_t>(source, target, count);
      return true;
    case MAT_T_INT32:
      ConvertAll<D, int32_t>(source, target, count);
      return true;
    case MAT_T_UINT32:
      ConvertAll<D, uint32_t>(source, target, count);
      return true;
    case MAT_T_INT64:
      ConvertAll<D, int64_t>(source, target, count);
      return true;
    case MAT_T_UINT64:
      ConvertAll<D, uint64_t>(source, target, count);
      return true;
    default:
      return false;
  }
}

// The array's class picks the target type. The buffer holds count elements, as MakeArray allocated
// it, and the caller must make sure the source holds at least that many values of the stored type.
bool ConvertClassData(mxArray& array, const void* source, matio_types type) {
  void* target = array.data.get();
  size_t n = array.count;
  switch (array.classId) {
    case mxDOUBLE_CLASS:
      return ConvertNumbers(source, type, static_cast<double*>(target), n);
    case mxSINGLE_CLASS:
      return ConvertNumbers(source, type, static_cast<float*>(target), n);
    case mxINT8_CLASS:
      return ConvertNumbers(source, type, static_cast<int8_t*>(target), n);
    case mxUINT8_CLASS:
      return ConvertNumbers(source, type, static_cast<uint8_t*>(target), n);
    case mxINT16_CLASS:
      return ConvertNumbers(source, type, static_cast<int16_t*>(target), n);
    case mxUINT16_CLASS:
      return ConvertNumbers(source, type, static_cast<uint16_t*>(target), n);
    case mxINT32_CLASS:
      return ConvertNumbers(source, type, static_cast<int32_t*>(target), n);
    case mxUINT32_CLASS:
      return ConvertNumbers(source, type, static_cast<uint32_t*>(target), n);
    case mxINT64_CLASS:
      return ConvertNumbers(source, type, static_cast<int64_t*>(target), n);
    case mxUINT64_CLASS:
      return ConvertNumbers(source, type, static_cast<uint64_t*>(target), n);
    default:
      return false;
  }
}

// Appends one code point as UTF-16. Values above U+10FFFF and lone surrogates become U+FFFD.
// Larger values split into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D then
// 0xDE00.
void AppendCodePoint(std::vector<mxChar>& units, uint32_t point) {
  if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) point = 0xFFFD;
  if (point < 0x10000) {
    units.push_back(static_cast<mxChar>(point));
  } else {
    point -= 0x10000;
    units.push_back(static_cast<mxChar>(0xD800 + (point >> 10)));
    units.push_back(static_cast<mxChar>(0xDC00 + (point & 0x3FF)));
  }
}

// Decodes UTF-8 into UTF-16 units, putting one U+FFFD in place of each byte that cannot start a
// valid sequence.
std::vector<mxChar> DecodeUtf8(const uint8_t* bytes, size_t length) {
  std::vector<mxChar> units;
  size_t i = 0;
  while (i < length) {
    uint8_t lead = bytes[i];
    // The lead byte's high bits give the number of continuation bytes: 0xxxxxxx gives 0, 110xxxxx
    // gives 1, 1110xxxx gives 2 and 11110xxx gives 3. A stray continuation byte or 11111xxx gives
    // 4, which marks it invalid.
    size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 4;
    // Also catches a sequence cut off at the end, where fewer than extra bytes follow the lead.
    if (extra == 4 || length - i <= extra) {
      AppendCodePoint(units, 0xFFFD);
      ++i;
      continue;
    }
    // 0x3F >> extra keeps the lead byte's payload bits: 5 bits for a two-byte sequence, 4 for
    // three bytes and 3 for four.
    uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t next = bytes[i + k];
      if ((next & 0xC0) != 0x80) ok = false;
      point = (point << 6) | (next & 0x3F);
    }
    AppendCodePoint(units, ok ? point : 0xFFFD);
    // On a bad continuation byte only the lead is consumed, so the next byte is examined again as
    // a possible lead.
    i += ok ? extra + 1 : 1;
  }
  return units;
}

// Fills the char array's count units from the variable's data according to its stored type. For
// 8-, 16- and 32-bit types, too few units give false. UTF-8 text that decodes short is
// zero-filled, and text that decodes long is cut.
bool ConvertChars(mxArray& array, const matvar_t& var) {
  auto* target = static_cast<mxChar*>(array.data.get());
  size_t n = array.count;
  std::vector<mxChar> units;
  switch (var.data_type) {
    case MAT_T_UTF8:
      units = DecodeUtf8(static_cast<const uint8_t*>(var.data), var.nbytes);
      break;
    case MAT_T_UINT8:
    case MAT_T_INT8:
      if (var.nbytes < n) return false;
      // Each byte becomes one unit with its value, 0 to 255.
      for (size_t i = 0; i < n; ++i) units.push_back(static_cast<const uint8_t*>(var.data)[i]);
      break;
    case MAT_T_UINT16:
    case MAT_T_INT16:
    case MAT_T_UTF16:
      if (var.nbytes / 2 < n) return false;
      units.resize(n);
      std::memcpy(units.data(), var.data, n * 2);
      break;
    case MAT_T_UINT32:
    case MAT_T_INT32:
    case MAT_T_UTF32:
      // 32-bit units are taken as code points. Those above U+FFFF take two units, so units can
      // outgrow n, and the surplus is dropped by the copy below.
      if (var.nbytes / 4 < n) return false;
      for (size_t i = 0; i < n; ++i) {
        uint32_t point;
        std::memcpy(&point, static_cast<const char*>(var.data) + 4 * i, 4);
        AppendCodePoint(units, point);
      }
      break;
    default:
      return false;
  }
  for (size_t i = 0; i < n; ++i) target[i] = i < units.size() ? units[i] : 0;
  return true;
}

// Any matio class not listed, such as sparse, maps to mxUNKNOWN_CLASS.
mxClassID ClassOf(const matvar_t& var) {
  switch (var.class_type) {
    case MAT_C_CELL:
      return mxCELL_CLASS;
    case MAT_C_STRUCT:
      return mxSTRUCT_CLASS;
    case MAT_C_CHAR:
      return mxCHAR_CLASS;
    case MAT_C_DOUBLE:
      return mxDOUBLE_CLASS;
    case MAT_C_SINGLE:
      return mxSINGLE_CLASS;
    case MAT_C_INT8:
      return mxINT8_CLASS;
    case MAT_C_UINT8:
      return mxUINT8_CLASS;
    case MAT_C_INT16:
      return mxINT16_CLASS;
    case MAT_C_UINT16:
      return mxUINT16_CLASS;
    case MAT_C_INT32:
      return mxINT32_CLASS;
    case MAT_C_UINT32:
      return mxUINT32_CLASS;
    case MAT_C_INT64:
      return mxINT64_CLASS;
    case MAT_C_UINT64:
      return mxUINT64_CLASS;
    default:
      return mxUNKNOWN_CLASS;
  }
}

}  // namespace

bool ConvertStoredNumbers(mxArray& array, const void* source, uint32_t type) {
  return ConvertClassData(array, source, static_cast<matio_types>(type));
}

// A zeroed matvar_t is built only to carry type, data and size into ConvertChars, which reads from
// it and writes only into the array.
bool ConvertStoredChars(mxArray& array, const void* source, size_t bytes, uint32_t type) {
  matvar_t var{};
  var.data_type = static_cast<matio_types>(type);
  var.data = const_cast<void*>(source);
  var.nbytes = bytes;
  return ConvertChars(array, var);
}

std::unique_ptr<mxArray> FromMatvar(const matvar_t& var, std::string& error) {
  try {
    mxClassID classId = ClassOf(var);
    std::vector<mwSize> dims;
    // A rank of 0 or missing dims leaves the list empty, which MakeArray normalises to 0x0.
    if (var.rank > 0 && var.dims) dims.assign(var.dims, var.dims + var.rank);
    auto* matvar = const_cast<matvar_t*>(&var);

    if (classId == mxSTRUCT_CLASS) {
      unsigned fieldCount = Matio().VarGetNumberOfFields(matvar);
      char* const* names = Matio().VarGetStructFieldnames(&var);
      std::vector<std::string> fieldNames;
      // Null names become empty strings, so the field count stays as matio reported it.
      for (unsigned f = 0; f < fieldCount; ++f) fieldNames.emplace_back(names && names[f] ? names[f] : "");
      auto array = MakeStruct(dims.data(), dims.size(), std::move(fieldNames));
      if (!array) {
        error = "not enough memory";
        return nullptr;
      }
      // The fieldCount check skips the loop for a struct with no fields, which has no value slots.
      for (size_t element = 0; element < array->count && fieldCount > 0; ++element) {
        for (unsigned f = 0; f < fieldCount; ++f) {
          const matvar_t* child = Matio().VarGetStructFieldByIndex(matvar, f, element);
          // A field matio holds no variable for stays a null slot.
          if (!child) continue;
          auto value = FromMatvar(*child, error);
          if (!value) return nullptr;
          // holder points at the parent, so mxDestroyArray and mxSetField refuse to free or move
          // the child on its own.
          value->holder = array.get();
          array->values[element * fieldCount + f] = std::move(value);
        }
      }
      return array;
    }

    // Classes with no element size, other than cell, become mxUNKNOWN_CLASS with their dimensions.
    // Such arrays get no buffer and return at the check below.
    auto array = MakeArray(ElementSize(classId) == 0 && classId != mxCELL_CLASS ? mxUNKNOWN_CLASS : classId,
                           dims.data(), dims.size());
    if (!array) {
      error = "not enough memory";
      return nullptr;
    }
    if (!array->data) return array;  // empty, or a class whose contents are not held

    const void* source = var.data;
    // For a complex variable, only the real parts of the split storage are converted here.
    if (source && var.isComplex) source = static_cast<const mat_complex_split_t*>(source)->Re;
    bool ok = source != nullptr;
    if (ok && classId == mxCHAR_CLASS) {
      ok = ConvertChars(*array, var);
    } else if (ok) {
      // The stored bytes must cover every element. For example, a 3x4 double array stored as int16
      // needs at least 24 bytes. A SizeOf of 0 means the stored type has no fixed size.
      size_t stored = Matio().SizeOf(var.data_type);
      ok = stored != 0 && var.nbytes / stored >= array->count && ConvertClassData(*array, source, var.data_type);
    }
    if (!ok) {
      error = "the data of \"" + std::string(var.name ? var.name : "") + "\" are damaged";
      return nullptr;
    }
    return array;
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
    return nullptr;
  }
}

std::unique_ptr<mxArray> TakeFromMatvar(matvar_t& var, std::string& error) {
  // Anything but a real or complex double stored as double, with data, mem_conserve unset and
  // dimensions, is copied by FromMatvar instead.
  if (var.class_type != MAT_C_DOUBLE || var.data_type != MAT_T_DOUBLE || !var.data || var.mem_conserve ||
      var.rank <= 0 || !var.dims)
    return FromMatvar(var, error);
  uint64_t count = 1;
  for (int i = 0; i < var.rank; ++i) {
    // A dimension product that would overflow is also left to the copying path.
    if (var.dims[i] != 0 && count > UINT64_MAX / var.dims[i]) return FromMatvar(var, error);
    count *= var.dims[i];
  }
  void** samples = &var.data;
  // For a complex variable, the Re buffer of the split storage is taken, and Im stays in place.
  if (var.isComplex) samples = &static_cast<mat_complex_split_t*>(var.data)->Re;
  // The buffer must hold count doubles, or the copy path, which checks the data, is used.
  if (!*samples || count > var.nbytes / sizeof(double)) return FromMatvar(var, error);
  const std::vector<mwSize> dims(var.dims, var.dims + var.rank);
  // The pointer is cleared in matio's variable so that freeing the variable does not free the
  // buffer again. AdoptArray owns it from here, and frees it itself on failure.
  void* data = *samples;
  *samples = nullptr;
  auto array = AdoptArray(mxDOUBLE_CLASS, dims.data(), dims.size(), data);
  if (!array) error = "not enough memory";
  return array;
}

std::unique_ptr<mxArray> TakeImaginaryFromMatvar(matvar_t& var, std::string& error) {
  // These cases return null without setting error: a real array, no data, a char array or a sparse
  // array.
  if (!var.isComplex || !var.data || var.class_type == MAT_C_CHAR || var.class_type == MAT_C_SPARSE) return nullptr;
  auto* split = static_cast<mat_complex_split_t*>(var.data);
  // The imaginary parts seen as a real variable of their own; what it takes
  // is no longer matio's to free.
  matvar_t part = var;
  part.isComplex = 0;
  part.data = split->Im;
  std::unique_ptr<mxArray> array = TakeFromMatvar(part, error);
  // Whatever TakeFromMatvar left in part.data, null once taken or the original pointer otherwise,
  // goes back into the split storage for matio's later free.
  split->Im = part.data;
  return array;
}

namespace {

// The innermost collector on this thread. Nested collectors form a chain through m_outer.
thread_local CMatioMessages* t_messages = nullptr;

}  // namespace

// A message is kept only when a collector is active on this thread and the level is at most
// MATIO_LOG_LEVEL_WARNING. Otherwise it is dropped.
void CollectMatioMessage(int level, char* message) {
  if (t_messages && message && level <= MATIO_LOG_LEVEL_WARNING) t_messages->Add(message);
}

// The constructor pushes and the destructor pops, so collectors must end in the reverse order they
// began on the same thread, as scoped objects do.
CMatioMessages::CMatioMessages() : m_outer(t_messages) { t_messages = this; }

CMatioMessages::~CMatioMessages() { t_messages = m_outer; }

std::string CMatioMessages::Detailed(std::string text) const {
  // An empty collection leaves the text unchanged.
  if (!m_text.empty()) text += " (" + m_text + ")";
  return text;
}

void CMatioMessages::Add(const char* message) {
  // Messages are separated by "; ".
  if (!m_text.empty()) m_text += "; ";
  m_text += message;
}

bool CanReadMatFile(const std::string& path, std::string& error) {
  // Only a regular file: the open of a FIFO would wait for its writer.
  std::string problem;
  int64_t size = 0;
  const int probe = OpenRegularFileForReading(path, problem, size);
  if (probe < 0) {
    error = "Cannot open the MAT file " + path + ": " + problem;
    return false;
  }
  // The descriptor only proves the file opens, so it is closed at once. matio is loaded
  // afterwards, so a missing file is reported before a missing library.
  close(probe);
  std::string why;
  if (!LoadMatio(why)) {
    error = "MATLAB files cannot be read: " + why;
    return false;
  }
  return true;
}

mat_t* OpenMatFileToRead(const std::string& path, bool mat5Header, SMat4Listing& mat4, std::string& error) {
  // Without the header of later versions, the file can only be MAT 4, whose
  // first variable the opening reads already.
  if (!mat5Header) {
    mat4 = ListMat4Variables(path);
    // A file is refused as MAT 4 only when no variable is whole and the listing names a problem.
    if (mat4.whole == 0 && !mat4.problem.empty()) {
      error = "The file " + path + " is not a MAT file (" + mat4.problem + ")";
      return nullptr;
    }
  }
  // Collects what matio logs during this open, so the error can carry its messages.
  CMatioMessages messages;
  // A MAT 7.3 file is opened through HDF5.
  const CHdf5ErrorsCleared cleared(mat5Header ? Hdf5() : nullptr);
  mat_t* mat = Matio().Open(path.c_str(), MAT_ACC_RDONLY);
  // matio returns null for a file it cannot open, and the collected messages are appended to the
  // error.
  if (!mat) error = messages.Detailed("The file " + path + " is not a MAT file");
  return mat;
}

}  // namespace matlayer
