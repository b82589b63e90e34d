/*
 * Checks how mxArray creation shapes its results, which requests it refuses by returning null, and
 * how a structure takes ownership of the values set into its fields. The first test covers shapes,
 * zero-filled data and calls given null, and the second covers set, replace and clear of field
 * values and the refusals when a value is already held or would hold its own holder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/mat/MxArray.h"

namespace {

TEST(MxArray, CreationShapesAndRefusals) {
  const mwSize threeD[4] = {2, 3, 1, 1};
  // Trailing dimensions of 1 are dropped, so 2x3x1x1 comes back as a 2-D array with M=2, N=3 and 6
  // elements.
  MxArrayPtr trimmed(mxCreateNumericArray_730(4, threeD, mxUINT32_CLASS, mxREAL));
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(mxGetNumberOfDimensions(trimmed.get()), 2u);
  EXPECT_EQ(mxGetN(trimmed.get()), 3u);
  // New numeric data starts zeroed; the loop runs over the 6 elements of 2x3.
  const uint32_t* zeros = static_cast<const uint32_t*>(mxGetData(trimmed.get()));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(zeros[i], 0u);

  const mwSize column[1] = {4};
  // A single dimension gives a column, so {4} becomes 4x1.
  MxArrayPtr single(mxCreateNumericArray(1, column, mxDOUBLE_CLASS, mxREAL));
  EXPECT_EQ(mxGetM(single.get()), 4u);
  EXPECT_EQ(mxGetN(single.get()), 1u);

  MxArrayPtr noText(mxCreateString(""));
  EXPECT_TRUE(mxIsEmpty(noText.get()));
  EXPECT_EQ(mxGetM(noText.get()), 0u);

  // (max/2)*3 elements overflows mwSize, so creation must fail rather than allocate a
  // wrapped-around size.
  const mwSize huge[2] = {std::numeric_limits<mwSize>::max() / 2, 3};
  EXPECT_EQ(mxCreateNumericArray(2, huge, mxINT16_CLASS, mxREAL), nullptr);
  // Complex data and non-numeric classes are refused by these numeric creators.
  EXPECT_EQ(mxCreateDoubleMatrix(1, 1, mxCOMPLEX), nullptr);
  EXPECT_EQ(mxCreateNumericMatrix(1, 1, mxSTRUCT_CLASS, mxREAL), nullptr);
  EXPECT_EQ(mxCreateNumericMatrix(1, 1, mxCHAR_CLASS, mxREAL), nullptr);
  // Null inputs give null or "empty" results, and destroying null is a no-op.
  EXPECT_EQ(mxCreateString(nullptr), nullptr);
  EXPECT_EQ(mxGetPr(nullptr), nullptr);
  EXPECT_TRUE(mxIsEmpty(nullptr));
  mxDestroyArray(nullptr);
}

// A value handed to a structure belongs to it: it cannot be handed twice,
// destroyed directly or made to hold its own holder.
TEST(MxArray, StructureOwnsItsFieldValues) {
  const char* fields[] = {"A", "B"};
  const mwSize dims[2] = {1, 2};
  MxArrayPtr first(mxCreateStructArray(2, dims, 2, fields));
  MxArrayPtr second(mxCreateStructArray(2, dims, 2, fields));

  // NaN is enough here because only the pointer's identity is checked.
  mxArray* value = mxCreateDoubleScalar(mxGetNaN());
  EXPECT_EQ(mxSetField(first.get(), 1, "B", value), 0);
  EXPECT_EQ(mxGetField(first.get(), 1, "B"), value);
  EXPECT_NE(mxSetField(second.get(), 0, "A", value), 0);                   // already held
  mxDestroyArray(value);                                                   // ignored: first holds it
  EXPECT_EQ(mxSetField(first.get(), 1, "B", mxCreateDoubleScalar(3)), 0);  // old value freed
  EXPECT_EQ(mxGetScalar(mxGetField(first.get(), 1, "B")), 3);
  EXPECT_EQ(mxSetField(first.get(), 1, "B", nullptr), 0);
  EXPECT_EQ(mxGetField(first.get(), 1, "B"), nullptr);

  MxArrayPtr loose(mxCreateDoubleScalar(1));
  EXPECT_NE(mxSetField(first.get(), 2, "A", loose.get()), 0);                      // no element 2
  EXPECT_NE(mxSetField(first.get(), 0, "C", loose.get()), 0);                      // no field C
  // The source of this call is first's unset field "A", so a null value is passed to a
  // non-structure target.
  EXPECT_NE(mxSetField(loose.get(), 0, "A", mxGetField(first.get(), 0, "A")), 0);  // not a structure

  // second holds first; first may not then hold second.
  mxArray* inner = first.release();
  // The smart pointer gives up first before second takes it, so that only second frees it.
  EXPECT_EQ(mxSetField(second.get(), 0, "A", inner), 0);
  // Both a two-level cycle and a direct self-reference are refused.
  EXPECT_NE(mxSetField(inner, 0, "A", second.get()), 0);
  EXPECT_NE(mxSetField(inner, 0, "A", inner), 0);
}

}  // namespace
