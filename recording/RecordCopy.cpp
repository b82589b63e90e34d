/*
 * Copies a record's bytes so that its view outlives later window moves.
 */
#include "recording/RecordCopy.h"

#include <algorithm>

#include "platform/AddressSanitizer.h"

void CRecordCopy::Take(const SRecordView& view) {
#ifdef SORVALE_ADDRESS_SANITIZER
  std::vector<uint8_t>().swap(m_bytes);
#endif
  // A view without data copies nothing, whatever its length says.
  const uint32_t length = view.data ? view.length : 0;
  m_bytes.assign(view.data, view.data + length);
  m_view.data = m_bytes.data();
  m_view.length = length;
  m_view.offset = view.offset;
}

SRecordView CRecordCopy::Prefix(uint32_t count) const {
  SRecordView prefix = m_view;
  // The prefix shares the copy's bytes and offset.
  prefix.length = std::min(count, m_view.length);
  return prefix;
}
