/*
 * Holds fixed tables of colours, pens, brushes, fonts and cursors as constexpr arrays and exposes
 * each as a span and through an id lookup. Entries whose system field is not eNone carry value 0,
 * since their colour is read from the system colour named. Each table has its own ids, and each
 * lookup scans only its own table.
 */
#include "ui/KVResourceTable.h"

namespace {

using enum ESystemColor;

// Ids are unique within this table. The same ids from 1537 to 1544 recur with equal values among
// the pens and brushes, which separate id spaces allow.
constexpr SColorResource kColors[] = {
    {2, 0, eCaptionText},    {3, 0, eInactiveCaptionText}, {4, 0, eActiveCaption},  {5, 0, eInactiveCaption},
    {257, 0xFFFFFF, eNone},  {259, 0x5C00B9, eNone},       {513, 0x000000, eNone},  {514, 0xDC0000, eNone},
    {769, 0x000000, eNone},  {770, 0xDC0000, eNone},       {1026, 0, eButtonText},  {1027, 0, eButtonFace},
    {1282, 0x7F0000, eNone}, {1283, 0xFFFFFF, eNone},      {1537, 0x0000FF, eNone}, {1538, 0x8F0000, eNone},
    {1539, 0xFF3000, eNone}, {1540, 0xFFCF00, eNone},      {1541, 0x9FFF70, eNone}, {1542, 0x00FFFF, eNone},
    {1543, 0x0060FF, eNone}, {1544, 0x0000BF, eNone},      {2305, 0xFFFFFF, eNone}, {2306, 0x00FF00, eNone},
};

constexpr SPaintResource kPens[] = {
    {518, 0x000000, eNone},  {774, 0x000000, eNone},  {1537, 0x0000FF, eNone}, {1538, 0x8F0000, eNone},
    {1539, 0xFF3000, eNone}, {1540, 0xFFCF00, eNone}, {1541, 0x9FFF70, eNone}, {1542, 0x00FFFF, eNone},
    {1543, 0x0060FF, eNone}, {1544, 0x0000BF, eNone}, {1552, 0xFFFFFF, eNone}, {1553, 0x5C00B9, eNone},
    {2309, 0xFFFFFF, eNone},
};

// Brushes 6 and 7 take their colour from the system, so their value is 0.
constexpr SPaintResource kBrushes[] = {
    {6, 0, eActiveCaption},  {7, 0, eInactiveCaption}, {517, 0x000000, eNone},  {773, 0x000000, eNone},
    {1537, 0x0000FF, eNone}, {1538, 0x8F0000, eNone},  {1539, 0xFF3000, eNone}, {1540, 0xFFCF00, eNone},
    {1541, 0x9FFF70, eNone}, {1542, 0x00FFFF, eNone},  {1543, 0x0060FF, eNone}, {1544, 0x0000BF, eNone},
    {1545, 0xFFFFFF, eNone}, {2049, 0x0000FF, eNone},  {2050, 0x00FF00, eNone}, {2051, 0x000000, eNone},
    {2052, 0xFF0000, eNone}, {2053, 0x808080, eNone},
};

constexpr SFontResource kFonts[] = {
    {1, "MS Sans Serif", 15, 0},    {258, "MS Sans Serif", 6, 0},   {515, "Aharoni", 10, 0},
    {516, "Aharoni", 10, 0},        {771, "Aharoni", 10, 0},        {772, "Aharoni", 10, 0},
    {1025, "MS Sans Serif", 15, 0}, {1281, "MS Sans Serif", 20, 0}, {1793, "Times New Roman", 42, 700},
    {2307, "Aharoni", 10, 0},       {2308, "Aharoni", 12, 0},
};

constexpr SCursorResource kCursors[] = {
    {80, ECursorShape::eHand},
    {81, ECursorShape::eSizeNS},
    {82, ECursorShape::eSizeWE},
};

// T is deduced from the span's element type, so callers pass a span (as the Find functions do)
// rather than a raw array. The search is linear and returns the first entry with the id, or null.
template <class T>
const T* FindById(std::span<const T> table, uint32_t id) {
  for (const T& entry : table) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace

// The arrays have static storage, so these spans stay valid for the whole program.
std::span<const SColorResource> ResourceColors() { return kColors; }
std::span<const SPaintResource> ResourcePens() { return kPens; }
std::span<const SPaintResource> ResourceBrushes() { return kBrushes; }
std::span<const SFontResource> ResourceFonts() { return kFonts; }
std::span<const SCursorResource> ResourceCursors() { return kCursors; }

const SColorResource* FindResourceColor(uint32_t id) { return FindById(ResourceColors(), id); }
const SPaintResource* FindResourcePen(uint32_t id) { return FindById(ResourcePens(), id); }
const SPaintResource* FindResourceBrush(uint32_t id) { return FindById(ResourceBrushes(), id); }
const SFontResource* FindResourceFont(uint32_t id) { return FindById(ResourceFonts(), id); }
const SCursorResource* FindResourceCursor(uint32_t id) { return FindById(ResourceCursors(), id); }
