/*
 * Plays the recordings named by a list file one after another through the map converter. Init
 * keeps only list lines that name a readable regular file, either as written or relative to the
 * list's folder, and opens the first of them. Process runs a three-state machine: playing converts
 * records until the walk ends and queues the stop record; ended commits the block and opens the
 * next recording with its start record; done refuses further calls.
 */
#include "filters/FilterFileLsm.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "recording/ListFile.h"

namespace {

// A FIFO or device named by the list is never opened (its open may block).
bool CanOpen(const std::string& path) {
  // The error_code overload keeps a missing or unreadable path from throwing.
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

int CFilterFileLsm::Init(AParams* params) {
  ClearError();
  if (params == nullptr) return Fail(eNullPointer);
  if (params->GetType() != eParamsFile) return Fail(eInvalidType);
  auto* fileParams = static_cast<CFilterFileParams*>(params);
  const std::string listPath = fileParams->GetFileName();
  const SListFile list = ReadListFile(listPath);
  if (list.status != EListFileStatus::eOk) return Fail(eCouldNotOpenFile);
  // A line that can name no file is never cut into another path.
  if (!list.refused.empty()) return Fail(eInvalidFormat);
  m_aRecordings.clear();
  for (const std::string& line : list.entries) {
    // A line is tried as written first, then relative to the list file's folder; a line that opens
    // neither way is skipped.
    if (CanOpen(line)) {
      m_aRecordings.push_back(line);
    } else if (const std::string inFolder = ListEntryInListFolder(listPath, line); CanOpen(inFolder)) {
      m_aRecordings.push_back(inFolder);
    }
  }
  if (m_aRecordings.empty()) return Fail(eCouldNotOpenFile);
  m_nIndex = 0;
  m_eState = EState::ePlaying;
  ForgetDataLoss();
  // The caller's params take the first playable path, and the base Init opens that path.
  fileParams->SetFileName(m_aRecordings.front());
  const int result = CFilterFile::Init(fileParams);
  // Scanning is put off to the first Process call. Resetting also clears pending records and
  // times, but not the data-loss list.
  ResetMapState();
  if (result != eOK) return Fail(result);
  // The base Init returns eOK even when the open failed, so the stored error is the real result.
  return GetError();
}

double CFilterFileLsm::GetProgress() {
  if (m_nIndex < 0 || m_aRecordings.empty()) return 100.0;
  // For example, three recordings with the second half read give (50 + 100) / 3 = 50.
  return (CFilterFile::GetProgress() + m_nIndex * 100.0) / static_cast<double>(m_aRecordings.size());
}

int CFilterFileLsm::QueueStartRecord() {
  const std::string& path = m_aRecordings[static_cast<size_t>(m_nIndex)];
  // Without an open file the start record's name is just "Post".
  const std::string name = (IsFileOpen() ? WithoutExtension(FileNameOfPath(path)) : std::string()) + "Post";
  if (piperec::BuildStartOfSaving(m_PipeRecord, m_dStartTime, name) != eOK) return eNoEnoughSpaceInBuffer;
  return Queue(m_PipeRecord);
}

int CFilterFileLsm::StartNextRecording() {
  CommitOutputBlock();
  if (static_cast<size_t>(m_nIndex) + 1 >= m_aRecordings.size()) {
    CloseFile();
    m_nIndex = -1;
    m_eState = EState::eDone;
    return eEndOfFile;
  }
  ++m_nIndex;
  m_eState = EState::ePlaying;
  // Only the first recording's header is scanned. Later recordings skip their definitions but take
  // their own start and end times.
  m_dStartTime = m_dEndTime = 0;
  if (OpenFile(m_aRecordings[static_cast<size_t>(m_nIndex)]) == eOK) SkipHeaderSection();
  ClearError();
  return QueueStartRecord();
}

int CFilterFileLsm::Process() {
  ClearError();
  // Any call after the last recording has ended fails with eInvalidIndex.
  if (m_eState == EState::eDone) return Fail(eInvalidIndex);
  if (m_pOutputPipe == nullptr || m_nIndex < 0) return Fail(eNullPointer);
  // The first call scans the first recording's definitions before its start record is queued.
  // Later recordings reuse that channel table.
  if (m_bFirstCall) {
    m_bFirstCall = false;
    if (IsFileOpen()) ScanHeader();
    if (const int result = QueueStartRecord(); result != eOK) return Fail(result);
  }
  while (true) {
    int result;
    // Queued records go out before anything new is read, which keeps the order start record, data,
    // stop record, next start.
    if (HasPending()) {
      result = WritePending();
    } else if (m_eState == EState::eEnded) {
      result = StartNextRecording();
      if (result == eEndOfFile) return Fail(eEndOfFile);
    } else {
      result = ReadRecord();
      if (result == eEndOfFile) {
        piperec::BuildStopOfSaving(m_PipeRecord, m_dEndTime);
        result = Queue(m_PipeRecord);
        m_eState = EState::eEnded;
      }
    }
    if (result == eOK) continue;
    ClearError();
    // A full block is committed and playback resumes on the next call with the record that did not
    // fit.
    if (result == eEndOfFrame) {
      CommitOutputBlock();
      return eEndOfFrame;
    }
    // A failure that stops the source still delivers what came before it.
    if (result != eNoEnoughSpaceInPipe) CommitOutputBlock();
    return Fail(result);
  }
}
