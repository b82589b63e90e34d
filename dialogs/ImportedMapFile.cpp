/*
 * Writes the map file through a 1 MiB buffer. Create opens the file, and Write and WriteBlock
 * append to the buffer, flushing it when the next piece would not fit. Finish appends the end
 * mark, flushes, patches the header and closes. Discard, which the destructor also runs, drops the
 * buffer and abandons the file.
 */
#include "dialogs/ImportedMapFile.h"

#include "platform/LeBytes.h"
#include "recording/MapRecordWriting.h"
#include "recording/MapRecords.h"

namespace {

constexpr size_t kBufferBytes = 1 << 20;

}  // namespace

CImportedMapFile::~CImportedMapFile() { Discard(); }

EFileCause CImportedMapFile::Create(const std::string& targetPath) {
  Discard();
  const EFileCause cause = m_file.Open(targetPath, CBinaryFile::eCreate);
  // The buffer is reserved once so that appends up to the limit do not reallocate.
  if (cause == eCauseNone) m_buffer.reserve(kBufferBytes);
  return cause;
}

EFileCause CImportedMapFile::Flush() {
  if (m_buffer.empty()) return eCauseNone;
  const EFileCause cause = m_file.Write(m_buffer.data(), m_buffer.size());
  // The buffer is cleared even when the write failed.
  m_buffer.clear();
  return cause;
}

EFileCause CImportedMapFile::Write(const void* data, size_t count) {
  if (!m_file.IsOpen()) return eCauseGeneric;
  if (m_buffer.size() + count > kBufferBytes) {
    if (const EFileCause cause = Flush(); cause != eCauseNone) return cause;
    // After the flush, a piece larger than the whole buffer is written straight to the file.
    if (count > kBufferBytes) return m_file.Write(data, count);
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_buffer.insert(m_buffer.end(), bytes, bytes + count);
  return eCauseNone;
}

EFileCause CImportedMapFile::WriteBlock(uint16_t channel, const int16_t* samples, uint32_t count, uint32_t timeStamp) {
  // Two extra words hold the 32-bit stamp after the samples: 100 samples give 102 words, which is
  // kDataHeadSize + 204 bytes.
  const uint32_t words = count + 2;
  if (words > maprec::kMaxDataWords) return eCauseGeneric;
  const size_t bytes = maprec::kDataHeadSize + 2 * size_t(words);
  if (!m_file.IsOpen()) return eCauseGeneric;
  // The buffer is flushed first when the whole record would overflow it, so a record is placed in
  // the buffer in one piece.
  if (m_buffer.size() + bytes > kBufferBytes)
    if (const EFileCause cause = Flush(); cause != eCauseNone) return cause;
  const size_t at = m_buffer.size();
  // Room is made first and the record is then filled in place.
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
  // The patch is written at a fixed offset only after everything else has reached the file.
  if (cause == eCauseNone) cause = m_file.Seek(at, CBinaryFile::eBegin);
  if (cause == eCauseNone) cause = m_file.Write(patch, patchSize);
  // Any failure before closing discards the file instead.
  if (cause == eCauseNone) return m_file.Close();
  Discard();
  return cause;
}

void CImportedMapFile::Discard() {
  m_buffer.clear();
  m_file.Abandon();
}
