#pragma once

#include <array>
#include <cstdint>

// The legend that names the units of the segmentation display: a label and
// a box in the unit's pen colour, for units 1, 2, 3, 4 and the unsorted 0.
// The same ids serve the results window and its options dialog.
struct SUnitLegendEntry {
  uint32_t textId;
  uint32_t boxId;
  const char* label;
  int unit;
  uint32_t colourId;  // the resource pool's colour (and pen) of the unit
};

inline constexpr std::array<SUnitLegendEntry, 5> kUnitLegend = {{
    {1070, 1065, "T1:", 1, 1538},
    {1071, 1066, "T2:", 2, 1539},
    {1072, 1067, "T3:", 3, 1540},
    {1073, 1068, "L:", 4, 1541},
    {1074, 1069, "Unsorted:", 0, 1537},
}};
