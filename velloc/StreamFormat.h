#pragma once

// The tables of the stream record format: record kinds with their minimum
// sizes, command and status sub-types with their size rules, generic message
// codes and module parameter kinds.

#include <cstdint>

namespace velloc {

// Size rules; a positive value is an exact size in 16-bit words.
enum ESizeRule : int {
  kSizeAny = -1,            // any size of at least the record's minimum
  kSizeByMessageCode = -2,  // generic message: checked by its message code
  kSizeByModuleType = -3,   // module parameters: checked by their module type
  kSizeUnknown = -4,        // no rule: refused as not known
  kSizeRefused = -5,        // the code must not be used
  kSizeNotUsed = -6,        // generic status code that is not used
  kSizeNotGeneral = -7,     // generic message code that is not a status code
};

struct SRecordKindInfo {
  char kind;
  const char* recordName;
  uint16_t minWords;
};

struct SSubTypeInfo {
  int code;
  const char* name;        // E_Command / E_Status name, null when it has none
  const char* recordName;  // name of the record layout, null when it has none
  int sizeRule;            // words, or an ESizeRule
};

struct SGenMessageInfo {
  int code;
  const char* name;  // null when the code has no name
  int commandRule;   // words, or an ESizeRule, in a command
  int statusRule;    // the same in a status
};

struct SModuleKindInfo {
  unsigned moduleType;
  const char* recordName;
  uint16_t words;
};

// Null when the kind letter is not a record kind.
const SRecordKindInfo* FindRecordKind(char kind);
// Null when the code is not in the table.
const SSubTypeInfo* FindCommandType(int code);
const SSubTypeInfo* FindStatusType(int code);
const SGenMessageInfo* FindGenMessageCode(int code);
// Module kinds 2 to 5; null for the others (kind 1 has no rule).
const SModuleKindInfo* FindModuleKind(unsigned moduleType);

// Record name used by plain command and status blocks.
inline constexpr const char* kPlainCommandBlock = "StreamCommandBlock";
inline constexpr const char* kPlainStatusBlock = "StreamStatusBlock";

// Index 0-127 of a channel id of the form 10000 + 128 x bank + index; the
// remainder keeps the sign of a negative id.
int ChannelIdToIndex(int channelId);

}  // namespace velloc
