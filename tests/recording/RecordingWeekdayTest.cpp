#include "recording/RecordingWeekday.h"

#include <gtest/gtest.h>

TEST(RecordingWeekday, TheDateDecidesAndAWordStandsOnlyWithoutOne) {
  const struct {
    int day, month, year;
    uint16_t word, weekday;
  } cases[] = {
      {1, 1, 2020, 4, 4},    // Wednesday, as written
      {1, 1, 2020, 6, 4},    // a word that disagrees with the date
      {5, 3, 2024, 0, 3},    // Tuesday
      {29, 2, 2024, 0, 5},   // Thursday, a leap day
      {1, 3, 2000, 0, 4},    // Wednesday, after a leap day of a 400th year
      {1, 3, 1900, 0, 5},    // Thursday, 1900 has no 29 February
      {31, 12, 1999, 0, 6},  // Friday
      {29, 2, 2023, 3, 3},   // no such day: the word
      {0, 0, 0, 7, 7},       // no date
      {15, 13, 2020, 2, 2},  // no such month
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecordingWeekday(c.day, c.month, c.year, c.word), c.weekday) << c.day << "/" << c.month << "/" << c.year;
}
