/*
 * Checks the status that filter stages share. SetError keeps the first failure and returns
 * whatever code is kept, and ClearError lets a new failure in. GetErrorText copies the text of the
 * kept code into a caller buffer, cut to the buffer's size, and returns the code. The last test
 * checks that a params object reports the type id its subclass hands to AParams.
 */
#include <gtest/gtest.h>

#include <string>

#include "filters/ErrorSupport.h"
#include "filters/Params.h"

namespace {

// Sets one code on a fresh status and returns its text, also checking that GetErrorText hands back
// that same code.
std::string TextOf(int code) {
  CErrorSupport status;
  status.SetError(code);
  char buffer[255];
  EXPECT_EQ(status.GetErrorText(buffer, 255), code);
  return buffer;
}

TEST(ErrorSupportTest, FirstFailureWinsUntilCleared) {
  CErrorSupport status;
  EXPECT_EQ(status.SetError(eNoEnoughSpaceInPipe), eNoEnoughSpaceInPipe);
  EXPECT_EQ(status.SetError(eEmptyPipe), eNoEnoughSpaceInPipe);
  status.ClearError();
  EXPECT_EQ(status.SetError(eEmptyPipe), eEmptyPipe);
}

TEST(ErrorSupportTest, TextsOfTheStatusCodes) {
  EXPECT_EQ(TextOf(0), "function success");
  EXPECT_EQ(TextOf(-2), "Pointer is null");
  EXPECT_EQ(TextOf(3), "Data format is not supported");
  EXPECT_EQ(TextOf(30), "No enough space in buffer");
  EXPECT_EQ(TextOf(54), "Error occured while acceccing file");
  EXPECT_EQ(TextOf(55), "No enough space in pipe");
  EXPECT_EQ(TextOf(56), "No data in pipe");
  EXPECT_EQ(TextOf(57), "Invalid index");
  // Failures without a text of their own are never shown as a success.
  EXPECT_EQ(TextOf(58), "Over Flow");
  EXPECT_EQ(TextOf(-5), "NoEnoughInfo");
  EXPECT_EQ(TextOf(12345), "Error 12345");
}

TEST(ErrorSupportTest, TextIsCutToTheBuffer) {
  CErrorSupport status;
  status.SetError(eEmptyPipe);
  char buffer[8] = "xxxxxxx";
  // A size of 5 leaves room for four characters and the terminating NUL.
  EXPECT_EQ(status.GetErrorText(buffer, 5), eEmptyPipe);
  EXPECT_STREQ(buffer, "No d");
  EXPECT_EQ(status.GetErrorText(buffer, 0), eEmptyPipe);
  EXPECT_STREQ(buffer, "No d");  // untouched
  EXPECT_EQ(status.GetErrorText(nullptr, 5), eEmptyPipe);
}

TEST(ParamsTest, CarriesItsTypeId) {
  struct CSorterParams : AParams {
    CSorterParams() : AParams(eParamsSorter) {}
  } params;
  const AParams& base = params;
  EXPECT_EQ(base.GetType(), 9);
}

}  // namespace
