/*
 * Every builder opens a record with a 4-byte head whose size word starts at zero, appends its
 * fields in order through le::Writer, and lets Close pad the record to an even length and patch in
 * the final size. The channel definition builders share OpenDefinition for their common head.
 * SplitRecords walks a stream back into records by the same size words.
 */
#include "tests/support/PipeRecordBuilder.h"

#include "platform/LeBytes.h"

namespace pipebuild {

namespace {

// Head of a record whose size is patched by Close.
le::Writer Open(char type, uint8_t sourceId = 0) {
  le::Writer w;
  w.U16(0).U8(static_cast<uint8_t>(type)).U8(sourceId);
  return w;
}

Bytes Close(le::Writer& w) {
  // Padding is added first so that the size word counts it: Record('x', {1, 2, 3}) is 4 + 3 = 7
  // bytes, padded to 8, size word 8.
  if (w.Size() % 2 != 0) w.U8(0);
  Bytes out = w.Bytes();
  le::PutU16(out.data(), 0, static_cast<uint16_t>(out.size()));
  return out;
}

le::Writer OpenDefinition(char type, const SHead& head) {
  le::Writer w = Open(type);
  // The 4-byte record head, 6 bytes of numbers, 8 zeros, the 8-byte rate, 4 + 6 bytes and the
  // 30-byte name add up to the 66-byte head.
  w.U16(head.number).U16(head.flags).U16(head.sourceChannelId).Zeros(8).F64(head.rate);
  w.Raw("VOLT", 4).Zeros(6);
  w.Text(head.name, 30);
  return w;
}

}  // namespace

Bytes Record(char type, const Bytes& body, uint8_t sourceId) {
  le::Writer w = Open(type, sourceId);
  w.Raw(body.data(), body.size());
  return Close(w);
}

Bytes Command(char type, int16_t subType, const Bytes& body) {
  le::Writer w = Open(type);
  w.I16(subType).Raw(body.data(), body.size());
  return Close(w);
}

Bytes Data(uint16_t number, const std::vector<int16_t>& samples, uint32_t timeStamp, uint8_t unit, uint16_t overflows) {
  le::Writer w = Open('d');
  // The fixed part is 14 bytes and each sample adds 2, so data records are always even and get no
  // padding; Data(10001, {1, 2, 3}) is 20 bytes.
  w.U16(number).U8(unit).U8(0).U32(timeStamp).U16(overflows);
  for (int16_t s : samples) w.I16(s);
  return Close(w);
}

Bytes StartOfSaving(double startTime, const std::string& name) {
  le::Writer w = Open('M');
  w.I16(3).F64(startTime).Raw(name.data(), name.size());
  return Close(w);
}

Bytes StopOfSaving(double endTime) {
  le::Writer w = Open('M');
  w.I16(4).F64(endTime);
  return Close(w);
}

Bytes DisplayText(const std::string& text) {
  le::Writer w = Open('M');
  // The text is followed by a zero byte, so "ab" gives 4 + 2 + 2 + 1 = 9 bytes, padded to 10.
  w.I16(5).Raw(text.data(), text.size()).U8(0);
  return Close(w);
}

Bytes WorkspaceHeader(uint16_t channelCount, const std::string& program, uint16_t year, uint8_t month, uint8_t day,
                      uint8_t hour, uint8_t minute, uint8_t second) {
  le::Writer w = Open('h');
  std::string name = program;
  // The program name is cut or zero-filled to exactly 10 bytes.
  name.resize(10, '\0');
  w.U16(channelCount).Raw(name.data(), 10);
  if (program == "Quenby.exe")
    w.U8(6).U8(6).U8(0).U8(0);
  else
    w.Raw("5110", 4);
  w.U16(year).U8(month).U8(day).U8(hour).U8(minute).U8(second).U16(1).U8(0).Zeros(8);
  return Close(w);
}

Bytes Continuous(const SHead& head, uint16_t blockSize, uint8_t mode, float bitResolution, float gain) {
  le::Writer w = OpenDefinition('C', head);
  w.U8(mode).U8(0).U16(blockSize).F32(bitResolution).F32(gain);
  return Close(w);
}

Bytes Level(const SHead& head, uint16_t blockSize, uint8_t levelType, int16_t preSamples, float preMs, float postMs,
            uint16_t levelValue, float bitResolution, float gain) {
  le::Writer w = OpenDefinition('L', head);
  w.U16(blockSize).U8(levelType).U8(0).I16(preSamples).F32(preMs).F32(postMs).U16(levelValue);
  w.F32(bitResolution).F32(gain);
  return Close(w);
}

Bytes Digital(const SHead& head) {
  le::Writer w = OpenDefinition('D', head);
  w.U8(0).U8(0);
  return Close(w);
}

Bytes Port(const SHead& head) {
  le::Writer w = OpenDefinition('P', head);
  w.U8(2).U8(0).U16(0xFFFF);
  return Close(w);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) Append(out, p);
  return out;
}

void Append(Bytes& stream, const Bytes& record) { stream.insert(stream.end(), record.begin(), record.end()); }

std::vector<Bytes> SplitRecords(const Bytes& stream) {
  std::vector<Bytes> records;
  size_t pos = 0;
  while (pos + 2 <= stream.size()) {
    const size_t size = le::GetU16(stream.data(), pos);
    // A size below the 4-byte head, or one running past the end, stops the walk; the records
    // already found are kept and the rest is dropped.
    if (size < 4 || pos + size > stream.size()) break;
    records.emplace_back(stream.begin() + pos, stream.begin() + pos + size);
    pos += size;
  }
  return records;
}

}  // namespace pipebuild
