#include <gtest/gtest.h>

#include "common/StatusCodes.h"

TEST(StatusCodes, ShortTexts) {
  const std::pair<int, const char*> cases[] = {
      {-5, "NoEnoughInfo"}, {-4, "Insufficient Memory"}, {-3, "Missing Arguments"},
      {-2, "Null Pointer"}, {-1, "Invalid Handle"}, {0, "OK"},
      {1, "Could not allocate memory"}, {2, "File Already Open"}, {3, "Invalid Format"},
      {4, "Buffer Is Full"}, {5, "Buffer Is Empty"}, {6, "Already Destroy"},
      {7, "Empty File"}, {8, "Could not Create File"}, {9, "Could not Open File"},
      {20, "End Of File"}, {22, "File Closed"}, {30, "No Enough Space In Buffer"},
      {31, "End Of Frame"}, {50, "Already Created"}, {51, "Invalid Type"},
      {53, "UnSupported Multi Pipes"}, {54, "File IO Error"}, {55, "No Enough Space In Pipe"},
      {56, "Empty Pipe"}, {57, "Invalid Index"}, {58, "Over Flow"},
      {59, "Device Is Not Open"}, {60, "Device IsNot Connected"}, {61, "Unknown Error"},
      {62, "Kernel Not Created"}, {63, "Not Supported"}, {64, "Not Found"},
      {65, "Device Is Open"}, {66, "Device Is Connected"}, {67, "Illegal Values"},
      {68, "Pipe Is Full"}, {69, "Could Not Create Thread"},
      // Codes without a text, and codes that are not in the enumeration at all.
      {10, ""}, {21, ""}, {23, ""}, {24, ""}, {25, ""}, {26, ""}, {32, ""}, {52, ""}, {70, ""}, {-6, ""},
  };
  for (const auto& [code, text] : cases)
    EXPECT_EQ(GetStatusText(static_cast<EStatusCode>(code)), text) << "code " << code;
}

TEST(StatusCodes, FileCausesMapToFileFailureCodes) {
  EXPECT_EQ(StatusFromFileCause(0), 6);
  EXPECT_EQ(StatusFromFileCause(13), 19);  // disk full
  EXPECT_EQ(StatusFromFileCause(14), 20);
  EXPECT_EQ(StatusFromFileCause(15), 11);  // read-only file system: access denied
  EXPECT_EQ(StatusFromFileCause(19), 19);  // the writer's free-space floor: disk full
  EXPECT_EQ(StatusFromFileCause(20), 9);  // a name too long: a bad path
  EXPECT_EQ(StatusFromFileCause(21), 16);  // a folder not synced: a hard I/O failure
  EXPECT_EQ(StatusFromFileCause(99), 21);
  EXPECT_EQ(StatusFromFileCause(-1), 21);
  EXPECT_TRUE(IsFileFailureCode(StatusFromFileCause(2)));
  EXPECT_FALSE(IsFileFailureCode(eOK));
}

TEST(StatusCodes, ReportsDescribeFileFailuresByTheirCause) {
  // Every file cause reads back as its own text, never as the short text of
  // another code that shares its number.
  const std::pair<int, const char*> causes[] = {
      {2, "The file could not be located."}, {5, "The file could not be accessed."},
      {10, "There was a hardware error."},   {13, "The disk is full."},
      {14, "The end of file was reached."},  {1, "An unspecified error occurred."},
      {99, "An unspecified error occurred."},
  };
  for (const auto& [cause, text] : causes)
    EXPECT_EQ(DescribeStatus(StatusFromFileCause(cause)), text) << "cause " << cause;
  EXPECT_EQ(DescribeStatus(eCouldNotAllocateMemory), "Could not allocate memory");
  // A status of a failed file operation reads as its finer cause.
  EXPECT_EQ(DescribeStatus(FileFailureStatus(15)), "The file system is read-only.");
  EXPECT_EQ(DescribeStatus(FileFailureStatus(17)), "A folder of that name is in the way.");
  EXPECT_EQ(DescribeStatus(FileFailureStatus(13)), "The disk is full.");
  EXPECT_EQ(DescribeStatus(FreeSpaceFloorStatus(30)), "Less than the 30 MB the writer keeps free is left on the disk.");
  EXPECT_EQ(DescribeStatus(SStatus(eOK, 15)), "OK");
  EXPECT_EQ(DescribeStatus(eFileClosed), "File Closed");
  EXPECT_EQ(DescribeStatus(eNotCreated), "status 26");
}

TEST(StatusCodes, DefaultStatusIsSuccessWithZeroValues) {
  SStatus s;
  EXPECT_TRUE(s.IsOK());
  EXPECT_EQ(s.m_nValue1, 0);
  EXPECT_EQ(s.m_nValue2, 0);
  EXPECT_FALSE(SStatus(eEndOfFile).IsOK());
}
