#pragma once

#include <cstdint>

// The weekday of a recording as the map format's header word has it (1 =
// Sunday .. 7 = Saturday): the weekday of its date when that is a calendar
// date (a recording program may have written a word that disagrees with
// it), else the header's word as it stands.
uint16_t RecordingWeekday(int day, int month, int year, uint16_t headerWord);
