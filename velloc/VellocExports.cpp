// The exported functions of libvelloc.so. No exception leaves an export:
// each body answers with its own failure result instead.

#include <cstdio>
#include <cstring>
#include <string>

#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/RecordAccess.h"
#include "velloc/RecordValidation.h"
#include "velloc/TempFileName.h"
#include "velloc/TextCopy.h"
#include "velloc/Velloc.h"

namespace {

// Failure result of the table exports; GetCommandsCount answers 0 instead, and the record exports
// answer 0 or eReturnNullRecord.
constexpr int32_t kAbsent = -1;

// The library's one table object, built on first use and freed at unload.
velloc::CCommandTables& Tables() {
  // A function-local static is built once, thread-safely, on the first call, so every export sees
  // finished tables.
  static velloc::CCommandTables tables;
  return tables;
}

// Copies a table text: at most textLen - 1 characters and a terminator;
// nothing is written for an absent row or an unusable buffer.
int32_t CopyTableText(const std::string* source, char* text, int32_t textLen) {
  // A null source (no such row) and a refused buffer both give kAbsent; otherwise the copy,
  // possibly cut short, gives 1.
  if (!source || !velloc::CopyStringToBuffer(*source, text, textLen)) return kAbsent;
  return 1;
}

}  // namespace

extern "C" {

int32_t GetCommandsCount(void) {
  try {
    // The number of rows in the command table; an exception reads as an empty table.
    return static_cast<int32_t>(Tables().SelectTable(velloc::CCommandTables::kCommandTable)->size());
  } catch (...) {
    return 0;
  }
}

int32_t GetCommandByIdx(int32_t index) {
  try {
    return Tables().CommandByIndex(index);
  } catch (...) {
    return kAbsent;
  }
}

// Copies the description of the command row with this id, or returns kAbsent when no row has it.
int32_t GetCommandDiscription(int32_t id, char* text, int32_t textLen) {
  try {
    const velloc::SCommandTableEntry* entry = Tables().FindCommand(id);
    return CopyTableText(entry ? &entry->description : nullptr, text, textLen);
  } catch (...) {
    return kAbsent;
  }
}

int32_t GetCommandAbriviation(int32_t id, char* text, int32_t textLen) {
  try {
    const velloc::SCommandTableEntry* entry = Tables().FindCommand(id);
    return CopyTableText(entry ? &entry->abbreviation : nullptr, text, textLen);
  } catch (...) {
    return kAbsent;
  }
}

int32_t GetCommandStatus(int32_t id) {
  try {
    return Tables().LookupStatus(velloc::CCommandTables::kCommandTable, id);
  } catch (...) {
    return kAbsent;
  }
}

// Writes the command table itself, whereas EnableCommand and the other Enable exports write the
// override tables keyed by command type, status type or message code.
int32_t SetCommandStatus(int32_t id, bool status) {
  try {
    return Tables().SetStatus(velloc::CCommandTables::kCommandTable, id, status);
  } catch (...) {
    return kAbsent;
  }
}

int32_t EnableCommand(int32_t commandType, bool enabled) {
  try {
    return Tables().SetStatus(velloc::CCommandTables::kCommandTypeOverrides, commandType, enabled);
  } catch (...) {
    return kAbsent;
  }
}

int32_t EnableStatus(int32_t statusType, bool enabled) {
  try {
    return Tables().SetStatus(velloc::CCommandTables::kStatusTypeOverrides, statusType, enabled);
  } catch (...) {
    return kAbsent;
  }
}

int32_t EnableStatusGenMessageCode(int32_t messageCode, bool enabled) {
  try {
    return Tables().SetStatus(velloc::CCommandTables::kMessageCodeOverrides, messageCode, enabled);
  } catch (...) {
    return kAbsent;
  }
}

// The Is...Enabled exports pass through whatever LookupStatus reports for the matching override
// table.
int32_t IsCommandEnabled(int32_t commandType) {
  try {
    return Tables().LookupStatus(velloc::CCommandTables::kCommandTypeOverrides, commandType);
  } catch (...) {
    return kAbsent;
  }
}

int32_t IsStatusEnabled(int32_t statusType) {
  try {
    return Tables().LookupStatus(velloc::CCommandTables::kStatusTypeOverrides, statusType);
  } catch (...) {
    return kAbsent;
  }
}

int32_t IsStatusGenMessageCodeEnabled(int32_t messageCode) {
  try {
    return Tables().LookupStatus(velloc::CCommandTables::kMessageCodeOverrides, messageCode);
  } catch (...) {
    return kAbsent;
  }
}

int32_t IsValidStream(const void* record, char* message, int32_t messageLen) {
  try {
    return velloc::ValidateStream(record, message, messageLen);
  } catch (...) {
    return 0;
  }
}

int32_t GetStreamType(const void* record, int32_t* streamType) {
  try {
    return velloc::ReadStreamType(record, streamType);
  } catch (...) {
    return 0;
  }
}

ReturnStatues GetWParameter(const void* record, int32_t* value) {
  try {
    return static_cast<ReturnStatues>(velloc::ReadWParameter(record, value));
  } catch (...) {
    // An exception maps to eReturnNullRecord (0), the same value a null record gives, so callers
    // see 0 as plain failure.
    return eReturnNullRecord;
  }
}

ReturnStatues GetLParameter(const void* record, int32_t* value) {
  try {
    return static_cast<ReturnStatues>(velloc::ReadLParameter(record, value));
  } catch (...) {
    return eReturnNullRecord;
  }
}

int32_t GetMesCode(const void* record, int32_t* code) {
  try {
    return velloc::ReadMessageCode(record, code);
  } catch (...) {
    return 0;
  }
}

int32_t GetChannelNum(const void* record, int32_t* channel) {
  try {
    return velloc::ReadChannelNumber(record, channel);
  } catch (...) {
    return 0;
  }
}

int32_t GetMessageStrings(const void* record, uint32_t timeStamp, char* text, int32_t textLen) {
  try {
    // The buffer is checked before the record, so a null record with a bad buffer reports
    // kRenderUnusableBuffer.
    if (textLen < 1 || !text) return velloc::kRenderUnusableBuffer;
    if (!record) return velloc::kRenderNullRecord;
    std::string lines;
    int result = velloc::RenderMessageText(Tables(), record, timeStamp, lines);
    // Only a finished render is copied; otherwise text is left untouched, and long output is cut
    // at textLen - 1 characters.
    if (result == velloc::kRenderDone) velloc::CopyStringToBuffer(lines, text, textLen);
    return result;
  } catch (...) {
    return velloc::kRenderNothing;
  }
}

int32_t GetMessageArray(const void* record, uint32_t timeStamp, double* values, int32_t valueCount,
                        SFieldNameArray* names, int32_t nameCount) {
  try {
    // Argument checks are left to RenderMessageArray, unlike GetMessageStrings, which checks its
    // buffer and record here.
    return velloc::RenderMessageArray(Tables(), record, timeStamp, values, valueCount, names, nameCount);
  } catch (...) {
    return velloc::kRenderNothing;
  }
}

const char* RetrieveVelloc(const char* pathName, const char* prefix) {
  static const char kError[] = "ERROR";
  // The 272-byte result buffer, one per calling thread.
  thread_local char retrieveBuffer[272];
  try {
    // A null argument skips file creation, leaving name empty so the call ends with "ERROR".
    std::string name = pathName && prefix ? velloc::MakeTempFileName(pathName, prefix) : std::string();
    // The name must fit with its terminator: at most 271 characters, since a 272-character name
    // would need 273 bytes.
    if (!name.empty() && name.size() < sizeof retrieveBuffer) {
      // Copying size() + 1 bytes also takes the terminating zero.
      std::memcpy(retrieveBuffer, name.c_str(), name.size() + 1);
      return retrieveBuffer;
    }
    // A name longer than the buffer is refused; its file is not kept.
    if (!name.empty()) std::remove(name.c_str());
  } catch (...) {
  }
  // sizeof kError includes the terminator, so the buffer holds a complete "ERROR" string; an
  // exception also ends here.
  std::memcpy(retrieveBuffer, kError, sizeof kError);
  return retrieveBuffer;
}

}  // extern "C"
