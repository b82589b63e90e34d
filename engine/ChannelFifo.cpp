/*
 * Base channel FIFO behaviour for the writer engine. The five public data writers all funnel into
 * WriteBlock, which checks the block, stamps the length into the map head and, for each served
 * slot, either writes a map record or hands off to WritePlexonBlock for a Plexon block.
 * WriteAnalogInPlace is a shorter route for a whole analog block whose queue element has room
 * around the samples, and it falls back to WriteBlock when tracing or when the block is too long.
 * Mark and event records are copied unchanged to the map slots. Each writer that gets past its
 * checks counts one block, and the channel writers other than messages advance
 * m_uLastWrittenTimeStamp. Create resets the Plexon factor to -1, so Plexon stamps stay 0 until
 * SetPlexonTimeFactor supplies a usable factor.
 */
#include "engine/ChannelFifo.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <cstdarg>

#include "engine/ChannelParams.h"
#include "common/DatedTrace.h"
#include "engine/OutputSlot.h"
#include "common/ReportError.h"
#include "common/TickCount.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"

namespace {

constexpr const char* kSource = "ChannelFifo";

std::string FirstSlotFileName(const SOutputSlot* slots, uint32_t slotCount) {
  // Empty name when there is no slot array or it is empty; used only in trace lines.
  return slots && slotCount > 0 ? slots[0].m_Params.GetFullFileName() : std::string();
}

// A null slot array counts as not served.
bool IsServed(const SOutputSlot* slots, const SOutputSlot& slot) { return slots && slot.IsServed(); }

SStatus Refuse(EStatusCode code) {
  // Reported with an empty message and the line number inside this helper, so every refusal
  // reports the same line; the caller sees only the code.
  ReportError("", code, __LINE__, kSource);
  return SStatus(code);
}

// Puts count little-endian 16-bit samples of from, divided by 4 (arithmetic
// shift), into to; to may be from itself.
void QuarterSamples(uint8_t* to, const uint8_t* from, uint32_t count) {
  // i carries over: the vector loops leave it at the first unhandled sample and the scalar loop
  // finishes from there. On a big-endian build the scalar loop does all of them. Example: count 21
  // gives 16 samples in the wide loop, none in the 8 loop and 5 scalar.
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Sixteen samples at a time, then eight.
    using SLanes = int16_t __attribute__((vector_size(16)));
    for (; i + 16 <= count; i += 16) {
      SLanes low, high;
      // memcpy is used because neither pointer needs 16-byte alignment. Each chunk is read whole
      // before it is written, which lets to equal from. The >> on int16 lanes is arithmetic.
      std::memcpy(&low, from + 2 * i, sizeof low);
      std::memcpy(&high, from + 2 * i + sizeof low, sizeof high);
      low = low >> 2;
      high = high >> 2;
      std::memcpy(to + 2 * i, &low, sizeof low);
      std::memcpy(to + 2 * i + sizeof low, &high, sizeof high);
    }
    for (; i + 8 <= count; i += 8) {
      SLanes lanes;
      std::memcpy(&lanes, from + 2 * i, sizeof lanes);
      lanes = lanes >> 2;
      std::memcpy(to + 2 * i, &lanes, sizeof lanes);
    }
  }
  // Applies the same shift per sample through little-endian accessors; -7 >> 2 is -2, rounding
  // toward minus infinity.
  for (; i < count; ++i) le::PutI16(to, 2 * i, static_cast<int16_t>(le::GetI16(from, 2 * i) >> 2));
}

// Keeps the first failure of a series of writes.
void Keep(SStatus& first, const SStatus& next) {
  // Later failures are dropped; the whole status of the first one is kept.
  if (first.IsOK() && !next.IsOK()) first = next;
}

}  // namespace

uint32_t PlexonTicks(uint32_t timeStamp, uint32_t from, double factor) {
  // The difference is taken in u32 before scaling, so a stamp below from wraps to a large count.
  // Example: timeStamp 10, from 4 and factor 2.5 give 6 x 2.5 + 0.5 = 15.5, returned as 15.
  const double ticks = static_cast<double>(static_cast<uint32_t>(timeStamp - from)) * factor + 0.5;
  // A negative result (as with the -1 factor set by Create), NaN or a value of 2^64 or more gives
  // 0. Values in range are cast through u64, so the final u32 keeps the low 32 bits.
  if (!(ticks >= 0.0 && ticks < 18446744073709551616.0)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(ticks));
}

CChannelFifo::CChannelFifo() = default;

CChannelFifo::~CChannelFifo() { CloseTraceFile(); }

void CChannelFifo::Reset() {
  // Resets the base queue first, then this class's own counters and trace file. m_Loss is left as
  // is, so a reset keeps the loss count.
  CFifo::Reset();
  m_nBlocksCount = 0;
  m_uLastWrittenTimeStamp = 0;
  CloseTraceFile();
  ResetTimeStampCheck();
}

// The base ignores parameters, and GetChannelParams below still returns null.
void CChannelFifo::SetChannelParams(const CChannelParams& /*params*/) {}

void CChannelFifo::AddValueAt(CHashTable* /*values*/, uint32_t /*engineTimeStamp*/, double /*masterRate*/) {}

SStatus CChannelFifo::WriteWindow(uint32_t /*from*/, uint32_t to, SOutputSlot* /*slots*/, uint32_t /*slotCount*/,
                                  int32_t /*cut*/, double /*masterRate*/) {
  return SStatus(eOK, 0, static_cast<int32_t>(to));
}

void CChannelFifo::ClearBlocksCount() { m_nBlocksCount = 0; }

int32_t CChannelFifo::GetBlocksCount() { return m_nBlocksCount; }

void CChannelFifo::IncrementBlocksCount() { ++m_nBlocksCount; }

// The base queues no commands and returns null.
void* CChannelFifo::AddCommand(uint32_t /*timeStamp*/, int32_t /*command*/) { return nullptr; }

// Null here means the base writes no Plexon blocks (WritesPlexonBlocks) and opens no trace file
// (OpenTraceFile).
CChannelParams* CChannelFifo::GetChannelParams() { return nullptr; }

bool CChannelFifo::WritesPlexonBlocks() { return GetChannelParams() != nullptr; }

void CChannelFifo::ResetTimeStampCheck() {
  m_uLastCheckedTimeStamp = 0;
  // Unsigned subtraction sets the last checked tick 2000 ticks before now, wrapping if the tick
  // count is below 2000.
  m_dwLastCheckedTick = GetTickCount32() - 2000u;
}

// Identity in the base; every event and strobed or unstrobed port Plexon stamp passes through it.
uint32_t CChannelFifo::MakePlxEventTimeStamp(uint32_t timeStamp) { return timeStamp; }

void CChannelFifo::SetFirstPlxEvent(int32_t /*first*/) {}

int CChannelFifo::Create(int32_t elementSize, int32_t elementsNumber, ERing ring) {
  ClearBlocksCount();
  ResetTimeStampCheck();
  // With -1, every PlexonTicks result is 0 until SetPlexonTimeFactor sets a usable factor.
  m_dPlexonTimeFactor = -1.0;
  const int result = CFifo::Create(elementSize, elementsNumber, ring);
  // Trace state survives Create, so a FIFO whose trace file is already open logs the creation
  // result.
  if (m_bTraceOn)
    TraceLine("%-10u | CChannelFifo::Create ElementSize %u  ElementsNumber %u ==> %d\n", GetTickCount32(),
              static_cast<uint32_t>(elementSize), static_cast<uint32_t>(elementsNumber), result);
  return result;
}

void CChannelFifo::SetRateDivider(double factor) {
  // Example: rate 1000 and factor 0.001 give 1 / 1 + 0.5 = 1.5, stored as 1. A zero product gives
  // infinity, which is stored as 0.
  const double divider = 1.0 / (GetSamplingRate() * factor) + 0.5;
  m_nRateDivider = std::isfinite(divider) && divider > -2147483648.0 && divider < 2147483648.0
                       ? static_cast<int32_t>(divider)
                       : 0;
}

void CChannelFifo::OpenTraceFile() {
  CChannelParams* params = GetChannelParams();
  if (!params) return;
  m_bTraceOn = true;
  CloseTraceFile();
  // CloseTraceFile cleared the flag, so it is set again here. Tracing stays on even if
  // CreateTextWriter gives no writer; TraceLine then writes nothing.
  m_bTraceOn = true;
  // The name comes from the recording: keep it inside the trace folder.
  const std::string path = GetTraceFolder() + MakeSafeFileName(params->GetName()) + "_" +
                           std::to_string(params->GetID()) + ".txt";
  m_pTraceFile = CreateTextWriter(path);
}

void CChannelFifo::CloseTraceFile() {
  // The flag is cleared first, so the writers stop tracing even when no file was open.
  m_bTraceOn = false;
  if (m_pTraceFile) m_pTraceFile->Close();
  m_pTraceFile.reset();
}

int CChannelFifo::TraceLine(const char* format, ...) {
  if (!m_pTraceFile) return 0;
  char line[kTraceLineBytes];
  va_list args;
  va_start(args, format);
  // vsnprintf truncates a longer line to kTraceLineBytes - 1 characters plus the terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  m_pTraceFile->Put(line);
  // Always 0, whether or not a line was written.
  return 0;
}

SStatus CChannelFifo::WriteAnalogData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data,
                                      uint32_t count, uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from,
                                      uint32_t to, double rate) {
  // Each public writer only names its block kind and the label used in its trace line.
  return WriteBlock(EBlockKind::eAnalog, "WriteAnalogData", slots, slotCount, head, data, count, bytesPerItem,
                    timeStamp, from, to, rate);
}

SStatus CChannelFifo::WritePortData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data,
                                    uint32_t count, uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from,
                                    uint32_t to, double rate) {
  return WriteBlock(EBlockKind::ePort, "WritePortData", slots, slotCount, head, data, count, bytesPerItem, timeStamp,
                    from, to, rate);
}

SStatus CChannelFifo::WriteLevelData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data,
                                     uint32_t count, uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from,
                                     uint32_t to, double rate) {
  return WriteBlock(EBlockKind::eLevel, "WriteLevelData", slots, slotCount, head, data, count, bytesPerItem,
                    timeStamp, from, to, rate);
}

SStatus CChannelFifo::WriteDigitalData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data,
                                       uint32_t count, uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from,
                                       uint32_t to, double rate) {
  return WriteBlock(EBlockKind::eDigital, "WriteDigitalData", slots, slotCount, head, data, count, bytesPerItem,
                    timeStamp, from, to, rate);
}

SStatus CChannelFifo::WriteMesData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data,
                                   uint32_t count, uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from,
                                   uint32_t to, double rate) {
  return WriteBlock(EBlockKind::eMessages, "WriteMesData", slots, slotCount, head, data, count, bytesPerItem,
                    timeStamp, from, to, rate);
}

SStatus CChannelFifo::WriteBlock(EBlockKind kind, const char* writerName, SOutputSlot* slots, uint32_t slotCount,
                                 uint8_t* head, void* data, uint32_t count, uint32_t bytesPerItem,
                                 uint32_t timeStamp, uint32_t from, uint32_t to, double rate, bool inPlace) {
  const bool messages = kind == EBlockKind::eMessages;
  // A null head is always refused; null data is refused only when count is nonzero, so an empty
  // block without data passes.
  if (!head || (!data && count > 0)) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return SStatus(eNullPointer);
  }
  // Samples and port or digital values are 16-bit; message items are bytes
  // or words.
  if (messages ? (bytesPerItem != 1 && bytesPerItem != 2) : bytesPerItem != 2) return Refuse(eIllegalValues);
  // Computed in 64 bits so count x bytesPerItem cannot wrap before the length check.
  const uint64_t dataBytes = static_cast<uint64_t>(count) * bytesPerItem;
  // Non-message records add the 4-byte stamp. For example, 100 analog samples give 6 + 4 + 200 =
  // 210, while 3 one-byte message items give 6 + 3 = 9, which is odd and refused.
  const uint64_t length = (messages ? kHeadBytes : kHeadBytes + 4) + dataBytes;
  // A block written in place lies in its element by construction.
  if (length > kMaxRecordLength || length % 2 != 0 || (!inPlace && !FitsElement(data, dataBytes)))
    return Refuse(eNoEnoughSpaceInBuffer);
  // After the checks, inPlace is kept only for analog blocks, so the other kinds always take the
  // parts path even when called with true.
  inPlace = inPlace && kind == EBlockKind::eAnalog;

  // For count 0 this is timeStamp - 1, wrapping when timeStamp is 0.
  const uint32_t lastTimeStamp = timeStamp + count - 1;
  if (m_bTraceOn) {
    // Channel blocks are traced in seconds of their own sampling rate; message blocks use the rate
    // passed in.
    const double traceRate = messages ? rate : GetSamplingRate();
    TraceLine("%-10u | %s Samples %u  Time <%f,%f>  Save<%f,%f>  TS<%u,%u> %s\n", GetTickCount32(), writerName,
              count, timeStamp / traceRate, lastTimeStamp / traceRate, from / traceRate, to / traceRate, timeStamp,
              lastTimeStamp, FirstSlotFileName(slots, slotCount).c_str());
  }
  // Messages leave the last written stamp untouched.
  if (!messages) m_uLastWrittenTimeStamp = lastTimeStamp;

  SStatus result(eOK);
  // Shared by every Plexon slot of this call so the samples in data are quartered in place at most
  // once; WritePlexonBlock sets it.
  bool scaled = false;
  uint8_t stamp[4];
  // The stamp is built once, little-endian, for every map record.
  le::PutU32(stamp, 0, timeStamp);
  for (uint32_t i = 0; slots && i < slotCount; ++i) {
    SOutputSlot& slot = slots[i];
    if (!IsServed(slots, slot)) continue;
    if (slot.m_eType == eOutputMap) {
      // The same length goes to every slot; it fits a u16 because length is at most
      // kMaxRecordLength.
      le::PutU16(head, 0, static_cast<uint16_t>(length));
      if (inPlace) {
        // Forms the record around the samples: the head goes in the kHeadBytes before data and the
        // stamp in the free bytes after, then the record is written in one contiguous write.
        uint8_t* record = static_cast<uint8_t*>(data) - kHeadBytes;
        std::memcpy(record, head, kHeadBytes);
        std::memcpy(record + kHeadBytes + dataBytes, stamp, sizeof stamp);
        Keep(result, slot.m_pFileHandler->WritePartsChecked({{record, static_cast<uint32_t>(length)}}));
        continue;
      }
      // The time stamp leads a digital record, ends the other data records
      // and is not part of a messages record.
      const SWritePart body{data, static_cast<uint32_t>(dataBytes)};
      // A zero-length part writes nothing, so messages get no stamp.
      const SWritePart time{stamp, messages ? 0u : static_cast<uint32_t>(sizeof stamp)};
      // A digital record is ordered head, stamp, items; the other kinds are head, items, stamp.
      const bool stampFirst = kind == EBlockKind::eDigital;
      Keep(result, slot.m_pFileHandler->WritePartsChecked(
                       {{head, kHeadBytes}, stampFirst ? time : body, stampFirst ? body : time}));
    } else if (slot.m_eType == eOutputPlexon && !messages && WritesPlexonBlocks()) {
      Keep(result, WritePlexonBlock(kind, slot, head, data, count, bytesPerItem, timeStamp, from, scaled, inPlace));
    }
  }
  // Counted even when a file write failed; only refused blocks are not counted.
  IncrementBlocksCount();
  return result;
}

SStatus CChannelFifo::WriteAnalogInPlace(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, uint8_t* samples,
                                         uint32_t count, uint32_t timeStamp, uint32_t from, uint32_t to, double rate) {
  const uint32_t dataBytes = 2 * count;
  const uint32_t length = kHeadBytes + kStampBytes + dataBytes;
  // A trace line or a refusal: the general writer.
  if (m_bTraceOn || count > kMaxRecordLength / 2 || length > kMaxRecordLength)
    return WriteBlock(EBlockKind::eAnalog, "WriteAnalogData", slots, slotCount, head, samples, count, 2, timeStamp,
                      from, to, rate, true);
  // Wraps the same way for count 0 as in WriteBlock.
  m_uLastWrittenTimeStamp = timeStamp + count - 1;
  SStatus result(eOK);
  bool scaled = false;
  for (uint32_t i = 0; slots && i < slotCount; ++i) {
    SOutputSlot& slot = slots[i];
    if (!slot.IsServed()) continue;
    if (slot.m_eType == eOutputMap) {
      le::PutU16(head, 0, static_cast<uint16_t>(length));
      // Formed straight in the file's held writes when they have room, else
      // in the element around the samples.
      CFileHandler& file = *slot.m_pFileHandler;
      // HeldRoom gives a place for length bytes in the file's held writes, or null. The record is
      // built there and KeepHeld commits its length, leaving the queue element untouched.
      if (uint8_t* held = file.HeldRoom(length)) {
        std::memcpy(held, head, kHeadBytes);
        std::memcpy(held + kHeadBytes, samples, dataBytes);
        le::PutU32(held, kHeadBytes + dataBytes, timeStamp);
        file.KeepHeld(length);
        continue;
      }
      // With no held room, the head and stamp are written around the samples in the element, which
      // needs kHeadBytes before them and kStampBytes after, and the record goes out in one write.
      uint8_t* record = samples - kHeadBytes;
      std::memcpy(record, head, kHeadBytes);
      le::PutU32(samples, dataBytes, timeStamp);
      KeepFirstFailure(result, file.WritePartsChecked({{record, length}}));
    } else if (slot.m_eType == eOutputPlexon && WritesPlexonBlocks()) {
      // result keeps only the first failing code here.
      KeepFirstFailure(
          result, WritePlexonBlock(EBlockKind::eAnalog, slot, head, samples, count, 2, timeStamp, from, scaled, true));
    }
  }
  IncrementBlocksCount();
  return result;
}

SStatus CChannelFifo::WritePlexonBlock(EBlockKind kind, SOutputSlot& slot, const uint8_t* head, void* data,
                                       uint32_t count, uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from,
                                       bool& scaled, bool inPlace) {
  // Only reached when WritesPlexonBlocks is true, so GetChannelParams is non-null.
  const CChannelParams& params = *GetChannelParams();
  int16_t type = kPlexonContinuous;
  uint32_t plexonStamp = 0;
  int16_t channel = static_cast<int16_t>(params.GetPlexonID());
  int16_t unit = 0;
  int16_t waveforms = 1;
  // Defaults are one waveform of count words; the port strobe case clears them.
  int16_t words = static_cast<int16_t>(count);
  uint32_t dataBytes = count * bytesPerItem;
  // A whole block goes straight into the file's held writes when they have
  // room, its samples quartered on the way; its queue element keeps them.
  uint8_t* held = nullptr;
  switch (kind) {
    case EBlockKind::eAnalog:
    case EBlockKind::eLevel:
      type = kind == EBlockKind::eAnalog ? kPlexonContinuous : kPlexonSpike;
      // Continuous and spike stamps use m_dPlexonTimeFactor; with the -1 set by Create they are 0.
      plexonStamp = PlexonTicks(timeStamp, from, m_dPlexonTimeFactor);
      // A map block without a unit (0xFF, an item of a board block) is an
      // unsorted waveform, unit 0.
      if (kind == EBlockKind::eLevel) unit = head[3] == 0xFF ? 0 : static_cast<int8_t>(head[3]);
      // When an earlier slot already quartered data in place, data is written as it is.
      if (!scaled) {
        // The Plexon samples are the recorded ones scaled down by 4.
        held = inPlace ? slot.m_pFileHandler->HeldRoom(uint32_t{kPlexonBlockHeaderBytes} + dataBytes) : nullptr;
        if (held) {
          QuarterSamples(held + kPlexonBlockHeaderBytes, static_cast<const uint8_t*>(data), dataBytes / 2);
        } else {
          // Otherwise the samples are quartered in data itself, and scaled tells later Plexon
          // slots of this call not to repeat it.
          QuarterSamples(static_cast<uint8_t*>(data), static_cast<const uint8_t*>(data), dataBytes / 2);
          scaled = true;
        }
      }
      break;
    case EBlockKind::eDigital:
      type = kPlexonEvent;
      plexonStamp = MakePlxEventTimeStamp(PlexonTicks(timeStamp, from, m_dPlexonTimeFactor));
      break;
    case EBlockKind::ePort:
      type = kPlexonEvent;
      // Strobe mode writes one event on kPlexonStrobedChannel whose unit is the first port value,
      // with no waveform data; an empty block gives unit 0.
      if (params.GetStrobeForPlexon() == 1) {
        plexonStamp = MakePlxEventTimeStamp(PlexonTicks(timeStamp, from, m_dPlexonTimeFactor));
        channel = kPlexonStrobedChannel;
        unit = count > 0 ? le::GetI16(data, 0) : 0;
        waveforms = 0;
        words = 0;
        dataBytes = 0;
      } else {
        // Without strobing, the stamp uses m_fConvertASDTS rather than the Plexon time factor.
        plexonStamp = MakePlxEventTimeStamp(PlexonTicks(timeStamp, from, m_fConvertASDTS));
      }
      break;
    case EBlockKind::eMessages:
      // Messages have no Plexon block, and WriteBlock does not call here for them.
      return SStatus(eOK);
  }
  uint8_t own[kPlexonBlockHeaderBytes];
  // The header goes in the held room, or in the 16 bytes in front of in-place samples, or in a
  // local array that is written as a separate part.
  uint8_t* header = held ? held : inPlace ? static_cast<uint8_t*>(data) - kPlexonBlockHeaderBytes : own;
  le::PutI16(header, 0, type);
  le::PutU16(header, 2, 0);
  // The header is i16 type, u16 0, u32 stamp, then channel, unit, waveforms and words as i16, all
  // little-endian.
  le::PutU32(header, 4, plexonStamp);
  le::PutI16(header, 8, channel);
  le::PutI16(header, 10, unit);
  le::PutI16(header, 12, waveforms);
  le::PutI16(header, 14, words);
  if (held) {
    // Held room is committed as header plus data; the file handler writes it later.
    slot.m_pFileHandler->KeepHeld(uint32_t{kPlexonBlockHeaderBytes} + dataBytes);
    return SStatus(eOK);
  }
  // In place, header and samples are contiguous and go as one part.
  if (inPlace) return slot.m_pFileHandler->WritePartsChecked({{header, uint32_t{kPlexonBlockHeaderBytes} + dataBytes}});
  return slot.m_pFileHandler->WritePartsChecked({{header, kPlexonBlockHeaderBytes}, {data, dataBytes}});
}

SStatus CChannelFifo::WriteMarkerData(SOutputSlot* slots, uint32_t slotCount, const void* record) {
  constexpr uint32_t kMarkBytes = 14;
  if (!record) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return SStatus(eNullPointer);
  }
  // Checks that the 14 bytes lie inside the record's queue element before anything is read.
  if (!FitsElement(record, kMarkBytes)) return Refuse(eNoEnoughSpaceInBuffer);
  if (m_bTraceOn) {
    // The trace reads a u64 time at offset 6 and an i16 channel at offset 4; the TS field shows
    // the time's low 32 bits.
    const uint64_t time = le::GetU64(record, 6);
    TraceLine("%-10u | WriteMarkerData Time <%f>  TS<%u>  Channel %d %s\n", GetTickCount32(),
              static_cast<double>(time) / GetSamplingRate(), static_cast<uint32_t>(time),
              static_cast<int>(le::GetI16(record, 4)), FirstSlotFileName(slots, slotCount).c_str());
  }
  SStatus result(eOK);
  for (uint32_t i = 0; slots && i < slotCount; ++i) {
    // Marks go only to map slots; Plexon slots get nothing.
    if (IsServed(slots, slots[i]) && slots[i].m_eType == eOutputMap)
      Keep(result, slots[i].m_pFileHandler->WriteChecked(record, kMarkBytes));
  }
  IncrementBlocksCount();
  return result;
}

SStatus CChannelFifo::WriteEventData(SOutputSlot* slots, uint32_t slotCount, const void* record) {
  constexpr uint32_t kEventHeadBytes = 8;
  if (!record) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return SStatus(eNullPointer);
  }
  // The record carries its own length: it must at least hold its head and
  // time stamp, keep the file's records even, and stay inside its element.
  const uint32_t length = le::GetU16(record, 0);
  if (length < kEventHeadBytes || length % 2 != 0) return Refuse(eInvalidFormat);
  if (!FitsElement(record, length)) return Refuse(eNoEnoughSpaceInBuffer);
  if (m_bTraceOn) {
    // The trace reads the stamp at offset 4 and the block and event type characters at offsets 2
    // and 3.
    const uint32_t timeStamp = le::GetU32(record, 4);
    TraceLine("%-10u | WriteEventData  Time <%f>  TS<%u>  BlockType %c EventType %c  %s\n", GetTickCount32(),
              timeStamp / GetSamplingRate(), timeStamp, static_cast<char>(le::GetU8(record, 2)),
              static_cast<char>(le::GetU8(record, 3)), FirstSlotFileName(slots, slotCount).c_str());
  }
  SStatus result(eOK);
  for (uint32_t i = 0; slots && i < slotCount; ++i) {
    if (IsServed(slots, slots[i]) && slots[i].m_eType == eOutputMap)
      Keep(result, slots[i].m_pFileHandler->WriteChecked(record, length));
  }
  // Counted once per record, however many map slots took it.
  IncrementBlocksCount();
  return result;
}
