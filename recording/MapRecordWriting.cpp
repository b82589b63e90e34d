/*
 * Turns the map structs into record bytes, laying each field at the offset the matching reader in
 * MapRecords.cpp takes it from. Every definition record starts as a zeroed buffer whose first two
 * bytes hold its length and whose third holds its type. A named record sizes itself from where its
 * name starts, so the name's terminator and an even length come with it. Where a value has two
 * encodings (gain or AutoScale, plain or paired pairing word), the builder falls back to the plain
 * one when the coded form would not read back the same. Data records get only their six-byte head
 * here; the caller puts the words after it.
 */
#include "recording/MapRecordWriting.h"

#include <algorithm>
#include <cmath>

#include "platform/LeBytes.h"

namespace maprec {

namespace {

// A zeroed record of the given length with its head.
RecordBytes Fixed(uint32_t length, char type) {
  // Every byte not written by a builder stays zero, so fields a layout leaves out read back as
  // zero.
  RecordBytes r(length, 0);
  le::PutU16(r.data(), 0, static_cast<uint16_t>(length));
  r[2] = static_cast<uint8_t>(type);
  return r;
}

// A record that ends in a name at nameAt: its length is nameAt + 2 + the
// name's length, made even, which leaves room for the terminator.
RecordBytes Named(uint32_t nameAt, char type, const std::string& name) {
  const size_t n = std::min(name.size(), kMaxRecordName);
  // With nameAt 30 and the name "abc": 30 + 2 + 3 = 35, made even to 36. The name fills 30..32 and
  // bytes 33..35 stay zero.
  RecordBytes r = Fixed(RoundUpEven(nameAt + 2 + static_cast<uint32_t>(n)), type);
  std::copy_n(name.begin(), n, r.begin() + nameAt);
  return r;
}

void PutPlacement(uint8_t* d, size_t at, const SWindowPlacement& p) {
  // Ten 16-bit words, 20 bytes in all. Values beyond the i16 range are cut by the cast.
  const int32_t values[10] = {p.flags, p.showCommand, p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom};
  for (size_t i = 0; i < 10; ++i) le::PutI16(d, at + 2 * i, static_cast<int16_t>(values[i]));
}

// The placement's length word: 2 for itself plus the ten words that follow it. In the '0' record
// it stands at 12, and 12 + 22 = 34 is the record's length.
constexpr int16_t kPlacementLength = 22;

// The gain word: gain x 100 when a gain is set, else the AutoScale value.
int16_t GainWord(const SMapChannel& c) {
  // The reader takes a word of 2 or more as a gain and anything lower as AutoScale. A rounded
  // value must therefore be over 1 to survive the round trip: gain 0.5 gives 50, but 0.004 rounds
  // to 0 and falls back to AutoScale.
  if (c.hasGain) {
    const double v = std::round(static_cast<double>(c.gain) * 100.0);
    if (v > 1.0 && v <= 32767.0) return static_cast<int16_t>(v);
  }
  return static_cast<int16_t>(c.autoScale);
}

}  // namespace

RecordBytes BuildHeaderRecord(const SMapHeader& h) {
  // MapFormatOfHeader reads byte 40 only for lengths 41..60, so a 60-byte header gives its
  // MapFormat back.
  RecordBytes r = Fixed(60, 'h');
  uint8_t* d = r.data();
  le::PutI16(d, 8, h.appVersion);
  for (size_t i = 0; i < 4; ++i) {
    d[10 + i] = h.time[i];
    d[14 + i] = h.date[i];
  }
  le::PutU16(d, 18, h.weekday);
  le::PutF64(d, 20, h.startTime);
  le::PutF64(d, 28, h.endTime);
  le::PutI32(d, 36, h.eraseRows);
  d[40] = static_cast<uint8_t>(h.mapFormat);
  le::PutText(d, 41, 10, h.program);
  return r;
}

RecordBytes BuildSystemRecord(const SMapSystem& s) {
  RecordBytes r = Fixed(34, '0');
  le::PutI16(r.data(), 8, s.boardCount);
  le::PutU16(r.data(), 10, s.groupCount);
  le::PutI16(r.data(), 12, kPlacementLength);
  PutPlacement(r.data(), 14, s.placement);
  return r;
}

RecordBytes BuildBoardRecord(const SMapBoard& b, const SMapVersion& version) {
  const std::string name = b.name.substr(0, kMaxRecordName);
  // The tail sits past the name at 60, its terminator and any gap the layout adds. For the name
  // "A1", the old layout gives RoundUpEven(62 + 2) = 64 and a record of 88 bytes; the new layout
  // gives 68.
  const uint32_t tail = BoardTailOffset(name.size(), version.NewBoardLayout());
  RecordBytes r = Fixed(tail + 24, '1');
  uint8_t* d = r.data();
  le::PutI16(d, 8, b.index);
  le::PutI16(d, 10, b.channelRecords);
  le::PutI16(d, 12, b.analogIn);
  le::PutI16(d, 14, b.analogOut);
  le::PutI16(d, 16, b.digitalIn);
  le::PutI16(d, 18, b.digitalOut);
  le::PutI16(d, 20, b.triggerRecords);
  for (size_t i = 0; i < 5; ++i) le::PutF32(d, 22 + 4 * i, b.defaultValues[i]);
  le::PutI16(d, 42, static_cast<int16_t>(b.defaultInt1));
  le::PutU16(d, 44, b.defaultInt2);
  le::PutU16(d, 46, b.rmsInt);
  le::PutF32(d, 48, b.rms1);
  le::PutF32(d, 52, b.rms2);
  le::PutF32(d, 56, b.dapTime);
  std::copy(name.begin(), name.end(), r.begin() + 60);
  // A tail length of 24 makes ReadBoardRecord read every tail field; it needs over 2 for the flag,
  // over 16 for the values and over 20 for portRecords.
  le::PutU16(d, tail, 24);
  le::PutI16(d, tail + 2, b.tail.boardFlag);
  for (size_t i = 0; i < 3; ++i) le::PutI32(d, tail + 4 + 4 * i, b.tail.values[i]);
  le::PutF32(d, tail + 16, b.tail.value4);
  le::PutI32(d, tail + 20, b.tail.portRecords);
  return r;
}

int16_t PairingWord(const SMapChannel& c) {
  // Unpaired channels, or ones without a partner, keep the raw pairing value.
  if (c.interleave == 0 || c.partner == 0xFFFF) return static_cast<int16_t>(c.pairing);
  // Read back as interleave = word / 4096 and partner = board + word % 4096.
  const int index = c.partner % 10000;
  // The index takes the interleave's sign so that word / 4096 gives the interleave back under
  // truncating division. Interleave 2 with partner 30005 gives 2 x 4096 + 5 = 8197.
  const int word = c.interleave * 4096 + (c.interleave < 0 ? -index : index);
  // A word whose value divided by 1000 is 0 would read back as a plain pairing value. A word
  // beyond i16, or an index that % 4096 would not return, falls back to the plain value too.
  if (word / 1000 == 0 || word < -32768 || word > 32767 || index >= 4096) return static_cast<int16_t>(c.pairing);
  return static_cast<int16_t>(word);
}

RecordBytes BuildChannelRecord(const SMapChannel& c, const SMapVersion& version) {
  RecordBytes r;
  auto common = [&](uint32_t nameAt) {
    r = Named(nameAt, '2', c.name);
    le::PutI16(r.data(), 8, c.analog);
    // Input 1 at 10 marks a channel; the reader treats 0 there as no channel.
    le::PutI16(r.data(), 10, 1);
    le::PutU16(r.data(), 12, c.number);
    le::PutI32(r.data(), 14, c.spikeColor);
  };
  if (c.kind == EMapChannelKind::eDigital) {
    const bool newLayout = version.NewDigitalLayout();
    common(static_cast<uint32_t>(version.DigitalNameOffset()));
    uint8_t* d = r.data();
    // Analog 0 is what makes the reader take the record as digital, whatever c.analog held.
    le::PutI16(d, 8, 0);
    le::PutF32(d, 18, c.rateKHz);
    le::PutI16(d, 22, static_cast<int16_t>(c.saveTrigger));
    le::PutF32(d, 24, c.duration);
    if (newLayout) le::PutU16(d, 28, c.status);
    return r;
  }
  // These name offsets are the reader's Text offsets for each kind.
  const uint32_t nameAt = c.kind == EMapChannelKind::eContinuous        ? 38
                          : c.kind == EMapChannelKind::eLevel           ? 48
                          : c.kind == EMapChannelKind::eExternalTrigger ? 42
                                                                        : 82;
  common(nameAt);
  uint8_t* d = r.data();
  le::PutI16(d, 8, 1);
  // On reading, the mode alone picks the kind (0 continuous, 1 level, 2 external trigger, any
  // other a discriminator). c.mode must agree with c.kind for the record to read back as built.
  le::PutI16(d, 18, c.mode);
  le::PutF32(d, 20, c.amplitude);
  le::PutF32(d, 24, c.rateKHz);
  le::PutU16(d, 28, c.itemLength);
  // The spike kinds: the pairing word and the two windows; level and
  // discriminator also the three level words.
  auto windows = [&] {
    le::PutU16(d, 30, c.pairing);
    le::PutF32(d, 32, c.preWindowMs);
    le::PutF32(d, 36, c.postWindowMs);
  };
  auto levels = [&] {
    le::PutU16(d, 40, c.level1);
    le::PutI16(d, 42, static_cast<int16_t>(c.level2));
    le::PutI16(d, 44, static_cast<int16_t>(c.level3));
  };
  switch (c.kind) {
    case EMapChannelKind::eContinuous:
      // Only continuous channels encode interleave and partner; the spike kinds store the raw
      // pairing at 30.
      le::PutI16(d, 30, PairingWord(c));
      le::PutF32(d, 32, c.cont);
      le::PutI16(d, 36, GainWord(c));
      break;
    case EMapChannelKind::eLevel:
      windows();
      levels();
      le::PutI16(d, 46, GainWord(c));
      break;
    case EMapChannelKind::eExternalTrigger:
      windows();
      le::PutU16(d, 40, c.triggerId);
      break;
    default:
      windows();
      levels();
      le::PutI16(d, 46, static_cast<int16_t>(c.autoScale));
      // Bytes 72..81 stay zero up to the name at 82.
      for (size_t i = 0; i < 2; ++i) le::PutI16(d, 50 + 2 * i, static_cast<int16_t>(c.x0[i]));
      for (size_t i = 0; i < 3; ++i) {
        le::PutI16(d, 54 + 2 * i, static_cast<int16_t>(c.y1[i]));
        le::PutI16(d, 60 + 2 * i, static_cast<int16_t>(c.y2[i]));
        le::PutU16(d, 66 + 2 * i, c.windowValues[i]);
      }
      break;
  }
  return r;
}

RecordBytes BuildTriggerRecord(const SMapTrigger& t) {
  RecordBytes r = Named(30, '6', t.name);
  uint8_t* d = r.data();
  // Eight members keep the channels within 14..28, below the name at 30, and their 2-bit modes
  // within the 16-bit word. Modes 1 and 2 pack to 1 | 2 << 2 = 9.
  const size_t n = std::min<size_t>(t.members.size(), 8);
  le::PutU16(d, 8, t.id);
  le::PutI16(d, 10, static_cast<int16_t>(n));
  uint16_t modes = 0;
  for (size_t i = 0; i < n; ++i) {
    modes = static_cast<uint16_t>(modes | ((t.members[i].mode & 3) << (2 * i)));
    le::PutU16(d, 14 + 2 * i, t.members[i].channel);
  }
  le::PutU16(d, 12, modes);
  return r;
}

RecordBytes BuildPortRecord(const SMapPort& p, const SMapVersion& version) {
  switch (version.PortLayout()) {
    case 1:
      // Layout 1 holds only the name, which the reader reads at 12 with status -1.
      return Named(12, 'b', p.name);
    case 2: {
      RecordBytes r = Named(14, 'b', p.name);
      le::PutI32(r.data(), 4, p.boardNumber);
      le::PutI32(r.data(), 8, p.id);
      // A negative status is written as 0, since the field is unsigned.
      le::PutU16(r.data(), 12, static_cast<uint16_t>(p.status < 0 ? 0 : p.status));
      return r;
    }
    default: {
      RecordBytes r = Named(18, 'b', p.name);
      le::PutI32(r.data(), 4, p.boardNumber);
      le::PutI32(r.data(), 8, p.id);
      le::PutF32(r.data(), 12, p.rateKHz);
      le::PutU16(r.data(), 16, static_cast<uint16_t>(p.status < 0 ? 0 : p.status));
      return r;
    }
  }
}

RecordBytes BuildGroupRecord(const SMapGroup& g) {
  // Placement's length word at 14, the placement at 16..35, the option at 36 and the location at
  // 38..53 end just before the name.
  RecordBytes r = Named(54, '3', g.name);
  uint8_t* d = r.data();
  le::PutU16(d, 8, g.number);
  le::PutU16(d, 10, g.value);
  le::PutU16(d, 12, g.subGroupRecords);
  le::PutI16(d, 14, kPlacementLength);
  PutPlacement(d, 16, g.placement);
  le::PutI16(d, 36, g.option);
  for (size_t i = 0; i < 4; ++i) le::PutF32(d, 38 + 4 * i, g.location[i]);
  return r;
}

RecordBytes BuildSubGroupRecord(const SMapSubGroup& s) {
  RecordBytes r = Named(52, '4', s.name);
  uint8_t* d = r.data();
  // At most eight member words, at 36..50, which ends before the name at 52.
  const size_t n = std::min<size_t>(s.members.size(), 8);
  le::PutU16(d, 8, s.id);
  le::PutU16(d, 10, s.value);
  le::PutU16(d, 12, s.index);
  le::PutI16(d, 14, static_cast<int16_t>(n));
  le::PutI16(d, 16, static_cast<int16_t>(s.option));
  for (size_t i = 0; i < 4; ++i) le::PutF32(d, 18 + 4 * i, s.location[i]);
  le::PutI16(d, 34, s.current);
  for (size_t i = 0; i < n; ++i) le::PutI16(d, 36 + 2 * i, s.members[i]);
  return r;
}

void PutDataHead(uint8_t* head, char type, uint8_t subByte, int16_t id, uint32_t words) {
  // The caller keeps words within kMaxDataWords so the length fits 16 bits; 10 words give 26.
  le::PutU16(head, 0, static_cast<uint16_t>(kDataHeadSize + 2 * words));
  head[2] = static_cast<uint8_t>(type);
  head[3] = subByte;
  le::PutI16(head, 4, id);
}

}  // namespace maprec
