/*
 * Wraps one binary output file and gathers its writes in a held block of up to
 * m_dwWriteBufferBytes before they reach the file. WriteParts copies small writes straight into
 * that block. Other writes go through WriteAnyParts, which flushes first when the block would
 * overflow and writes large totals directly. Flush runs before every Seek and Close, so held bytes
 * land at the position they were written for. Failed records only the first file failure in
 * m_Failure, which Create and OpenExisting reset. The disk-space helpers measure the nearest
 * folder of a path that exists.
 */
#include "engine/FileHandler.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "common/ReportError.h"
#include "platform/BinaryFile.h"
#include "platform/ProgramVersion.h"

namespace {

constexpr const char* kSource = "FileHandler";

// The nearest existing folder of a path ("" when none can be found).
std::string ExistingFolderOf(const std::string& path) {
  namespace fs = std::filesystem;
  // Walks up the parent folders until one exists. The root is its own parent, which ends the loop.
  // A relative path runs out to an empty path, and the result is then "".
  if (path.empty()) return std::string();
  std::error_code ec;
  fs::path at(path);
  while (!at.empty()) {
    if (fs::exists(at, ec)) return at.string();
    if (at.parent_path() == at) break;
    at = at.parent_path();
  }
  return std::string();
}

bool MeasureDisk(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
  freeBytes = totalBytes = 0;
  const std::string folder = ExistingFolderOf(path);
  if (folder.empty()) return false;
  return GetFreeDiskSpace(folder, freeBytes, totalBytes);
}

}  // namespace

CFileHandler::CFileHandler() = default;

// The first failure since the file was opened is kept for HasFailed. Each caller still gets the
// status of its own failure.
SStatus CFileHandler::Failed(EFileCause cause) {
  const SStatus status = FileFailureStatus(cause);
  if (m_Failure.IsOK()) m_Failure = status;
  return status;
}

CFileHandler::~CFileHandler() { Free(); }

int CFileHandler::IsOpen() const { return m_pFile && m_pFile->IsOpen() ? 1 : 0; }

SStatus CFileHandler::OpenFile(const std::string& fullName, bool create) {
  m_pFile.reset(new (std::nothrow) CBinaryFile);
  if (!m_pFile) {
    ReportError("Could not create file", 1000, __LINE__, kSource);
    return SStatus(eBufferIsEmpty);
  }
  EFileCause cause = m_pFile->Open(fullName, create ? CBinaryFile::eCreate : CBinaryFile::eReadWrite);
  // Creating a file fails with "not found" only when its folder is missing.
  if (create && cause == eCauseFileNotFound) cause = eCauseBadPath;
  if (cause != eCauseNone) {
    // Dropping the object on failure keeps IsOpen at 0 and lets a later Create or OpenExisting try
    // again.
    m_pFile.reset();
    return Failed(cause);
  }
  return SStatus(eOK);
}

SStatus CFileHandler::Create(const std::string& fullName) {
  if (m_pFile) return SStatus(eFileAlreadyOpen);
  m_sFileName = fullName;
  // Clearing the failure before opening makes HasFailed cover only this file. The byte count is
  // reset only when the open succeeds.
  m_Failure = SStatus(eOK);
  SStatus status = OpenFile(fullName, true);
  if (status.IsOK()) m_qwBytesWritten = 0;
  return status;
}

SStatus CFileHandler::OpenExisting(const std::string& fullName) {
  if (m_pFile) return SStatus(eFileAlreadyOpen);
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(fullName, ec)) return SStatus(eInvalidFormat);
  uint64_t size = 0;
  // Only a regular file is measured. Any other existing path opens with a count of 0.
  if (fs::is_regular_file(fullName, ec)) {
    size = fs::file_size(fullName, ec);
    if (!ec && size == 0) return SStatus(eBufferIsFull);
  }
  m_sFileName = fullName;
  m_Failure = SStatus(eOK);
  SStatus status = OpenFile(fullName, false);
  if (status.IsOK()) m_qwBytesWritten = size;
  return status;
}

SStatus CFileHandler::Write(const void* data, uint32_t count) { return WriteParts({{data, count}}); }

SStatus CFileHandler::WriteAnyParts(std::initializer_list<SWritePart> parts) {
  if (!m_pFile) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return SStatus(eOK);
  }
  uint64_t total = 0;
  for (const SWritePart& part : parts) {
    // Null data with a positive count is refused before any part is held or written.
    if (!part.m_pData && part.m_dwCount > 0) {
      ReportError("Null Pointer", 1000, __LINE__, kSource);
      return SStatus(eNullPointer);
    }
    total += part.m_dwCount;
  }
  if (total == 0) return SStatus(eOK);
  // The parts need room after what is held. For example, with a 1 MiB block holding 1,000,000
  // bytes, a 100,000-byte write flushes first.
  if (m_dwHeldBytes + total > m_dwWriteBufferBytes) {
    const SStatus flushed = Flush();
    if (!flushed.IsOK()) return flushed;
  }
  // With a write-buffer size of 0, every nonempty write goes here. The byte count grows one part
  // at a time, only after that part's write succeeds.
  if (total >= m_dwWriteBufferBytes) {
    // Too large to hold: straight to the file, counting what reached it.
    for (const SWritePart& part : parts) {
      if (part.m_dwCount == 0) continue;
      const EFileCause cause = m_pFile->Write(part.m_pData, part.m_dwCount);
      if (cause != eCauseNone) return Failed(cause);
      m_qwBytesWritten += part.m_dwCount;
    }
    return SStatus(eOK);
  }
  if (!ReserveHeld()) return SStatus(eAllocationFailed);
  HoldParts(parts, total);
  return SStatus(eOK);
}

bool CFileHandler::ReserveHeld() {
  // An existing block is kept if it is at least the current setting. It is regrown, keeping its
  // contents, after SetWriteBufferBytes raises the size.
  if (m_pHeld && m_dwHeldCapacity >= m_dwWriteBufferBytes) return true;
  std::unique_ptr<uint8_t[]> larger(new (std::nothrow) uint8_t[m_dwWriteBufferBytes]);
  if (!larger) return false;
  if (m_dwHeldBytes > 0) std::memcpy(larger.get(), m_pHeld.get(), m_dwHeldBytes);
  m_pHeld = std::move(larger);
  m_dwHeldCapacity = m_dwWriteBufferBytes;
  return true;
}

void CFileHandler::ReleaseHeld() {
  m_pHeld.reset();
  m_dwHeldCapacity = 0;
  m_dwHeldBytes = 0;
}

SStatus CFileHandler::Flush() {
  if (!m_pFile || m_dwHeldBytes == 0) return SStatus(eOK);
  const uint32_t held = m_dwHeldBytes;
  // The held count is cleared before writing, so a failed write drops those bytes. Their bytes
  // then leave m_qwBytesWritten.
  m_dwHeldBytes = 0;
  const EFileCause cause = m_pFile->Write(m_pHeld.get(), held);
  if (cause == eCauseNone) return SStatus(eOK);
  m_qwBytesWritten -= held;
  return Failed(cause);
}

SStatus CFileHandler::WriteChecked(const void* data, uint32_t count) { return WritePartsChecked({{data, count}}); }

void CFileHandler::ReportWriteFailure(const SStatus& status) { ReportError("", status.m_eCode, __LINE__, kSource); }

SStatus CFileHandler::Seek(int32_t offset, int32_t origin) {
  if (!m_pFile) return SStatus(eNotCreated);
  if (origin < 0 || origin > 2) return Failed(eCauseBadSeek);
  // Held bytes are written before moving, so they reach the old position.
  const SStatus flushed = Flush();
  if (!flushed.IsOK()) return flushed;
  const EFileCause cause = m_pFile->Seek(offset, static_cast<CBinaryFile::EOrigin>(origin));
  return cause == eCauseNone ? SStatus(eOK) : Failed(cause);
}

SStatus CFileHandler::SeekToBegin() { return Seek(0, 0); }

SStatus CFileHandler::SeekToEnd() { return Seek(0, 2); }

SStatus CFileHandler::Close() {
  if (!m_pFile) return SStatus(eFileClosed);
  const SStatus flushed = Flush();
  // The file is closed and released even when the flush failed. The flush failure is reported
  // ahead of a close failure.
  const EFileCause cause = m_pFile->Close();
  m_pFile.reset();
  ReleaseHeld();
  if (!flushed.IsOK()) return flushed;
  return cause == eCauseNone ? SStatus(eOK) : Failed(cause);
}

SStatus CFileHandler::CloseStaged(CStagedOutput& held) {
  if (!m_pFile) return SStatus(eFileClosed);
  const SStatus flushed = Flush();
  // A failed flush is a failed write of the file: it is removed, not held.
  const EFileCause cause = m_pFile->CloseStaged(held);
  m_pFile.reset();
  ReleaseHeld();
  if (!flushed.IsOK()) return flushed;
  return cause == eCauseNone ? SStatus(eOK) : Failed(cause);
}

SStatus CFileHandler::SetBuffer(uint32_t size) {
  // Free runs first, so any open file is dropped just as Free describes. A size of 0 leaves no
  // buffer.
  Free();
  if (size != 0) {
    m_pBuffer.reset(new (std::nothrow) uint8_t[size]);
    if (!m_pBuffer) {
      ReportError("Could not allocate memory for file buffer", 1000, __LINE__, kSource);
      return SStatus(eAllocationFailed);
    }
    m_dwBufferSize = size;
  }
  m_qwBytesWritten = 0;
  m_dwBufferUsed = 0;
  return SStatus(eOK);
}

void CFileHandler::Free() {
  m_pBuffer.reset();
  // A created file not closed is abandoned: nothing is left under its name.
  // An existing file keeps what was written to it.
  if (m_pFile && !m_pFile->IsCreated()) {
    // Free returns nothing, so a failed flush can only be reported.
    if (const SStatus flushed = Flush(); !flushed.IsOK()) ReportError("", flushed.m_eCode, __LINE__, kSource);
  }
  if (m_pFile) m_pFile->Abandon();
  m_pFile.reset();
  ReleaseHeld();
  m_sFileName.clear();
  m_qwBytesWritten = 0;
  m_dwBufferSize = 0;
  m_dwBufferUsed = 0;
}

int GetDiskSpace(const std::string& path, double& total, double& freeBytes, double& used) {
  uint64_t freeSpace = 0, totalSpace = 0;
  if (!MeasureDisk(path, freeSpace, totalSpace)) {
    total = freeBytes = used = 0.0;
    return 0;
  }
  total = static_cast<double>(totalSpace);
  freeBytes = static_cast<double>(freeSpace);
  // used is total minus the free space measured for an ordinary user.
  used = total - freeBytes;
  return 1;
}

int64_t GetFreeDiskSpace(const std::string& path) {
  uint64_t freeSpace = 0, totalSpace = 0;
  if (!MeasureDisk(path, freeSpace, totalSpace)) return kUnmeasuredDiskSpace;
  // Integer division drops the remainder; for example, 1,999 bytes gives 1.
  return static_cast<int64_t>(freeSpace / 1000);
}

double GetTotalDiskSpace(const std::string& path) {
  uint64_t freeSpace = 0, totalSpace = 0;
  if (!MeasureDisk(path, freeSpace, totalSpace)) return 0.0;
  // Bytes are divided as integers before the conversion, so the result is whole.
  return static_cast<double>(totalSpace / 1000);
}

bool GetFileVersion(const std::string& path, int& major, int& minor, int& build, int& revision) {
  std::error_code ec;
  // An empty path, or one naming the running executable, gets the built-in version. A path that is
  // missing or names another file returns false with the outputs untouched.
  if (!path.empty() && !std::filesystem::equivalent(path, "/proc/self/exe", ec)) return false;
  major = kProgramVersionMajor;
  minor = kProgramVersionMinor;
  build = kProgramVersionBuild;
  revision = kProgramVersionRevision;
  return true;
}
