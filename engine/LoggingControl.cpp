/*
 * Turns user actions and the levels of the trigger and advanced channels into time-stamped
 * commands, queued in the commands FIFO. Init links the saving parameters and the FIFOs and must
 * come before any handler; Reset returns the state to Idle and clears the last-handled stamps.
 * ProcessTriggers hands each new due block to HandleTrigger or HandleAdvanced, which move m_eState
 * among Idle, FileOpened and FileClosed and emit commands through AddCommand, which drops repeats.
 * CheckSplit queues a split or a directory change for long or large files or a low disk.
 */
#include "engine/LoggingControl.h"

#include <algorithm>

#include "engine/ChannelFifo.h"
#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "engine/FileHandler.h"
#include "engine/FileSavingParams.h"
#include "engine/LoggingHandler.h"
#include "common/ReportError.h"
#include "platform/Clock.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "LoggingControl";

// Free space of the folder, using the working directory for an empty path. Returns false when
// GetDiskSpace fails, leaving freeBytes untouched.
bool MeasureFreeBytes(const std::string& folder, uint64_t& freeBytes) {
  double total = 0.0, freeSpace = 0.0, used = 0.0;
  if (!GetDiskSpace(folder.empty() ? std::string("./") : folder, total, freeSpace, used)) return false;
  freeBytes = static_cast<uint64_t>(freeSpace);
  return true;
}

const char* StateName(int32_t state) {
  switch (state) {
    case Idle: return "Idle";
    case FileOpened: return "FileOpened";
    case FileClosed: return "FileClosed";
    default: return "Unknown";
  }
}

}  // namespace

// FreeBytes reaches the disk only through m_DiskSpaceProbe, which starts as MeasureFreeBytes.
CLoggingControl::CLoggingControl() : m_DiskSpaceProbe(MeasureFreeBytes) {}

CLoggingControl::~CLoggingControl() = default;

SStatus CLoggingControl::Init(CFileSavingParams* params, CChannelFifo* trigger, CChannelFifo* commands,
                              CChannelFifo* advanced, CChannelFifo* userEvents) {
  m_pFileSavingParams = params;
  m_pTrigger = trigger;
  m_pCommands = commands;
  m_pAdvanced = advanced;
  m_pUserEvents = userEvents;
  m_eEnableSaving = NoCommand;
  return SStatus(eOK);
}

void CLoggingControl::Reset() {
  m_eLastCommand = NoCommand;
  m_dwTriggerLastHandleTimeStamp = 0;
  m_dwAdvancedLastHandleTimeStamp = 0;
  m_bSplitPending = false;
  m_eState = Idle;
}

// Queues the command and keeps the first failure of a series in result, so later commands are
// still queued after one fails.
void CLoggingControl::Emit(SStatus& result, uint32_t ts, int32_t command) {
  const SStatus status = AddCommand(ts, command);
  if (result.IsOK() && !status.IsOK()) result = status;
}

SStatus CLoggingControl::AddCommand(uint32_t ts, int32_t command) {
  if (!m_pCommands) return SStatus(eNotCreated);
  // Example: StopClose then StopClose queues one command. StopClose, ChangeDirectory, StopClose
  // queues all three, since ChangeDirectory becomes the last command.
  switch (command) {
    case StopClose:
    case StartOpen:
    case Overwrite:
    case Start:
    case Stop:
    case Open:
    case Close:
      // A file command equal to the last one recorded is not queued again, yet reports success.
      if (command == m_eLastCommand) return SStatus(eOK);
      m_eLastCommand = command;
      break;
    case ChangeDirectory:
      m_eLastCommand = ChangeDirectory;
      break;
    case EnableSaving:
      // Enabling saving discards every command still queued before EnableSaving itself is added.
      m_pCommands->Reset();
      m_eEnableSaving = EnableSaving;
      break;
    case DisableSaving:
      m_eEnableSaving = DisableSaving;
      break;
    default:
      // Only file commands and ChangeDirectory are recorded as last, so StartAcquisition and
      // StopAcquisition always pass this test and are queued.
      if (command == m_eLastCommand) return SStatus(eOK);
      break;
  }
  if (!m_pCommands->AddCommand(ts, command)) return SStatus(eNotCreated);
  return SStatus(eOK);
}

// Manual saving opens a file at once, same-file saving enables and opens its one file, and the
// triggered types only enable and then wait for the trigger.
SStatus CLoggingControl::OnEnableSaving(uint32_t ts) {
  if (!m_pFileSavingParams) return SStatus(eNotCreated);
  SStatus result(eOK);
  switch (m_pFileSavingParams->GetType()) {
    case eManual:
      Emit(result, ts, StartOpen);
      break;
    case eSameFile:
      Emit(result, ts, EnableSaving);
      Emit(result, ts, Open);
      break;
    case eTrigger:
    case eTrigAdvConfirm:
    case eTrigAdvNoConfirm:
      Emit(result, ts, EnableSaving);
      break;
    default:
      break;
  }
  if (!result.IsOK()) ReportError("", result.m_eCode, __LINE__, kSource);
  return result;
}

SStatus CLoggingControl::OnDisableSaving(uint32_t ts) {
  if (!m_pFileSavingParams) return SStatus(eNotCreated);
  SStatus result(eOK);
  switch (m_pFileSavingParams->GetType()) {
    case eManual:
      Emit(result, ts, StopClose);
      break;
    case eSameFile:
      Emit(result, ts, DisableSaving);
      if (result.IsOK()) {
        // A 0 level at the same stamp lets the state machine stop an open trigger file before
        // Close. HandleTrigger also marks ts as handled, so trigger blocks up to ts are no longer
        // read.
        const SStatus handled = HandleTrigger(0, ts);
        if (!handled.IsOK()) result = handled;
      }
      Emit(result, ts, Close);
      break;
    case eTrigger:
    case eTrigAdvConfirm:
    case eTrigAdvNoConfirm:
      Emit(result, ts, DisableSaving);
      if (result.IsOK()) {
        const SStatus handled = HandleTrigger(0, ts);
        if (!handled.IsOK()) result = handled;
      }
      break;
    default:
      break;
  }
  if (!result.IsOK()) ReportError("", result.m_eCode, __LINE__, kSource);
  return result;
}

SStatus CLoggingControl::OnStartAcquisition(uint32_t ts) {
  if (!m_pFileSavingParams) return SStatus(eNotCreated);
  SStatus result(eOK);
  switch (m_pFileSavingParams->GetType()) {
    case eManual:
      Emit(result, ts, StartAcquisition);
      if (IsSavingEnabled()) {
        m_eState = Idle;
        Emit(result, ts, StartOpen);
      }
      break;
    case eSameFile:
      Emit(result, ts, StartAcquisition);
      m_eState = Idle;
      Emit(result, ts, Open);
      break;
    case eTrigger:
    case eTrigAdvConfirm:
    case eTrigAdvNoConfirm:
      Emit(result, ts, StartAcquisition);
      break;
    default:
      break;
  }
  if (!result.IsOK()) ReportError("", result.m_eCode, __LINE__, kSource);
  return result;
}

SStatus CLoggingControl::OnStopAcquisition(uint32_t ts) {
  if (!m_pFileSavingParams) return SStatus(eNotCreated);
  SStatus result(eOK);
  switch (m_pFileSavingParams->GetType()) {
    case eManual:
      if (IsSavingEnabled()) {
        m_eState = Idle;
        Emit(result, ts, StopClose);
      }
      // The file is closed before StopAcquisition, which is queued only if the close was queued.
      if (result.IsOK()) Emit(result, ts, StopAcquisition);
      break;
    case eSameFile:
      Emit(result, ts, StopClose);
      m_eState = Idle;
      if (result.IsOK()) Emit(result, ts, StopAcquisition);
      break;
    case eTrigger:
    case eTrigAdvConfirm:
    case eTrigAdvNoConfirm:
      Emit(result, ts, StopAcquisition);
      break;
    default:
      break;
  }
  if (!result.IsOK()) ReportError("", result.m_eCode, __LINE__, kSource);
  return result;
}

SStatus CLoggingControl::OnOpenFile(uint32_t ts) {
  if (!m_pFileSavingParams) return SStatus(eNotCreated);
  SStatus result(eOK);
  if (m_pFileSavingParams->GetType() == eManual) {
    m_eState = FileOpened;
    Emit(result, ts, StartOpen);
  }
  return result;
}

SStatus CLoggingControl::OnCloseFile(uint32_t ts) {
  if (!m_pFileSavingParams) return SStatus(eNotCreated);
  SStatus result(eOK);
  if (m_pFileSavingParams->GetType() == eManual) {
    Emit(result, ts, StopClose);
    m_eState = FileClosed;
  }
  return result;
}

SStatus CLoggingControl::OnOpenFileHeld(uint32_t ts) {
  if (!m_pFileSavingParams) return SStatus(eNotCreated);
  SStatus result(eOK);
  if (m_pFileSavingParams->GetType() == eManual) {
    Emit(result, ts, StartOpen);
    m_eState = FileClosed;
  }
  return result;
}

// The level that opens a file: 1 when GetTriggerOnUp is set or no parameters are linked, otherwise
// 0.
int32_t CLoggingControl::TriggerActive() const {
  return !m_pFileSavingParams || m_pFileSavingParams->GetTriggerOnUp() ? 1 : 0;
}

int32_t CLoggingControl::AdvancedActive() const {
  return !m_pFileSavingParams || m_pFileSavingParams->GetAdvancedOnUp() ? 1 : 0;
}

SStatus CLoggingControl::HandleTrigger(int16_t value, uint32_t ts) {
  const int32_t type = m_pFileSavingParams ? m_pFileSavingParams->GetType() : eManual;
  const bool disabled = !IsSavingEnabled();
  const int32_t active = TriggerActive();
  const int32_t inactive = 1 - active;
  const bool sameFile = type == eSameFile;
  // While saving is enabled, values other than 0 and 1 are only marked as handled. While disabled,
  // every value goes through the disabled branches below.
  if (!disabled && value != 0 && value != 1) {
    // Values other than 0 and 1 are passed over so that later blocks are met.
    m_dwTriggerLastHandleTimeStamp = ts;
    return SStatus(eOK);
  }
  SStatus result(eOK);
  // Example with trigger on up and type eTrigger: in Idle, value 1 queues StartOpen and moves to
  // FileOpened; value 0 then queues StopClose and moves to FileClosed; value 1 again queues
  // StartOpen. With eSameFile the same steps queue Start and Stop on one file. With
  // eTrigAdvConfirm, reopening from FileClosed queues Overwrite, then Start. Disabling saving
  // leads back to Idle from either file state.
  switch (m_eState) {
    case Idle:
      if (!disabled && value == active) {
        Emit(result, ts, sameFile ? Start : StartOpen);
        m_eState = FileOpened;
      }
      break;
    case FileOpened:
      if (disabled) {
        Emit(result, ts, sameFile ? Stop : StopClose);
        m_eState = Idle;
      } else if (value == active) {
        if (sameFile) Emit(result, ts, Start);
      } else if (value == inactive) {
        Emit(result, ts, sameFile ? Stop : StopClose);
        m_eState = FileClosed;
      }
      break;
    case FileClosed:
      if (disabled) {
        m_eState = Idle;
      } else if (value == active) {
        if (type == eTrigAdvConfirm) {
          Emit(result, ts, Overwrite);
          Emit(result, ts, Start);
        } else {
          Emit(result, ts, sameFile ? Start : StartOpen);
        }
        m_eState = FileOpened;
      }
      break;
    default:
      break;
  }
  // Marks ts as handled, so NextBlock moves past this block on the next call.
  m_dwTriggerLastHandleTimeStamp = ts;
  return result;
}

SStatus CLoggingControl::HandleAdvanced(int16_t value, uint32_t ts) {
  const int32_t type = m_pFileSavingParams ? m_pFileSavingParams->GetType() : eManual;
  const bool disabled = !IsSavingEnabled();
  const int32_t active = AdvancedActive();
  if (!disabled && value != 0 && value != 1) {
    m_dwAdvancedLastHandleTimeStamp = ts;
    return SStatus(eOK);
  }
  SStatus result(eOK);
  // In FileOpened, an active advanced level closes the current file and opens a new one, and the
  // state stays FileOpened. From Idle or FileClosed it queues an Open and Close pair unless the
  // type is eTrigAdvConfirm, and the state always ends Idle.
  if (m_eState == FileOpened) {
    if (disabled) {
      Emit(result, ts, StopClose);
      m_eState = Idle;
    } else if (value == active) {
      Emit(result, ts, StopClose);
      Emit(result, ts, StartOpen);
    }
  } else if (m_eState == Idle || m_eState == FileClosed) {
    if (!disabled && value == active && type != eTrigAdvConfirm) {
      Emit(result, ts, Open);
      Emit(result, ts, Close);
    }
    m_eState = Idle;
  }
  m_dwAdvancedLastHandleTimeStamp = ts;
  return result;
}

uint32_t CLoggingControl::ToEngine(CChannelFifo* fifo, uint32_t channelTimeStamp) const {
  const double rate = fifo->GetSamplingRate();
  // A rate that is zero, negative or NaN leaves the stamp as it is. Example: stamp 25 at 1000 Hz
  // with a 40000 Hz master gives 25 / 1000 * 40000 + 0.5 = 1000.5 before conversion to uint32_t.
  if (!(rate > 0.0) || !(m_dMasterRate > 0.0)) return channelTimeStamp;
  return TruncateToU32(static_cast<double>(channelTimeStamp) / rate * m_dMasterRate + 0.5);
}

// Scans from start in queue order and returns the index of the first block whose engine stamp is
// after lastHandled, together with that stamp and its first 16-bit value. Returns -1 when there is
// none or a block cannot be read.
int32_t CLoggingControl::NextBlock(CChannelFifo* fifo, int32_t start, uint32_t lastHandled, uint32_t& ts,
                                   int16_t& value) const {
  for (int32_t i = start; i < fifo->GetCount(); ++i) {
    uint32_t channelTs = 0;
    const uint8_t* data = static_cast<const uint8_t*>(fifo->GetBlockAt(i, nullptr, nullptr, &channelTs, nullptr));
    if (!data) break;
    const uint32_t engineTs = ToEngine(fifo, channelTs);
    if (engineTs > lastHandled) {
      ts = engineTs;
      value = le::GetI16(data, 0);
      return i;
    }
  }
  return -1;
}

SStatus CLoggingControl::ProcessTriggers(uint32_t delay, uint32_t currentTimeStamp, CLoggingHandler* engine) {
  if (!engine || !m_pFileSavingParams) return SStatus(eNotCreated);
  // The master rate is cached here for ToEngine, so conversions use the rate of the latest call.
  m_dMasterRate = engine->GetMasterSamplingRate();
  switch (m_pFileSavingParams->GetType()) {
    case eTrigger:
    case eSameFile:
      if (!m_pTrigger) return SStatus(eNotCreated);
      return ProcessTrigger(delay, currentTimeStamp);
    case eTrigAdvConfirm:
    case eTrigAdvNoConfirm:
      if (!m_pTrigger || !m_pAdvanced) return SStatus(eNotCreated);
      return ProcessAdvanced(delay, currentTimeStamp);
    // Other types, manual among them, read no channel.
    default:
      return SStatus(eOK);
  }
}

SStatus CLoggingControl::ProcessTrigger(uint32_t /*delay*/, uint32_t /*currentTimeStamp*/) {
  if (!m_pTrigger) return SStatus(eNotCreated);
  uint32_t ts = 0;
  int16_t value = 0;
  // One block per call: the first after the last-handled stamp, with no delay applied.
  // HandleTrigger then moves the mark past it.
  if (NextBlock(m_pTrigger, 0, m_dwTriggerLastHandleTimeStamp, ts, value) < 0) return SStatus(eOK);
  return HandleTrigger(value, ts);
}

SStatus CLoggingControl::ProcessAdvanced(uint32_t delay, uint32_t currentTimeStamp) {
  if (!m_pTrigger || !m_pAdvanced) return SStatus(eNotCreated);
  SStatus result(eOK);
  auto keep = [&result](const SStatus& s) {
    if (result.IsOK() && !s.IsOK()) result = s;
  };
  uint32_t tTs = 0, aTs = 0;
  int16_t tValue = 0, aValue = 0;
  // Local indices walk both queues, while the last-handled marks move only when a block is handled
  // or passed. Blocks not yet due are therefore met again on the next call.
  int32_t t = NextBlock(m_pTrigger, 0, m_dwTriggerLastHandleTimeStamp, tTs, tValue);
  int32_t a = NextBlock(m_pAdvanced, 0, m_dwAdvancedLastHandleTimeStamp, aTs, aValue);
  // A block is due once delay engine ticks have passed since its stamp.
  auto due = [&](int32_t index, uint32_t ts) { return index >= 0 && ts + delay <= currentTimeStamp; };
  auto advanceTrigger = [&]() {
    t = t + 1 < m_pTrigger->GetCount() ? NextBlock(m_pTrigger, t + 1, 0, tTs, tValue) : -1;
  };
  auto advanceAdvanced = [&]() {
    a = a + 1 < m_pAdvanced->GetCount() ? NextBlock(m_pAdvanced, a + 1, 0, aTs, aValue) : -1;
  };
  auto passTrigger = [&]() {
    m_dwTriggerLastHandleTimeStamp = tTs;
    advanceTrigger();
  };
  auto passAdvanced = [&]() {
    m_dwAdvancedLastHandleTimeStamp = aTs;
    advanceAdvanced();
  };
  // The two channels are merged by time stamp, the earlier due block first; the guard bounds the
  // number of passes.
  for (int guard = 0; guard < 1000000; ++guard) {
    const bool tDue = due(t, tTs);
    const bool aDue = due(a, aTs);
    if (!tDue && !aDue) break;
    if (tDue && (!aDue || tTs < aTs)) {
      keep(HandleTrigger(tValue, tTs));
      advanceTrigger();
      continue;
    }
    if (aDue && (!tDue || aTs < tTs)) {
      keep(HandleAdvanced(aValue, aTs));
      advanceAdvanced();
      continue;
    }
    // Both at the same time stamp.
    const int tv = tValue == 1 ? 1 : tValue == 0 ? 0 : -1;
    const int av = aValue == 1 ? 1 : aValue == 0 ? 0 : -1;
    if (tv < 0 || av < 0) {
      // Values other than 0 and 1 are passed over.
      if (tv < 0) passTrigger();
      if (av < 0) passAdvanced();
      continue;
    }
    // At equal stamps, passing only one side leaves the other to be handled alone on the next
    // pass. Example: in FileClosed with trigger 1 and advanced 1, HandleAdvanced(1) runs; the
    // trigger block then stays due and goes to HandleTrigger unless a new advanced block comes
    // before it.
    switch (m_eState) {
      case FileOpened:
        if (tv == 0 && av == 0) passAdvanced();
        else if (tv == 1 && av == 0) { passTrigger(); passAdvanced(); }
        else passTrigger();
        break;
      case FileClosed:
        if (tv == 1 && av == 1) {
          keep(HandleAdvanced(1, aTs));
          advanceAdvanced();
        } else if (av == 1) {
          passTrigger();
        } else if (tv == 1) {
          passAdvanced();
        } else {
          passTrigger();
          passAdvanced();
        }
        break;
      default:  // Idle
        if (tv == 0 && av == 0) { passTrigger(); passAdvanced(); }
        else if (tv == 0) passTrigger();
        else passAdvanced();
        break;
    }
  }
  return result;
}

void CLoggingControl::CheckSplit(int16_t maxFileTime, int16_t maxFileSize, int32_t minFreeKB, uint32_t openTimeStamp,
                                 uint32_t currentTimeStamp, uint32_t writtenBehind, double masterRate,
                                 CFileHandler* file, int isCED) {
  if (!file || !m_pFileSavingParams) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return;
  }
  uint64_t freeBytes = 0;
  // Low disk space comes before every other rule. Example: minFreeKB 1024 with 900 KB free queues
  // one ChangeDirectory and marks a split pending, so later calls do not queue it again. A failed
  // measurement skips this check.
  if (FreeBytes(m_pFileSavingParams->GetFilePath(), *file, int64_t{minFreeKB} * 1024, freeBytes)) {
    if (static_cast<int64_t>(minFreeKB) > static_cast<int64_t>(freeBytes / 1024)) {
      if (!m_bSplitPending) AddCommand(currentTimeStamp, ChangeDirectory);
      m_bSplitPending = true;
      return;
    }
  }
  // A CED file counts as 0 MB here, so only the time limit can split it.
  const uint64_t megabytes = isCED ? 0 : file->GetBytesWritten64() >> 20;
  if (m_pFileSavingParams->GetType() != eManual || m_bSplitPending) return;
  if (maxFileTime == 0 && maxFileSize == 0) return;
  bool split = false;
  uint32_t at = currentTimeStamp;
  if (maxFileTime > 0 && masterRate > 0.0) {
    // Example: a file opened at 0 with a 40000 Hz master, at current 2,400,000, gives 2,400,000 /
    // 2,400,000 = 1 minute, which splits when maxFileTime is 1.
    const double minutes = static_cast<double>(currentTimeStamp - openTimeStamp) / (masterRate * 60.0);
    split = minutes >= maxFileTime;
  }
  // Example: maxFileSize 100 with 100 MB written splits the file. The stop moves back by
  // writtenBehind unless a time split is also due or the file is younger than writtenBehind ticks.
  if (maxFileSize != 0 && static_cast<int64_t>(megabytes) >= maxFileSize) {
    // Full: the file ends where the data written so far end, not a feedback
    // window's data later.
    if (!split && currentTimeStamp - openTimeStamp > writtenBehind) at -= writtenBehind;
    split = true;
  }
  if (split) {
    // The new file opens one tick after the old one stops, so the two commands never share a
    // stamp.
    AddCommand(at, StopClose);
    AddCommand(at + 1, StartOpen);
    m_bSplitPending = true;
  } else {
    m_bSplitPending = false;
  }
}

bool CLoggingControl::FreeBytes(const std::string& folder, const CFileHandler& file, int64_t minFreeBytes,
                                uint64_t& freeBytes) {
  if (!m_DiskSpaceProbe) return false;
  if (!m_bSpacedProbe) return m_DiskSpaceProbe(folder, freeBytes);
  SDiskReading& last = m_DiskReading;
  const uint64_t written = file.GetBytesWritten64();
  const uint64_t now = GetClock().NowMs();
  // A new reading is taken on first use, on a change of folder or file name, when fewer bytes are
  // written than at the last reading, or after kSpacingMs. Otherwise it waits until enough bytes
  // have been written since the last reading.
  bool ask = !last.taken || last.folder != folder || last.fileName != file.GetFileName() || written < last.written ||
             now - last.atMs >= kSpacingMs;
  if (!ask) {
    const int64_t room = last.measured ? static_cast<int64_t>(last.freeBytes) - minFreeBytes : INT64_MAX;
    // The byte spacing is half the room above the minimum, capped at kSpacingBytes, so readings
    // come more often near the limit. Example: 100 MB free with a 60 MB minimum leaves 40 MB of
    // room, so the next reading is due after min(kSpacingBytes, 20 MB). With no room, every call
    // reads.
    const uint64_t spacing = room <= 0 ? 0 : std::min(kSpacingBytes, static_cast<uint64_t>(room) / 2);
    ask = written - last.written >= spacing;
  }
  if (ask) {
    last.taken = true;
    last.folder = folder;
    last.fileName = file.GetFileName();
    last.written = written;
    last.atMs = now;
    last.measured = m_DiskSpaceProbe(folder, last.freeBytes);
  }
  if (!last.measured) return false;
  // Between readings, free space is estimated as the last reading less the bytes written since,
  // floored at 0. Example: 100 MB read and 5 MB written since gives 95 MB.
  const uint64_t since = written - last.written;
  freeBytes = last.freeBytes > since ? last.freeBytes - since : 0;
  return true;
}

// Traces the state, the last commands and the low bits of each linked pointer, then dumps every
// linked object that is set.
void CLoggingControl::Dump() const {
  WriteTrace(kLogTrace, "**********************    Logging Control     **********************\n");
  WriteTraceF(kLogTrace, "m_dwTriggerLastHandleTimeStamp________________%u\n", m_dwTriggerLastHandleTimeStamp);
  WriteTraceF(kLogTrace, "m_dwAdvancedLastHandleTimeStamp_______________%u\n", m_dwAdvancedLastHandleTimeStamp);
  WriteTraceF(kLogTrace, "m_eState______________________________________%s\n", StateName(m_eState));
  WriteTraceF(kLogTrace, "m_eLastCommand________________________________%s\n", GetLoggingCommandName(m_eLastCommand));
  WriteTraceF(kLogTrace, "m_eEnableSaving_______________________________%s\n", GetLoggingCommandName(m_eEnableSaving));
  WriteTraceF(kLogTrace, "m_pFileSavingParams___________________________%u\n", LowAddressBits(m_pFileSavingParams));
  if (m_pFileSavingParams) m_pFileSavingParams->Dump();
  WriteTraceF(kLogTrace, "m_pTrigger____________________________________%u\n", LowAddressBits(m_pTrigger));
  if (m_pTrigger) m_pTrigger->Dump();
  WriteTraceF(kLogTrace, "m_pCommands___________________________________%u\n", LowAddressBits(m_pCommands));
  if (m_pCommands) m_pCommands->Dump();
  WriteTraceF(kLogTrace, "m_pAdvanced___________________________________%u\n", LowAddressBits(m_pAdvanced));
  if (m_pAdvanced) m_pAdvanced->Dump();
  WriteTraceF(kLogTrace, "m_pUserEvents_________________________________%u\n", LowAddressBits(m_pUserEvents));
  if (m_pUserEvents) m_pUserEvents->Dump();
}
