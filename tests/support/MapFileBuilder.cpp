/*
 * Serializes the map-file records of a test into one growing byte buffer, little-endian
 * throughout. Each record call starts with Begin (a length word to be filled in later, the type
 * byte and the sub-byte), writes its fields with le::Writer and places any name with Name at a
 * fixed offset. Finish then pads or cuts the record to its length and stores that length in the
 * first word, and Append adds the bytes and returns the offset where the record starts. Definition
 * records compute their link from Size() before appending, so links only come out right when
 * records are appended in file order. CBoardItems gathers the 16-bit words of a board data block
 * on its own, and the Patch functions overwrite bytes that are already appended.
 */
#include "tests/support/MapFileBuilder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/LeBytes.h"

namespace mapbuild {

namespace {

// Rounds up to even, so 7 becomes 8 and 8 stays 8; the result is cut to 16 bits, so sizes above
// 65534 wrap.
uint16_t Even(size_t n) { return static_cast<uint16_t>(n + (n & 1)); }

// Length of a record that ends in a name: name offset + 2 + name length, even.
uint16_t NamedLength(size_t nameOffset, const std::string& name) { return Even(nameOffset + 2 + name.size()); }

// Starts a record: length (patched by Finish), type, sub-byte.
le::Writer Begin(char type, uint8_t subByte = 0) {
  // The record starts at offset 0 of a fresh writer, so w.Size() is always the offset inside the
  // record; Name relies on that.
  le::Writer w;
  w.U16(0).U8(static_cast<uint8_t>(type)).U8(subByte);
  return w;
}

void Name(le::Writer& w, size_t at, const std::string& name) {
  // Guards the layout: the fields written before the name must add up exactly to the name's
  // offset. With NamedLength, "A1" at 38 gives Even(38 + 2 + 2) = 42; the name and its zero end at
  // 41, so Finish pads one zero byte.
  if (w.Size() != at) throw std::logic_error("map builder: name at the wrong offset");
  w.Raw(name.data(), name.size()).U8(0);
}

// Pads or cuts the record to length and writes the length word.
std::vector<uint8_t> Finish(le::Writer& w, size_t length) {
  // resize pads with zeros or cuts the record; a length below 2 has no room for the length word,
  // so none is written.
  std::vector<uint8_t> bytes = std::move(w.Bytes());
  bytes.resize(length, 0);
  if (length >= 2) le::PutU16(bytes.data(), 0, static_cast<uint16_t>(length));
  return bytes;
}

void Placement(le::Writer& w, const SPlacementFields& p) {
  // Eleven 16-bit fields, 22 bytes, which matches the default length of 22.
  w.I16(p.length).I16(p.flags).I16(p.showCommand).I16(p.minX).I16(p.minY).I16(p.maxX).I16(p.maxY);
  w.I16(p.left).I16(p.top).I16(p.right).I16(p.bottom);
}

}  // namespace

// These helpers set only the kind, number, name and the fields of that kind; every other field
// keeps its struct default.
SChannelFields Continuous(uint16_t number, const std::string& name, uint16_t itemLength) {
  SChannelFields s;
  s.kind = EChannelKind::eContinuous;
  s.number = number;
  s.name = name;
  s.itemLength = itemLength;
  return s;
}

SChannelFields Level(uint16_t number, const std::string& name, float preMs, float postMs) {
  SChannelFields s;
  s.kind = EChannelKind::eLevel;
  s.number = number;
  s.name = name;
  s.preMs = preMs;
  s.postMs = postMs;
  return s;
}

SChannelFields Digital(uint16_t number, const std::string& name, float rateKHz) {
  SChannelFields s;
  s.kind = EChannelKind::eDigital;
  s.number = number;
  s.name = name;
  s.rateKHz = rateKHz;
  return s;
}

// ---- CBoardItems ---------------------------------------------------------

void CBoardItems::U32(uint32_t v) {
  // The low word goes first, so 0x00012345 becomes 0x2345 and then 0x0001.
  m_words.push_back(static_cast<uint16_t>(v));
  m_words.push_back(static_cast<uint16_t>(v >> 16));
}

CBoardItems& CBoardItems::Analog(int16_t code, const std::vector<int16_t>& samples, uint32_t timeStamp) {
  m_words.push_back(static_cast<uint16_t>(code));
  for (int16_t s : samples) m_words.push_back(static_cast<uint16_t>(s));
  U32(timeStamp);
  return *this;
}

CBoardItems& CBoardItems::Digital(int16_t code, uint32_t timeStamp, int16_t value) {
  m_words.push_back(static_cast<uint16_t>(code));
  U32(timeStamp);
  m_words.push_back(static_cast<uint16_t>(value));
  return *this;
}

CBoardItems& CBoardItems::Port(int16_t code, uint16_t value, uint32_t timeStamp) {
  m_words.push_back(static_cast<uint16_t>(code));
  m_words.push_back(value);
  U32(timeStamp);
  return *this;
}

CBoardItems& CBoardItems::Erase(int16_t target, uint32_t first, int32_t last) {
  // -333 is the erase code word; last is stored by its two's-complement bits, so -1 becomes
  // 0xFFFF, 0xFFFF.
  m_words.push_back(static_cast<uint16_t>(int16_t{-333}));
  m_words.push_back(static_cast<uint16_t>(target));
  U32(first);
  U32(static_cast<uint32_t>(last));
  return *this;
}

CBoardItems& CBoardItems::Restart(uint16_t value) { return Code(-444, {value}); }

CBoardItems& CBoardItems::Code(int16_t code, const std::vector<uint16_t>& words) {
  m_words.push_back(static_cast<uint16_t>(code));
  // The words are appended as given; an empty list leaves just the code word.
  m_words.insert(m_words.end(), words.begin(), words.end());
  return *this;
}

// ---- Definition records ----------------------------------------------------

int64_t CMapFileBuilder::Append(std::vector<uint8_t> record) {
  // The offset is taken before the insert, so it is the first byte of the new record.
  const int64_t at = Size();
  m_bytes.insert(m_bytes.end(), record.begin(), record.end());
  return at;
}

int64_t CMapFileBuilder::Header(const SHeaderFields& s) {
  // The fields run to offset 55: start time at 20, end time at 28, mapFormat at 40, program at 41
  // and headerData at 51 (this needs Text to write exactly 10 bytes). Finish then pads to 60, or
  // cuts when the length is 28, 36 or 40, so later fields are dropped. The link assumes the header
  // follows at offset at.
  const int64_t at = Size();
  le::Writer w = Begin('h');
  w.I32(static_cast<int32_t>(at + s.length));
  w.U16(s.appVersion);
  for (uint8_t b : s.time) w.U8(b);
  w.U8(s.day).U8(s.month).U16(s.year).U16(s.weekday);
  w.F64(s.startTime).F64(s.endTime).I32(s.eraseRows);
  w.U8(s.mapFormat);
  w.Text(s.program, 10);
  w.Raw(s.headerData.data(), std::min<size_t>(4, s.headerData.size()));
  std::vector<uint8_t> bytes = Finish(w, s.length);
  return Append(std::move(bytes));
}

int64_t CMapFileBuilder::System(const SSystemFields& s) {
  const int64_t at = Size();
  le::Writer w = Begin('0');
  // The fixed length of 34 is 8 bytes of head and link, 4 bytes of counts and 22 bytes of
  // placement.
  w.I32(static_cast<int32_t>(at + 34)).U16(s.boards).U16(s.groups);
  Placement(w, s.placement);
  return Append(Finish(w, 34));
}

int64_t CMapFileBuilder::Board(const SBoardFields& s) {
  const int64_t at = Size();
  // The fields before the name end at 60. With the default "DAP5200a" (8 bytes), the tail starts
  // at Even(74) = 74 and the record is 98 bytes long; with the old layout it is 70 and 94. Without
  // a tail the record is NamedLength(60, name) = 70.
  const size_t tailOffset = Even((s.newLayout ? 66 : 62) + s.name.size());
  const size_t length = s.withTail ? tailOffset + 24 : NamedLength(60, s.name);
  le::Writer w = Begin('1');
  w.I32(static_cast<int32_t>(at + length));
  w.I16(s.index).I16(s.channelRecords).I16(s.analogIn).I16(s.analogOut).I16(s.digitalIn).I16(s.digitalOut);
  w.I16(s.triggerRecords);
  for (float f : s.defaults) w.F32(f);
  w.I16(s.defaultInt1).U16(s.defaultInt2).U16(s.rmsInt).F32(s.rms1).F32(s.rms2).F32(s.dapTime);
  Name(w, 60, s.name);
  if (s.withTail) {
    // The tail offset is always at least 62 + size, past the name's end at 61 + size, so this zero
    // count never goes negative.
    w.Zeros(tailOffset - w.Size());
    w.U16(s.tailLength).I16(s.boardFlag);
    for (int32_t v : s.values) w.I32(v);
    // Tail: 4 bytes of length and flag, 12 bytes of values, then 4 and 4, which makes the 24 added
    // to tailOffset.
    w.F32(s.value4).I32(s.portRecords);
  }
  return Append(Finish(w, length));
}

int64_t CMapFileBuilder::Channel(const SChannelFields& s) {
  const int64_t at = Size();
  const bool digital = s.kind == EChannelKind::eDigital;
  size_t nameAt;
  switch (s.kind) {
    case EChannelKind::eContinuous: nameAt = 38; break;
    case EChannelKind::eLevel: nameAt = 48; break;
    case EChannelKind::eExternalTrigger: nameAt = 42; break;
    case EChannelKind::eWindowDiscriminator: nameAt = 82; break;
    // Only eDigital reaches this case, because the other four kinds are listed above. Its fields
    // end at 28, or at 30 with the status word.
    default: nameAt = s.newDigitalLayout ? 30 : 28; break;
  }
  // Each name offset is the end of that kind's fields. Analog kinds share fields up to 32;
  // continuous adds 6 (38), level 16 (48), external trigger 10 (42), and the discriminator adds 50
  // bytes of levels, arrays and zeros (82).
  const size_t length = NamedLength(nameAt, s.name);
  le::Writer w = Begin('2');
  w.I32(static_cast<int32_t>(at + length));
  // A negative analogFlag selects the default: 0 for digital, 1 for any analog kind.
  w.I16(s.analogFlag >= 0 ? s.analogFlag : digital ? 0 : 1).I16(s.inputFlag).U16(s.number).I32(s.spikeColor);
  if (digital) {
    w.F32(s.rateKHz).I16(s.saveTrigger).F32(s.duration);
    if (s.newDigitalLayout) w.U16(s.status);
  } else {
    // The default mode is the enum value: continuous 0, level 1, external trigger 2, discriminator
    // 3.
    const int16_t mode = s.mode >= 0 ? s.mode : static_cast<int16_t>(s.kind);
    w.I16(mode).F32(s.amplitude).F32(s.rateKHz).U16(s.itemLength).I16(s.pairing);
    switch (s.kind) {
      case EChannelKind::eContinuous:
        w.F32(s.cont).I16(s.gainWord);
        break;
      case EChannelKind::eLevel:
        w.F32(s.preMs).F32(s.postMs).U16(s.level1).I16(s.level2).I16(s.level3).I16(s.gainWord);
        break;
      case EChannelKind::eExternalTrigger:
        w.F32(s.preMs).F32(s.postMs).U16(s.triggerId);
        break;
      default:
        // Only eWindowDiscriminator reaches this default case, because digital records take the
        // other branch.
        w.F32(s.preMs).F32(s.postMs).U16(s.level1).I16(s.level2).I16(s.level3).I16(s.autoScale).Zeros(2);
        for (int16_t v : s.x0) w.I16(v);
        for (int16_t v : s.y1) w.I16(v);
        for (int16_t v : s.y2) w.I16(v);
        for (uint16_t v : s.windowValues) w.U16(v);
        w.Zeros(10);
        break;
    }
  }
  Name(w, nameAt, s.name);
  return Append(Finish(w, length));
}

int64_t CMapFileBuilder::CompactDigital(uint16_t number, float rateKHz, const std::string& name) {
  const int64_t at = Size();
  // Head, link, number and rate take 14 bytes, so the name starts right after them.
  const size_t length = NamedLength(14, name);
  le::Writer w = Begin('S');
  w.I32(static_cast<int32_t>(at + length)).U16(number).F32(rateKHz);
  Name(w, 14, name);
  return Append(Finish(w, length));
}

int64_t CMapFileBuilder::Trigger(const STriggerFields& s) {
  const int64_t at = Size();
  const size_t length = NamedLength(30, s.name);
  uint16_t modes = 0;
  // Packs the 2-bit mode of each of the first eight members at bits 2i and 2i+1; modes 1 and 3
  // give 1 | 3 << 2 = 0x000D. Higher mode bits are masked off.
  for (size_t i = 0; i < s.members.size() && i < 8; ++i)
    modes = static_cast<uint16_t>(modes | ((s.members[i].second & 3) << (2 * i)));
  le::Writer w = Begin('6');
  w.I32(static_cast<int32_t>(at + length)).U16(s.id);
  // Members past eight are not stored, yet the default count still gives the full member count.
  w.I16(s.announced >= 0 ? s.announced : static_cast<int16_t>(s.members.size())).U16(modes);
  for (size_t i = 0; i < 8; ++i) w.U16(i < s.members.size() ? s.members[i].first : 0);
  Name(w, 30, s.name);
  return Append(Finish(w, length));
}

int64_t CMapFileBuilder::Skipped(char type, uint16_t length) {
  // A head only: the rest of the record, the link included, is zeros up to length.
  le::Writer w = Begin(type);
  return Append(Finish(w, length));
}

int64_t CMapFileBuilder::Port(const SPortFields& s) {
  le::Writer w = Begin('b');
  size_t length;
  // Port records have no link. Layout 1 puts its name after 8 zero bytes, and any layout other
  // than 1 or 2 writes layout 4, with the rate, its name at 18.
  if (s.layout == 1) {
    length = NamedLength(12, s.name);
    w.Zeros(8);
    Name(w, 12, s.name);
  } else if (s.layout == 2) {
    length = Even(16 + s.name.size());
    w.I32(s.boardNumber).I32(s.id).U16(s.status);
    Name(w, 14, s.name);
  } else {
    length = Even(20 + s.name.size());
    w.I32(s.boardNumber).I32(s.id).F32(s.rateKHz).U16(s.status);
    Name(w, 18, s.name);
  }
  return Append(Finish(w, length));
}

int64_t CMapFileBuilder::Group(const SGroupFields& s) {
  const int64_t at = Size();
  // The name offset of 54 is 14 bytes of head and fields, 22 of placement, 2 of option and 16 of
  // location.
  const size_t length = NamedLength(54, s.name);
  le::Writer w = Begin('3');
  w.I32(static_cast<int32_t>(at + length)).U16(s.number).U16(s.value).U16(s.subGroupRecords);
  Placement(w, s.placement);
  w.I16(s.option);
  for (float f : s.location) w.F32(f);
  Name(w, 54, s.name);
  return Append(Finish(w, length));
}

int64_t CMapFileBuilder::SubGroup(const SSubGroupFields& s) {
  const int64_t at = Size();
  const size_t length = NamedLength(52, s.name);
  le::Writer w = Begin('4');
  w.I32(static_cast<int32_t>(at + length)).U16(s.id).U16(s.value).U16(s.index);
  w.I16(s.announced >= 0 ? s.announced : static_cast<int16_t>(s.members.size())).I16(s.option);
  for (float f : s.location) w.F32(f);
  w.I16(s.current);
  // Always exactly eight member slots: extra members are dropped and missing ones written as 0.
  for (size_t i = 0; i < 8; ++i) w.I16(i < s.members.size() ? s.members[i] : 0);
  Name(w, 52, s.name);
  return Append(Finish(w, length));
}

// ---- Data records ------------------------------------------------------------

int64_t CMapFileBuilder::ChannelData(int16_t id, const std::vector<uint16_t>& words, uint8_t unit) {
  // Data records have no link; the length is 4 bytes of head plus 2 of id plus the words, and it
  // wraps in the 16-bit length word past 32765 words.
  le::Writer w = Begin('5', unit);
  w.I16(id);
  for (uint16_t v : words) w.U16(v);
  return Append(Finish(w, 6 + 2 * words.size()));
}

int64_t CMapFileBuilder::AnalogData(int16_t id, const std::vector<int16_t>& samples, uint32_t timeStamp,
                                    uint8_t unit) {
  // Samples keep their bit patterns as unsigned words, and the time stamp follows with its low
  // word first, the same order as CBoardItems::Analog but without the code word.
  std::vector<uint16_t> words(samples.begin(), samples.end());
  words.push_back(static_cast<uint16_t>(timeStamp));
  words.push_back(static_cast<uint16_t>(timeStamp >> 16));
  return ChannelData(id, words, unit);
}

int64_t CMapFileBuilder::BoardData(int16_t boardNumber, const CBoardItems& items) {
  le::Writer w = Begin('7');
  w.I16(boardNumber);
  for (uint16_t v : items.Words()) w.U16(v);
  return Append(Finish(w, 6 + 2 * items.Words().size()));
}

int64_t CMapFileBuilder::Mark(int16_t channel, uint64_t time, uint8_t subByte) {
  le::Writer w = Begin('8', subByte);
  // Head 4, channel 2 and time 8 make the fixed 14 bytes.
  w.I16(channel).U64(time);
  return Append(Finish(w, 14));
}

int64_t CMapFileBuilder::StreamEvent(uint32_t timeStamp, const std::vector<uint8_t>& streamRecord,
                                     uint8_t eventType) {
  le::Writer w = Begin('E', eventType);
  w.U32(timeStamp).Raw(streamRecord.data(), streamRecord.size());
  // Eight bytes of head and time stamp come before the stream record; an odd record gets one zero
  // byte, so 5 bytes give Even(13) = 14.
  return Append(Finish(w, Even(8 + streamRecord.size())));
}

std::vector<uint8_t> CMapFileBuilder::StreamRecord(char type, uint8_t sourceId, const std::vector<uint16_t>& body) {
  le::Writer w;
  // The size word counts 16-bit words, with its own head counted as 2: a body of 5 words gives 7.
  // The record is always even, so it needs no padding.
  w.U16(static_cast<uint16_t>(2 + body.size())).U8(static_cast<uint8_t>(type)).U8(sourceId);
  for (uint16_t v : body) w.U16(v);
  return std::move(w.Bytes());
}

std::vector<uint8_t> CMapFileBuilder::TextMessageRecord(uint8_t sourceId, uint32_t timeStamp, const std::string& text) {
  std::vector<uint16_t> body = {7, 20, static_cast<uint16_t>(timeStamp), static_cast<uint16_t>(timeStamp >> 16), 0};
  // Two characters per word, low byte first, and the loop runs up to size() inclusive to take in
  // the closing zero. "abc" gives 'a' | 'b' << 8 and then 'c' | 0; "ab" gives one word and then a
  // zero word; an empty text gives one zero word.
  for (size_t i = 0; i <= text.size(); i += 2) {
    const auto low = static_cast<uint8_t>(text[i]);  // text[size()] is the closing zero
    const auto high = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : uint8_t{0};
    body.push_back(static_cast<uint16_t>(low | high << 8));
  }
  return StreamRecord('M', sourceId, body);
}

int64_t CMapFileBuilder::Record(char type, const std::vector<uint8_t>& body, uint8_t subByte, int lengthField) {
  le::Writer w = Begin(type, subByte);
  w.Raw(body.data(), body.size());
  std::vector<uint8_t> bytes = std::move(w.Bytes());
  // The length word is the real byte count unless lengthField says otherwise, so a wrong length
  // can be written on purpose; the body is not padded, so odd sizes stay odd.
  le::PutU16(bytes.data(), 0, static_cast<uint16_t>(lengthField >= 0 ? lengthField : int(bytes.size())));
  return Append(std::move(bytes));
}

int64_t CMapFileBuilder::Raw(const std::vector<uint8_t>& bytes) { return Append(bytes); }

// Five 0xFF bytes mark the end.
int64_t CMapFileBuilder::EndMark() { return Append(std::vector<uint8_t>(5, 0xFF)); }

void CMapFileBuilder::PatchU8(int64_t offset, uint8_t v) { le::PutU8(m_bytes.data(), size_t(offset), v); }
void CMapFileBuilder::PatchU16(int64_t offset, uint16_t v) { le::PutU16(m_bytes.data(), size_t(offset), v); }
void CMapFileBuilder::PatchI32(int64_t offset, int32_t v) { le::PutI32(m_bytes.data(), size_t(offset), v); }

// The double's bit pattern is split into two 32-bit halves, low half first, which gives its
// little-endian bytes at offset.
void CMapFileBuilder::PatchF64(int64_t offset, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PatchI32(offset, static_cast<int32_t>(bits & 0xFFFFFFFFu));
  PatchI32(offset + 4, static_cast<int32_t>(bits >> 32));
}

void CMapFileBuilder::Save(const std::string& path) const {
  // trunc replaces an existing file. A failed open also leaves the stream failed, so the check
  // after the write covers both.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
  if (!out) throw std::runtime_error("map builder: cannot write " + path);
}

void WriteListFile(const std::string& path, const std::vector<std::string>& entries, const std::string& lineEnd,
                   bool finalLineEnd) {
  // A binary stream writes lineEnd as given, so "\r\n" stays two bytes. An empty list gives an
  // empty file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (size_t i = 0; i < entries.size(); ++i) {
    out << entries[i];
    if (i + 1 < entries.size() || finalLineEnd) out << lineEnd;
  }
  if (!out) throw std::runtime_error("map builder: cannot write " + path);
}

}  // namespace mapbuild
