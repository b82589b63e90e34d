#pragma once

// Classification of a record into a stream type and reading of single
// fields. Results: 0 null record, 1 stored, 2 the record has no stream type,
// 3 its stream type has no such field (or the field lies beyond the record's
// size). Outputs are written only on success.

#include <cstdint>

namespace velloc {

// Stream types of the records that have one.
enum EStreamType : int32_t {
  kStreamStatusGenMessage = 2,
  kStreamStatusStim = 7,
  kStreamCommandGenMessage = 102,
  kStreamCommandChannel = 103,  // stimulation start, channel feature, start detection
  kStreamCommandStimStop = 104,
  kStreamCommandModuleParams = 108,
  kStreamCommandChannelState = 109,
  kStreamCommandLevelLine = 110,
  kStreamCommandTemplate = 119,
  kStreamCommandSpikesSelector = 154,
};

int ReadStreamType(const void* record, int32_t* streamType);
int ReadWParameter(const void* record, int32_t* value);
int ReadLParameter(const void* record, int32_t* value);
int ReadMessageCode(const void* record, int32_t* code);
int ReadChannelNumber(const void* record, int32_t* channel);

}  // namespace velloc
