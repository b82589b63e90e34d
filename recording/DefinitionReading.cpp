#include "recording/DefinitionReading.h"

bool CDefinitionReading::Fetch(int64_t offset, SRecordView& view) {
  if (m_bStopped) return false;
  const SRecordResult result = m_reader.GetRecordAt(offset);
  if (result) {
    view = result.view;
    return true;
  }
  if (result.status == ERecordStatus::eDamaged)
    Fail("damaged definition record at offset " + std::to_string(offset));
  else if (result.status == ERecordStatus::eReadError)
    Fail("the definition records could not be read");
  return false;
}

bool CDefinitionReading::Step(int64_t& offset, int64_t next, const char* what) {
  if (m_bStopped) return false;
  if (next > offset && (next & 1) == 0 && next <= m_reader.FileLength()) {
    offset = next;
    return true;
  }
  Fail(std::string("damaged ") + what + " record at offset " + std::to_string(offset) +
       ": it does not lead forward");
  return false;
}

void CDefinitionReading::Fail(const std::string& message) {
  if (!m_bStopped) m_sError = message;
  m_bStopped = true;
}
