#pragma once

#include <cstdint>
#include <string>

// Texts of the fields of a program's version information.

// "0x%x" of the bits above 0x3F, then the names of the set flags, joined by
// " | "; "0" when no bit is set.
std::string GetFileFlagsText(uint32_t flags);
// "VOS_NT_WINDOWS32" and the other operating-system names; "Unknown FileOS".
const char* GetFileOSName(uint32_t os);
// "VFT_APP" and the other file types; "Unknown FileType".
const char* GetFileTypeName(uint32_t type);
// The subtype of driver (3) and font (4) files by name; other types give ""
// for 0 and ", FileSubtype: %x" otherwise.
std::string GetFileSubtypeText(uint32_t type, uint32_t subtype);
