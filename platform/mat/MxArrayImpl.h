#pragma once

// The inside of an mxArray, for the MAT-file layer only.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mat/MxArray.h"

namespace matlayer {

// Frees data taken with malloc; leaves alone the data a view borrows.
struct FreeDeleter {
  bool owned = true;
  void operator()(void* p) const {
    if (owned) std::free(p);
  }
};

// Size in bytes of one element of a numeric or char class (0 for the others).
size_t ElementSize(mxClassID classId);
bool IsNumericClass(mxClassID classId);

}  // namespace matlayer

struct mxArray {
  mxClassID classId = mxUNKNOWN_CLASS;
  std::vector<mwSize> dims{0, 0};  // at least two
  mwSize count = 0;                // product of dims

  // Numeric and char classes: count elements (null when count is 0).
  std::unique_ptr<void, matlayer::FreeDeleter> data;
  // Numeric arrays made when written (no data held): see MakeGeneratedArray.
  // A viewed array (MakeViewedArray) has both: the view, and a fill that
  // copies through it.
  MxFill generate;
  MxView view;

  // Structures: field names and the values, element-major
  // (values[element * fieldNames.size() + field]); null values are empty.
  std::vector<std::string> fieldNames;
  std::vector<std::unique_ptr<mxArray>> values;

  // The structure holding this array, when it is held by one.
  const mxArray* holder = nullptr;
};

namespace matlayer {

// An empty array of a class with the given dimensions (normalised: at least
// two, trailing ones beyond the second dropped), data allocated and zeroed
// for numeric and char classes. Null when the sizes overflow or memory runs out.
std::unique_ptr<mxArray> MakeArray(mxClassID classId, const mwSize* dims, size_t ndim);

// An array of a numeric or char class holding data, taken with malloc, of
// as many elements as the dimensions give (it owns them from then on, and
// frees them when the array cannot be made).
std::unique_ptr<mxArray> AdoptArray(mxClassID classId, const mwSize* dims, size_t ndim, void* data);

// A structure of the given dimensions with those field names, all values null.
std::unique_ptr<mxArray> MakeStruct(const mwSize* dims, size_t ndim, std::vector<std::string> names);

// A deep copy (null when memory runs out); generated data are made and held.
std::unique_ptr<mxArray> CloneArray(const mxArray& array);

// Bytes of numeric and char data held or generated, structure values included.
size_t DataBytes(const mxArray& array);
// True when the array or a value in it is generated.
bool HoldsGeneratedData(const mxArray& array);

}  // namespace matlayer
