#pragma once

// Arrays of the MAT-file layer: the C-style array functions the exporters and
// the importer call, over our own array type. Arrays are 2-D or more, real,
// column-major. Every function accepts a null array and then does nothing or
// returns an empty result; creation returns null when memory runs out or the
// sizes are impossible.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct mxArray;

using mwSize = std::size_t;
using mwIndex = std::size_t;
// One character of a char array (16-bit code unit, UTF-16).
using mxChar = std::uint16_t;

// Class numbers as the MAT 5 format stores them.
enum mxClassID : int {
  mxUNKNOWN_CLASS = 0,  // read from a file but not held (objects, sparse, ...)
  mxCELL_CLASS = 1,     // read from a file; the cells themselves are not held
  mxSTRUCT_CLASS = 2,
  mxLOGICAL_CLASS = 3,  // read from a file's heads only, never held
  mxCHAR_CLASS = 4,
  mxDOUBLE_CLASS = 6,
  mxSINGLE_CLASS = 7,
  mxINT8_CLASS = 8,
  mxUINT8_CLASS = 9,
  mxINT16_CLASS = 10,
  mxUINT16_CLASS = 11,
  mxINT32_CLASS = 12,
  mxUINT32_CLASS = 13,
  mxINT64_CLASS = 14,
  mxUINT64_CLASS = 15,
};

// Only real arrays are made; mxCOMPLEX makes creation fail.
enum mxComplexity : int { mxREAL = 0, mxCOMPLEX = 1 };

// --- creation (zero-filled; the caller owns the result) ---

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
mxArray* mxCreateDoubleScalar(double value);
// ndim 0 gives 0 x 0, ndim 1 gives dims[0] x 1; trailing dimensions of 1
// beyond the second are dropped. Numeric classes only.
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classId, mxComplexity complexity);
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classId, mxComplexity complexity);
// Fields start null (stored as an empty double). Names are checked when the
// array is stored in a file, not here.
mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields, const char** fieldnames);
// 1 x length char array of the single-byte text (Windows-1252); "" gives 0 x 0.
mxArray* mxCreateString(const char* text);

// The 64-bit-size forms: the same functions (sizes are size_t throughout).
inline mxArray* mxCreateDoubleMatrix_730(mwSize m, mwSize n, mxComplexity complexity) {
  return mxCreateDoubleMatrix(m, n, complexity);
}
inline mxArray* mxCreateNumericArray_730(mwSize ndim, const mwSize* dims, mxClassID classId, mxComplexity complexity) {
  return mxCreateNumericArray(ndim, dims, classId, complexity);
}
inline mxArray* mxCreateStructArray_730(mwSize ndim, const mwSize* dims, int nfields, const char** fieldnames) {
  return mxCreateStructArray(ndim, dims, nfields, fieldnames);
}

// Frees an array and everything in it. An array held in a structure belongs
// to that structure: destroying it directly does nothing.
void mxDestroyArray(mxArray* array);

// --- structures ---

// Hands value to element index of the structure, in the field named; the
// value held there before is destroyed. A null value empties the field.
// Returns 0 on success; on failure (no such field or element, value already
// held by a structure, value containing the structure) the value is not
// taken and stays the caller's.
int mxSetField(mxArray* structure, mwIndex index, const char* fieldname, mxArray* value);
inline int mxSetField_730(mxArray* structure, mwIndex index, const char* fieldname, mxArray* value) {
  return mxSetField(structure, index, fieldname, value);
}
// The value in a field (owned by the structure), or null.
mxArray* mxGetField(const mxArray* structure, mwIndex index, const char* fieldname);
int mxGetNumberOfFields(const mxArray* structure);
// Name of field number (from 0), or null.
const char* mxGetFieldNameByNumber(const mxArray* structure, int number);

// --- data and shape ---

// First element of the data, or null for empty and non-numeric arrays.
void* mxGetData(const mxArray* array);
// The data of a double array (null for every other class).
double* mxGetPr(const mxArray* array);
// The characters of a char array, column-major (null for every other class).
mxChar* mxGetChars(const mxArray* array);
// First element as a double (NaN when there is none or the class is not numeric).
double mxGetScalar(const mxArray* array);

mwSize mxGetM(const mxArray* array);  // rows
mwSize mxGetN(const mxArray* array);  // product of the other dimensions
mwSize mxGetNumberOfElements(const mxArray* array);
mwSize mxGetNumberOfDimensions(const mxArray* array);
const mwSize* mxGetDimensions(const mxArray* array);
mxClassID mxGetClassID(const mxArray* array);
bool mxIsChar(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsStruct(const mxArray* array);
bool mxIsEmpty(const mxArray* array);

double mxGetNaN();

// The characters of a char array in column order as single-byte text
// (Windows-1252, '?' for characters it lacks); free it with mxFree. Null when
// the array is not a char array.
char* mxArrayToString(const mxArray* array);
void mxFree(void* memory);

// --- RAII ---

struct MxArrayDeleter {
  void operator()(mxArray* array) const { mxDestroyArray(array); }
};
using MxArrayPtr = std::unique_ptr<mxArray, MxArrayDeleter>;

// A numeric m x n array over the caller's data, neither copied nor freed, so
// that large data reach a file without a copy: it must not outlive the data.
// Null for a class that is not numeric, or no data for a non-empty array.
MxArrayPtr MakeNumericView(mwSize m, mwSize n, mxClassID classId, const void* data);

// Writes elements first .. first + count - 1 of a generated array into dest.
using MxFill = std::function<void(void* dest, mwSize first, mwSize count)>;
// A numeric m x n array whose elements are made when it is stored, piece
// by piece in order, so that data never held whole reach a file. It holds no
// data (mxGetData gives null); the fill must stay valid until the array is
// stored, and a copy of the array holds the made elements.
MxArrayPtr MakeGeneratedArray(mwSize m, mwSize n, mxClassID classId, MxFill fill);

// The elements from first on that lie together in memory: a pointer to them,
// with count lowered to how many there are (at least one).
using MxView = std::function<const void*(mwSize first, mwSize& count)>;
// A generated array whose elements are read where they lie when it is
// stored, piece by piece, without being copied out first.
MxArrayPtr MakeViewedArray(mwSize m, mwSize n, mxClassID classId, MxView view);
