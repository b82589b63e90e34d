/*
 * Decides whether a stream record's size word and type codes match the format tables, writing a
 * reason into the caller's buffer. ValidateStream reads the size and kind letter, sends command
 * and status blocks to their own validators, and checks every other kind against its minimum size.
 * The block validators look up the sub-type and either compare the size with an exact word count
 * or pass the record on to the generic-message or module-parameter check. Reject appends the
 * source id to the reason, Accept writes empty text, and no state is kept between calls.
 */
#include "velloc/RecordValidation.h"

#include <string>

#include "platform/LeBytes.h"
#include "velloc/CodeNames.h"
#include "velloc/RecordFields.h"
#include "velloc/StreamFormat.h"
#include "velloc/TextCopy.h"

namespace velloc {
namespace {

// Smallest size of a generic message in either direction; the status check also compares against
// it to decide whether a not-used code's reason gets the size sentence.
constexpr uint16_t kGenMessageWords = 7;
// The module type read at byte offset 6 lies within these words.
constexpr uint16_t kModuleParamsMinWords = 5;
// Codes outside 1 to 41 are never looked up, so a code that the table lists past this bound, such
// as 48, is still rejected as not known.
constexpr int kLastValidatedMessageCode = 41;

bool Unusable(const void* record, const char* message, int messageLen) {
  return messageLen <= 0 || !message || !record;
}

std::string SourceSuffix(const void* record) {
  return " Source ID = " + std::to_string(SourceId(record));
}

// Takes the reason by value so the source suffix can be appended in place; returning 0 lets each
// caller return its result directly.
int Reject(const void* record, std::string reason, char* message, int messageLen) {
  reason += SourceSuffix(record);
  CopyStringToBuffer(reason, message, messageLen);
  return 0;
}

// Writes empty text rather than leaving the buffer as it was.
int Accept(char* message, int messageLen) {
  CopyStringToBuffer("", message, messageLen);
  return 1;
}

// Signed little-endian word at byte offset 6; ValidateModuleParams reads the same offset unsigned
// as the module type.
int16_t MessageCode(const void* record) { return le::GetI16(record, 6); }

// "StreamCommandBlock (E_Command_Motor_GetStatus)" for plain blocks, else
// the record's own layout name.
std::string LayoutName(const SSubTypeInfo& info, const char* plainBlock) {
  // A null layout name becomes empty text, which never equals the plain block name, so no sub-type
  // name is added.
  std::string layout = info.recordName ? info.recordName : "";
  if (layout == plainBlock && info.name) layout += std::string(" (") + info.name + ")";
  return layout;
}

}  // namespace

int ValidateStream(const void* record, char* message, int messageLen) {
  if (Unusable(record, message, messageLen)) return 0;
  uint16_t size = SizeWords(record);
  if (size < 2) return Reject(record, "buffer is not a legal StreamBase.", message, messageLen);
  char kind = KindLetter(record);
  // Block letters of either case skip the kind table's minimum and go straight to the sub-type
  // validators, which require three words themselves.
  switch (kind) {
    case 'M':
    case 'm':
      return ValidateCommandBlock(record, message, messageLen);
    case 'S':
    case 's':
      return ValidateStatusBlock(record, message, messageLen);
    default:
      break;
  }
  const SRecordKindInfo* info = FindRecordKind(kind);
  if (!info) {
    return Reject(record, std::string("buffer is not a known StreamBase type. cType = ") + kind, message,
                  messageLen);
  }
  // minWords is only a lower bound: an 'h' record of 18 words is rejected as
  // StreamWorkSpaceHeader, while 19 or more words pass.
  if (size < info->minWords) {
    return Reject(record, std::string("buffer is not a legal ") + info->recordName, message, messageLen);
  }
  return Accept(message, messageLen);
}

int ValidateCommandBlock(const void* record, char* message, int messageLen) {
  if (Unusable(record, message, messageLen)) return 0;
  uint16_t size = SizeWords(record);
  if (size < 3) return Reject(record, "buffer is not a legal StreamCommandBlock.", message, messageLen);
  int16_t type = SubType(record);
  const SSubTypeInfo* info = FindCommandType(type);
  // A code missing from the table gets kSizeUnknown and reaches the not-known rejection below, as
  // do listed codes whose rule is kSizeUnknown.
  int rule = info ? info->sizeRule : kSizeUnknown;
  switch (rule) {
    case kSizeRefused:
      return Reject(record, "E_Command_UnKnown should not be used a StreamCommandBlock type.", message, messageLen);
    case kSizeByMessageCode:
      return ValidateCommandGenMessage(record, message, messageLen);
    case kSizeByModuleType:
      return ValidateModuleParams(record, message, messageLen);
    case kSizeAny:
      return Accept(message, messageLen);
    default:
      break;
  }
  // A positive rule can only come from a table entry, so info is non-null here. Type 9 has rule 4:
  // four words pass, five give "buffer is not a legal StreamCommandChannelSelected".
  if (rule > 0) {
    if (size == rule) return Accept(message, messageLen);
    return Reject(record, "buffer is not a legal " + LayoutName(*info, kPlainCommandBlock), message, messageLen);
  }
  return Reject(record, "buffer is not a known StreamCommandBlock type. wCommandType = " + std::to_string(type),
                message, messageLen);
}

int ValidateStatusBlock(const void* record, char* message, int messageLen) {
  if (Unusable(record, message, messageLen)) return 0;
  uint16_t size = SizeWords(record);
  if (size < 3) return Reject(record, "buffer is not a legal StreamStatusBlock.", message, messageLen);
  int16_t type = SubType(record);
  const SSubTypeInfo* info = FindStatusType(type);
  int rule = info ? info->sizeRule : kSizeUnknown;
  // Only the generic message is delegated; the status table has no any-size or refused rule, so
  // type 0 ends at the not-known rejection.
  if (rule == kSizeByMessageCode) return ValidateStatusGenMessage(record, message, messageLen);
  if (rule > 0) {
    if (size == rule) return Accept(message, messageLen);
    return Reject(record, "buffer is not a legal " + LayoutName(*info, kPlainStatusBlock), message, messageLen);
  }
  return Reject(record, "buffer is not a known StreamStatusBlock type. wStatusType = " + std::to_string(type),
                message, messageLen);
}

int ValidateCommandGenMessage(const void* record, char* message, int messageLen) {
  if (Unusable(record, message, messageLen)) return 0;
  uint16_t size = SizeWords(record);
  if (size < kGenMessageWords) {
    return Reject(record, "buffer is not a legal StreamCommandGenMessage.", message, messageLen);
  }
  int16_t code = MessageCode(record);
  // The range test runs first, so a code of 0 or below never reaches the table.
  const SGenMessageInfo* info = code >= 1 && code <= kLastValidatedMessageCode ? FindGenMessageCode(code) : nullptr;
  if (!info) {
    return Reject(record,
                  "buffer is not a known StreamCommandGenMessage type. Message Code = " + std::to_string(code),
                  message, messageLen);
  }
  if (info->commandRule == kSizeAny) return 1;  // accepted; the buffer stays as it was
  // Code 14 has a command rule of 11: an 11-word record passes, and any other size gets the
  // TMDeactivate text on the next line instead of the generic one.
  if (size == info->commandRule) return Accept(message, messageLen);
  if (code == 14) return Reject(record, "buffer is not a legal StreamCommandTMDeactivate", message, messageLen);
  return Reject(record,
                "buffer is not a legal StreamCommandGenMessage. Message Code = " + GenMessageCodeToText(code),
                message, messageLen);
}

int ValidateStatusGenMessage(const void* record, char* message, int messageLen) {
  if (Unusable(record, message, messageLen)) return 0;
  uint16_t size = SizeWords(record);
  if (size < kGenMessageWords) {
    return Reject(record, "buffer is not a legal StreamStatusGenMessage.", message, messageLen);
  }
  int16_t code = MessageCode(record);
  const SGenMessageInfo* info = code >= 1 && code <= kLastValidatedMessageCode ? FindGenMessageCode(code) : nullptr;
  if (!info) {
    return Reject(record,
                  "buffer is not a known StreamStatusGenMessage type. Message Code = " + std::to_string(code),
                  message, messageLen);
  }
  // Built once because several branches below use them.
  const std::string codeText = GenMessageCodeToText(code);
  const std::string sizePart = "buffer is not a legal StreamStatusGenMessage. Message Code = " + codeText;
  switch (info->statusRule) {
    case kSizeAny:
      return 1;  // accepted without a message
    case kSizeNotUsed:
    // These codes are rejected whatever their size; the size only adds text. Code 8 at 7 words
    // gives just the not-used sentence, while code 13 at 9 words gives the not-general sentence,
    // the not-used sentence and the size sentence.
    case kSizeNotGeneral: {
      std::string reason;
      if (info->statusRule == kSizeNotGeneral) {
        reason = "Status message code " + codeText + " is not a general status message code";
      }
      reason += "Status message code " + codeText + " is not used";
      if (size != kGenMessageWords) reason += sizePart;
      return Reject(record, reason, message, messageLen);
    }
    default:
      break;
  }
  // Code 2 has a status rule of 9, so only a 9-word record passes; codes 11 and 16 then get their
  // own rejection text.
  if (size == info->statusRule) return Accept(message, messageLen);
  if (code == 11) return Reject(record, "buffer is not a legal StreamStatusVemoProHWStatus", message, messageLen);
  if (code == 16) return Reject(record, "buffer is not a legal StreamCommandFEBoardConfg", message, messageLen);
  return Reject(record, sizePart, message, messageLen);
}

int ValidateModuleParams(const void* record, char* message, int messageLen) {
  if (Unusable(record, message, messageLen)) return 0;
  uint16_t size = SizeWords(record);
  if (size < kModuleParamsMinWords) {
    return Reject(record, "buffer is not a legal StreamCommandModuleParamsBase.", message, messageLen);
  }
  // Read unsigned, so any value outside the module table, including one with the top bit set,
  // gives the not-known rejection.
  uint16_t moduleType = le::GetU16(record, 6);
  const SModuleKindInfo* info = FindModuleKind(moduleType);
  if (!info) {
    return Reject(record,
                  "buffer is not a known StreamCommandModuleParamsBase type. eModuleType = " +
                      std::to_string(moduleType),
                  message, messageLen);
  }
  // The table size is exact, not a minimum: module type 3 passes only at 22 words.
  if (size == info->words) return Accept(message, messageLen);
  return Reject(record, std::string("buffer is not a legal ") + info->recordName, message, messageLen);
}

}  // namespace velloc
