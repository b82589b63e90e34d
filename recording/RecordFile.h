#pragma once

// CRecordFile: the buffered reader of map files. It keeps a window over the
// file and hands out records by their absolute file offset as read-only views
// into that window, reloading the window when a record does not lie wholly
// inside it. A view is valid until the next GetRecordAt, BytesAt, Resync,
// Rewind or Close on the same reader, or any call that makes one (the data
// walk's look at what follows a record, resynchronisation): callers read or
// copy what they keep first. Under AddressSanitizer every window load frees
// the window before it, so that a view kept too long is found.
//
// File errors are shown once, through the function its owner passes
// (ReportFileError); reaching the end of the file is not an error.
//
// In read mode, once the windows move forward through the file, read-ahead
// threads (CReadAhead) read the next few hundred kilobytes, and a window in
// what it read is served from there; any other window is read directly and
// restarts the read-ahead from it.
//
// The write side (RecordFileWriting.cpp) writes a map file through the same
// object: records are appended at the end, words may be held back and
// written with the next block, and Close appends the end mark.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/BinaryFile.h"
#include "platform/ReadAhead.h"
#include "platform/UserMessage.h"
#include "recording/RecordView.h"

// What GetRecordAt found at an offset.
enum class ERecordStatus {
  eRecord,     // a whole record; view.length is its length
  eEnd,        // no file open, or the offset is outside the file
  eEndMark,    // the five 0xFF bytes that end the data (sets the end flag)
  eDamaged,    // the length word cannot be right (see ERecordDamage)
  eReadError,  // the file could not be read (shown; sets the end flag)
};

enum class ERecordDamage {
  eNone,
  eTooShort,         // length below 4
  eOddLength,        // records have even lengths
  eCutByEndOfFile,   // the length reaches beyond the end of the file
  eLongerThanWindow, // longer than the reader's window can hold
};

struct SRecordResult {
  ERecordStatus status = ERecordStatus::eEnd;
  ERecordDamage damage = ERecordDamage::eNone;
  // For eRecord: the record. For eDamaged: the bytes held from the offset
  // (possibly none), for callers that want to look at what is there.
  SRecordView view;

  explicit operator bool() const { return status == ERecordStatus::eRecord; }
  bool IsDamaged() const { return status == ERecordStatus::eDamaged; }
};

class CRecordFile {
 public:
  // The document passes 100, 0 and 32000. show puts the file errors before
  // the user.
  CRecordFile(const std::string& path, uint32_t retryCount, int16_t reservedValue, int windowWords,
              FShowUserMessage show);
  ~CRecordFile();
  CRecordFile(const CRecordFile&) = delete;
  CRecordFile& operator=(const CRecordFile&) = delete;

  // 0 opened; 1 failed (missing or empty file: no message); -1 already open.
  int OpenForRead();
  // Closes the file; the path becomes "no file". A file being written first
  // gets its held words and the end mark. 0, or 1 when that writing failed.
  int Close();

  SRecordResult GetRecordAt(int64_t offset);

  // Up to count bytes of the file from offset (fewer at the end of the file,
  // or beyond the window's size), whatever records they hold; the window
  // starts at offset when it held fewer. Empty outside the file or on a failed read.
  SRecordView BytesAt(int64_t offset, size_t count);

  // closed = true only when the last five bytes of the file were read and are
  // all 0xFF. Result: the file length, 0 when no file is open or on failure.
  int64_t CheckClosed(bool& closed);
  // Why the last CheckClosed could not read the file's end (eCauseNone when
  // it could: a missing end mark is then the file's own).
  EFileCause EndMarkReadError() const { return m_eEndMarkError; }

  // Clears the end flag and reloads the window from offset 0.
  void Rewind();

  // Offset of the next candidate board data record at or after offset (the
  // first byte '7' is its type, at any offset; the record starts two bytes
  // before), or 0 when there is none. The window then starts at the candidate.
  int64_t Resync(int64_t offset);
  // Whether a candidate is a board block to go on at: its view holds the
  // candidate from its length word (the whole record when the file holds
  // it), after the bytes that follow it (a record head or the end mark when
  // the file holds them; none at the end of the file).
  using FResyncCheck = std::function<bool(const SRecordView& candidate, const SRecordView& after)>;
  // Like Resync, passing over the candidates the check refuses.
  int64_t Resync(int64_t offset, const FResyncCheck& accept);

  // Shows the file error of cause (RecordFileErrorMessage of the path).
  void ReportFileError(int cause);

  // ---- Write side ----
  // Creates (or empties) the file at path for reading and writing. 0 or 1.
  int Create(const std::string& path);
  // Like OpenForRead with a new path.
  int OpenByName(const std::string& path);
  // Writes bytes at the current position; the number written.
  int64_t WriteBytes(const void* data, size_t count);
  // Writes n words (little-endian bytes); 1 when all were written.
  int WriteWords(const uint8_t* words, size_t n);
  // Holds n words back, to go out before the next block (written at once
  // when they do not fit the window). 1, or 0 when a write fell short.
  int HoldWords(const uint8_t* words, size_t n);
  // At the end of the file: the held words, the head (headBytes, may be 0)
  // and n words. 1; 0 (and the file closed) when a write fell short.
  int WriteBlock(const uint8_t* head, size_t headBytes, const uint8_t* words, size_t n);
  // Writes the held words; when start and end time are both known (not -1),
  // rewrites the 'h' record's start time, end time and erase rows at 20.
  // 1, or 0 when a write failed.
  int UpdateHeader(double startTime, double endTime, int32_t eraseRows);
  // Free space of the file's file system in units of 10,000 bytes (-1 when
  // it cannot be measured).
  int64_t FreeSpace() const;
  bool IsReadMode() const { return m_bReadMode; }
  int HeldWords() const { return m_nPendingWords; }

  bool IsOpen() const { return m_bOpen; }
  bool AtEnd() const { return m_bEnd; }
  // The cause of the last read that failed since opening (eCauseNone when none did).
  EFileCause LastReadError() const { return m_eReadError; }
  int64_t FileLength() const { return m_nFileLength; }
  const std::string& Path() const { return m_sPath; }
  int64_t WindowStart() const { return m_nWindowStart; }
  int WindowWords() const { return static_cast<int>(m_window.size() / 2); }
  // Number of window loads since opening (for tests and diagnostics).
  uint64_t LoadCount() const { return m_nLoads; }
  // Bytes every reader of the process has read from its file so far, its
  // read-ahead's included (for tests and diagnostics).
  static uint64_t BytesReadByAllReaders();
  // Chunk size, chunk count and threads of the read-ahead (tests use small
  // ones); a count of 0 reads every window directly. Stops a running
  // read-ahead (a view is then no longer valid).
  void SetReadAhead(size_t chunkBytes, int chunks, int threads = CReadAhead::kDefaultThreads);
  // Reading threads of the read-ahead from the next pass on, with a ring of
  // chunks to match (read-ahead left off stays off).
  void SetReadAheadThreads(int threads);
  // For tests and fuzz targets, process-wide: every GetRecordAt and BytesAt
  // loads the window afresh at its offset, so that every look further moves
  // the window (and, under AddressSanitizer, frees the one before it). What
  // the reader gives stays the same.
  static void SetWindowMovesAtEveryRead(bool moves);
  static bool WindowMovesAtEveryRead();

 private:
  // Reads the window from offset. False on a failure other than the end of
  // the file (shown, end flag set).
  bool LoadWindow(int64_t offset);
  size_t HeldFrom(int64_t offset) const;
  // Whether count bytes from offset need a window load.
  bool MustLoad(int64_t offset, size_t count) const;
  // Reads the window at offset from the file and decides whether to read
  // ahead of it.
  EFileCause ReadWindowDirectly(int64_t offset, size_t& got);
  // Opens the stored path for writing in the given mode (read mode off).
  int OpenForWriting(CBinaryFile::EMode mode);
  // Writes the held words at the end of the file; false when that failed.
  bool FlushHeld();
  // Reports a write failure, closes the file and gives 0.
  int FailWrite(EFileCause cause);

  bool m_bEnd = false;
  int64_t m_nFileLength = 0;
  int16_t m_nWritePosition = 0;  // word in the window for a refill of the write side
  [[maybe_unused]] int16_t m_nReserved = 0;  // stored as given; nothing reads it
  uint32_t m_nOpenTime = 0;
  int64_t m_nWindowStart = -1;
  int64_t m_nWindowEnd = 0;  // file offset after the last byte held
  [[maybe_unused]] uint32_t m_nRetryCount = 1;  // stored as given; reads do not retry
  bool m_bReadMode = true;
  int m_nPendingWords = 0;
  std::vector<uint8_t> m_pending;  // the held words
  std::vector<uint8_t> m_window;
  const uint8_t* m_pWindow = nullptr;  // the window's bytes: m_window or read-ahead memory
  int64_t m_nLastLoad = -1;            // offset of the last window load
  int64_t m_nAheadStart = -1;          // where the read-ahead last started
  size_t m_nAheadChunkBytes = CReadAhead::kDefaultChunkBytes;
  int m_nAheadChunks = CReadAhead::kDefaultChunks;
  int m_nAheadThreads = CReadAhead::kDefaultThreads;
  std::string m_sPath;
  FShowUserMessage m_show;
  bool m_bOpen = false;
  EFileCause m_eReadError = eCauseNone;
  EFileCause m_eEndMarkError = eCauseNone;
  CBinaryFile m_file;
  std::unique_ptr<CReadAhead> m_readAhead;  // read mode only; reads m_file, so declared after it
  uint64_t m_nLoads = 0;
};

// Every reader moves its window at every read while this lives (tests and
// fuzz targets); the setting before it comes back after.
class CWindowMovesAtEveryRead {
 public:
  explicit CWindowMovesAtEveryRead(bool moves = true) : m_bBefore(CRecordFile::WindowMovesAtEveryRead()) {
    CRecordFile::SetWindowMovesAtEveryRead(moves);
  }
  ~CWindowMovesAtEveryRead() { CRecordFile::SetWindowMovesAtEveryRead(m_bBefore); }
  CWindowMovesAtEveryRead(const CWindowMovesAtEveryRead&) = delete;
  CWindowMovesAtEveryRead& operator=(const CWindowMovesAtEveryRead&) = delete;

 private:
  bool m_bBefore;
};

// The text the reader shows for a file-error cause 1 to 14 ("" otherwise).
const char* RecordFileCauseText(int cause);

// The reader's file error: "%s - %s" of the path and the cause's text under
// "Disk I/O error(Ostrel)" for causes 1 to 14, else the path alone under
// " I/O error(Ostrel)".
SUserMessage RecordFileErrorMessage(const std::string& path, int cause);

// Whether the map file ends in the end mark a closed recording carries (the
// test CheckClosed makes); false when it cannot be read.
bool IsMapFileClosed(const std::string& path);
