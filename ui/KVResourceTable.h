#pragma once

#include <cstdint>
#include <span>

// The ids and values of the shared drawing resources. Each kind has its own
// ids, so one number may name a colour, a pen and a brush at once. Colours
// are 0x00BBGGRR values; every pen is solid and 1 pixel wide.

// Colours read from the system when the pool is made.
enum class ESystemColor {
  eNone,
  eCaptionText,
  eInactiveCaptionText,
  eActiveCaption,
  eInactiveCaption,
  eButtonText,
  eButtonFace,
};

struct SColorResource {
  uint32_t id;
  uint32_t value;  // when system is eNone
  ESystemColor system;
};

// Pens and brushes: a fixed colour, or (brushes 6 and 7) a system colour.
struct SPaintResource {
  uint32_t id;
  uint32_t value;
  ESystemColor system;
};

struct SFontResource {
  uint32_t id;
  const char* faceName;  // as the program's windows name it
  int height;            // cell height in pixels
  int weight;            // 0 normal, 700 bold
};

enum class ECursorShape { eHand, eSizeNS, eSizeWE };

struct SCursorResource {
  uint32_t id;
  ECursorShape shape;
};

std::span<const SColorResource> ResourceColors();
std::span<const SPaintResource> ResourcePens();
std::span<const SPaintResource> ResourceBrushes();
std::span<const SFontResource> ResourceFonts();
std::span<const SCursorResource> ResourceCursors();

// Null when the kind has no such id.
const SColorResource* FindResourceColor(uint32_t id);
const SPaintResource* FindResourcePen(uint32_t id);
const SPaintResource* FindResourceBrush(uint32_t id);
const SFontResource* FindResourceFont(uint32_t id);
const SCursorResource* FindResourceCursor(uint32_t id);
