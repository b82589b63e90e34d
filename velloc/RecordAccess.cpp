/*
 * Reads header-level facts from raw little-endian records, all under one result scheme.
 * StreamTypeOf maps the sub-type of an 'M' or 'S' record to a stream type, with 0 meaning none.
 * Each public reader checks null first, then the stream type, then whether that stream type has
 * the field and the record's size covers it. Generic-message fields go through ReadGenMessageField
 * and channel numbers through StoreI16.
 */
#include "velloc/RecordAccess.h"

#include "platform/LeBytes.h"
#include "velloc/RecordFields.h"
#include "velloc/StreamCodes.h"

namespace velloc {
namespace {

// Result codes of the public readers, as listed in the header.
constexpr int kNullRecord = 0;
constexpr int kDone = 1;
constexpr int kNoStreamType = 2;
constexpr int kNoSuchField = 3;

// The stream type, or 0 when the record has none. Only upper-case kinds
// count, and the sub-type must lie inside the record.
int32_t StreamTypeOf(const void* record) {
  char kind = KindLetter(record);
  if ((kind != 'M' && kind != 'S') || !RecordCovers(record, 4, 2)) return 0;
  int16_t type = SubType(record);
  // Statuses have two stream types. Every other status sub-type gives 0, so the readers return
  // kNoStreamType for it.
  if (kind == 'S') {
    if (type == E_Status_Generic_Message) return kStreamStatusGenMessage;
    if (type == E_Status_Stim_Status) return kStreamStatusStim;
    return 0;
  }
  switch (type) {
    case E_Command_Generic_Message: return kStreamCommandGenMessage;
    // Three command sub-types share one stream type. ReadChannelNumber is the only place that
    // tells them apart again.
    case E_Command_Stim_Start:
    case E_Command_SET_CHANNEL_FEATURE:
    case E_Command_START_DETECTION: return kStreamCommandChannel;
    case E_Command_Stim_Stop: return kStreamCommandStimStop;
    case E_Command_Module_Params: return kStreamCommandModuleParams;
    case E_Command_Set_Channel_State: return kStreamCommandChannelState;
    case E_Command_Telvex_ChannelChange: return kStreamCommandLevelLine;
    case E_Command_Telvex_TemplMatchTemplChange: return kStreamCommandTemplate;
    case E_Command_Telvex_TemplMatchSpikesSelector: return kStreamCommandSpikesSelector;
    default: return 0;
  }
}

bool IsGenMessage(int32_t streamType) {
  return streamType == kStreamStatusGenMessage || streamType == kStreamCommandGenMessage;
}

// Stores the i16 at offset (sign-extended) when the record holds it.
int StoreI16(const void* record, size_t offset, int32_t* out) {
  if (!RecordCovers(record, offset, 2)) return kNoSuchField;
  *out = le::GetI16(record, offset);
  return kDone;
}

// Field reader shared by the generic-message fields.
template <typename Read>
int ReadGenMessageField(const void* record, int32_t* out, size_t offset, size_t width, Read read) {
  // The checks run in a fixed order: null, stream type, then kind and bounds. So a stimulation
  // status, which has a stream type but is not a generic message, yields kNoSuchField rather than
  // kNoStreamType.
  if (!record) return kNullRecord;
  int32_t streamType = StreamTypeOf(record);
  if (!streamType) return kNoStreamType;
  if (!IsGenMessage(streamType) || !RecordCovers(record, offset, width)) return kNoSuchField;
  *out = read(record, offset);
  return kDone;
}

}  // namespace

int ReadStreamType(const void* record, int32_t* streamType) {
  if (!record) return kNullRecord;
  int32_t type = StreamTypeOf(record);
  if (!type) return kNoStreamType;
  *streamType = type;
  return kDone;
}

int ReadWParameter(const void* record, int32_t* value) {
  // WParam is the i16 at 12, sign-extended, so a stored -2 reads as -2 in the int32. LParam is the
  // full i32 at 8.
  return ReadGenMessageField(record, value, 12, 2, [](const void* r, size_t o) -> int32_t { return le::GetI16(r, o); });
}

int ReadLParameter(const void* record, int32_t* value) {
  return ReadGenMessageField(record, value, 8, 4, [](const void* r, size_t o) { return le::GetI32(r, o); });
}

int ReadMessageCode(const void* record, int32_t* code) {
  if (!record) return kNullRecord;
  int32_t streamType = StreamTypeOf(record);
  if (!streamType) return kNoStreamType;
  // Generic messages keep their code as a signed i16 at 6.
  if (IsGenMessage(streamType)) return StoreI16(record, 6, code);
  // The module-parameters code is read unsigned, so a stored 65535 stays 65535. The
  // generic-message path would read the same bytes as -1.
  if (streamType == kStreamCommandModuleParams) {
    // The module type (u16 at 6) is the code of a module-parameters record.
    if (!RecordCovers(record, 6, 2)) return kNoSuchField;
    *code = le::GetU16(record, 6);
    return kDone;
  }
  return kNoSuchField;
}

int ReadChannelNumber(const void* record, int32_t* channel) {
  if (!record) return kNullRecord;
  int32_t streamType = StreamTypeOf(record);
  if (!streamType) return kNoStreamType;
  switch (streamType) {
    case kStreamStatusGenMessage:
    case kStreamCommandGenMessage:
      // Generic messages carry no channel field.
      return kNoSuchField;
    case kStreamCommandModuleParams:
      return StoreI16(record, 10, channel);
    case kStreamCommandChannel:
      // Start detection keeps its channel after the enable flag and duration.
      return StoreI16(record, SubType(record) == E_Command_START_DETECTION ? 12 : 6, channel);
    default:
      // Every other stream type, stimulation statuses included, keeps the channel as an i16 at 6.
      return StoreI16(record, 6, channel);
  }
}

}  // namespace velloc
