/*
 * Encodes and decodes the packed little-endian pipe records through the le helpers at fixed
 * offsets. Most builders start with StartRecord, which zeroes the vector to the final size and
 * writes the size and type letter; definition builders then add the common head through
 * StartDefinition before their tail. Data records and recording messages assemble their bytes
 * directly. Readers take a pointer to a record's first byte and read fixed offsets, so the caller
 * must make sure the whole layout is present.
 */
#include "filters/PipeRecords.h"

#include <algorithm>
#include <cstring>

#include "platform/LeBytes.h"

namespace piperec {

namespace {

// Zeroes `out` to `size` bytes and writes the common head.
uint8_t* StartRecord(Bytes& out, size_t size, char type) {
  // assign both sizes and zeroes the vector, so the source id at byte 3 and every unwritten field
  // read as 0.
  out.assign(size, 0);
  le::PutU16(out.data(), 0, static_cast<uint16_t>(size));
  le::PutU8(out.data(), 2, static_cast<uint8_t>(type));
  return out.data();
}

uint8_t* StartSystemRecord(Bytes& out, size_t size, int16_t subType) {
  uint8_t* r = StartRecord(out, size, 'M');
  le::PutI16(r, 4, subType);
  return r;
}

uint8_t* StartDefinition(Bytes& out, EChannelKind kind, const SDefinitionHead& head) {
  uint8_t* r = StartRecord(out, DefinitionSize(kind), TypeOfKind(kind));
  // The kind number fills the low four bits (kFlagKindMask) and the saved bit is always added: a
  // Level definition gets 2 | 0x20 = 0x22, or 0x32 when external.
  uint16_t flags = static_cast<uint16_t>(kind) | kFlagSaved;
  if (head.external) flags |= kFlagExternal;
  le::PutU16(r, 4, head.number);
  le::PutU16(r, 6, flags);
  le::PutU16(r, 8, head.sourceChannelId);
  le::PutF64(r, 18, head.samplingRate);
  // Bytes 10 to 17, between the source id and the rate, stay zero.
  le::PutText(r, 26, 10, "VOLT");
  le::PutText(r, kNameOffset, kNameWidth, head.name);
  return r;
}

// Adds 1 only to odd sizes, so 15 becomes 16 and 16 stays 16, keeping record sizes even.
size_t RoundUpEven(size_t n) { return n + (n & 1); }

}  // namespace

uint16_t GetSize(const uint8_t* record) { return le::GetU16(record, 0); }
char GetType(const uint8_t* record) { return static_cast<char>(record[2]); }
int16_t GetSubType(const uint8_t* record) { return le::GetI16(record, 4); }

EStatusCode WriteDataHeader(uint8_t* header, const SDataHeader& fields, size_t sampleCount) {
  // The largest allowed count is (65534 - 14) / 2 = 32760, so the u16 size field can never wrap; a
  // refusal leaves the header untouched.
  if (sampleCount > (kMaxRecordSize - kDataHeaderSize) / 2) return eNoEnoughSpaceInBuffer;
  std::memset(header, 0, kDataHeaderSize);
  le::PutU16(header, 0, static_cast<uint16_t>(kDataHeaderSize + 2 * sampleCount));
  le::PutU8(header, 2, 'd');
  le::PutU16(header, 4, fields.number);
  le::PutU8(header, 6, fields.unit);
  le::PutU32(header, 8, fields.timeStamp);
  le::PutU16(header, 12, fields.overflows);
  return eOK;
}

SDataHeader ReadDataHeader(const uint8_t* record) {
  SDataHeader h;
  h.number = le::GetU16(record, 4);
  h.unit = le::GetU8(record, 6);
  h.timeStamp = le::GetU32(record, 8);
  h.overflows = le::GetU16(record, 12);
  return h;
}

size_t GetSampleCount(const uint8_t* record) {
  const uint16_t size = GetSize(record);
  // A size below the 14-byte header gives 0 instead of wrapping, and an odd extra byte is dropped:
  // size 19 gives 2 samples.
  return size < kDataHeaderSize ? 0 : (size - kDataHeaderSize) / 2u;
}

EStatusCode BuildDataRecord(Bytes& out, const SDataHeader& fields, const int16_t* samples, size_t count) {
  uint8_t header[kDataHeaderSize];
  const EStatusCode rc = WriteDataHeader(header, fields, count);
  if (rc != eOK) return rc;
  // The header is copied first, then resize zero-fills the sample area before each sample is
  // written at 14 + 2i.
  out.assign(header, header + kDataHeaderSize);
  out.resize(kDataHeaderSize + 2 * count);
  for (size_t i = 0; i < count; ++i) le::PutI16(out.data(), kDataHeaderSize + 2 * i, samples[i]);
  return eOK;
}

void BuildWorkspaceHeader(Bytes& out, const SWorkspaceHeader& fields) {
  uint8_t* r = StartRecord(out, kWorkspaceHeaderSize, 'h');
  le::PutU16(r, 4, fields.channelCount);
  // Names longer than 10 bytes are cut, and shorter ones leave zeros after them.
  std::memcpy(r + 6, fields.programName.data(), std::min<size_t>(fields.programName.size(), 10));
  std::memcpy(r + 16, fields.version, 4);
  le::PutU16(r, 20, fields.year);
  le::PutU8(r, 22, fields.month);
  le::PutU8(r, 23, fields.day);
  le::PutU8(r, 24, fields.hour);
  le::PutU8(r, 25, fields.minute);
  le::PutU8(r, 26, fields.second);
  // Byte 27 always gets the u16 value 1; ReadWorkspaceHeader does not read it back.
  le::PutU16(r, 27, 1);
}

SWorkspaceHeader ReadWorkspaceHeader(const uint8_t* record) {
  SWorkspaceHeader h;
  h.channelCount = le::GetU16(record, 4);
  h.programName = le::GetText(record, 6, 10);
  std::memcpy(h.version, record + 16, 4);
  h.year = le::GetU16(record, 20);
  h.month = record[22];
  h.day = record[23];
  h.hour = record[24];
  h.minute = record[25];
  h.second = record[26];
  return h;
}

char TypeOfKind(EChannelKind kind) {
  switch (kind) {
    case EChannelKind::Continuous:
      return 'C';
    case EChannelKind::Level:
      return 'L';
    case EChannelKind::WindowDiscrim:
      return 'W';
    case EChannelKind::ExternalTrigger:
      return 'E';
    case EChannelKind::Digital:
      return 'D';
    case EChannelKind::Port:
      return 'P';
  }
  // A kind value outside the enum gives 0.
  return 0;
}

// Each size is the 66-byte head plus the kind's tail. Continuous, for example, ends with the gain
// at 74 to 77, giving 78.
uint16_t DefinitionSize(EChannelKind kind) {
  switch (kind) {
    case EChannelKind::Continuous:
      return 78;
    case EChannelKind::Level:
      return 90;
    case EChannelKind::WindowDiscrim:
      return 98;
    case EChannelKind::ExternalTrigger:
      return 80;
    case EChannelKind::Digital:
      return 68;
    case EChannelKind::Port:
      return 70;
  }
  return 0;
}

SDefinitionHeadRead ReadDefinitionHead(const uint8_t* record) {
  SDefinitionHeadRead h;
  h.type = GetType(record);
  h.number = le::GetU16(record, 4);
  h.flags = le::GetU16(record, 6);
  h.sourceChannelId = le::GetU16(record, 8);
  h.samplingRate = le::GetF64(record, 18);
  h.units = le::GetText(record, 26, 10);
  h.name = le::GetText(record, kNameOffset, kNameWidth);
  return h;
}

void BuildContinuousDefinition(Bytes& out, const SDefinitionHead& head, const SContinuousTail& tail) {
  uint8_t* r = StartDefinition(out, EChannelKind::Continuous, head);
  // Byte 67 is padding, so blockSize starts at 68.
  le::PutU8(r, 66, tail.channelMode);
  le::PutU16(r, 68, tail.blockSize);
  le::PutF32(r, 70, tail.bitResolution);
  le::PutF32(r, 74, tail.gain);
}

void BuildLevelDefinition(Bytes& out, const SDefinitionHead& head, const SLevelTail& tail) {
  uint8_t* r = StartDefinition(out, EChannelKind::Level, head);
  le::PutU16(r, 66, tail.blockSize);
  le::PutU8(r, 68, tail.levelType);
  le::PutI16(r, 70, tail.preSamples);
  le::PutF32(r, 72, tail.preTime);
  le::PutF32(r, 76, tail.postTime);
  le::PutU16(r, 80, tail.levelValue);
  le::PutF32(r, 82, tail.bitResolution);
  le::PutF32(r, 86, tail.gain);
}

void BuildWindowDefinition(Bytes& out, const SDefinitionHead& head, const SWindowTail& tail) {
  uint8_t* r = StartDefinition(out, EChannelKind::WindowDiscrim, head);
  le::PutU16(r, 66, tail.blockSize);
  // The flags fill 68 to 70 and byte 71 is padding. The nine points take 72 to 89, and the two
  // times end the 98-byte record.
  for (int i = 0; i < 3; ++i) le::PutU8(r, 68 + i, tail.windowFlags[i]);
  for (int i = 0; i < 9; ++i) le::PutU16(r, 72 + 2 * i, tail.windowPoints[i]);
  le::PutF32(r, 90, tail.timeBefore);
  le::PutF32(r, 94, tail.timeAfter);
}

void BuildTriggerDefinition(Bytes& out, const SDefinitionHead& head, const STriggerTail& tail) {
  uint8_t* r = StartDefinition(out, EChannelKind::ExternalTrigger, head);
  le::PutU16(r, 66, tail.blockSize);
  le::PutU16(r, 68, tail.triggerSource);
  le::PutI16(r, 70, tail.preSamples);
  le::PutF32(r, 72, tail.timeBefore);
  le::PutF32(r, 76, tail.timeAfter);
}

void BuildDigitalDefinition(Bytes& out, const SDefinitionHead& head) {
  StartDefinition(out, EChannelKind::Digital, head);  // `DigitalChannelType` at 66 stays 0
}

void BuildPortDefinition(Bytes& out, const SDefinitionHead& head) {
  uint8_t* r = StartDefinition(out, EChannelKind::Port, head);
  le::PutU8(r, 66, 2);
  le::PutU16(r, 68, 0xFFFF);
}

SContinuousTail ReadContinuousTail(const uint8_t* record) {
  return {le::GetU8(record, 66), le::GetU16(record, 68), le::GetF32(record, 70), le::GetF32(record, 74)};
}

SLevelTail ReadLevelTail(const uint8_t* record) {
  SLevelTail t;
  t.blockSize = le::GetU16(record, 66);
  t.levelType = le::GetU8(record, 68);
  t.preSamples = le::GetI16(record, 70);
  t.preTime = le::GetF32(record, 72);
  t.postTime = le::GetF32(record, 76);
  t.levelValue = le::GetU16(record, 80);
  t.bitResolution = le::GetF32(record, 82);
  t.gain = le::GetF32(record, 86);
  return t;
}

SWindowTail ReadWindowTail(const uint8_t* record) {
  SWindowTail t;
  t.blockSize = le::GetU16(record, 66);
  for (int i = 0; i < 3; ++i) t.windowFlags[i] = le::GetU8(record, 68 + i);
  for (int i = 0; i < 9; ++i) t.windowPoints[i] = le::GetU16(record, 72 + 2 * i);
  t.timeBefore = le::GetF32(record, 90);
  t.timeAfter = le::GetF32(record, 94);
  return t;
}

STriggerTail ReadTriggerTail(const uint8_t* record) {
  return {le::GetU16(record, 66), le::GetU16(record, 68), le::GetI16(record, 70), le::GetF32(record, 72),
          le::GetF32(record, 76)};
}

EStatusCode BuildCompactDigitalDefinition(Bytes& out, uint16_t number, double samplingRate, std::string_view name,
                                          size_t mapRecordLength) {
  // The size is twice the map record length, so 40 gives 80 bytes. It must reach the name offset
  // plus 2 (28) and not exceed 65534.
  const size_t size = 2 * mapRecordLength;
  if (size < kCompactNameOffset + 2 || size > kMaxRecordSize) return eIllegalValues;
  uint8_t* r = StartRecord(out, size, 'T');
  le::PutU16(r, 4, number);
  le::PutU16(r, 6, kFlagSaved);
  le::PutF64(r, 18, samplingRate);
  // The name width is cut so the name never runs past the record; a 40-byte record leaves 14 bytes
  // for it.
  const size_t width = std::min<size_t>(kNameWidth, size - kCompactNameOffset);
  le::PutText(r, kCompactNameOffset, width, name);
  // The size copy at 56 is written only in records of at least 58 bytes.
  if (size >= kCompactSizeCopyOffset + 2) le::PutU16(r, kCompactSizeCopyOffset, static_cast<uint16_t>(size));
  return eOK;
}

EStatusCode BuildStartOfSaving(Bytes& out, double startTime, std::string_view outputName) {
  // The name follows the 14 bytes of head and time with no terminator of its own. A 5-character
  // name gives 19, rounded to 20 with one zero byte after it; a 6-character name gives exactly 20
  // with none.
  const size_t size = RoundUpEven(14 + outputName.size());
  if (size > kMaxRecordSize) return eNoEnoughSpaceInBuffer;
  uint8_t* r = StartSystemRecord(out, size, kStartOfSaving);
  le::PutF64(r, 6, startTime);
  std::memcpy(r + 14, outputName.data(), outputName.size());
  return eOK;
}

void BuildStopOfSaving(Bytes& out, double endTime) {
  uint8_t* r = StartSystemRecord(out, 14, kStopOfSaving);
  le::PutF64(r, 6, endTime);
}

EStatusCode BuildDisplayText(Bytes& out, std::string_view text) {
  // The text gets room for a terminator and is then rounded even: 4 characters give 11, then 12,
  // leaving two zero bytes.
  const size_t size = RoundUpEven(6 + text.size() + 1);
  if (size > kMaxRecordSize) return eNoEnoughSpaceInBuffer;
  uint8_t* r = StartSystemRecord(out, size, kDisplayText);
  std::memcpy(r + 6, text.data(), text.size());
  return eOK;
}

void BuildStatisticsRecord(Bytes& out, std::string_view text, size_t maxSize) {
  constexpr size_t kHead = 6;
  // Cutting to maxSize - 8 leaves room for a possible line feed and the terminator. With maxSize
  // 100, a 92-character text gains a line feed and the record is 6 + 93 + 1 = 100. Because the
  // body is always odd, the size is always even.
  std::string body(text.substr(0, std::min(text.size(), maxSize - kHead - 2)));
  if (body.size() % 2 == 0) body += '\n';
  uint8_t* r = StartSystemRecord(out, kHead + body.size() + 1, kDisplayText);
  std::memcpy(r + kHead, body.data(), body.size());
}

double ReadSavingTime(const uint8_t* record) { return le::GetF64(record, 6); }

std::string ReadStartOfSavingName(const uint8_t* record) {
  const uint16_t size = GetSize(record);
  // A record of 14 bytes or fewer has no name and gives an empty string.
  return size <= 14 ? std::string() : le::GetText(record, 14, size - 14u);
}

std::string ReadDisplayText(const uint8_t* record) {
  const uint16_t size = GetSize(record);
  // A record of 6 bytes or fewer gives an empty text.
  return size <= 6 ? std::string() : le::GetText(record, 6, size - 6u);
}

EStatusCode BuildRecordingMessage(Bytes& out, const uint8_t* streamRecord, size_t availableBytes) {
  if (availableBytes < kHeadSize) return eInvalidFormat;
  // The stream size is in 16-bit words, so 9 words give 18 bytes. The byte count is written back
  // at offset 0 so the copy carries its size in bytes like every other pipe record.
  const size_t bytes = 2u * le::GetU16(streamRecord, 0);
  if (bytes < kHeadSize || bytes > availableBytes || bytes > kMaxRecordSize) return eInvalidFormat;
  out.assign(streamRecord, streamRecord + bytes);
  le::PutU16(out.data(), 0, static_cast<uint16_t>(bytes));
  return eOK;
}

}  // namespace piperec
