#include "app/outputs/StreamFile.h"

#include "platform/Paths.h"
#include "platform/TextWriter.h"

CStreamFile::CStreamFile() = default;

CStreamFile::~CStreamFile() = default;

void CStreamFile::Open(const std::string& base) {
  if (base.size() <= 3) return;
  m_sPath = WithoutExtension(base) + "Stream.txt";
  m_pWriter = CreateTextWriter(m_sPath);
}

void CStreamFile::Put(std::string_view text) {
  if (m_pWriter) m_pWriter->Put(text);
}

bool CStreamFile::Close() {
  if (!m_pWriter) return true;
  const bool ok = m_pWriter->Close() == eCauseNone;
  m_pWriter.reset();
  return ok;
}

void CStreamFile::Abandon() {
  if (m_pWriter) m_pWriter->Abandon();
  m_pWriter.reset();
}

void CStreamFile::Restart() {
  m_sPath.clear();
  Close();
}
