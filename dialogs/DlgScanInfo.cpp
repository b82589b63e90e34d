/*
 * Collects, at construction, the trace-file lines that belong to the open recording. The path
 * comes from the boards, and the trace file defaults to the program's own. OnInitDialog filters,
 * trims and sorts the lines that Lines returns.
 */
#include "dialogs/DlgScanInfo.h"

#include <algorithm>
#include <fstream>

#include "recording/SetBoards.h"
#include "recording/TraceFile.h"

CDlgScanInfo::CDlgScanInfo(CWindow& parent, CSetBoards* boards, std::string tracePath)
    : CDialog(parent, kTemplate), m_pBoards(boards), m_sTracePath(std::move(tracePath)) {
  SetWindowText("Result of scanning");
  if (m_pBoards) m_sPath = m_pBoards->GetPath();
  if (m_sTracePath.empty()) m_sTracePath = TraceFilePath();
  OnInitDialog();
}

void CDlgScanInfo::OnInitDialog() {
  m_aLines.clear();
  std::ifstream trace(m_sTracePath, std::ios::binary);
  if (!trace || m_sPath.empty()) return;
  std::string line;
  while (std::getline(trace, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    // A line must be longer than the path, so the substr that skips the path and one separator
    // never starts past the end.
    if (line.size() > m_sPath.size() && line.compare(0, m_sPath.size(), m_sPath) == 0) {
      m_aLines.push_back(line.substr(m_sPath.size() + 1));
    }
  }
  std::sort(m_aLines.begin(), m_aLines.end());
}
