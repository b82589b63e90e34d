/*
 * Appends definition records in file order. Before each linked record is written, the offset that
 * follows it is placed in its link; once a write fails, every later write is refused.
 */
#include "recording/DefinitionWriting.h"

#include "platform/LeBytes.h"

bool CDefinitionWriting::Write(maprec::RecordBytes& record, int64_t& offset, bool link) {
  if (m_bFailed) return false;
  const int64_t next = offset + static_cast<int64_t>(record.size());
  if (link) le::PutI32(record.data(), maprec::kLinkOffset, static_cast<int32_t>(next));
  if (!m_file.WriteBlock(nullptr, 0, record.data(), record.size() / 2)) {
    m_bFailed = true;
    return false;
  }
  offset = next;
  return true;
}
