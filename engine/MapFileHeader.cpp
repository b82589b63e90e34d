// Definition records of the map files (.map, .mpx) written by the engine.
#include <string>
#include <utility>
#include <vector>

#include "engine/ChannelFifo.h"
#include "engine/ChannelParams.h"
#include "engine/EventChannelFifo.h"
#include "engine/FileSerializable.h"
#include "common/HashTable.h"
#include "engine/LoggingHandler.h"
#include "engine/OutputSlot.h"
#include "platform/LeBytes.h"

namespace {

// Written into every board record at offset 60, with 9 passed as the text limit.
constexpr const char* kBoardTypeName = "DAP5200a";
// Longer names are cut to this many characters, so a named record's length stays bounded.
constexpr size_t kMaxNameChars = 255;
// Stored in both the system record (offset 12) and the group record (offset 14).
constexpr uint16_t kPlacementLength = 22;

// Appends definition records to a slot's file, keeping each record's link
// (the offset of the next record) and the first write failure.
class CRecordWriter {
 public:
  // fileOffset may be null; then every record is linked as if it were written at offset 0. failure
  // is shared by reference and is read by the caller after all writes.
  CRecordWriter(CFileHandler& file, uint32_t* fileOffset, SStatus& failure)
      : m_file(file), m_pOffset(fileOffset), m_failure(failure) {}

  // A record of fixed length (zeroed), with its head filled in.
  static std::vector<uint8_t> Fixed(uint32_t length, char type) {
    // Every field the caller does not set stays zero; the length is cast to 16 bits at offset 0,
    // and the type character goes to offset 2.
    std::vector<uint8_t> r(length, 0);
    le::PutU16(r.data(), 0, static_cast<uint16_t>(length));
    r[2] = static_cast<uint8_t>(type);
    return r;
  }
  // A record that ends in a name at nameAt: nameAt + name + NUL, made even,
  // with at least one zero byte after the NUL.
  static std::vector<uint8_t> Named(uint32_t nameAt, char type, const std::string& name) {
    const std::string cut = name.substr(0, std::min(name.size(), kMaxNameChars));
    // Example: nameAt 38 with "Ch1" gives 38+3+2 = 43, made even to 44, so bytes 41 to 43 are
    // zero. With "Ch12", 38+4+2 = 44 is already even: the NUL is at 42 and byte 43 is zero.
    uint32_t length = nameAt + static_cast<uint32_t>(cut.size()) + 2;
    length += length & 1u;
    std::vector<uint8_t> r = Fixed(length, type);
    // The NUL and the padding come from the zero fill done by Fixed.
    std::copy(cut.begin(), cut.end(), r.begin() + nameAt);
    return r;
  }

  // link: whether offset 4 holds the offset of the next record.
  void Write(std::vector<uint8_t>& record, bool link) {
    const uint32_t offset = m_pOffset ? *m_pOffset : 0;
    const uint32_t next = offset + static_cast<uint32_t>(record.size());
    // The link is set before writing, so it points just past this record, where the next one will
    // start.
    if (link) le::PutI32(record.data(), 4, static_cast<int32_t>(next));
    // The offset advances even if the write below fails, so later links still match the intended
    // layout.
    if (m_pOffset) *m_pOffset = next;
    const SStatus status = m_file.Write(record.data(), static_cast<uint32_t>(record.size()));
    // Only the first failure is kept; later records are still written.
    if (!status.IsOK() && m_failure.IsOK()) m_failure = status;
  }

 private:
  CFileHandler& m_file;
  uint32_t* m_pOffset;
  SStatus& m_failure;
};

// Rates are stored as float kilohertz, for example 40000 Hz becomes 40.0.
float KiloHertz(double hertz) { return static_cast<float>(hertz / 1000.0); }

uint16_t GainTimes100(float gain) {
  const double v = static_cast<double>(gain) * 100.0;
  // Gains are stored in hundredths (2.5 becomes 250). NaN fails both comparisons, so it gives 0,
  // as does any value outside the range; values between -1 and 0 truncate to 0.
  if (!(v > -1.0 && v < 65536.0)) return 0;
  return static_cast<uint16_t>(static_cast<int32_t>(v));
}

// The '2' (or 'S') record of a channel; empty for kinds that have none.
std::vector<uint8_t> ChannelRecord(const CChannelParams& p, bool mpx) {
  const int32_t type = p.GetType();
  std::vector<uint8_t> r;
  // Fills the head shared by the analog kinds; nameAt differs per kind, so offsets from 32 up to
  // the name hold fields of that kind only.
  auto analogHead = [&](uint32_t nameAt, int16_t mode, float amplitude) {
    r = CRecordWriter::Named(nameAt, '2', p.GetName());
    uint8_t* d = r.data();
    le::PutI16(d, 8, 1);
    le::PutI16(d, 10, 1);
    le::PutU16(d, 12, static_cast<uint16_t>(p.GetID()));
    le::PutI32(d, 14, 255);
    le::PutI16(d, 18, mode);
    le::PutF32(d, 20, amplitude);
    le::PutF32(d, 24, KiloHertz(p.GetSamplingRate()));
    // Stores the block size plus 2 at offset 28.
    le::PutU16(d, 28, static_cast<uint16_t>(p.GetBlockSize() + 2));
    le::PutI16(d, 30, 0);
  };
  // Port channels fall to the default case and get no record here; they are written by PortRecord.
  switch (type) {
    case eChannelContinuous:
      analogHead(38, 0, mpx ? p.GetBitResolution() : 5.0f);
      le::PutF32(r.data(), 32, 1000.0f);
      le::PutU16(r.data(), 36, GainTimes100(p.GetGain()));
      break;
    case eChannelLevel:
      analogHead(48, 1, mpx ? p.GetBitResolution() : 5.0f);
      le::PutF32(r.data(), 32, p.GetPreValue());
      le::PutF32(r.data(), 36, p.GetPostValue());
      le::PutU16(r.data(), 46, GainTimes100(p.GetGain()));
      break;
    case eChannelExternalTrigger:
      analogHead(42, 2, 5.0f);
      le::PutF32(r.data(), 32, p.GetPreValue());
      le::PutF32(r.data(), 36, p.GetPostValue());
      le::PutU16(r.data(), 40, static_cast<uint16_t>(p.GetDigitalChannel()));
      break;
    case eChannelWindowDiscriminator:
      analogHead(82, 3, 5.0f);
      le::PutF32(r.data(), 32, p.GetPreValue());
      le::PutF32(r.data(), 36, p.GetPostValue());
      break;
    case eChannelDigital:
      r = CRecordWriter::Named(30, '2', p.GetName());
      le::PutI16(r.data(), 8, 0);
      le::PutI16(r.data(), 10, 1);
      le::PutU16(r.data(), 12, static_cast<uint16_t>(p.GetID()));
      le::PutI32(r.data(), 14, 255);
      le::PutF32(r.data(), 18, KiloHertz(p.GetSamplingRate()));
      le::PutI16(r.data(), 22, 0);
      le::PutF32(r.data(), 24, 1000.0f);
      le::PutU16(r.data(), 28, 0);
      break;
    case eChannelCompactDigital:
      // Compact digital channels get an 'S' record only in MapFormat 4 and later; below that they
      // get no record.
      if (!mpx) break;
      r = CRecordWriter::Named(14, 'S', p.GetName());
      le::PutU16(r.data(), 8, static_cast<uint16_t>(p.GetID()));
      le::PutF32(r.data(), 10, KiloHertz(p.GetSamplingRate()));
      break;
    default:
      break;
  }
  return r;
}

std::vector<uint8_t> PortRecord(const CChannelParams& p, uint16_t board, CHashTable* values, bool layout4) {
  uint16_t value = 0;
  if (values) {
    const int16_t id = static_cast<int16_t>(p.GetID());
    // The loop does not stop at a match, so the last entry with this channel's ID wins; without a
    // table or a match the value is 0.
    for (uint32_t i = 0; i < values->GetCount(); ++i)
      if (values->GetKeyAt(static_cast<int32_t>(i)) == id)
        value = static_cast<uint16_t>(ValueOfTableEntry(values->GetAt(static_cast<int32_t>(i))));
  }
  std::vector<uint8_t> r = CRecordWriter::Named(layout4 ? 18 : 14, 'b', p.GetName());
  // Offset 4 holds the board number instead of a link, which is why port records are written
  // without linking.
  le::PutI32(r.data(), 4, board);
  le::PutI32(r.data(), 8, static_cast<int16_t>(p.GetID()));
  // In the layout of .mpx files the record has the rate in kilohertz at 12, the value at 16 and
  // the name at 18; otherwise the value is at 12 and the name at 14.
  if (layout4) {
    le::PutF32(r.data(), 12, p.GetSamplingRate() / 1000.0f);
    le::PutU16(r.data(), 16, value);
  } else {
    le::PutU16(r.data(), 12, value);
  }
  return r;
}

// Below MapFormat 4 a reader numbers a board's ports by the place of their
// records (code = board x 10000 + 2000 + place): each port record goes to the
// place its code names and a place without a port gets an empty record, so
// that a renumbered port keeps its code. A code that names no place follows.
std::vector<std::vector<uint8_t>> PlacePortRecords(std::vector<std::pair<int32_t, std::vector<uint8_t>>> ports,
                                                   uint16_t board, bool layout4) {
  constexpr int32_t kPlaces = 1000;
  const int32_t first = board * 10000 + 2000;
  std::vector<std::vector<uint8_t>> placed;
  std::vector<std::vector<uint8_t>> unplaced;
  for (auto& [code, record] : ports) {
    // Example: board 2 gives first = 22000, so code 22003 goes to place 3 and places 0 to 2 get
    // fillers named "2-Port 0" to "2-Port 2" with codes 22000 to 22002.
    const int32_t place = code - first;
    if (place < 0 || place >= kPlaces ||
        (static_cast<size_t>(place) < placed.size() && !placed[size_t(place)].empty())) {
      unplaced.push_back(std::move(record));
      continue;
    }
    if (placed.size() <= static_cast<size_t>(place)) placed.resize(static_cast<size_t>(place) + 1);
    placed[static_cast<size_t>(place)] = std::move(record);
  }
  for (size_t place = 0; place < placed.size(); ++place) {
    if (!placed[place].empty()) continue;
    const std::string name = std::to_string(board) + "-Port " + std::to_string(place);
    std::vector<uint8_t> r = CRecordWriter::Named(layout4 ? 18 : 14, 'b', name);
    le::PutI32(r.data(), 4, board);
    le::PutI32(r.data(), 8, first + static_cast<int32_t>(place));
    placed[place] = std::move(r);
  }
  // Ports whose code names no place keep their input order after the placed ones.
  for (auto& record : unplaced) placed.push_back(std::move(record));
  return placed;
}

}  // namespace

int CFileSerializable::WriteMapHeader(CLoggingHandler* engine, SOutputSlot* slot, uint32_t* fileOffset,
                                      CHashTable* values, double startTime, double endTime, SHeaderDate* date,
                                      SHeaderTime time) {
  // The .map header uses MapFormat 3.
  return WriteMapRecords(engine, slot, fileOffset, values, startTime, endTime, date, time, 3);
}

int CFileSerializable::WriteMpxHeader(CLoggingHandler* engine, SOutputSlot* slot, uint32_t* fileOffset,
                                      CHashTable* values, double startTime, double endTime, SHeaderDate* date,
                                      SHeaderTime time) {
  // The .mpx header uses MapFormat 4.
  return WriteMapRecords(engine, slot, fileOffset, values, startTime, endTime, date, time, 4);
}

int CFileSerializable::WriteMapRecords(CLoggingHandler* engine, SOutputSlot* slot, uint32_t* fileOffset,
                                       CHashTable* values, double startTime, double endTime, SHeaderDate* date,
                                       SHeaderTime time, int mapFormat) {
  // Returns 0 without writing anything, and without setting m_WriteFailure, when the engine or
  // slot is missing, the slot is not a map slot or it is not served.
  if (!engine || !slot || slot->m_eType != eOutputMap || !slot->IsServed()) return 0;
  const bool mpx = mapFormat >= 4;
  // The record contents follow mapFormat, but the port record layout follows the file extension,
  // so the two are chosen independently.
  const bool portLayout4 = slot->m_Params.GetFileExt() == ".mpx";
  SStatus failure(eOK);
  CRecordWriter out(*slot->m_pFileHandler, fileOffset, failure);
  const SRecordingAppInfo* info = engine->GetRecordingAppInfo();

  // The header holds the app version at 8, the time at 10 to 13, the date at 14 to 19 (left zero
  // without a date), the start and end times at 20 and 28, and the format at 40.
  std::vector<uint8_t> h = CRecordWriter::Fixed(60, 'h');
  le::PutU16(h.data(), 8, info->m_wAppVersion);
  h[10] = time.m_bHour;
  h[11] = time.m_bMinute;
  h[12] = time.m_bSecond;
  h[13] = time.m_bHundredths;
  if (date) {
    h[14] = date->m_bDay;
    h[15] = date->m_bMonth;
    le::PutU16(h.data(), 16, date->m_wYear);
    le::PutU16(h.data(), 18, date->m_bWeekday);
  }
  le::PutF64(h.data(), 20, startTime);
  le::PutF64(h.data(), 28, endTime);
  h[40] = static_cast<uint8_t>(mapFormat);
  // The program name is copied up to its NUL or the end of its array; the remaining bytes stay
  // zero.
  for (size_t i = 0; i < sizeof info->m_szProgram && info->m_szProgram[i]; ++i) h[41 + i] = info->m_szProgram[i];
  for (size_t i = 0; i < sizeof info->m_aVersion; ++i) h[51 + i] = static_cast<uint8_t>(info->m_aVersion[i]);
  out.Write(h, true);

  const uint16_t boards = GetMaxBoardNumber(engine);
  std::vector<uint8_t> system = CRecordWriter::Fixed(34, '0');
  le::PutI16(system.data(), 8, static_cast<int16_t>(boards));
  le::PutI16(system.data(), 10, 1);
  le::PutI16(system.data(), 12, kPlacementLength);
  out.Write(system, true);

  // The b != 0 test ends the loop if ++b wraps past 65535.
  for (uint16_t b = 1; b <= boards && b != 0; ++b) {
    std::vector<std::vector<uint8_t>> channelRecords;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> ports;
    // The whole channel list is scanned once per board, so records follow the engine's channel
    // order.
    for (int32_t i = 0; i < engine->GetChannelCount(); ++i) {
      CChannelFifo* fifo = engine->GetChannelFifo(i);
      CChannelParams* p = fifo ? fifo->GetChannelParams() : nullptr;
      if (!p || static_cast<uint16_t>(p->GetBoard()) != b) continue;
      std::vector<uint8_t> record = ChannelRecord(*p, mpx);
      if (!record.empty()) channelRecords.push_back(std::move(record));
      if (p->GetType() == eChannelPort)
        ports.emplace_back(static_cast<uint16_t>(p->GetID()), PortRecord(*p, b, values, portLayout4));
    }
    std::vector<std::vector<uint8_t>> portRecords;
    if (mpx) {
      for (auto& port : ports) portRecords.push_back(std::move(port.second));
    } else {
      portRecords = PlacePortRecords(std::move(ports), b, portLayout4);
    }
    const int32_t analogCount = GetAnalogChannelCount(engine, b);
    const int32_t digitalCount = GetDigitalChannelCount(engine, b);
    // Below format 4 the count is the number of port records actually written, fillers and
    // unplaced ports included.
    const int32_t portCount = mpx ? GetPortChannelCount(engine, b) : static_cast<int32_t>(portRecords.size());

    std::vector<uint8_t> board = CRecordWriter::Fixed(98, '1');
    uint8_t* d = board.data();
    // Boards are numbered from 1 here but stored from 0.
    le::PutI16(d, 8, static_cast<int16_t>(b - 1));
    // The channel records that follow, exactly: a reader takes as many
    // records as announced, so a larger count would make it read the next
    // board record as a channel.
    le::PutI16(d, 10, static_cast<int16_t>(channelRecords.size()));
    le::PutI16(d, 12, static_cast<int16_t>(mpx ? analogCount : GetMaxAnalogChannelNumber(engine, b)));
    le::PutI16(d, 14, 0);
    // Below format 4 each port record counts as 16 digital lines, for example 3 port records give
    // 48.
    le::PutI16(d, 16, static_cast<int16_t>(mpx ? digitalCount : 16 * portCount));
    // These values are the same for every board and do not depend on its channels.
    const float defaults[5] = {5.0f, 10.0f, 1000.0f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i) le::PutF32(d, 22 + 4 * static_cast<size_t>(i), defaults[i]);
    le::PutI16(d, 42, 0);
    le::PutI16(d, 44, -6553);
    le::PutI16(d, 46, 0);
    le::PutF32(d, 48, 1.0f);
    le::PutF32(d, 52, 2.0f);
    le::PutF32(d, 56, 1.25f);
    le::PutText(d, 60, 9, kBoardTypeName);
    le::PutU16(d, 74, 24);
    le::PutI16(d, 76, 1);
    le::PutF32(d, 90, 800.0f);
    // The last field of the 98-byte board record.
    le::PutI32(d, 94, portCount);
    // Each board record is followed by its channel records and then its port records; all the port
    // records are written unlinked.
    out.Write(board, true);
    for (auto& record : channelRecords) out.Write(record, true);
    for (auto& record : portRecords) out.Write(record, false);
  }

  // Counts exactly the channels that the '4' loop below writes, since both skip channels without
  // parameters.
  int32_t subGroups = 0;
  for (int32_t i = 0; i < engine->GetChannelCount(); ++i) {
    CChannelFifo* fifo = engine->GetChannelFifo(i);
    if (fifo && fifo->GetChannelParams()) ++subGroups;
  }
  std::vector<uint8_t> group = CRecordWriter::Named(54, '3', "All_Channels");
  le::PutU16(group.data(), 8, 1);
  le::PutU16(group.data(), 10, 0);
  // The '4' records that follow, one per channel of any kind.
  le::PutU16(group.data(), 12, static_cast<uint16_t>(subGroups));
  le::PutI16(group.data(), 14, kPlacementLength);
  le::PutI16(group.data(), 36, 1);
  // The same rectangle is reused by every '4' record at offset 18.
  const float location[4] = {0.25f, 0.25f, 0.75f, 0.75f};
  for (int i = 0; i < 4; ++i) le::PutF32(group.data(), 38 + 4 * static_cast<size_t>(i), location[i]);
  out.Write(group, true);

  for (int32_t i = 0; i < engine->GetChannelCount(); ++i) {
    CChannelFifo* fifo = engine->GetChannelFifo(i);
    CChannelParams* p = fifo ? fifo->GetChannelParams() : nullptr;
    if (!p) continue;
    std::vector<uint8_t> sub = CRecordWriter::Named(52, '4', p->GetName());
    // Offset 8 holds the 1-based and offset 12 the 0-based position in the engine's channel list,
    // so skipped channels leave gaps.
    le::PutU16(sub.data(), 8, static_cast<uint16_t>(i + 1));
    le::PutU16(sub.data(), 12, static_cast<uint16_t>(i));
    le::PutU16(sub.data(), 14, 1);
    for (int k = 0; k < 4; ++k) le::PutF32(sub.data(), 18 + 4 * static_cast<size_t>(k), location[k]);
    le::PutI16(sub.data(), 36, static_cast<int16_t>(p->GetID()));
    out.Write(sub, true);
  }
  // The first write failure is kept in m_WriteFailure unless one is already recorded, and 0 is
  // returned even though every record was attempted and the offset advanced.
  if (!failure.IsOK()) {
    if (m_WriteFailure.IsOK()) m_WriteFailure = failure;
    return 0;
  }
  return 1;
}
