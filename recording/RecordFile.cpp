#include "recording/RecordFile.h"

#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <utility>

#include "platform/AddressSanitizer.h"
#include "platform/LeBytes.h"
#include "recording/MapRecords.h"

namespace {

constexpr int kMinWindowWords = 4;  // room for a record head and the end mark
constexpr const char* kDiskErrorCaption = "Disk I/O error(Ostrel)";
constexpr const char* kOtherErrorCaption = " I/O error(Ostrel)";
constexpr const char* kClosedPath = "no file";

// Under AddressSanitizer every window load takes fresh memory and frees the
// window before it, so that a view kept across a call that may move the
// window (which the reader's contract forbids) is a use after free the
// sanitized suite and the fuzz targets find, wherever the window lies and
// however small the file; elsewhere the window's memory is reused.
#ifdef SORVALE_ADDRESS_SANITIZER
constexpr bool kFreeEveryWindow = true;
#else
constexpr bool kFreeEveryWindow = false;
#endif

// Bytes every reader of the process read from its file (its own reads and
// its read-ahead threads').
std::atomic<uint64_t> g_nBytesRead{0};

std::atomic<bool> g_bWindowMovesAtEveryRead{false};

// A read of the file that counts the bytes it got.
template <class Read>
EFileCause Counted(size_t& got, Read read) {
  const EFileCause cause = read();
  g_nBytesRead.fetch_add(got, std::memory_order_relaxed);
  return cause;
}

bool IsEndMark(const uint8_t* p) {
  for (size_t i = 0; i < maprec::kEndMarkSize; ++i)
    if (p[i] != maprec::kEndMarkByte) return false;
  return true;
}

}  // namespace

bool IsMapFileClosed(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() < static_cast<std::streamoff>(maprec::kEndMarkSize)) return false;
  uint8_t tail[maprec::kEndMarkSize];
  in.seekg(-static_cast<std::streamoff>(sizeof tail), std::ios::end);
  return in.read(reinterpret_cast<char*>(tail), sizeof tail) && IsEndMark(tail);
}

const char* RecordFileCauseText(int cause) {
  switch (cause) {
    case 1: return "An unspecified error occurred";
    case 2: return "The file could not be located";
    case 3: return "All or part of the path is invalid";
    case 4: return "The permitted number of open files was exceeded";
    case 5: return "The file could not be accessed";
    case 6: return "There was an attempt to use an invalid file handle";
    case 7: return "The current working directory cannot be removed";
    case 8: return "There are no more directory entries";
    case 9: return "There was an error trying to set the file pointer";
    case 10: return "There was a hardware error";
    case 11: return "SHARE.EXE was not loaded, or a shared region was locked";
    case 12: return "There was an attempt to lock a region that was already locked";
    case 13: return "The disk is full";
    case 14: return "The end of file was reached";
    case 15: return "The file system is read-only";
    case 16: return "Permission denied";
    case 17: return "A folder of that name is in the way";
    case 18: return "A file of that name already exists";
    case 19: return "Less room is left on the disk than the writer keeps free";
    default: return "";
  }
}

SUserMessage RecordFileErrorMessage(const std::string& path, int cause) {
  if (cause >= 1 && cause <= 14)
    return {kDiskErrorCaption, path + " - " + RecordFileCauseText(cause), EPromptKind::eError};
  return {kOtherErrorCaption, path, EPromptKind::eError};
}

CRecordFile::CRecordFile(const std::string& path, uint32_t retryCount, int16_t reservedValue, int windowWords,
                         FShowUserMessage show)
    : m_nReserved(reservedValue),
      m_nRetryCount(std::clamp<uint32_t>(retryCount, 1, 2147)),
      m_window(2 * static_cast<size_t>(std::max(windowWords, kMinWindowWords))),
      m_pWindow(m_window.data()),
      m_sPath(path),
      m_show(std::move(show)) {}

CRecordFile::~CRecordFile() { Close(); }

int CRecordFile::OpenForRead() {
  if (m_bOpen) return -1;
  struct stat st;
  if (::stat(m_sPath.c_str(), &st) != 0 || st.st_size == 0) return 1;
  m_nFileLength = st.st_size;
  m_nWindowStart = -1;
  m_nWindowEnd = 0;
  EFileCause cause = m_file.Open(m_sPath, CBinaryFile::eRead);
  if (cause != eCauseNone) {
    ReportFileError(cause);
    return 1;
  }
  m_bOpen = true;
  m_bEnd = false;
  m_eReadError = eCauseNone;
  m_bReadMode = true;
  m_nLoads = 0;
  m_nLastLoad = -1;
  return 0;
}

void CRecordFile::SetReadAhead(size_t chunkBytes, int chunks, int threads) {
  m_readAhead.reset();
  m_nAheadChunkBytes = chunkBytes;
  m_nAheadChunks = chunks;
  m_nAheadThreads = threads;
}

void CRecordFile::SetReadAheadThreads(int threads) {
  if (threads == m_nAheadThreads) return;
  m_readAhead.reset();
  m_nAheadThreads = threads;
  if (m_nAheadChunks > 0) m_nAheadChunks = ReadAheadChunksFor(threads);
}

int CRecordFile::Close() {
  if (!m_bOpen) return 0;
  int result = 0;
  if (m_bReadMode) {
    m_readAhead.reset();  // joins the thread before the file goes
    m_file.Close();  // read only: nothing is lost when closing fails
  } else {
    // The held words, then the end mark that says the file was closed.
    static const uint8_t kEndMark[maprec::kEndMarkSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bool ok = FlushHeld();  // shows its own failure
    if (ok) {
      EFileCause cause = m_file.Seek(0, CBinaryFile::eEnd);
      if (cause == eCauseNone) cause = m_file.Write(kEndMark, sizeof kEndMark);
      if (cause != eCauseNone) {
        ReportFileError(cause);
        ok = false;
      }
    }
    const EFileCause closing = m_file.Close();
    if (closing != eCauseNone && ok) ReportFileError(closing);
    if (closing != eCauseNone) ok = false;
    result = ok ? 0 : 1;
    m_pending.clear();
    m_nPendingWords = 0;
  }
  m_bOpen = false;
  m_nWindowStart = -1;
  m_nWindowEnd = 0;
  m_sPath = kClosedPath;
  return result;
}

bool CRecordFile::LoadWindow(int64_t offset) {
  m_nWindowStart = -1;
  m_nWindowEnd = 0;
  if (kFreeEveryWindow && m_bReadMode) std::vector<uint8_t>(m_window.size()).swap(m_window);
  m_pWindow = m_window.data();
  size_t got = 0;
  EFileCause cause = eCauseNone;
  if (m_bReadMode) {
    const uint8_t* ahead = nullptr;
    switch (m_readAhead ? m_readAhead->Window(offset, ahead, cause) : CReadAhead::EWindow::eMiss) {
      case CReadAhead::EWindow::eHit:
        // Served where it was read; a copy in the fresh window under AddressSanitizer.
        if (kFreeEveryWindow)
          std::copy(ahead, ahead + m_window.size(), m_window.begin());
        else
          m_pWindow = ahead;
        got = m_window.size();
        break;
      case CReadAhead::EWindow::eFailed:
        break;
      case CReadAhead::EWindow::eMiss:
        cause = ReadWindowDirectly(offset, got);
        break;
    }
    m_nLastLoad = offset;
  } else {
    cause = m_file.Seek(offset, CBinaryFile::eBegin);
    if (cause == eCauseNone) cause = Counted(got, [&] { return m_file.Read(m_window.data(), m_window.size(), got); });
  }
  if (cause != eCauseNone && cause != eCauseEndOfFile) {
    ReportFileError(cause);
    m_eReadError = cause;
    m_bEnd = true;
    return false;
  }
  ++m_nLoads;
  m_nWindowStart = offset;
  m_nWindowEnd = offset + static_cast<int64_t>(got);
  return true;
}

EFileCause CRecordFile::ReadWindowDirectly(int64_t offset, size_t& got) {
  // Reading only, the file position serves nobody: one call per window.
  const EFileCause cause =
      Counted(got, [&] { return m_file.ReadAt(offset, m_window.data(), m_window.size(), got); });
  const int64_t windowBytes = static_cast<int64_t>(m_window.size());
  const bool forward = m_nLastLoad >= 0 && offset > m_nLastLoad && offset <= m_nLastLoad + windowBytes;
  const bool worthIt = cause == eCauseNone && m_nAheadChunks > 0 && m_nFileLength - offset > 2 * windowBytes;
  const bool running = m_readAhead && m_readAhead->IsRunning();
  // A step back of at most a window from where the read-ahead started (a
  // look at the records after one that moved the first window of a pass)
  // leaves it running: the windows after come from it.
  const bool stepBack = running && offset < m_nAheadStart && offset >= m_nAheadStart - windowBytes;
  if (!worthIt) {
    m_readAhead.reset();
  } else if ((forward || running) && !stepBack) {
    if (!m_readAhead) {
      m_readAhead = std::make_unique<CReadAhead>(
          [this](int64_t at, void* data, size_t count, size_t& read) {
            return Counted(read, [&] { return m_file.ReadAt(at, data, count, read); });
          },
          m_window.size(), m_nAheadChunkBytes, m_nAheadChunks, m_nAheadThreads);
    }
    m_readAhead->Start(offset, m_nFileLength);
    m_nAheadStart = offset;
  }
  return cause;
}

bool CRecordFile::MustLoad(int64_t offset, size_t count) const {
  return HeldFrom(offset) < count || (m_bReadMode && WindowMovesAtEveryRead());
}

size_t CRecordFile::HeldFrom(int64_t offset) const {
  if (m_nWindowStart < 0 || offset < m_nWindowStart || offset >= m_nWindowEnd) return 0;
  return static_cast<size_t>(m_nWindowEnd - offset);
}

SRecordResult CRecordFile::GetRecordAt(int64_t offset) {
  SRecordResult result;
  result.view.offset = offset;
  if (!m_bOpen || offset < 0 || offset >= m_nFileLength) return result;

  const size_t windowBytes = m_window.size();
  const size_t wanted = static_cast<size_t>(std::min<int64_t>(maprec::kEndMarkSize, m_nFileLength - offset));
  if (MustLoad(offset, wanted) && !LoadWindow(offset)) {
    result.status = ERecordStatus::eReadError;
    return result;
  }
  size_t held = HeldFrom(offset);
  const uint8_t* p = m_pWindow + (offset - m_nWindowStart);

  auto damaged = [&](ERecordDamage why) {
    result.status = ERecordStatus::eDamaged;
    result.damage = why;
    result.view.data = held ? p : nullptr;
    result.view.length = static_cast<uint32_t>(std::min<size_t>(held, UINT32_MAX));
    return result;
  };

  if (held >= maprec::kEndMarkSize && IsEndMark(p)) {
    m_bEnd = true;
    result.status = ERecordStatus::eEndMark;
    return result;
  }
  if (held < 2) return damaged(ERecordDamage::eCutByEndOfFile);
  const uint32_t length = le::GetU16(p, 0);
  if (length < maprec::kHeadSize) return damaged(ERecordDamage::eTooShort);
  if (length & 1) return damaged(ERecordDamage::eOddLength);

  // A record that reaches the last byte of the window restarts the window.
  const size_t inWindow = static_cast<size_t>(offset - m_nWindowStart);
  if (inWindow + length > windowBytes - 1 && inWindow != 0) {
    if (!LoadWindow(offset)) {
      result.status = ERecordStatus::eReadError;
      return result;
    }
    held = HeldFrom(offset);
    p = m_pWindow;
  }
  if (length > windowBytes - 1) return damaged(ERecordDamage::eLongerThanWindow);
  if (length > held) return damaged(ERecordDamage::eCutByEndOfFile);

  result.status = ERecordStatus::eRecord;
  result.view.data = p;
  result.view.length = length;
  return result;
}

int64_t CRecordFile::CheckClosed(bool& closed) {
  closed = false;
  m_eEndMarkError = eCauseNone;
  if (!m_bOpen) return 0;
  int64_t length = 0;
  EFileCause cause = m_file.Length(length);
  if (cause != eCauseNone) {
    m_eEndMarkError = cause;
    ReportFileError(cause);
    return 0;
  }
  if (length < static_cast<int64_t>(maprec::kEndMarkSize)) return length;
  uint8_t tail[maprec::kEndMarkSize];
  size_t got = 0;
  cause = m_file.Seek(length - static_cast<int64_t>(maprec::kEndMarkSize), CBinaryFile::eBegin);
  if (cause == eCauseNone) cause = Counted(got, [&] { return m_file.Read(tail, sizeof tail, got); });
  if (cause != eCauseNone && cause != eCauseEndOfFile) {
    m_eEndMarkError = cause;
    ReportFileError(cause);
    return 0;
  }
  closed = got == sizeof tail && IsEndMark(tail);
  return length;
}

void CRecordFile::Rewind() {
  m_bEnd = false;
  m_nWindowStart = 0;
  m_nWindowEnd = 0;
  if (m_bOpen) LoadWindow(0);
}

SRecordView CRecordFile::BytesAt(int64_t offset, size_t count) {
  SRecordView view;
  view.offset = offset;
  if (!m_bOpen || offset < 0 || offset >= m_nFileLength) return view;
  count = std::min<size_t>({count, m_window.size(), static_cast<size_t>(m_nFileLength - offset)});
  if (MustLoad(offset, count) && !LoadWindow(offset)) return view;
  view.data = m_pWindow + (offset - m_nWindowStart);
  view.length = static_cast<uint32_t>(std::min(HeldFrom(offset), count));
  return view;
}

int64_t CRecordFile::Resync(int64_t offset) { return Resync(offset, {}); }

int64_t CRecordFile::Resync(int64_t offset, const FResyncCheck& accept) {
  if (!m_bOpen) return 0;
  // Bytes looked at after a candidate: a record head, or the end mark.
  constexpr size_t kAfter = 6;
  const size_t windowBytes = m_window.size();
  // Every byte is looked at: after bytes inserted into or deleted from the
  // file, records lie at odd offsets too.
  int64_t start = std::max<int64_t>(offset, 0);
  while (start < m_nFileLength) {
    if (!LoadWindow(start)) return 0;
    size_t held = HeldFrom(start);
    if (held < 2) return 0;
    int64_t goOn = start + static_cast<int64_t>(held);
    for (size_t i = 0; i < held; ++i) {
      if (m_pWindow[i] != '7') continue;
      const int64_t candidate = start + static_cast<int64_t>(i) - 2;
      if (candidate < 0) continue;
      if (!accept) return LoadWindow(candidate) ? candidate : 0;
      // The candidate and what follows it, from the window when it holds
      // them (or holds the file up to its end: a window at the candidate
      // would hold no more), else from a window that starts at the candidate.
      size_t at = i - 2;
      uint32_t length = i >= 2 ? le::GetU16(m_pWindow, at) : 0;
      const bool inWindow = i >= 2 && (at + length + kAfter <= held || m_nWindowEnd == m_nFileLength);
      if (!inWindow && candidate != m_nWindowStart) {
        if (!LoadWindow(candidate)) return 0;
        held = HeldFrom(candidate);
        at = 0;
        length = held >= 2 ? le::GetU16(m_pWindow, 0) : 0;
      }
      bool accepted = false;
      if (length <= windowBytes - 1) {
        SRecordView view;
        view.data = m_pWindow + at;
        view.length = static_cast<uint32_t>(std::min<size_t>(length, held - at));
        view.offset = candidate;
        SRecordView after;
        const size_t afterAt = std::min<size_t>(at + length, held);
        after.data = m_pWindow + afterAt;
        after.length = static_cast<uint32_t>(std::min(held - afterAt, kAfter));
        after.offset = candidate + length;
        accepted = accept(view, after);
      }
      if (accepted) return candidate == m_nWindowStart || LoadWindow(candidate) ? candidate : 0;
      if (at == 0) {
        // The window starts at the candidate: look on in it after its type byte.
        start = candidate;
        goOn = start + static_cast<int64_t>(held);
        i = 2;
      }
    }
    start = goOn;
  }
  return 0;
}

void CRecordFile::SetWindowMovesAtEveryRead(bool moves) { g_bWindowMovesAtEveryRead.store(moves); }

bool CRecordFile::WindowMovesAtEveryRead() { return g_bWindowMovesAtEveryRead.load(std::memory_order_relaxed); }

uint64_t CRecordFile::BytesReadByAllReaders() { return g_nBytesRead.load(std::memory_order_relaxed); }

void CRecordFile::ReportFileError(int cause) {
  if (m_show) m_show(RecordFileErrorMessage(m_sPath, cause));
}
