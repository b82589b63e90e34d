/*
 * Decodes map-file records from byte views into the map structs, and classifies data records for
 * the walk. The header's MapFormat and app version make the SMapVersion, which then picks the
 * board, digital-channel and port layouts; so the header is read before any definition that
 * depends on it. Fields are read at fixed offsets. Where a record may be short (header, board
 * tail, member lists, stream events), the reader checks the length first and otherwise leaves the
 * struct's defaults. Step helpers give the next offset by link or by length, and IsForwardStep
 * decides whether such a step may be taken.
 */
#include "recording/MapRecords.h"

#include <algorithm>

namespace maprec {

int MapFormatOfHeader(const SRecordView& header) {
  const uint32_t length = header.length;
  // Byte 40 exists only past 40 bytes, and a header over 60 bytes is not taken as one that carries
  // it; either case counts as format 1.
  if (length <= 40 || length > 60) return 1;
  return header.U8(40);
}

SMapVersion VersionOfHeader(const SRecordView* header) {
  SMapVersion version;
  // Without a header record, the version keeps SMapVersion's defaults.
  if (!header) return version;
  version.mapFormat = MapFormatOfHeader(*header);
  version.appVersion = header->I16(8);
  return version;
}

int64_t NextByLink(const SRecordView& record) { return record.I32(kLinkOffset); }

// The i16 length at 0, added to where the record starts.
int64_t NextByLength(const SRecordView& record) { return record.offset + record.I16(0); }

bool IsForwardStep(int64_t from, int64_t to, int64_t fileLength) {
  // A step must go forward, land inside the file and keep records on even offsets. From 100, steps
  // to 100 or 101 are refused and a step to 102 is taken.
  return to > from && to < fileLength && (to & 1) == 0;
}

SMapHeader ReadHeaderRecord(const SRecordView& r) {
  SMapHeader h;
  // Lengths over 65535 are clamped, so the length checks below compare against a 16-bit value.
  h.length = static_cast<uint16_t>(std::min<uint32_t>(r.length, UINT16_MAX));
  h.appVersion = r.I16(8);
  for (size_t i = 0; i < 4; ++i) {
    h.time[i] = r.U8(10 + i);
    h.date[i] = r.U8(14 + i);
  }
  h.weekday = r.U16(18);
  // The times, erase rows and program are read only when the header reaches past where they start,
  // so short old headers keep their defaults.
  if (h.length > 28) {
    h.startTime = r.F64(20);
    h.endTime = r.F64(28);
  }
  if (h.length > 36) h.eraseRows = r.I32(36);
  h.mapFormat = MapFormatOfHeader(r);
  // The program text is read through a view cut to the header's length, so it cannot run past the
  // record.
  if (h.length > 41) h.program = SRecordView{{r.data, std::min<uint32_t>(r.length, h.length)}, r.offset}.Text(41);
  return h;
}

SWindowPlacement ReadPlacement(const SRecordView& r, size_t at) {
  SWindowPlacement p;
  p.flags = r.I16(at);
  p.showCommand = r.I16(at + 2);
  p.minX = r.I16(at + 4);
  p.minY = r.I16(at + 6);
  p.maxX = r.I16(at + 8);
  p.maxY = r.I16(at + 10);
  p.left = r.I16(at + 12);
  p.top = r.I16(at + 14);
  p.right = r.I16(at + 16);
  p.bottom = r.I16(at + 18);
  return p;
}

SMapSystem ReadSystemRecord(const SRecordView& r) {
  SMapSystem s;
  s.boardCount = r.I16(8);
  s.groupCount = r.U16(10);
  // Only the ten placement words are read; the length word at 12 is not.
  s.placement = ReadPlacement(r, 14);
  return s;
}

uint32_t BoardTailOffset(size_t nameLength, bool newLayout) {
  return RoundUpEven(static_cast<uint32_t>((newLayout ? 66 : 62) + nameLength));
}

SMapBoard ReadBoardRecord(const SRecordView& r, const SMapVersion& version) {
  SMapBoard b;
  b.index = r.I16(8);
  b.channelRecords = r.I16(10);
  b.analogIn = r.I16(12);
  b.analogOut = r.I16(14);
  b.digitalIn = r.I16(16);
  b.digitalOut = r.I16(18);
  b.triggerRecords = r.I16(20);
  for (size_t i = 0; i < 5; ++i) b.defaultValues[i] = r.F32(22 + 4 * i);
  b.defaultInt1 = r.I16(42);
  b.defaultInt2 = r.U16(44);
  b.rmsInt = r.U16(46);
  b.rms1 = r.F32(48);
  b.rms2 = r.F32(52);
  b.dapTime = r.F32(56);
  b.name = r.Text(60);
  b.tailOffset = BoardTailOffset(b.name.size(), version.NewBoardLayout());
  // The tail is read only when its offset lies inside both the record's own length and the bytes
  // read. Each tail field also needs the tail's length word to reach it.
  if (b.tailOffset < r.LengthField() && b.tailOffset < r.length) {
    const size_t t = b.tailOffset;
    b.tail.present = true;
    b.tail.length = r.U16(t);
    if (b.tail.length > 2) b.tail.boardFlag = r.I16(t + 2);
    if (b.tail.length > 16) {
      for (size_t i = 0; i < 3; ++i) b.tail.values[i] = r.I32(t + 4 + 4 * i);
      b.tail.value4 = r.F32(t + 16);
    }
    if (b.tail.length > 20) b.tail.portRecords = r.I32(t + 20);
  }
  return b;
}

namespace {

void ReadGainWord(SMapChannel& c, int16_t word) {
  // 150 gives a gain of 1.5; 0, 1 and negatives are AutoScale values.
  if (word >= 2) {
    c.hasGain = true;
    c.gain = static_cast<float>(word) / 100.0f;
  } else {
    c.autoScale = word;
  }
}

void ReadPairingWord(SMapChannel& c, int16_t v) {
  // A value whose division by 1000 gives 0 is a plain pairing value. Otherwise it packs the
  // interleave and the partner's index.
  if (v / 1000 == 0) {
    c.pairing = static_cast<uint16_t>(v);
    return;
  }
  c.interleave = v / 4096;
  c.pairing = 0;
  // c.number must already be read, since the partner takes the channel's board part. Number 30012
  // with word 8197 gives interleave 2 and partner 30005.
  c.partner = static_cast<uint16_t>((c.number / 10000) * 10000 + v % 4096);
}

void ReadWindows(SMapChannel& c, const SRecordView& r) {
  c.preWindowMs = r.F32(32);
  c.postWindowMs = r.F32(36);
}

}  // namespace

SMapChannel ReadChannelRecord(const SRecordView& r, const SMapVersion& version) {
  SMapChannel c;
  // Compact digital records, chosen by type, get fixed defaults for what they do not hold.
  if (version.IsCompactDigital(r.Type())) {
    c.compact = true;
    c.kind = EMapChannelKind::eDigital;
    c.analog = 0;
    c.input = 1;
    c.number = r.U16(8);
    c.rateKHz = r.F32(10);
    c.spikeColor = 125;
    c.status = 0;
    c.hasDigitalFields = false;
    c.name = r.Text(14);
    return c;
  }
  c.analog = r.I16(8);
  c.input = r.I16(10);
  // Input 0 marks no channel; every other field keeps its default.
  if (c.input == 0) {
    c.isChannel = false;
    return c;
  }
  c.number = r.U16(12);
  c.spikeColor = r.I32(14);
  if (c.analog == 0) {
    c.kind = EMapChannelKind::eDigital;
    c.rateKHz = r.F32(18);
    c.saveTrigger = r.I16(22);
    c.duration = r.F32(24);
    if (version.NewDigitalLayout()) c.status = r.U16(28);
    c.name = r.Text(version.DigitalNameOffset());
    return c;
  }
  c.mode = r.I16(18);
  c.amplitude = r.F32(20);
  c.rateKHz = r.F32(24);
  c.itemLength = r.U16(28);
  switch (c.mode) {
    case 0:
      c.kind = EMapChannelKind::eContinuous;
      ReadPairingWord(c, r.I16(30));
      c.cont = r.F32(32);
      ReadGainWord(c, r.I16(36));
      c.name = r.Text(38);
      break;
    case 1:
      c.kind = EMapChannelKind::eLevel;
      c.pairing = r.U16(30);
      ReadWindows(c, r);
      c.level1 = r.U16(40);
      c.level2 = r.I16(42);
      c.level3 = r.I16(44);
      ReadGainWord(c, r.I16(46));
      c.name = r.Text(48);
      break;
    case 2:
      c.kind = EMapChannelKind::eExternalTrigger;
      c.pairing = r.U16(30);
      ReadWindows(c, r);
      c.triggerId = r.U16(40);
      c.name = r.Text(42);
      break;
    default:
      c.kind = EMapChannelKind::eWindowDiscriminator;
      c.pairing = r.U16(30);
      ReadWindows(c, r);
      c.level1 = r.U16(40);
      c.level2 = r.I16(42);
      c.level3 = r.I16(44);
      c.autoScale = r.I16(46);
      for (size_t i = 0; i < 2; ++i) c.x0[i] = r.I16(50 + 2 * i);
      for (size_t i = 0; i < 3; ++i) {
        c.y1[i] = r.I16(54 + 2 * i);
        c.y2[i] = r.I16(60 + 2 * i);
        c.windowValues[i] = r.U16(66 + 2 * i);
      }
      c.name = r.Text(82);
      break;
  }
  return c;
}

SMapTrigger ReadTriggerRecord(const SRecordView& r) {
  SMapTrigger t;
  t.id = r.U16(8);
  const int announced = r.I16(10);
  const uint16_t modes = r.U16(12);
  // Members are bounded by the announced count, by eight, and by the bytes the view holds.
  for (int i = 0; i < announced && i < 8 && r.Has(14 + 2 * size_t(i), 2); ++i)
    t.members.push_back({r.U16(14 + 2 * size_t(i)), (modes >> (2 * i)) & 3});
  t.name = r.Text(30);
  return t;
}

SMapPort ReadPortRecord(const SRecordView& r, const SMapVersion& version) {
  SMapPort p;
  p.layout = version.PortLayout();
  switch (p.layout) {
    case 1:
      p.status = -1;
      p.name = r.Text(12);
      break;
    case 2:
      p.boardNumber = r.I32(4);
      p.id = r.I32(8);
      p.status = r.U16(12);
      p.name = r.Text(14);
      break;
    default:
      p.boardNumber = r.I32(4);
      p.id = r.I32(8);
      p.rateKHz = r.F32(12);
      p.status = r.U16(16);
      p.name = r.Text(18);
      break;
  }
  return p;
}

uint32_t PortRecordLength(const SRecordView& r, const SMapVersion& version) {
  const size_t name = version.PortLayout() == 1 ? 12 : version.PortLayout() == 2 ? 14 : 18;
  return RoundUpEven(static_cast<uint32_t>(name + 2 + r.Text(name).size()));
}

SMapGroup ReadGroupRecord(const SRecordView& r) {
  SMapGroup g;
  g.number = r.U16(8);
  g.value = r.U16(10);
  g.subGroupRecords = r.U16(12);
  g.placement = ReadPlacement(r, 16);
  g.option = r.I16(36);
  for (size_t i = 0; i < 4; ++i) g.location[i] = r.F32(38 + 4 * i);
  g.name = r.Text(54);
  return g;
}

SMapSubGroup ReadSubGroupRecord(const SRecordView& r) {
  SMapSubGroup s;
  s.id = r.U16(8);
  s.value = r.U16(10);
  s.index = r.U16(12);
  const int announced = r.I16(14);
  s.option = r.I16(16);
  for (size_t i = 0; i < 4; ++i) s.location[i] = r.F32(18 + 4 * i);
  s.current = r.I16(34);
  for (int i = 0; i < announced && i < 8 && r.Has(36 + 2 * size_t(i), 2); ++i)
    s.members.push_back(r.I16(36 + 2 * size_t(i)));
  s.name = r.Text(52);
  return s;
}

namespace {

// The words of a data record from offset 6, bounded by the view: the whole
// record as read, or the part of a damaged one that makes sense.
SMapWords WordsFrom6(const SRecordView& r) {
  // An odd trailing byte is dropped: a 13-byte view gives 3 words.
  if (r.length < 6 || !r.data) return {};
  return {r.data + 6, (r.length - 6) / 2};
}

}  // namespace

SMapChannelData ReadChannelDataRecord(const SRecordView& r) {
  return {r.SubByte(), r.I16(4), WordsFrom6(r)};
}

SMapBoardData ReadBoardDataRecord(const SRecordView& r) { return {r.I16(4), WordsFrom6(r)}; }

SMapMark ReadMarkRecord(const SRecordView& r) { return {r.I16(4), r.U64(6)}; }

SMapStreamEvent ReadStreamEventRecord(const SRecordView& r) {
  SMapStreamEvent e;
  const uint32_t length = std::min<uint32_t>(r.LengthField(), r.length);
  // The check uses the length field; the stream's size below is also bounded by the bytes read.
  if (r.LengthField() <= 4) return e;
  e.hasEvent = true;
  e.eventType = r.SubByte();
  e.timeStamp = r.U32(4);
  if (length > 8) {
    e.stream = r.data + 8;
    e.streamBytes = length - 8;
  }
  return e;
}

EDataRecordClass ClassifyDataType(uint8_t type) {
  switch (type) {
    case '5': case '7': case '8': case 'E': return EDataRecordClass::eData;
    case 'F': case 'I': case 'P': case 'R': return EDataRecordClass::eCorrupt;
    default: break;
  }
  // Types below '0' or from 'b' on count as corrupt. Other types, such as '1' or '6', are stepped
  // over.
  if (type < '0' || type >= 'b') return EDataRecordClass::eCorrupt;
  return EDataRecordClass::eStepOver;
}

EDataRecordClass ClassifyDataRecord(const SRecordView& r) {
  const uint16_t length = r.LengthField();
  // The head must lie inside the view, and the length must hold the head and be even.
  if (!r.Has(0, kHeadSize) || length < kHeadSize || (length & 1)) return EDataRecordClass::eCorrupt;
  const char type = r.Type();
  // Data blocks too short for their head (a channel block's id and time
  // stamp, a board block's number) are damaged.
  if ((type == '5' && length < 10) || (type == '7' && length < 6)) return EDataRecordClass::eCorrupt;
  return ClassifyDataType(static_cast<uint8_t>(type));
}

}  // namespace maprec
