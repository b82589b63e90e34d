#include "dialogs/DlgMatlab.h"

#include "recording/ExportOptions.h"
#include "recording/SetBoards.h"

CDlgMatlab::CDlgMatlab(CWindow& parent, CSetBoards* boards) : CDialog(parent, kTemplate), m_pBoards(boards) {
  SetWindowText("MatLab file creating options");
  if (m_pBoards) {
    m_nAlign = m_pBoards->m_bPerChannelExportWindow;
    m_nOrder = m_pBoards->m_bSecondOption;
  }
  m_bPadSegmentsWithoutZero = g_bPadSegmentsWithoutZero;
  m_bGapTable = g_bSpkWithGapsList;
  m_nMinGapSize = g_nMinGapSize;
  m_bVariablesInStruct = g_bVariablesInStruct;
}

bool CDlgMatlab::OnUpdateCommand(uint32_t id, SCommandState& state) {
  if (id != IDC_PAD_SEGMENTS) return CDialog::OnUpdateCommand(id, state);
  state.enabled = false;
  return true;
}

void CDlgMatlab::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, {IDC_ALIGN, IDC_AS_IS}, m_nAlign);
  DDX_Radio(pDX, {IDC_SEQUENTIAL, IDC_TOGETHER}, m_nOrder);
  DDX_Check(pDX, IDC_PAD_SEGMENTS, m_bPadSegmentsWithoutZero);
  DDX_Check(pDX, IDC_GAP_TABLE, m_bGapTable);
  DDX_TextWholeRange(pDX, IDC_MIN_GAP, m_nMinGapSize, kMinGap, kMaxGap);
  DDX_Check(pDX, IDC_STRUCT, m_bVariablesInStruct);
}

void CDlgMatlab::OnOK() {
  if (!UpdateData(true)) return;
  if (m_pBoards) {
    m_pBoards->m_bPerChannelExportWindow = m_nAlign;
    m_pBoards->m_bSecondOption = m_nOrder;
  }
  g_bPadSegmentsWithoutZero = m_bPadSegmentsWithoutZero;
  g_bSpkWithGapsList = m_bGapTable;
  g_nMinGapSize = m_nMinGapSize;
  g_bVariablesInStruct = m_bVariablesInStruct;
  EndDialog(IDOK);
}
