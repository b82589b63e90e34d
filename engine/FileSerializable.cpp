/*
 * Gathers per-board channel counts and highest channel numbers from the engine's channel FIFOs,
 * and fills header date and time from the local clock. WriteHeaders sends each served slot to the
 * Plexon, MPX or MAP header writer. Its result is m_WriteFailure, which it resets to eOK before
 * the loop. UpdateHeaders finishes each served slot and returns the first failure while still
 * updating the rest. UpdateMapFile appends an end mark, then rewrites the start and end seconds in
 * the header through a seek.
 */
#include "engine/FileSerializable.h"

#include <algorithm>

#include "engine/ChannelFifo.h"
#include "engine/ChannelParams.h"
#include "engine/FifoWindow.h"
#include "engine/LoggingHandler.h"
#include "engine/OutputSlot.h"
#include "common/ReportError.h"
#include "platform/Clock.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "FileSerializable";

// Analog types are those whose values lie from eChannelLevel to eChannelContinuous, inclusive.
bool IsAnalogKind(int32_t type) { return type >= eChannelLevel && type <= eChannelContinuous; }

// Calls visit(params) for each channel of the board (-1: all boards).
template <typename Visit>
void ForEachChannel(CLoggingHandler* engine, int32_t board, Visit visit) {
  if (!engine) return;
  for (int32_t i = 0; i < engine->GetChannelCount(); ++i) {
    CChannelFifo* fifo = engine->GetChannelFifo(i);
    CChannelParams* params = fifo ? fifo->GetChannelParams() : nullptr;
    if (!params) {
      ReportError("Null Pointer", 1000, __LINE__, kSource);
      continue;
    }
    // Boards are compared on their low 16 bits, and -1 skips the filter.
    if (board != -1 && static_cast<uint16_t>(params->GetBoard()) != static_cast<uint16_t>(board)) continue;
    visit(*params);
  }
}

}  // namespace

uint16_t CFileSerializable::GetMaxBoardNumber(CLoggingHandler* engine) {
  // With no channels the result is 0, the same as when the highest board is 0.
  uint16_t highest = 0;
  ForEachChannel(engine, -1, [&](const CChannelParams& p) {
    highest = std::max<uint16_t>(highest, static_cast<uint16_t>(p.GetBoard()));
  });
  return highest;
}

int32_t CFileSerializable::GetAnalogChannelCount(CLoggingHandler* engine, int32_t board) {
  int32_t count = 0;
  ForEachChannel(engine, board, [&](const CChannelParams& p) { count += IsAnalogKind(p.GetType()) ? 1 : 0; });
  return count;
}

int32_t CFileSerializable::GetDigitalChannelCount(CLoggingHandler* engine, int32_t board) {
  int32_t count = 0;
  ForEachChannel(engine, board, [&](const CChannelParams& p) { count += p.GetType() == eChannelDigital ? 1 : 0; });
  return count;
}

int32_t CFileSerializable::GetMaxAnalogChannelNumber(CLoggingHandler* engine, int32_t board) {
  int32_t highest = 0;
  ForEachChannel(engine, board, [&](const CChannelParams& p) {
    // Only ID % 1000 counts; for example, ID 2017 gives 17.
    if (IsAnalogKind(p.GetType())) highest = std::max<int32_t>(highest, static_cast<int32_t>(p.GetID() % 1000));
  });
  return highest;
}

int32_t CFileSerializable::GetMaxDigitalChannelNumber(CLoggingHandler* engine, int32_t board) {
  int32_t highest = 0;
  ForEachChannel(engine, board, [&](const CChannelParams& p) {
    if (p.GetType() == eChannelDigital) highest = std::max<int32_t>(highest, static_cast<int32_t>(p.GetID() % 1000));
  });
  return highest;
}

int32_t CFileSerializable::GetPortChannelCount(CLoggingHandler* engine, int32_t board) {
  int32_t count = 0;
  ForEachChannel(engine, board, [&](const CChannelParams& p) { count += p.GetType() == eChannelPort ? 1 : 0; });
  return count;
}

void CFileSerializable::GetHeaderDateTime(SHeaderDate& date, SHeaderTime& time) {
  const SLocalTime now = GetClock().LocalNow();
  date.m_bDay = static_cast<uint8_t>(now.day);
  date.m_bMonth = static_cast<uint8_t>(now.month);
  date.m_wYear = static_cast<uint16_t>(now.year);
  // The clock's weekday is shifted up by one for the header field. Hundredths are always written
  // as 0.
  date.m_bWeekday = static_cast<uint8_t>(now.weekday + 1);
  date.m_bReserved = 0;
  time.m_bHour = static_cast<uint8_t>(now.hour);
  time.m_bMinute = static_cast<uint8_t>(now.minute);
  time.m_bSecond = static_cast<uint8_t>(now.second);
  time.m_bHundredths = 0;
}

SStatus CFileSerializable::WriteHeaders(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount,
                                        uint32_t* fileOffset, CHashTable* values, double startTime, double endTime,
                                        SHeaderDate* date, SHeaderTime time) {
  // A null engine or slot array, or zero slots, returns eNotCreated before any header is written.
  if (!engine || !slots || slotCount == 0) return SStatus(eNotCreated);
  m_WriteFailure = SStatus(eOK);
  for (uint32_t i = 0; i < slotCount; ++i) {
    SOutputSlot& slot = slots[i];
    if (!slot.IsServed()) continue;
    if (slot.m_eType == eOutputPlexon)
      WritePlxHeader(engine, &slot, fileOffset, values, startTime, endTime, date, time);
    else if (slot.m_eType == eOutputMap && slot.m_Params.GetFileExt() == ".mpx")
      WriteMpxHeader(engine, &slot, fileOffset, values, startTime, endTime, date, time);
    else if (slot.m_eType == eOutputMap)
      WriteMapHeader(engine, &slot, fileOffset, values, startTime, endTime, date, time);
  }
  return m_WriteFailure;
}

SStatus CFileSerializable::WriteHeadersNow(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount,
                                           uint32_t* fileOffset, CHashTable* values) {
  SHeaderDate date;
  SHeaderTime time;
  GetHeaderDateTime(date, time);
  // A header written now carries no time span, so start and end are 0.0.
  return WriteHeaders(engine, slots, slotCount, fileOffset, values, 0.0, 0.0, &date, time);
}

SStatus CFileSerializable::UpdateHeaders(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount,
                                         double /*startSeconds*/, double /*endSeconds*/, uint32_t startTimeStamp,
                                         uint32_t endTimeStamp, SHeaderDate* date, SHeaderTime time) {
  // Zero slots return eOK here, unlike WriteHeaders.
  if (!engine || !slots) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return SStatus(eNotCreated);
  }
  SStatus result(eOK);
  for (uint32_t i = 0; i < slotCount; ++i) {
    SOutputSlot& slot = slots[i];
    if (!slot.IsServed()) continue;
    SStatus status(eOK);
    if (slot.m_eType == eOutputMap)
      status = UpdateMapFile(engine, slot, startTimeStamp, endTimeStamp);
    else if (slot.m_eType == eOutputPlexon)
      status = UpdatePlxFile(engine, slot, startTimeStamp, endTimeStamp, date, time);
    if (result.IsOK() && !status.IsOK()) result = status;
  }
  return result;
}

SStatus CFileSerializable::UpdateHeadersNow(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount,
                                            double startSeconds, double endSeconds, uint32_t startTimeStamp,
                                            uint32_t endTimeStamp) {
  SHeaderDate date;
  SHeaderTime time;
  GetHeaderDateTime(date, time);
  return UpdateHeaders(engine, slots, slotCount, startSeconds, endSeconds, startTimeStamp, endTimeStamp, &date,
                       time);
}

SStatus CFileSerializable::UpdateMapFile(CLoggingHandler* engine, SOutputSlot& slot, uint32_t startTimeStamp,
                                         uint32_t endTimeStamp) {
  const double maxRate = engine->GetMaxSamplingRate();
  // A rate that is not positive falls back to 1.0, so time stamps are taken as seconds. For
  // example, at 40000 Hz, stamp 80000 gives 2.0 s.
  const double rate = maxRate > 0.0 ? maxRate : 1.0;
  const double startSeconds = startTimeStamp / rate;
  double endSeconds = endTimeStamp / rate;
  if (!engine->IsContinuousClock()) {
    uint32_t last = 0;
    for (int32_t i = 0; i < engine->GetChannelCount(); ++i) {
      CChannelFifo* fifo = engine->GetChannelFifo(i);
      if (!fifo || !(fifo->GetSamplingRate() > 0.0)) continue;
      // Each channel's last stamp is converted into ticks of the maximum rate and rounded. For
      // example, 500 at 1000 Hz with a 40000 Hz maximum gives 20000.5 → 20000, which is 0.5 s.
      // TruncateToU32 gives 0 for a value out of range.
      last = std::max(last, TruncateToU32(fifo->GetLastWrittenTimeStamp() / fifo->GetSamplingRate() * rate + 0.5));
    }
    endSeconds = last / rate;
  }
  CFileHandler& file = *slot.m_pFileHandler;
  SStatus result(eOK);
  // Every step still runs after a failure, and only the first failure is returned.
  auto keep = [&result](const SStatus& s) {
    if (result.IsOK() && !s.IsOK()) result = s;
  };
  const uint8_t endMark[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  keep(file.Write(endMark, sizeof endMark));
  // The seek flushes held bytes, so the end mark reaches the file before the header block is
  // overwritten.
  keep(file.Seek(20, 0));
  // The 20 bytes written at file offset 20 hold start seconds at 0, end seconds at 8 and a 32-bit
  // zero at 16.
  uint8_t times[20] = {};
  le::PutF64(times, 0, startSeconds);
  le::PutF64(times, 8, endSeconds);
  le::PutI32(times, 16, 0);
  keep(file.Write(times, sizeof times));
  return result;
}
