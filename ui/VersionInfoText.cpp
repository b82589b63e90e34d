/*
 * Turns the numeric fields of version information into symbolic texts. Flag bits become a " | "
 * list, and OS and file-type codes are looked up in fixed tables. Subtypes are named only for
 * driver and font files. Values without a name fall back to hex or to an "Unknown" text.
 */
#include "ui/VersionInfoText.h"

#include <cstdio>
#include <utility>

namespace {

// The format takes one unsigned value; output longer than the buffer is cut by snprintf.
std::string Hex(const char* format, uint32_t value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Linear search through the table; the first entry whose code matches wins, else unknown is
// returned.
template <size_t N>
const char* NameOf(const std::pair<uint32_t, const char*> (&names)[N], uint32_t value, const char* unknown) {
  for (const auto& [code, name] : names) {
    if (code == value) return name;
  }
  return unknown;
}

}  // namespace

std::string GetFileFlagsText(uint32_t flags) {
  static const char* const kNames[] = {"VS_FF_DEBUG",        "VS_FF_PRERELEASE",   "VS_FF_PATCHED",
                                       "VS_FF_PRIVATEBUILD", "VS_FF_INFOINFERRED", "VS_FF_SPECIALBUILD"};
  std::string text;
  // Bits above the six named ones come first as one hex group, e.g. flags 0x41 give "0x40 |
  // VS_FF_DEBUG".
  if (flags & ~0x3Fu) text = Hex("0x%x", flags & ~0x3Fu);
  for (int bit = 0; bit < 6; ++bit) {
    // kNames is indexed by bit number: bit 0 is VS_FF_DEBUG, bit 5 VS_FF_SPECIALBUILD.
    if (!(flags & (1u << bit))) continue;
    if (!text.empty()) text += " | ";
    text += kNames[bit];
  }
  return text.empty() ? "0" : text;
}

const char* GetFileOSName(uint32_t os) {
  static const std::pair<uint32_t, const char*> kNames[] = {
      {0, "VOS_UNKNOWN"},
      {1, "VOS__WINDOWS16"},
      {2, "VOS__PM16"},
      {3, "VOS__PM32"},
      {4, "VOS__WINDOWS32"},
      {0x10000, "VOS_DOS"},
      {0x10001, "VOS_DOS_WINDOWS16"},
      {0x10004, "VOS_DOS_WINDOWS32"},
      {0x20000, "VOS_OS216"},
      {0x20002, "VOS_OS216_PM16"},
      {0x30000, "VOS_OS232"},
      {0x30003, "VOS_OS232_PM32"},
      {0x40000, "VOS_NT"},
      {0x40004, "VOS_NT_WINDOWS32"},
  };
  return NameOf(kNames, os, "Unknown FileOS");
}

const char* GetFileTypeName(uint32_t type) {
  static const std::pair<uint32_t, const char*> kNames[] = {
      {0, "VFT_UNKNOWN"}, {1, "VFT_APP"}, {2, "VFT_DLL"},        {3, "VFT_DRV"},
      {4, "VFT_FONT"},    {5, "VFT_VXD"}, {7, "VFT_STATIC_LIB"},
  };
  return NameOf(kNames, type, "Unknown FileType");
}

std::string GetFileSubtypeText(uint32_t type, uint32_t subtype) {
  static const char* const kDrivers[] = {"VFT2_UNKNOWN",      "VFT2_DRV_PRINTER", "VFT2_DRV_KEYBOARD",
                                         "VFT2_DRV_LANGUAGE", "VFT2_DRV_DISPLAY", "VFT2_DRV_MOUSE",
                                         "VFT2_DRV_NETWORK",  "VFT2_DRV_SYSTEM",  "VFT2_DRV_INSTALLABLE",
                                         "VFT2_DRV_SOUND",    "VFT2_DRV_COMM",    "VFT2_DRV_INPUTMETHOD"};
  // Entry 0 is null, so font subtype 0 falls to the unknown hex text instead of a name.
  static const char* const kFonts[] = {nullptr, "VFT2_FONT_RASTER", "VFT2_FONT_VECTOR", "VFT2_FONT_TRUETYPE"};
  if (type == 3 || type == 4) {
    const char* name = nullptr;
    if (type == 3 && subtype < std::size(kDrivers)) name = kDrivers[subtype];
    if (type == 4 && subtype < std::size(kFonts)) name = kFonts[subtype];
    // A subtype past the table gives hex, e.g. driver subtype 20 gives "Unknown FileSubtype: 14".
    return name ? std::string("FileSubtype: ") + name : Hex("Unknown FileSubtype: %x", subtype);
  }
  // For other types, e.g. type 1 with subtype 16, the result is ", FileSubtype: 10".
  return subtype == 0 ? std::string() : Hex(", FileSubtype: %x", subtype);
}
