/*
 * Reads a file as a run of records, each led by a 6-byte head whose first little-endian 16-bit
 * word is the record's whole length. Every record is read into one 64 KiB buffer, so the view Next
 * fills is overwritten by the next call.
 */
#include "merging/MapRecordReader.h"

bool CMapRecordReader::Open(const std::string& path) {
  Close();
  m_pFile.reset(std::fopen(path.c_str(), "rb"));
  if (!m_pFile) return false;
  std::fseek(m_pFile.get(), 0, SEEK_END);
  m_nLength = std::ftell(m_pFile.get());
  std::fseek(m_pFile.get(), 0, SEEK_SET);
  m_nPosition = 0;
  return true;
}

void CMapRecordReader::Close() {
  m_pFile.reset();
  m_nPosition = 0;
  m_nLength = 0;
}

CMapRecordReader::EResult CMapRecordReader::Next(SRecordView& record) {
  if (!m_pFile) return EResult::eEnd;
  const size_t head = std::fread(m_buffer.data(), 1, 6, m_pFile.get());
  m_nPosition += static_cast<int64_t>(head);
  if (head < 6) return EResult::eEnd;
  const uint16_t length = le::GetU16(m_buffer.data(), 0);
  // A length that cannot hold its own head leaves nothing sensible to read.
  if (length < 6) {
    // Jumping the position to the length makes Position() report the file as fully read.
    m_nPosition = m_nLength;
    return EResult::eEnd;
  }
  const size_t rest = std::fread(m_buffer.data() + 6, 1, length - 6u, m_pFile.get());
  m_nPosition += static_cast<int64_t>(rest);
  record = SRecordView{};
  record.data = m_buffer.data();
  record.length = static_cast<uint32_t>(6 + rest);
  // A 20-byte first record leaves the position at 20, giving offset 0.
  record.offset = m_nPosition - record.length;
  return rest == length - 6u ? EResult::eRecord : EResult::eShort;
}
