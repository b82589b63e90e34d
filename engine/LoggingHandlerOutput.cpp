// Output side of the writer engine: commands, draining the FIFOs into the
// output files, naming and opening files, the list file and notifications.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "common/DatedTrace.h"
#include "common/ReportError.h"
#include "common/TickCount.h"
#include "engine/CommandsFifo.h"
#include "engine/EventChannelFifo.h"
#include "engine/FifoWindow.h"
#include "engine/FileSerializable.h"
#include "engine/GeneralEventsFifo.h"
#include "engine/LoggingControl.h"
#include "engine/LoggingHandler.h"
#include "engine/LoggingListener.h"
#include "engine/MarksChannelFifo.h"
#include "engine/MessagesFifo.h"
#include "platform/BinaryFile.h"
#include "platform/FileCause.h"
#include "platform/Paths.h"
#include "platform/SetNaming.h"
#include "platform/StagedOutput.h"

namespace {

// Source name passed to ReportError with every failure reported in this file.
constexpr const char* kSource = "LoggingHandler";

// List-file name of a data file name: first character of the base name
// replaced by 'i', extension ".lsx" for exactly ".mpx", else ".lsm".
std::string ListFileNameOf(const std::string& dataFile) {
  // Derives the list file's name from a data file's name. For example, "runs/Arec.map" gives
  // folder "runs/", base "Arec" and extension ".map", so the result is "runs/irec.lsm".
  // "runs/rec005.mpx" gives "runs/iec005.lsx". A name with no dot gets ".lsm". Both '/' and '\\'
  // count as folder separators.
  const size_t slash = dataFile.find_last_of("/\\");
  const size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  std::string folder = dataFile.substr(0, baseStart);
  std::string base = dataFile.substr(baseStart);
  std::string extension;
  // The dot is searched for in the base name only, so a dot in a folder name is never taken for
  // the extension.
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) {
    extension = base.substr(dot);
    base.erase(dot);
  }
  std::string name = folder;
  name.push_back('i');
  // A base name of zero or one character leaves just "i", so "a.mpx" gives "i.lsx".
  if (base.size() > 1) name.append(base, 1, std::string::npos);
  name.append(extension == ".mpx" ? ".lsx" : ".lsm");
  return name;
}

}  // namespace

// The name of the first enabled slot in slot order, whatever its type. The listener's
// notifications and each list-file line use this one name, never one per slot.
std::string CLoggingHandler::GetCurrentFileName() const {
  for (const auto& slot : m_Slots)
    if (slot.m_bEnabled) return slot.m_Params.GetFullFileName();
  return std::string();
}

std::vector<std::string> CLoggingHandler::GetOutputFileNames() const {
  std::vector<std::string> names;
  for (const auto& slot : m_Slots) {
    if (!slot.m_bEnabled || slot.m_eType == eOutputCED) continue;
    // Before its file opens, a slot's index is the one before that file's.
    CFileSavingParams next = slot.m_Params;
    // The copy's index is raised, not the slot's own. Open, StartOpen and a folder change call
    // AdvanceIndexes before OpenOutputFiles, so a closed slot's index is still one below its next
    // file's.
    if (!slot.m_pFileHandler || !slot.m_pFileHandler->IsOpen()) next.IncrementIndex();
    names.push_back(next.GetFullFileName());
  }
  return names;
}

// Applies to every slot of the given type. An open that advances indexes first then makes the file
// of index + 1, while Overwrite reuses the index as set.
void CLoggingHandler::SetOutputFileName(const std::string& name, uint32_t index, int32_t type) {
  for (auto& slot : m_Slots) {
    if (slot.m_eType != type) continue;
    slot.m_Params.SetFileName(name);
    slot.m_Params.SetIndex(index);
  }
}

void CLoggingHandler::NotifyFileOpened(uint32_t ts) {
  if (m_pListener) m_pListener->OnFileOpened(GetCurrentFileName().c_str(), ts);
}

void CLoggingHandler::NotifyFileClosed(uint32_t ts) {
  if (m_pListener) m_pListener->OnFileClosed(GetCurrentFileName().c_str(), ts);
}

// Reports, keeps only the first failure (KeepFailure), tells the listener, and hands the status
// back so a caller can write "return Fail(...)".
SStatus CLoggingHandler::Fail(const SStatus& status, int sourceLine) {
  ReportError("", status.m_eCode, sourceLine, kSource);
  KeepFailure(status);
  if (m_pListener) m_pListener->OnError(&status);
  return status;
}

// Without a register every name is accepted. With an owner the name is claimed for it; without one
// the register is only asked for a refusal. The refusal text is kept only while no failure is kept
// yet, so it belongs to the failure the caller is about to keep.
SStatus CLoggingHandler::ClaimFileName(const std::string& name) {
  if (!m_pOutputs) return SStatus(eOK);
  std::string refusal = m_outputOwner ? m_pOutputs->Claim(name, *m_outputOwner) : m_pOutputs->Refusal(name);
  if (refusal.empty()) return SStatus(eOK);
  NoteFailingFile(name);
  if (m_LastFailure.IsOK()) m_sNameRefusal = std::move(refusal);
  return FileFailureStatus(eCauseNameTaken);
}

std::string CLoggingHandler::DescribeLastFailure() const {
  // A kept refusal takes precedence over the generic description of the status.
  return m_sNameRefusal.empty() ? DescribeStatus(m_LastFailure) : m_sNameRefusal;
}

// Only the first failure and its file survive until Reset. The file is the one noted with
// NoteFailingFile, else the first slot whose handler reports a failure.
void CLoggingHandler::KeepFailure(const SStatus& status) {
  if (m_LastFailure.IsOK()) {
    m_LastFailure = status;
    m_sFailedFile = m_sFailingFile;
    for (const auto& slot : m_Slots)
      if (m_sFailedFile.empty() && slot.m_pFileHandler && slot.m_pFileHandler->HasFailed())
        m_sFailedFile = slot.m_pFileHandler->GetFileName();
  }
  // The note is cleared on every call, so a file noted for one failure is never blamed for a later
  // one.
  m_sFailingFile.clear();
}

// Only the first enabled slot that has a file handler drives the split check (see the break). The
// trigger processing below runs on every call, with or without such a slot. A trigger failure is
// reported but not kept as the engine's failure.
SStatus CLoggingHandler::ControlStep() {
  if (!m_pControl) return SStatus(eOK);
  for (int32_t i = 0; i < m_nSlotCount; ++i) {
    SOutputSlot& slot = m_Slots[i];
    if (!slot.m_bEnabled || !slot.m_pFileHandler) continue;
    // While a wrap is pending, the time limit is raised by 1 and the size limit by 10, in the
    // units of the slot's settings.
    const int32_t extraTime = m_bWrapPending ? 1 : 0;
    const int32_t extraSize = m_bWrapPending ? 10 : 0;
    // This never goes below zero, because WholeBlocksEnd is at most the current time stamp in both
    // of its branches.
    const uint32_t writtenBehind = m_uCurrentTimeStamp - WholeBlocksEnd();
    m_pControl->CheckSplit(static_cast<int16_t>(slot.m_Params.GetMaxFileTime() + extraTime),
                           static_cast<int16_t>(slot.m_Params.GetMaxFileSize() + extraSize),
                           static_cast<int32_t>(slot.m_Params.GetMinFreeSize()) * 1024, m_uFileStartTimeStamp,
                           m_uCurrentTimeStamp, writtenBehind, m_dMasterSamplingRate, slot.m_pFileHandler.get(),
                           slot.m_eType == eOutputCED ? 1 : 0);
    break;
  }
  const SStatus status = m_pControl->ProcessTriggers(m_uFeedBackSamples, m_uCurrentTimeStamp, this);
  if (!status.IsOK()) ReportError("", status.m_eCode, __LINE__, kSource);
  return status;
}

// Only trusted when saving, with the last written end between file start and now, no wrap seen and
// a known master rate. Otherwise it returns the feedback window behind now, clamped at 0.
uint32_t CLoggingHandler::WholeBlocksEnd() const {
  const bool known = m_bSaving && m_uWrittenEnd >= m_uFileStartTimeStamp && m_uWrittenEnd <= m_uCurrentTimeStamp &&
                     !m_bWrapPending && m_uWrapCount == 0 && m_dMasterSamplingRate > 0.0;
  if (!known) return m_uCurrentTimeStamp > m_uFeedBackSamples ? m_uCurrentTimeStamp - m_uFeedBackSamples : 0;
  // Before the first sample still queued of every channel: a file closed
  // there takes no part of a block (the window's end in a channel's clock is
  // rounded to the nearest sample).
  uint32_t end = m_uWrittenEnd;
  for (const auto& fifo : m_aChannelFifos) {
    uint32_t first = 0;
    const double rate = fifo ? fifo->SamplingRate() : 0.0;
    if (!fifo || !(rate > 0.0) || !fifo->GetFirstUnwritten(first)) continue;
    // Worked example: with a master rate of 40000, a channel rate of 1000 and first unwritten
    // sample 500, this gives (500 - 1.5) / 1000 * 40000 = 19940. A written end of 20000 is then
    // pulled back to 19940, and anything at or before the file start becomes the file start.
    const double before = (static_cast<double>(first) - 1.5) / rate * m_dMasterSamplingRate;
    if (before < static_cast<double>(end))
      end =
          before <= static_cast<double>(m_uFileStartTimeStamp) ? m_uFileStartTimeStamp : static_cast<uint32_t>(before);
  }
  return end;
}

// Runs the due commands in queue order, then, while saving, writes the window that has passed the
// feedback delay.
SStatus CLoggingHandler::Process() {
  if (m_pCommandsFifo) {
    int32_t i = 0;
    while (i < m_pCommandsFifo->GetCount()) {
      uint32_t ts = 0;
      int32_t command = NoCommand;
      // Commands still ahead of the clock are stepped over unless a wrap is pending, so a later
      // command may run before an earlier one that is not yet due.
      if (!m_pCommandsFifo->GetCommandAt(i, &ts, &command)) break;
      if (m_uCurrentTimeStamp < ts && !m_bWrapPending) {
        ++i;
        continue;
      }
      // The difference is taken as a signed 32-bit value, so a command just across a time-stamp
      // wrap still counts as near. Example: now 100000, feedback 4000. A command at 97000
      // (distance 3000) stops the scan until a later call; one at 95000 (distance 5000) runs.
      const int64_t distance = std::llabs(static_cast<int64_t>(static_cast<int32_t>(m_uCurrentTimeStamp - ts)));
      if (distance < static_cast<int64_t>(m_uFeedBackSamples) && !m_bInputEnded) break;
      // i is not advanced after RemoveAt, because the next command moves into slot i.
      m_pCommandsFifo->RemoveAt(i);
      // For live input, a command stamped 0 is taken to mean the acquisition's start.
      if (ts == 0 && !m_bWrapPending && !m_bOfflineInput) ts = m_uStartTimeStamp;
      const SStatus status = ExecuteCommand(command, ts);
      // The failing branches of ExecuteCommand have already reported and kept the failure, so it
      // is returned as it is.
      if (!status.IsOK()) return status;
    }
  }
  if (!m_bSaving) return SStatus(eOK);
  // Live data are written as they come until the clock passes the feedback
  // window. Data read from a file wait the whole window from the start, so
  // that a record stamped ahead of those after it (a damaged stamp) is
  // written after them, in time order, and costs none of them.
  const uint32_t early = m_bOfflineInput ? 0 : m_uCurrentTimeStamp;
  // Example with feedback 4000: at now = 10000 the end is 6000. At now = 3000 it is 3000 for live
  // input and 0 for offline input. While a wrap is pending the unsigned subtraction is used even
  // when now is below the feedback.
  const uint32_t end =
      (m_uCurrentTimeStamp > m_uFeedBackSamples || m_bWrapPending) ? m_uCurrentTimeStamp - m_uFeedBackSamples : early;
  const SStatus status = WriteWindow(m_uFileStartTimeStamp, end, 0);
  if (!status.IsOK()) return Fail(status, __LINE__);
  // Recorded only after a successful write, since WholeBlocksEnd relies on it marking data really
  // in the files.
  m_uWrittenEnd = end;
  return SStatus(eOK);
}

SStatus CLoggingHandler::ExecuteCommand(int32_t command, uint32_t ts) {
  SStatus status(eOK);
  switch (command) {
    // A close writes everything due up to ts with the cut flag set (1), then ends saving before
    // closing the files.
    case StopClose:
      m_uFileEndTimeStamp = ts;
      if (m_bSaving) {
        status = WriteWindow(m_uFileStartTimeStamp, ts, 1);
        if (!status.IsOK()) return Fail(status, __LINE__);
      }
      // A pending wrap ends with the close stamped 0xFFFFFFFF. Each counted wrap shifts every
      // later channel window in WriteWindowPass.
      if (m_bWrapPending && ts == 0xFFFFFFFFu) {
        m_bWrapPending = false;
        ++m_uWrapCount;
      }
      m_bSaving = false;
      status = CloseOutputFiles();
      // The listener hears of the close even when the close failed.
      NotifyFileClosed(ts);
      if (!status.IsOK()) return Fail(status, __LINE__);
      break;
    case StartOpen:
      return StartNewFiles(ts);
    // Reopens the files without advancing indexes, so the same names are created again, and it
    // adds no line to the list.
    case Overwrite:
      m_uFileEndTimeStamp = ts;
      m_bSaving = false;
      MarkDefinitions(1);
      status = OpenOutputFiles();
      if (!status.IsOK()) return Fail(status, __LINE__);
      ClearSplitPending();
      m_uFileStartTimeStamp = ts;
      m_bSaving = true;
      status = WriteHeaders(ts);
      if (!status.IsOK()) return Fail(status, __LINE__);
      QueueDefinitions(0);
      NotifyFileOpened(ts);
      break;
    // Resumes saving into files already open; only definitions still pending are queued.
    case Start:
      m_uFileStartTimeStamp = ts;
      QueueDefinitions(1);
      m_bSaving = true;
      NotifyFileOpened(ts);
      break;
    // Writes what is due and stops saving, but the files stay open for a later Start.
    case Stop:
      m_uFileEndTimeStamp = ts;
      if (m_bSaving) {
        status = WriteWindow(m_uFileStartTimeStamp, ts, 1);
        if (!status.IsOK()) return Fail(status, __LINE__);
      }
      m_bSaving = false;
      NotifyFileClosed(ts);
      break;
    // New files, with headers, open here, but saving stays as it was until a Start command.
    case Open:
      MarkDefinitions(1);
      AdvanceIndexes();
      status = OpenOutputFiles();
      if (!status.IsOK()) return Fail(status, __LINE__);
      ClearSplitPending();
      status = WriteHeaders(ts);
      if (!status.IsOK()) return Fail(status, __LINE__);
      AppendListLine();
      break;
    case Close:
      status = CloseOutputFiles();
      if (!status.IsOK()) return Fail(status, __LINE__);
      break;
    // Qualified, because inside a member function the bare name would find the member function
    // StartAcquisition.
    case ELoggingCommand::StartAcquisition:
      if (m_pListener) m_pListener->OnAcquisitionStarted(ts);
      break;
    case ELoggingCommand::StopAcquisition:
      // Read from a recording, the input has ended: the events still queued
      // lie after it and will never be written.
      if (m_bOfflineInput) {
        for (const auto& fifo : m_aChannelFifos)
          if (fifo) fifo->DropUnwritten();
        if (m_pEventsFifo) m_pEventsFifo->DropUnwritten();
      }
      NotifyFileClosed(ts);
      if (m_pListener) m_pListener->OnAcquisitionStopped();
      break;
    case EnableSaving:
      if (m_pListener) m_pListener->OnSavingEnabled(ts);
      break;
    case DisableSaving:
      if (m_pListener) m_pListener->OnSavingDisabled(ts);
      break;
    case ChangeDirectory:
      return ChangeDirectoryAt(ts);
    default:
      break;
  }
  return SStatus(eOK);
}

// The order matters. The indexes advance before the files open, so the listener and the list line
// get the new file's name. The file start is set after its headers. A failure returns before
// saving starts or a list line is added.
SStatus CLoggingHandler::StartNewFiles(uint32_t ts) {
  MarkDefinitions(1);
  AdvanceIndexes();
  SStatus status = OpenOutputFiles();
  if (!status.IsOK()) return Fail(status, __LINE__);
  ClearSplitPending();
  status = WriteHeaders(ts);
  if (!status.IsOK()) return Fail(status, __LINE__);
  m_uFileStartTimeStamp = ts;
  QueueDefinitions(0);
  m_bSaving = true;
  NotifyFileOpened(ts);
  AppendListLine();
  return SStatus(eOK);
}

// The folder is the first non-empty next directory among enabled slots, in slot order.
SStatus CLoggingHandler::ChangeDirectoryAt(uint32_t ts) {
  std::string folder;
  for (auto& slot : m_Slots) {
    const std::string next = slot.m_Params.GetNextDirectory();
    if (folder.empty() && !next.empty() && slot.m_bEnabled) folder = next;
  }
  if (!folder.empty()) {
    // What is due goes into the files being closed, as at any close.
    m_uFileEndTimeStamp = ts;
    SStatus status = m_bSaving ? WriteWindow(m_uFileStartTimeStamp, ts, 1) : SStatus(eOK);
    // A failed write or close is kept, but the move to the new folder still goes ahead.
    if (!status.IsOK()) Fail(status, __LINE__);
    status = CloseOutputFiles();
    if (!status.IsOK()) Fail(status, __LINE__);
    for (auto& slot : m_Slots) slot.m_Params.SetFilePath(folder);
    MarkDefinitions(1);
    AdvanceIndexes();
    status = OpenOutputFiles();
    if (status.IsOK()) {
      ClearSplitPending();
      status = WriteHeaders(ts);
    }
    // If files cannot be opened or given headers in the new folder, saving ends and the failure is
    // returned.
    if (!status.IsOK()) {
      m_bSaving = false;
      if (m_pListener) m_pListener->OnSavingDisabled(ts);
      NotifyFileClosed(ts);
      return Fail(status, __LINE__);
    }
    m_uFileStartTimeStamp = ts;
    QueueDefinitions(0);
    m_bSaving = true;
    NotifyFileOpened(ts);
    AppendListLine();
    return SStatus(eOK);
  }
  // No folder to continue in: saving ends here. The files being written are
  // cut short for lack of disk space: a failure, never named.
  int32_t keptFreeMB = 0;
  // The floor reported is the first non-zero kept free size among enabled slots, or 0 when none
  // has one.
  for (const auto& slot : m_Slots)
    if (slot.m_bEnabled && keptFreeMB == 0) keptFreeMB = slot.m_Params.GetMinFreeSize();
  m_uFileEndTimeStamp = ts;
  AbandonOutputFiles();
  if (m_pListener) m_pListener->OnSavingDisabled(ts);
  NotifyFileClosed(ts);
  return Fail(FreeSpaceFloorStatus(keptFreeMB), __LINE__);
}

// Every enabled slot, the CED one included, moves to its next index.
void CLoggingHandler::AdvanceIndexes() {
  for (auto& slot : m_Slots)
    if (slot.m_bEnabled) slot.m_Params.IncrementIndex();
}

void CLoggingHandler::ClearSplitPending() {
  if (m_pControl) m_pControl->m_bSplitPending = false;
}

SStatus CLoggingHandler::WriteWindow(uint32_t from, uint32_t to, int32_t cut) {
  // Offline input: a mark keeps its place among the data, so the data up to
  // each due mark are written before it.
  uint32_t mark = 0;
  // For offline input, each pass ends at the next due mark. Every channel's data up to that mark
  // goes out before the marks FIFO's part of the same pass.
  while (m_bOfflineInput && m_pMarksFifo && !m_bWrapPending && m_pMarksFifo->FirstMarkIn(from, to, mark)) {
    const SStatus status = WriteWindowPass(from, mark, 0);
    if (!status.IsOK()) return status;
  }
  return WriteWindowPass(from, to, cut);
}

SStatus CLoggingHandler::WriteWindowPass(uint32_t from, uint32_t to, int32_t cut) {
  // An empty window writes nothing, except while a wrap is pending, when "to" may have wrapped
  // below "from".
  if (to < from && !m_bWrapPending) return SStatus(eOK);
  const double master = m_dMasterSamplingRate;
  SStatus result(eOK);
  // Keeps the first failed status, and makes the loops below stop at it.
  auto keep = [&result](const SStatus& status) {
    if (result.IsOK() && !status.IsOK()) result = status;
    return result.IsOK();
  };
  // The window in a channel's clock; channels mostly share a rate, so the
  // last conversion is kept for the next channel of the same rate.
  double convertedRate = 0.0;
  uint32_t convertedFrom = from, convertedTo = to;
  auto convert = [&](CChannelFifo* fifo, uint32_t& channelFrom, uint32_t& channelTo) {
    const double rate = fifo->SamplingRate();
    if (!(master > 0.0)) {
      channelFrom = from;
      channelTo = to;
      return;
    }
    if (rate != convertedRate || convertedRate == 0.0) {
      convertedRate = rate;
      // Example with a master rate of 40000 and a channel rate of 1000: the window 40000 to 80000
      // becomes 1000 to 2000, since 80000 / 40000 * 1000 + 0.5 = 2000.5 truncates to 2000. The end
      // is rounded and the start truncated.
      convertedFrom = TruncateToLow32(from / master * rate);
      convertedTo = TruncateToLow32(to / master * rate + 0.5);
      if (m_uWrapCount) {
        // One wrap of the 32-bit master clock in the channel's samples. At 1000 against 40000 that
        // is 2^32 / 40 + 0.5, truncated to 107374182 per counted wrap.
        const uint32_t wrap = m_uWrapCount * TruncateToLow32(rate / master * 4294967296.0 + 0.5);
        convertedFrom += wrap;
        convertedTo += wrap;
      }
    }
    channelFrom = convertedFrom;
    channelTo = convertedTo;
  };
  // A channel gated by a digital channel (non-zero id, present in the table) is written through
  // its gate first. Channels whose gate is missing are left to the ordinary pass.
  for (const auto& fifo : m_aChannelFifos) {
    if (!fifo || !fifo->MayBeGated()) continue;
    const uint32_t gateId = fifo->GetDigitalChannel();
    if (gateId == 0) continue;
    CChannelFifo* gate = FindChannelFifo(static_cast<uint16_t>(gateId));
    if (!gate) continue;
    uint32_t channelFrom = 0, channelTo = 0;
    convert(fifo.get(), channelFrom, channelTo);
    if (!keep(fifo->WriteGatedWindow(channelFrom, channelTo, m_Slots, m_nSlotCount, gate, master))) return result;
  }
  for (const auto& fifo : m_aChannelFifos) {
    if (!fifo) {
      ReportError("Null Pointer", 1000, __LINE__, kSource);
      continue;
    }
    uint32_t channelFrom = 0, channelTo = 0;
    convert(fifo.get(), channelFrom, channelTo);
    // Only channel data take the cut flag. General events and marks are always written with 0.
    if (!keep(fifo->WriteWindow(channelFrom, channelTo, m_Slots, m_nSlotCount, cut, master))) return result;
  }
  if (m_pEventsFifo && !keep(m_pEventsFifo->WriteWindow(from, to, m_Slots, m_nSlotCount, 0, master))) return result;
  if (m_pMarksFifo && !keep(m_pMarksFifo->WriteWindow(from, to, m_Slots, m_nSlotCount, 0, master))) return result;
  // A failure of the messages FIFO is still kept in the result, but it is the last step anyway.
  if (m_pMessagesFifo) keep(m_pMessagesFifo->WriteGatedWindow(from, to, m_Slots, m_nSlotCount, nullptr, master));
  return result;
}

// Returns at the first problem, leaving the files already opened in earlier slots open. A slot
// that is already open gives eFileClosed.
SStatus CLoggingHandler::OpenOutputFiles() {
  for (auto& slot : m_Slots) {
    if (!slot.m_bEnabled || slot.m_eType == eOutputCED) continue;
    if (!slot.m_pFileHandler) {
      try {
        slot.m_pFileHandler = std::make_unique<CFileHandler>();
      } catch (const std::bad_alloc&) {
        return SStatus(eAllocationFailed);
      }
      // A handler is made once per slot and kept until its file closes.
      const SStatus buffered = slot.m_pFileHandler->SetBuffer(0);
      if (!buffered.IsOK()) return buffered;
    } else if (slot.m_pFileHandler->IsOpen()) {
      return SStatus(eFileClosed);
    }
    // The list's name is fixed from the first file opened after construction or Reset; Reset
    // clears it.
    if (m_sListFileName.empty()) CreateListFile();
    SStatus created = ClaimFileName(slot.m_Params.GetFullFileName());
    // The list name is claimed only while no line is collected yet, so only for the first file it
    // will name.
    if (created.IsOK() && m_bListFileOpen && m_sListText.empty()) created = ClaimFileName(m_sListFileName);
    if (!created.IsOK()) {
      slot.m_pFileHandler.reset();
      return created;
    }
    created = slot.m_pFileHandler->Create(slot.m_Params.GetFullFileName());
    if (!created.IsOK()) {
      // A slot without a file is not written into.
      NoteFailingFile(slot.m_Params.GetFullFileName());
      slot.m_pFileHandler.reset();
      return created;
    }
  }
  return SStatus(eOK);
}

// The headers are updated before any file closes, with the file's start and end both in seconds
// (master rate 1.0 when unknown) and as time stamps.
SStatus CLoggingHandler::CloseOutputFiles() {
  SStatus result(eOK);
  if (m_pHeaderWriter) {
    const double master = m_dMasterSamplingRate > 0.0 ? m_dMasterSamplingRate : 1.0;
    result = m_pHeaderWriter->UpdateHeadersNow(this, m_Slots, static_cast<uint32_t>(m_nSlotCount),
                                               m_uFileStartTimeStamp / master, m_uFileEndTimeStamp / master,
                                               m_uFileStartTimeStamp, m_uFileEndTimeStamp);
  }
  for (auto& slot : m_Slots) {
    if (!slot.m_bEnabled || !slot.m_pFileHandler || slot.m_eType == eOutputCED) continue;
    const SStatus closed = CloseSlotFile(slot);
    // Its header, or its close, failed.
    if (slot.m_pFileHandler->HasFailed()) NoteFailingFile(slot.m_pFileHandler->GetFileName());
    // A header failure stays the result. Otherwise the first close failure is returned. Every
    // handler is released either way.
    if (!closed.IsOK()) {
      ReportError("", closed.m_eCode, __LINE__, kSource);
      if (result.IsOK()) result = closed;
    }
    slot.m_pFileHandler.reset();
  }
  // The list takes the new lines only when the header update and every close succeeded.
  SettleListFile(result.IsOK());
  return result;
}

SStatus CLoggingHandler::CloseSlotFile(SOutputSlot& slot) {
  // While files are held, the closed file keeps its temporary name and joins the held set if it
  // still has one pending.
  if (!m_bHoldClosed) return slot.m_pFileHandler->Close();
  CStagedOutput held;
  const SStatus closed = slot.m_pFileHandler->CloseStaged(held);
  if (closed.IsOK() && held.IsPending()) m_aHeldFiles.push_back(std::move(held));
  return closed;
}

EFileCause CLoggingHandler::CommitHeldFiles() {
  // The list is written hidden first: a list that cannot be written leaves
  // every file it lists under its hidden name, to be removed.
  EFileCause failure = eCauseNone;
  m_aNamedFiles.clear();
  m_sUnsyncedSet.clear();
  m_lastNaming = SSetNaming();
  if (!m_sHeldListName.empty()) {
    CBinaryFile list;
    CStagedOutput staged;
    // The list goes through the same staged path as the data files. If its open or write fails, it
    // is abandoned rather than left half-written.
    failure = list.Open(m_sHeldListName, CBinaryFile::eCreate);
    if (failure == eCauseNone) failure = list.Write(m_sHeldListText.data(), m_sHeldListText.size());
    if (failure == eCauseNone)
      failure = list.CloseStaged(staged);
    else
      list.Abandon();
    if (failure == eCauseNone && staged.IsPending()) m_aHeldFiles.push_back(std::move(staged));
    if (failure != eCauseNone) NoteFailingFile(m_sHeldListName);
  }
  m_sHeldListName.clear();
  m_sHeldListText.clear();
  // The earlier-set finder serves one commit only, whether or not that commit succeeds.
  const FEarlierFiles earlier = std::exchange(m_fnEarlierSet, {});
  m_bSetNotNamed = false;
  if (failure != eCauseNone) {
    m_aHeldFiles.clear();  // each removes its file
  } else {
    // The set is named by its list, the last of its files.
    const std::string setName = m_aHeldFiles.empty() ? std::string() : m_aHeldFiles.back().FinalPath();
    m_lastNaming = NameSetTogether(m_aHeldFiles, earlier);
    const SSetNaming& naming = m_lastNaming;
    m_aHeldFiles.clear();
    m_aNamedFiles = naming.named;
    failure = naming.cause;
    // Set only when naming itself failed; neither a list write failure nor an unsynced folder sets
    // it.
    m_bSetNotNamed = failure != eCauseNone && failure != eCauseFolderNotSynced;
    if (failure != eCauseNone) NoteFailingFile(setName.empty() ? naming.failedFile : setName);
  }
  if (failure == eCauseFolderNotSynced) {
    // Named all the same: no failure of the engine.
    ReportError("", StatusFromFileCause(failure), __LINE__, kSource);
    // The file noted for the unsynced folder moves to m_sUnsyncedSet, so no later failure takes it
    // as its own.
    m_sUnsyncedSet = m_sFailingFile;
    m_sFailingFile.clear();
  } else if (failure != eCauseNone) {
    ReportError("", StatusFromFileCause(failure), __LINE__, kSource);
    KeepFailure(FileFailureStatus(failure));
  }
  return failure;
}

// The held list is dropped without being written, and the finder of the earlier set is forgotten
// too.
void CLoggingHandler::DiscardHeldFiles() {
  m_aHeldFiles.clear();  // each removes its file
  m_fnEarlierSet = {};
  m_sHeldListName.clear();
  m_sHeldListText.clear();
}

SStatus CLoggingHandler::WriteHeaders(uint32_t ts) {
  // Without a header writer no file gets headers, and the open fails as eNotCreated.
  if (!m_pHeaderWriter) return SStatus(eNotCreated);
  CHashTable values;
  values.Create(GetChannelCount());
  for (const auto& fifo : m_aChannelFifos) {
    if (!fifo) {
      ReportError("Null Pointer", 1000, __LINE__, kSource);
      continue;
    }
    // Each channel starts its per-file counters and checks afresh with the new file.
    fifo->AddValueAt(&values, ts, m_dMasterSamplingRate);
    fifo->ClearBlocksCount();
    fifo->ResetTimeStampCheck();
    fifo->SetFirstPlxEvent(1);
  }
  uint32_t offset = 0;
  SStatus status =
      m_pHeaderWriter->WriteHeadersNow(this, m_Slots, static_cast<uint32_t>(m_nSlotCount), &offset, &values);
  // Headers go to the disk at once, so a file that cannot be written fails
  // before any data is taken.
  for (int32_t i = 0; i < m_nSlotCount && status.IsOK(); ++i)
    if (m_Slots[i].m_pFileHandler) status = m_Slots[i].m_pFileHandler->Flush();
  if (!status.IsOK()) ReportError("", status.m_eCode, __LINE__, kSource);
  return status;
}

// The list's name comes from the current file name, as in ListFileNameOf; lines collect in memory
// until SettleListFile.
SStatus CLoggingHandler::CreateListFile() {
  // Nothing is written yet: the list goes to the disk with its first file
  // closed whole (SettleListFile).
  m_sListFileName = ListFileNameOf(GetCurrentFileName());
  m_sListText.clear();
  m_nListClosedBytes = 0;
  m_bListFileOpen = true;
  return SStatus(eOK);
}

SStatus CLoggingHandler::AppendListLine() {
  if (!m_bListFileOpen) return SStatus(eNotCreated);
  // One line per file begun: the current file name followed by '\n'.
  m_sListText += GetCurrentFileName();
  m_sListText += '\n';
  return SStatus(eOK);
}

void CLoggingHandler::SettleListFile(bool closedWhole) {
  // Nothing has changed since the last settle, so there is nothing to do.
  if (!m_bListFileOpen || m_sListText.size() == m_nListClosedBytes) return;
  if (!closedWhole) {
    // Example: with "a.map\n" settled (6 bytes) and "b.map\n" added (12 bytes), a failed close
    // cuts the text back to 6.
    m_sListText.resize(m_nListClosedBytes);
    return;
  }
  m_nListClosedBytes = m_sListText.size();
  if (m_bHoldClosed) {
    m_sHeldListName = m_sListFileName;
    m_sHeldListText = m_sListText;
    return;
  }
  // A list that cannot be written leaves the data files as they are.
  if (const EFileCause cause = WriteWholeTextFile(m_sListFileName, m_sListText); cause != eCauseNone)
    ReportError("", StatusFromFileCause(cause), __LINE__, kSource);
}

void CLoggingHandler::CloseListFile() {
  m_bListFileOpen = false;
  m_sListText.clear();
  m_nListClosedBytes = 0;
}

void CLoggingHandler::Reset() {
  WriteTraceF(kLogTrace, "CLoggingHandler::Reset()  lastRecTS=%d\n", m_uCurrentTimeStamp);
  WriteTraceF(kErrorTrace, "CLoggingHandler::Reset()  lastRecTS=%d\n", m_uCurrentTimeStamp);
  // Files are closed, with their headers updated, while the time stamps still describe them. The
  // removed-channel loss and any held files are not touched here.
  CloseOutputFiles();
  SetCurrentTimeStamp(0);
  m_uStartTimeStamp = 0;
  m_nFifoSize = 5000;
  m_bDataReceived = false;
  m_bWrapPending = false;
  m_uWrapCount = 0;
  m_bInputEnded = false;
  m_bSaving = false;
  m_uFileStartTimeStamp = 0;
  m_uFileEndTimeStamp = 0;
  m_uWrittenEnd = 0;
  if (m_pControl) m_pControl->Reset();
  if (m_pEventsFifo) m_pEventsFifo->Reset();
  if (m_pCommandsFifo) m_pCommandsFifo->Reset();
  if (m_pMessagesFifo) m_pMessagesFifo->Reset();
  if (m_pMarksFifo) m_pMarksFifo->Reset();
  for (const auto& fifo : m_aChannelFifos)
    if (fifo) fifo->Reset();
  CloseListFile();
  m_sListFileName.clear();
  m_uStopAcquisitionTick = 0;
  m_bStopAcquisitionPending = false;
  m_uStopSavingTick = 0;
  m_bStopSavingPending = false;
  m_bInvalidTimeStampSeen = false;
  m_LastFailure = SStatus(eOK);
  m_sFailedFile.clear();
  m_sFailingFile.clear();
  m_sNameRefusal.clear();
}

// The sum of the loss kept from removed channels, each channel FIFO's loss and the general events
// FIFO's loss.
SEventLoss CLoggingHandler::GetEventLoss() const {
  SEventLoss loss = m_RemovedChannelsLoss;
  for (const auto& fifo : m_aChannelFifos)
    if (fifo) loss += fifo->GetEventLoss();
  if (m_pEventsFifo) loss += m_pEventsFifo->GetEventLoss();
  return loss;
}

void CLoggingHandler::RemoveAllChannels() {
  // Taken before the FIFOs go, so GetEventLoss still counts their losses afterwards.
  m_RemovedChannelsLoss = GetEventLoss();
  while (!m_aChannelFifos.empty()) m_aChannelFifos.pop_back();
  // The files close without a header update, after the channel FIFOs are gone.
  KeepOutputFiles();
  CloseListFile();
  m_pEventsFifo.reset();
  m_pCommandsFifo.reset();
  m_pMarksFifo.reset();
  m_pMessagesFifo.reset();
  m_pControl.reset();
  m_pListener = nullptr;
  m_Channels.Destroy();
}

void CLoggingHandler::AbandonOutputFiles() {
  m_bSaving = false;  // nothing is left to write into
  for (auto& slot : m_Slots) {
    if (slot.m_eType == eOutputCED || !slot.m_pFileHandler) continue;
    // Each open file is dropped through Free, not closed.
    slot.m_pFileHandler->Free();
    slot.m_pFileHandler.reset();
  }
  // The list on the disk names the files closed before, not the ones just
  // dropped; without any, a list of its name from before stays as it was.
  SettleListFile(false);
  CloseListFile();
}

void CLoggingHandler::KeepOutputFiles() {
  bool whole = true;
  for (auto& slot : m_Slots) {
    if (slot.m_eType == eOutputCED || !slot.m_pFileHandler) continue;
    // Open files are closed, or held when holding. Any failed close drops the lines of the files
    // closed here.
    if (slot.m_pFileHandler->IsOpen()) {
      const SStatus closed = CloseSlotFile(slot);
      if (!closed.IsOK()) {
        ReportError("", closed.m_eCode, __LINE__, kSource);
        whole = false;
      }
    }
    slot.m_pFileHandler.reset();
  }
  SettleListFile(whole);
}

CLoggingHandler::~CLoggingHandler() { RemoveAllChannels(); }

bool CLoggingHandler::CheckTimeouts() {
  bool result = false;
  const uint32_t now = GetTickCount32();
  // Example: feedback 4000 at a master rate of 40000 is 0.1 s, so saving is forced off after 200
  // ms (2000 × 0.1) and a pending stop of acquisition is reported after 300 ms (3000 × 0.1). The
  // unsigned tick difference stays right across a wrap of the tick counter.
  const double perSample = m_dMasterSamplingRate > 0.0 ? m_uFeedBackSamples / m_dMasterSamplingRate : 0.0;
  if (m_bStopSavingPending && now - m_uStopSavingTick > TruncateToU32(perSample * 2000.0)) {
    if (m_bSaving) {
      CloseOutputFiles();
      NotifyFileClosed(m_uCurrentTimeStamp);
      result = true;
    }
    m_bSaving = false;
    m_bStopSavingPending = false;
    // Commands still queued are dropped with the forced stop.
    if (m_pCommandsFifo) m_pCommandsFifo->Reset();
  }
  // The acquisition-stop flag is left set here, so every later call past the limit returns true
  // again.
  if (m_bStopAcquisitionPending && now - m_uStopAcquisitionTick > TruncateToU32(perSample * 3000.0)) {
    if (m_pListener) {
      NotifyFileClosed(m_uCurrentTimeStamp);
      m_pListener->OnAcquisitionStopped();
    }
    return true;
  }
  return result;
}

int CLoggingHandler::GetFileStatus(int32_t type, std::string& name, float& sizeMB, double& durationSeconds,
                                   double& freeMB, double& usedMB) {
  for (auto& slot : m_Slots) {
    if (slot.m_eType != type || !slot.m_pFileHandler) continue;
    name = slot.m_Params.GetFullFileName();
    sizeMB = type == eOutputCED
                 ? 0.0f
                 : static_cast<float>(static_cast<double>(slot.m_pFileHandler->GetBytesWritten64()) / 1048576.0);
    // Worked in double so a start within the feedback window cannot wrap. Example: now 100000,
    // file start 20000, feedback 4000 at 40000 gives 76000 samples, or 1.9 s.
    const double samples = static_cast<double>(m_uCurrentTimeStamp) - m_uFileStartTimeStamp - m_uFeedBackSamples;
    durationSeconds = samples > 0.0 && m_dMasterSamplingRate > 0.0 ? samples / m_dMasterSamplingRate : 0.0;
    double total = 0.0, freeBytes = 0.0, used = 0.0;
    const std::string folder = slot.m_Params.GetFilePath();
    // An empty folder setting means the disk space is measured for "./".
    if (GetDiskSpace(folder.empty() ? std::string("./") : folder, total, freeBytes, used)) {
      freeMB = freeBytes / 1048576.0;
      usedMB = used / 1048576.0;
    } else {
      freeMB = usedMB = 0.0;
    }
    return 1;
  }
  // 0 when no slot of that type has a file handler.
  return 0;
}
