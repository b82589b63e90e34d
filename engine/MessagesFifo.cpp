/*
 * Queues board stream messages as fixed 20-byte elements and writes each one out as a one-item '7'
 * board block. SetData checks an item and packs its time stamp, board, size and zero-padded item
 * bytes into a slot taken from the FIFO. GetBlockAt unpacks the same layout. WriteGatedWindow
 * walks the queue, drops stale messages and writes those inside the window. m_uLastReceivedTS
 * holds the latest queued time stamp so out-of-order arrivals can be traced; Reset clears it.
 */
#include "engine/MessagesFifo.h"

#include <cstring>

#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "common/ReportError.h"
#include "common/TickCount.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "MessagesFifo";

// Reports under this file's source name, then returns a status holding only the given code.
SStatus Refuse(const char* message, int code, int line, EStatusCode status) {
  ReportError(message, code, line, kSource);
  return SStatus(status);
}

}  // namespace

CMessagesFifo::CMessagesFifo(uint32_t maxMessages) : m_dwMaxMessages(maxMessages) {}

void CMessagesFifo::Reset() {
  CEngineFifo::Reset();
  m_uLastReceivedTS = 0;
}

int CMessagesFifo::Create() { return CChannelFifo::Create(kElementBytes, ElementCount(m_dwMaxMessages)); }

SStatus CMessagesFifo::SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t /*unit*/) {
  if (m_bTraceOn)
    TraceLine("%-10u | SetData  SizeInBytes %u  TS %u\n", GetTickCount32(), count, timeStamp);
  // The size checks come before the buffer check, so an oversized or odd item is refused even by a
  // FIFO that was never created.
  if (count > kMaxItemBytes)
    return Refuse("message item too long", eNoEnoughSpaceInBuffer, __LINE__, eNoEnoughSpaceInBuffer);
  if (count % 2 != 0) return Refuse("message item of odd length", eInvalidFormat, __LINE__, eInvalidFormat);
  // A null pointer is accepted when count is 0 and gives an empty item.
  if (!data && count > 0) return Refuse("Null Pointer", 1000, __LINE__, eNullPointer);
  if (!m_pBuffer) return Refuse("", eNotCreated, __LINE__, eNotCreated);
  // An out-of-order time stamp is only traced. The message is still queued, and m_uLastReceivedTS
  // then moves back to it.
  if (m_uLastReceivedTS > timeStamp)
    WriteTraceF(kErrorTrace, "Error in function CMessagesFifo::SetData() - Last Received TS %u and Current TS %u\n",
                m_uLastReceivedTS, timeStamp);
  uint8_t* slot = TakeSlot();
  le::PutU32(slot, 0, timeStamp);
  le::PutI16(slot, 4, static_cast<int16_t>(id));
  le::PutI16(slot, 6, static_cast<int16_t>(count));
  // The whole 12-byte item area is zeroed before the copy. A 4-byte item therefore leaves bytes 12
  // to 19 of the element at zero instead of keeping an earlier message's bytes.
  std::memset(slot + 8, 0, kMaxItemBytes);
  if (count > 0) std::memcpy(slot + 8, data, count);
  m_uLastReceivedTS = timeStamp;
  return SStatus(eOK);
}

void* CMessagesFifo::GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp,
                                uint8_t* /*unit*/) {
  if (index >= GetCount()) return nullptr;
  uint8_t* element = GetAt(index);
  if (!element) return nullptr;
  // Board and size are stored as signed 16-bit values and are sign-extended into the unsigned
  // outputs.
  if (id) *id = static_cast<uint32_t>(static_cast<int32_t>(le::GetI16(element, 4)));
  if (count) *count = static_cast<uint32_t>(static_cast<int32_t>(le::GetI16(element, 6)));
  if (timeStamp) *timeStamp = le::GetU32(element, 0);
  // The item bytes follow the 8-byte element head: u32 time stamp, i16 board, i16 size.
  return element + 8;
}

SStatus CMessagesFifo::WriteGatedWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount,
                                        CChannelFifo* /*gate*/, double masterRate) {
  // The result carries to as its third value even when nothing is written.
  SStatus result(eOK, 0, static_cast<int32_t>(to));
  uint8_t head[kHeadBytes] = {0, 0, '7', 0};
  int32_t i = 0;
  while (i < GetCount()) {
    uint32_t board = 0;
    uint32_t size = 0;
    uint32_t ts = 0;
    void* item = GetBlockAt(i, &board, &size, &ts, nullptr);
    if (!item) break;
    // The walk stops at the first message stamped after to, so messages queued behind it are not
    // looked at in this call, even earlier ones.
    if (ts > to) break;
    if (IsStale(ts, from)) {
      WriteTraceF(kLogTrace, "Old4 %d %d %d\n", static_cast<int32_t>(from - ts), static_cast<int32_t>(from),
                  static_cast<int32_t>(ts));
      // Removal shifts the indices, so the walk starts again at the head.
      RemoveAt(i);
      i = 0;
      continue;
    }
    // A message before from that is not stale stays queued, and the walk moves past it.
    if (ts >= from) {
      le::PutI16(head, 4, static_cast<int16_t>(board));
      // Each message goes out as one item of its own size. KeepFirstFailure gets every write's
      // status, and the written message is then removed.
      KeepFirstFailure(result, WriteMesData(slots, slotCount, head, item, size, 1, ts, from, to, masterRate));
      RemoveAt(i);
      i = 0;
      continue;
    }
    ++i;
  }
  return result;
}

void CMessagesFifo::Dump() {
  DumpHead("**********************    Messages Channel    **********************\n");
  WriteTraceF(kLogTrace, "m_dwMaxMessages____________________%d\n", static_cast<int32_t>(m_dwMaxMessages));
  WriteTraceF(kLogTrace, "BlocksInFifo_______________________%d\n", GetCount());
  for (int32_t i = 0; i < GetCount(); ++i) {
    uint32_t board = 0, size = 0, ts = 0;
    void* item = GetBlockAt(i, &board, &size, &ts, nullptr);
    WriteTraceF(kLogTrace, "\tBlock%d\t\tBoardNum %u\t\tTimestamp %u\tSizeInBytes %u\t\tDataPointer %u\n", i, board,
                ts, size, LowAddressBits(item));
  }
}
