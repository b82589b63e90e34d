/*
 * Edits the caller's splitter data in place. Building the dialog resets that data to its defaults,
 * replacing whatever the caller held.
 */
#include "dialogs/DlgSplitter.h"

CDlgSplitter::CDlgSplitter(CWindow& parent, CDlgSplitterData& data) : CDialog(parent, kTemplate), m_data(data) {
  SetWindowText("Splitter");
  OnInitDialog();
}

void CDlgSplitter::OnInitDialog() { m_data = CDlgSplitterData{}; }

void CDlgSplitter::DoDataExchange(CDataExchange* pDX) {
  // Values outside 0 to the maxima fail the exchange.
  DDX_TextUnsignedRange(pDX, IDC_SIZE, m_data.m_uSizeMB, 0, CDlgSplitterData::kMaxSizeMB);
  DDX_TextUnsignedRange(pDX, IDC_TIME, m_data.m_uTimeMinutes, 0, CDlgSplitterData::kMaxTimeMinutes);
  DDX_Check(pDX, IDC_MAP_FILES, m_data.m_bMapFiles);
  DDX_Check(pDX, IDC_PLEXON_FILES, m_data.m_bPlexonFiles);
  DDX_Check(pDX, IDC_CED_FILES, m_data.m_bCedFiles);
}
