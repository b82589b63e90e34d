/*
 * Tracks one pass over the definition records. Fetch and Step move the pass forward and turn
 * damage into a stopped pass with a message. Fail keeps only the first message, and once the pass
 * has stopped, Fetch and Step return false without reading.
 */
#include "recording/DefinitionReading.h"

bool CDefinitionReading::Fetch(int64_t offset, SRecordView& view) {
  if (m_bStopped) return false;
  const SRecordResult result = m_reader.GetRecordAt(offset);
  if (result) {
    view = result.view;
    return true;
  }
  // Any other failed status, such as the end of the file, returns false without ending the pass.
  if (result.status == ERecordStatus::eDamaged)
    Fail("damaged definition record at offset " + std::to_string(offset));
  else if (result.status == ERecordStatus::eReadError)
    Fail("the definition records could not be read");
  return false;
}

bool CDefinitionReading::Step(int64_t& offset, int64_t next, const char* what) {
  if (m_bStopped) return false;
  // The next offset must be greater than the current one, even, and within the file. A link that
  // points backward or to itself therefore ends the pass instead of looping.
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

SRecordView CDefinitionReading::BoardRecordByItsFields(const SRecordView& board) {
  const maprec::SMapBoard fields = maprec::ReadBoardRecord(board, m_version);
  if (!fields.tail.present) return board;
  const int64_t end = board.offset + int64_t(fields.tailOffset) + fields.tail.length;
  // The record is widened only when its fields reach past its length word and its link points
  // exactly to where they end.
  if (end <= board.offset + int64_t(board.length) || end != maprec::NextByLink(board)) return board;
  const int64_t offset = board.offset;
  const SRecordView whole = m_reader.BytesAt(offset, size_t(end - offset));
  // If fewer bytes can be read than the fields need, the record falls back to its length word.
  if (whole.length != uint32_t(end - offset)) return m_reader.GetRecordAt(offset).view;
  return whole;
}
