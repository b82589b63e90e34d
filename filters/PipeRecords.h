#pragma once

// Records that travel in block pipes: little-endian, packed, one after the
// other with no gap. Every record starts with a u16 size in bytes (even, at
// least 4), its type letter and a source id. This header gives the layouts,
// readers of their fields and builders. Builders fill a byte vector that is
// zeroed first, so a reused vector never carries stale bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/StatusCodes.h"

namespace piperec {

using Bytes = std::vector<uint8_t>;

constexpr int kHeadSize = 4;           // size, type, source id
constexpr int kMaxRecordSize = 65534;  // largest even u16
constexpr int kDataHeaderSize = 14;    // 'd' header before the samples
constexpr int kWorkspaceHeaderSize = 38;
constexpr int kDefinitionHeadSize = 66;
constexpr int kNameOffset = 36;
constexpr int kNameWidth = 30;  // at most 29 characters and a terminator

// Common head.
uint16_t GetSize(const uint8_t* record);
char GetType(const uint8_t* record);
// Sub-type of 'M' and 'S' records (i16 at 4).
int16_t GetSubType(const uint8_t* record);

// 'd': data record.
struct SDataHeader {
  uint16_t number = 0;  // channel number or port code
  uint8_t unit = 0;
  uint32_t timeStamp = 0;
  uint16_t overflows = 0;  // `OveF`: 32-bit wraps of the time stamp
};
// Writes the 14-byte header of a record of sampleCount samples; 30 when the
// record would exceed the largest record size.
EStatusCode WriteDataHeader(uint8_t* header, const SDataHeader& fields, size_t sampleCount);
SDataHeader ReadDataHeader(const uint8_t* record);
size_t GetSampleCount(const uint8_t* record);  // (Size - 14) / 2
EStatusCode BuildDataRecord(Bytes& out, const SDataHeader& fields, const int16_t* samples, size_t count);

// 'h': workspace header (38 bytes).
struct SWorkspaceHeader {
  uint16_t channelCount = 0;  // channel definitions that follow (channels and ports)
  std::string programName;    // 10 characters, not terminated
  uint8_t version[4] = {0, 0, 0, 0};
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Program name and version bytes of a header built from an old-format map header.
constexpr std::string_view kOldFormatProgramName = "Quenby.exe";
constexpr uint8_t kOldFormatVersion[4] = {6, 6, 0, 0};
void BuildWorkspaceHeader(Bytes& out, const SWorkspaceHeader& fields);
SWorkspaceHeader ReadWorkspaceHeader(const uint8_t* record);

// Channel definitions: a 66-byte head and a tail per kind.
enum class EChannelKind : uint8_t {
  Continuous = 1,       // 'C'
  Level = 2,            // 'L'
  WindowDiscrim = 3,    // 'W'
  ExternalTrigger = 4,  // 'E'
  Digital = 5,          // 'D'
  Port = 6,             // 'P'
};
constexpr uint16_t kFlagKindMask = 0x0F;
constexpr uint16_t kFlagExternal = 0x10;
constexpr uint16_t kFlagSaved = 0x20;

char TypeOfKind(EChannelKind kind);
uint16_t DefinitionSize(EChannelKind kind);  // 78, 90, 98, 80, 68, 70

struct SDefinitionHead {
  uint16_t number = 0;
  bool external = false;  // the saved bit is always set
  uint16_t sourceChannelId = 0;
  double samplingRate = 0.0;  // Hz
  std::string name;           // cut to 29 characters
};
struct SDefinitionHeadRead {
  char type = 0;
  uint16_t number = 0;
  uint16_t flags = 0;
  uint16_t sourceChannelId = 0;
  double samplingRate = 0.0;
  std::string units;
  std::string name;
};
SDefinitionHeadRead ReadDefinitionHead(const uint8_t* record);

struct SContinuousTail {
  uint8_t channelMode = 0;
  uint16_t blockSize = 0;
  float bitResolution = 0, gain = 0;
};
struct SLevelTail {
  uint16_t blockSize = 0;
  uint8_t levelType = 0;
  int16_t preSamples = 0;
  float preTime = 0, postTime = 0;  // ms
  uint16_t levelValue = 0;
  float bitResolution = 0, gain = 0;
};
struct SWindowTail {
  uint16_t blockSize = 0;
  uint8_t windowFlags[3] = {0, 0, 0};
  uint16_t windowPoints[9] = {};
  float timeBefore = 0, timeAfter = 0;  // ms
};
struct STriggerTail {
  uint16_t blockSize = 0;
  uint16_t triggerSource = 0;
  int16_t preSamples = 0;
  float timeBefore = 0, timeAfter = 0;  // ms
};

void BuildContinuousDefinition(Bytes& out, const SDefinitionHead& head, const SContinuousTail& tail);
void BuildLevelDefinition(Bytes& out, const SDefinitionHead& head, const SLevelTail& tail);
void BuildWindowDefinition(Bytes& out, const SDefinitionHead& head, const SWindowTail& tail);
void BuildTriggerDefinition(Bytes& out, const SDefinitionHead& head, const STriggerTail& tail);
void BuildDigitalDefinition(Bytes& out, const SDefinitionHead& head);
void BuildPortDefinition(Bytes& out, const SDefinitionHead& head);

SContinuousTail ReadContinuousTail(const uint8_t* record);
SLevelTail ReadLevelTail(const uint8_t* record);
SWindowTail ReadWindowTail(const uint8_t* record);
STriggerTail ReadTriggerTail(const uint8_t* record);

// 'T': compact digital channel, sized twice the map-file record it comes from.
// The name (at most 29 characters) ends inside the record. 67 when the size
// is not between 28 and 65534 bytes.
EStatusCode BuildCompactDigitalDefinition(Bytes& out, uint16_t number, double samplingRate, std::string_view name,
                                          size_t mapRecordLength);
constexpr int kCompactNameOffset = 26;
constexpr int kCompactSizeCopyOffset = 56;

// System records 'M' 3 (start of saving), 'M' 4 (stop), 'M' 5 (display text).
constexpr int16_t kStartOfSaving = 3;
constexpr int16_t kStopOfSaving = 4;
constexpr int16_t kDisplayText = 5;
// 30 when the name does not fit one record.
EStatusCode BuildStartOfSaving(Bytes& out, double startTime, std::string_view outputName);
void BuildStopOfSaving(Bytes& out, double endTime);
EStatusCode BuildDisplayText(Bytes& out, std::string_view text);
// A statistics text of a detection stage as an 'M' 5 record of at most
// maxSize bytes (the text is cut to fit): an odd-length text ends with a
// terminator, an even-length one with a line feed and a terminator.
void BuildStatisticsRecord(Bytes& out, std::string_view text, size_t maxSize);
double ReadSavingTime(const uint8_t* record);  // start or end time at 6
std::string ReadStartOfSavingName(const uint8_t* record);
std::string ReadDisplayText(const uint8_t* record);

// A stream record of a map file's 'E' block (size in 16-bit words) as a pipe
// record (size in bytes). 3 when the size word is below 2 or the record does
// not lie inside the available bytes.
EStatusCode BuildRecordingMessage(Bytes& out, const uint8_t* streamRecord, size_t availableBytes);

}  // namespace piperec
