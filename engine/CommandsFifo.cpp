/*
 * Implements the command FIFO, whose 8-byte entries hold a little-endian u32 time stamp at offset
 * 0 and an i32 command at offset 4. AddCommand traces the command, takes a slot and writes both
 * fields. PopCommand and GetCommandAt read entries back through ReadEntry, and Dump lists every
 * queued entry by its command name. Capacity is m_dwMaxCommands, passed to CChannelFifo::Create
 * through ElementCount, which turns counts above INT32_MAX into 0.
 */
#include "engine/CommandsFifo.h"

#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "common/TickCount.h"
#include "platform/LeBytes.h"

namespace {

// Trace line of AddCommand for commands 0 to 11.
const char* const kAddCommandLines[] = {
    "%-10u | AddCommand <StopClose>        TS %u\n", "%-10u | AddCommand <StartOpen>        TS %u\n",
    "%-10u | AddCommand <Overwrite>        TS %u\n", "%-10u | AddCommand <Start>            TS %u\n",
    "%-10u | AddCommand <Stop>             TS %u\n", "%-10u | AddCommand <Open>             TS %u\n",
    "%-10u | AddCommand <Close>            TS %u\n", "%-10u | AddCommand <StartAcquisition> TS %u\n",
    "%-10u | AddCommand <StopAcquisition>  TS %u\n", "%-10u | AddCommand <EnableSaving>     TS %u\n",
    "%-10u | AddCommand <DisableSaving>    TS %u\n", "%-10u | AddCommand <ChangeDirectory>  TS %u\n",
};

// Either output may be null and is then skipped. The entry must point at a whole 8-byte entry,
// because nothing here checks its bounds.
void ReadEntry(const uint8_t* entry, uint32_t* timeStamp, int32_t* command) {
  if (timeStamp) *timeStamp = le::GetU32(entry, 0);
  if (command) *command = le::GetI32(entry, 4);
}

}  // namespace

CCommandsFifo::CCommandsFifo(uint32_t maxCommands) : m_dwMaxCommands(maxCommands) {}

int CCommandsFifo::Create() { return CChannelFifo::Create(kEntryBytes, ElementCount(m_dwMaxCommands)); }

// Returns null, so generic element pushes never put anything into the command queue.
uint8_t* CCommandsFifo::Push(const void* /*element*/) { return nullptr; }

void* CCommandsFifo::AddCommand(uint32_t timeStamp, int32_t command) {
  if (m_bTraceOn) {
    // The range check keeps the table index in bounds. An out-of-range command is traced as
    // NoCommand but is still queued below.
    if (command >= StopClose && command <= ChangeDirectory)
      TraceLine(kAddCommandLines[command], GetTickCount32(), timeStamp);
    else
      TraceLine("%-10u | AddCommand <NoCommand>  TS %u\n", GetTickCount32(), timeStamp);
  }
  // TakeSlot is null when the FIFO has no buffer; the command is then dropped, though it has
  // already been traced.
  uint8_t* entry = TakeSlot();
  if (!entry) return nullptr;
  le::PutU32(entry, 0, timeStamp);
  le::PutI32(entry, 4, command);
  return entry;
}

void* CCommandsFifo::PopCommand(uint32_t* timeStamp, int32_t* command) {
  uint8_t* entry = Pop();
  if (entry) ReadEntry(entry, timeStamp, command);
  return entry;
}

void* CCommandsFifo::GetCommandAt(int32_t index, uint32_t* timeStamp, int32_t* command) {
  // An index at or past the count yields null, and the outputs are left unchanged.
  uint8_t* entry = index < GetCount() ? GetAt(index) : nullptr;
  if (entry) ReadEntry(entry, timeStamp, command);
  return entry;
}

void CCommandsFifo::Dump() {
  DumpHead("**********************      Command Fifo      **********************\n");
  // Cast so the unsigned maximum matches the %d format.
  WriteTraceF(kLogTrace, "m_dwMaxCommands____________________%d\n", static_cast<int32_t>(m_dwMaxCommands));
  WriteTraceF(kLogTrace, "CommandsInFifo_____________________%d\n", GetCount());
  for (int32_t i = 0; i < GetCount(); ++i) {
    uint32_t timeStamp = 0;
    int32_t command = 0;
    ReadEntry(GetAt(i), &timeStamp, &command);
    WriteTraceF(kLogTrace, "\tCommand%d\t\tTimestamp %u\t\t%s\n", i, timeStamp, GetLoggingCommandName(command));
  }
}
