// The write side of CRecordFile.
#include <algorithm>
#include <cstring>

#include "common/TickCount.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"
#include "recording/RecordFile.h"

int CRecordFile::OpenForWriting(CBinaryFile::EMode mode) {
  if (m_bOpen) return 1;
  const EFileCause cause = m_file.Open(m_sPath, mode);
  if (cause != eCauseNone) {
    ReportFileError(cause);
    return 1;
  }
  int64_t length = 0;
  m_file.Length(length);
  m_nFileLength = length;
  m_nWindowStart = -1;
  m_nWindowEnd = 0;
  m_nWritePosition = 0;
  m_pending.clear();
  m_nPendingWords = 0;
  m_bOpen = true;
  m_bEnd = false;
  m_bReadMode = false;
  m_nLoads = 0;
  return 0;
}

int CRecordFile::Create(const std::string& path) {
  if (m_bOpen) return 1;
  m_sPath = path;
  if (OpenForWriting(CBinaryFile::eCreate) != 0) return 1;
  m_nOpenTime = GetTickCount32();
  return 0;
}

int CRecordFile::OpenByName(const std::string& path) {
  if (m_bOpen) return -1;
  m_sPath = path;
  return OpenForRead();
}

int64_t CRecordFile::WriteBytes(const void* data, size_t count) {
  if (!m_bOpen || m_bReadMode) return 0;
  const EFileCause cause = m_file.Write(data, count);
  if (cause != eCauseNone) {
    ReportFileError(cause);
    return 0;
  }
  int64_t position = 0;
  if (m_file.Position(position) == eCauseNone) m_nFileLength = std::max(m_nFileLength, position);
  return static_cast<int64_t>(count);
}

int CRecordFile::WriteWords(const uint8_t* words, size_t n) {
  return WriteBytes(words, 2 * n) == static_cast<int64_t>(2 * n) ? 1 : 0;
}

bool CRecordFile::FlushHeld() {
  if (m_nPendingWords == 0) return true;
  const EFileCause cause = m_file.Seek(0, CBinaryFile::eEnd);
  if (cause != eCauseNone) {
    ReportFileError(cause);
    return false;
  }
  if (!WriteWords(m_pending.data(), size_t(m_nPendingWords))) return false;
  m_pending.clear();
  m_nPendingWords = 0;
  return true;
}

int CRecordFile::FailWrite(EFileCause cause) {
  if (cause != eCauseNone) ReportFileError(cause);
  // The file stays without its end mark: it was not written whole.
  m_pending.clear();
  m_nPendingWords = 0;
  m_bReadMode = true;
  Close();
  return 0;
}

int CRecordFile::HoldWords(const uint8_t* words, size_t n) {
  if (!m_bOpen || m_bReadMode) return 0;
  const size_t room = m_window.size() / 2;
  if (size_t(m_nPendingWords) + n > room) {
    if (!FlushHeld()) return FailWrite(eCauseNone);
    if (n > room) return WriteBlock(nullptr, 0, words, n);
  }
  m_pending.insert(m_pending.end(), words, words + 2 * n);
  m_nPendingWords += static_cast<int>(n);
  return 1;
}

int CRecordFile::WriteBlock(const uint8_t* head, size_t headBytes, const uint8_t* words, size_t n) {
  if (!m_bOpen || m_bReadMode) return 0;
  const EFileCause cause = m_file.Seek(0, CBinaryFile::eEnd);
  if (cause != eCauseNone) return FailWrite(cause);
  if (!FlushHeld()) return FailWrite(eCauseNone);
  if (headBytes && WriteBytes(head, headBytes) != static_cast<int64_t>(headBytes)) return FailWrite(eCauseNone);
  if (n && !WriteWords(words, n)) return FailWrite(eCauseNone);
  m_nWindowStart = -1;  // what the window held may be stale now
  m_nWindowEnd = 0;
  return 1;
}

int CRecordFile::UpdateHeader(double startTime, double endTime, int32_t eraseRows) {
  if (!m_bOpen || m_bReadMode) return 0;
  if (!FlushHeld()) return 0;
  if (startTime == -1.0 || endTime == -1.0) return 1;
  uint8_t fields[20];
  le::PutF64(fields, 0, startTime);
  le::PutF64(fields, 8, endTime);
  le::PutI32(fields, 16, eraseRows);
  const EFileCause cause = m_file.Seek(20, CBinaryFile::eBegin);
  if (cause != eCauseNone) {
    ReportFileError(cause);
    return 0;
  }
  const int ok = WriteBytes(fields, sizeof fields) == static_cast<int64_t>(sizeof fields) ? 1 : 0;
  m_nWindowStart = -1;
  m_nWindowEnd = 0;
  return ok;
}

int64_t CRecordFile::FreeSpace() const {
  uint64_t freeBytes = 0, totalBytes = 0;
  // A file being written is not under its name yet: its folder tells.
  if (!GetFreeDiskSpace(m_sPath, freeBytes, totalBytes) &&
      !GetFreeDiskSpace(FolderOfPath(m_sPath), freeBytes, totalBytes))
    return -1;
  return static_cast<int64_t>(freeBytes / 10000);
}
