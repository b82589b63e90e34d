#include "dialogs/ImportedMapFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/LeBytes.h"
#include "recording/MapRecordWriting.h"
#include "recording/MapRecords.h"

namespace {

constexpr size_t kBufferBytes = 1 << 20;

// Creates a new file with a name not in use (the umask decides its mode,
// as for any file the program makes). The path, or "" with the cause.
std::string CreateUniqueSibling(const std::string& target, EFileCause& cause) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".import-%08x", static_cast<unsigned>(random()));
    const std::string path = target + suffix;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      cause = FileCauseFromErrno(errno);
      return {};
    }
  }
  cause = eCauseGeneric;
  return {};
}

}  // namespace

CImportedMapFile::~CImportedMapFile() { Discard(); }

EFileCause CImportedMapFile::Create(const std::string& targetPath) {
  Discard();
  EFileCause cause = eCauseNone;
  m_sTargetPath = targetPath;
  m_sTempPath = CreateUniqueSibling(targetPath, cause);
  if (m_sTempPath.empty()) return cause;
  cause = m_file.Open(m_sTempPath, CBinaryFile::eCreate);
  if (cause != eCauseNone) Discard();
  m_buffer.reserve(kBufferBytes);
  return cause;
}

EFileCause CImportedMapFile::Flush() {
  if (m_buffer.empty()) return eCauseNone;
  const EFileCause cause = m_file.Write(m_buffer.data(), m_buffer.size());
  m_buffer.clear();
  return cause;
}

EFileCause CImportedMapFile::Write(const void* data, size_t count) {
  if (!m_file.IsOpen()) return eCauseGeneric;
  if (m_buffer.size() + count > kBufferBytes) {
    if (const EFileCause cause = Flush(); cause != eCauseNone) return cause;
    if (count > kBufferBytes) return m_file.Write(data, count);
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_buffer.insert(m_buffer.end(), bytes, bytes + count);
  return eCauseNone;
}

EFileCause CImportedMapFile::WriteBlock(uint16_t channel, const int16_t* samples, uint32_t count, uint32_t timeStamp) {
  const uint32_t words = count + 2;
  if (words > maprec::kMaxDataWords) return eCauseGeneric;
  const size_t bytes = maprec::kDataHeadSize + 2 * size_t(words);
  if (!m_file.IsOpen()) return eCauseGeneric;
  if (m_buffer.size() + bytes > kBufferBytes)
    if (const EFileCause cause = Flush(); cause != eCauseNone) return cause;
  const size_t at = m_buffer.size();
  m_buffer.resize(at + bytes);
  uint8_t* record = m_buffer.data() + at;
  maprec::PutDataHead(record, '5', 0, static_cast<int16_t>(channel), words);
  for (uint32_t i = 0; i < count; ++i) le::PutI16(record, maprec::kDataHeadSize + 2 * size_t(i), samples[i]);
  le::PutU32(record, maprec::kDataHeadSize + 2 * size_t(count), timeStamp);
  return eCauseNone;
}

EFileCause CImportedMapFile::Finish(uint32_t at, const void* patch, size_t patchSize) {
  static const uint8_t kEndMark[maprec::kEndMarkSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EFileCause cause = Write(kEndMark, sizeof kEndMark);
  if (cause == eCauseNone) cause = Flush();
  if (cause == eCauseNone) cause = m_file.Seek(at, CBinaryFile::eBegin);
  if (cause == eCauseNone) cause = m_file.Write(patch, patchSize);
  if (cause == eCauseNone) cause = m_file.Close();
  if (cause == eCauseNone && std::rename(m_sTempPath.c_str(), m_sTargetPath.c_str()) != 0)
    cause = FileCauseFromErrno(errno);
  if (cause != eCauseNone) {
    Discard();
    return cause;
  }
  m_sTempPath.clear();
  return eCauseNone;
}

void CImportedMapFile::Discard() {
  m_buffer.clear();
  if (m_file.IsOpen()) m_file.Close();
  if (m_sTempPath.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(m_sTempPath, ignored);
  m_sTempPath.clear();
}
