#pragma once

// Rendering of one command or status record (size in 16-bit words) as text
// lines or as lines of numbers, filtered by the command tables.

#include <cstdint>
#include <string>

#include "velloc/Velloc.h"

namespace velloc {

class CCommandTables;

// Results shared by both renderers.
enum ERenderResult : int {
  kRenderNullRecord = 0,
  kRenderDone = 1,
  kRenderNothing = 2,
  kRenderUnusableBuffer = 4,
  kRenderArrayTooSmall = 5,
};

// Lines of the record into `text` (kRenderDone), or kRenderNothing. The
// record must not be null.
int RenderMessageText(const CCommandTables& tables, const void* record, uint32_t timeStamp, std::string& text);

// GetMessageArray with the library's tables given.
int RenderMessageArray(const CCommandTables& tables, const void* record, uint32_t timeStamp, double* values,
                       int valueCount, SFieldNameArray* names, int nameCount);

// Lines of a table id are produced only when its row is on (status 1); a
// missing row counts as off.
bool RowIsOn(const CCommandTables& tables, int id);

}  // namespace velloc
