#include "app/outputs/StreamFile.h"

#include <utility>

#include "platform/Paths.h"
#include "platform/TextWriter.h"

CStreamFile::CStreamFile() = default;

CStreamFile::~CStreamFile() = default;

void CStreamFile::Open(const std::string& base) {
  if (base.size() <= 3) return;
  m_sPath = WithoutExtension(base) + "Stream.txt";
  auto writer = std::make_unique<CTextWriter>();
  m_eFailure = writer->Create(m_sPath);
  if (m_eFailure == eCauseNone) m_pWriter = std::move(writer);
}

void CStreamFile::Put(std::string_view text) {
  if (m_pWriter) m_pWriter->Put(text);
}

EFileCause CStreamFile::Close() {
  if (!m_pWriter) return std::exchange(m_eFailure, eCauseNone);
  const EFileCause cause = m_pWriter->Close();
  m_pWriter.reset();
  return cause;
}

void CStreamFile::Abandon() {
  if (m_pWriter) m_pWriter->Abandon();
  m_pWriter.reset();
  m_eFailure = eCauseNone;
}

void CStreamFile::Restart() {
  m_sPath.clear();
  Close();
}
