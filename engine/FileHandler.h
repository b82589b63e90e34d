#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "common/StatusCodes.h"
#include "engine/TraceSupport.h"
#include "platform/FileCause.h"

class CBinaryFile;
class CStagedOutput;

// One piece of a write made of several pieces (a record's head, data and time
// stamp, say).
struct SWritePart {
  const void* m_pData;
  uint32_t m_dwCount;
};

// The engine's output file. Every failure comes back as a status: a failed
// file operation gives 6 + its cause (8 not found, 9 bad path, 11 access
// denied, 19 disk full, ...).
//
// Writes are gathered in memory and reach the file about once per MiB, before
// a seek and on Close. A write that fails to pass what is held on fails with
// the cause, and the bytes held (which never reached the file) leave the byte
// count; Seek and Close report such a failure the same way.
class CFileHandler : public CTraceSupport {
 public:
  CFileHandler();
  ~CFileHandler() override;
  CFileHandler(const CFileHandler&) = delete;
  CFileHandler& operator=(const CFileHandler&) = delete;

  // Starts a new output file, for reading and writing; it takes its name on
  // a Close without failure, and Free (or destruction) before that removes
  // it. eFileAlreadyOpen when a file is open.
  SStatus Create(const std::string& fullName);
  // Opens an existing file for reading and writing at its start; the byte
  // count starts at its size. eInvalidFormat when it does not exist,
  // eBufferIsFull when it is empty.
  SStatus OpenExisting(const std::string& fullName);
  static constexpr uint32_t kWriteBufferBytes = 1u << 20;

  // Without an open file nothing is written and the result is eOK.
  SStatus Write(const void* data, uint32_t count);
  // The parts, in order, as one write of their total: all of them are held
  // (or written) or, on a failure, none of them is counted.
  SStatus WriteParts(std::initializer_list<SWritePart> parts) {
    // Parts that fit into the held bytes are copied here; anything else (a
    // flush, a write too large to hold, a failure) goes through WriteAnyParts.
    const uint64_t total = HeldRoomFor(parts);
    if (total == 0) return WriteAnyParts(parts);
    HoldParts(parts, total);
    return SStatus(eOK);
  }
  // Room for count bytes after the held writes, for the caller to fill and
  // then keep with KeepHeld(count) as one write; null when a write of count
  // bytes would not simply be held (no file, a flush due, too large), the
  // caller then writes them with WriteParts.
  uint8_t* HeldRoom(uint32_t count) { return HoldsMore(count) ? m_pHeld.get() + m_dwHeldBytes : nullptr; }
  void KeepHeld(uint32_t count) {
    m_dwHeldBytes += count;
    m_qwBytesWritten += count;
  }
  // Passes the held writes on to the file.
  SStatus Flush();
  // Bytes held before they go to the file (kWriteBufferBytes by default; 0
  // writes straight through). Takes effect when nothing is held.
  void SetWriteBufferBytes(uint32_t bytes) { m_dwWriteBufferBytes = bytes; }
  // Write and WriteParts, reporting a failure to ReportError.
  SStatus WriteChecked(const void* data, uint32_t count);
  SStatus WritePartsChecked(std::initializer_list<SWritePart> parts) {
    SStatus status = WriteParts(parts);
    if (!status.IsOK()) ReportWriteFailure(status);
    return status;
  }
  SStatus SeekToBegin();
  SStatus SeekToEnd();
  // origin 0 start, 1 current, 2 end.
  SStatus Seek(int32_t offset, int32_t origin);
  // eFileClosed without a file; a failure of the held writes or of the close
  // itself is reported.
  SStatus Close();
  // Close, the file keeping its temporary name: held takes it and names it
  // with its Commit (see CStagedOutput).
  SStatus CloseStaged(CStagedOutput& held);

  // Bytes written since the file was created (low 32 bits, and in full).
  uint32_t GetBytesWritten() const { return static_cast<uint32_t>(m_qwBytesWritten); }
  uint64_t GetBytesWritten64() const { return m_qwBytesWritten; }
  int IsOpen() const;
  std::string GetFileName() const { return m_sFileName; }
  // A file operation (create, write, seek, close) failed since the file was made.
  bool HasFailed() const { return !m_Failure.IsOK(); }

  SStatus SetBuffer(uint32_t size);
  // Drops the file: a created one that was not closed is removed, an
  // existing one keeps what was written.
  void Free();

 private:
  // A failed checked write, to ReportError.
  void ReportWriteFailure(const SStatus& status);
  // A file operation's failure, kept when it is the first.
  SStatus Failed(EFileCause cause);
  SStatus OpenFile(const std::string& fullName, bool create);
  // The parts' total when they all have data and fit, whole, into the held
  // buffer without a flush; 0 otherwise.
  uint64_t HeldRoomFor(std::initializer_list<SWritePart> parts) const {
    uint64_t total = 0;
    for (const SWritePart& part : parts) {
      if (!part.m_pData) return 0;
      total += part.m_dwCount;
    }
    return HoldsMore(total) ? total : 0;
  }
  // Whether count more bytes are simply held (no flush due, not too large).
  bool HoldsMore(uint64_t count) const {
    if (!m_pFile || !m_pHeld) return false;
    const uint64_t held = uint64_t{m_dwHeldBytes} + count;
    return count < m_dwWriteBufferBytes && held <= m_dwWriteBufferBytes && held <= m_dwHeldCapacity;
  }
  SStatus WriteAnyParts(std::initializer_list<SWritePart> parts);
  // Appends the parts (total bytes, known to fit) to the held buffer.
  void HoldParts(std::initializer_list<SWritePart> parts, uint64_t total) {
    for (const SWritePart& part : parts) {
      if (part.m_dwCount == 0) continue;
      std::memcpy(m_pHeld.get() + m_dwHeldBytes, part.m_pData, part.m_dwCount);
      m_dwHeldBytes += part.m_dwCount;
    }
    m_qwBytesWritten += total;
  }
  // Makes the held buffer hold m_dwWriteBufferBytes, keeping what it holds.
  bool ReserveHeld();
  void ReleaseHeld();

  std::unique_ptr<CBinaryFile> m_pFile;
  std::string m_sFileName;
  SStatus m_Failure;
  uint64_t m_qwBytesWritten = 0;
  std::unique_ptr<uint8_t[]> m_pHeld;
  uint32_t m_dwHeldCapacity = 0;
  uint32_t m_dwHeldBytes = 0;
  uint32_t m_dwWriteBufferBytes = kWriteBufferBytes;
  std::unique_ptr<uint8_t[]> m_pBuffer;
  uint32_t m_dwBufferSize = 0;
  uint32_t m_dwBufferUsed = 0;
};

// Total, free (for an ordinary user) and used bytes of the file system that
// holds path (or its nearest existing folder). 1 on success; 0 with all three
// 0 when it cannot be measured.
int GetDiskSpace(const std::string& path, double& total, double& freeBytes, double& used);
// Free space in units of 1000 bytes; kUnmeasuredDiskSpace when it cannot be
// measured, so that a free-space check passes.
constexpr int64_t kUnmeasuredDiskSpace = INT64_MAX;
int64_t GetFreeDiskSpace(const std::string& path);
// Total space in units of 1000 bytes; 0.0 when it cannot be measured.
double GetTotalDiskSpace(const std::string& path);

// Version of a program file: major, minor, build, revision. The running
// program (an empty path, or a path to its executable) has the version
// compiled into it; for any other file the outputs are left untouched and
// the result is false.
bool GetFileVersion(const std::string& path, int& major, int& minor, int& build, int& revision);
