/*
 * Works out the weekday of a recording's date as the map header's word counts it, 1 for Sunday to
 * 7 for Saturday, and falls back to the header's own word when the date is not a real calendar
 * date.
 */
#include "recording/RecordingWeekday.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

uint16_t RecordingWeekday(int day, int month, int year, uint16_t headerWord) {
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year)) return headerWord;
  // Days since a Sunday, counted in the proleptic Gregorian calendar.
  static const int kMonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as the previous year's last months, so the leap day comes at that
  // year's end; e.g. 1 March 2000 gives (2000+500-20+5+2+1) % 7 = 3, so 4, a Wednesday.
  const int y = month < 3 ? year - 1 : year;
  const int sunday0 = (y + y / 4 - y / 100 + y / 400 + kMonthOffset[month - 1] + day) % 7;
  return static_cast<uint16_t>(sunday0 + 1);
}
