// The document's dialog commands: the host shows each dialog over the
// document's board set.

#include "app/SorvaleDoc.h"

void CSorvaleDoc::OnAnalogInput() {
  if (m_pHost && m_pBoards) m_pHost->RunAnalogInputDialog(*m_pBoards);
}

void CSorvaleDoc::OnInputDefinition() {
  if (m_pHost && m_pBoards) m_pHost->RunInputDefinitionDialog(m_header.mapFormat, *m_pBoards);
}

void CSorvaleDoc::OnScanning() {
  if (m_pHost && m_pBoards) m_pHost->RunScanInfoDialog(*m_pBoards);
}

void CSorvaleDoc::OnMatlabOptions() {
  if (m_pHost && m_pBoards) m_pHost->RunMatlabOptionsDialog(*m_pBoards);
}
