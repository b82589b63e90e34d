/*
 * Copies the board set's two export flags and the program's MATLAB options into members at
 * construction and exchanges them with the controls. They are written back only when OK succeeds;
 * Cancel leaves both untouched.
 */
#include "dialogs/DlgMatlab.h"

#include "recording/ExportOptions.h"
#include "recording/SetBoards.h"

CDlgMatlab::CDlgMatlab(CWindow& parent, CSetBoards* boards, SExportOptions& options)
    : CDialog(parent, kTemplate), m_pBoards(boards), m_options(options) {
  SetWindowText("MatLab file creating options");
  if (m_pBoards) {
    // Each flag is the radio index: 0 picks the first button (align, sequential), 1 the second.
    m_nAlign = m_pBoards->m_bPerChannelExportWindow;
    m_nOrder = m_pBoards->m_bSecondOption;
  }
  m_bPadSegmentsWithoutZero = options.padSegmentsWithoutZero;
  m_bGapTable = options.spkWithGapsList;
  m_nMinGapSize = options.minGapSize;
  m_bVariablesInStruct = options.variablesInStruct;
}

bool CDlgMatlab::OnUpdateCommand(uint32_t id, SCommandState& state) {
  if (id != IDC_PAD_SEGMENTS) return CDialog::OnUpdateCommand(id, state);
  // Always disabled, so the padding choice is shown but cannot be changed.
  state.enabled = false;
  return true;
}

void CDlgMatlab::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, {IDC_ALIGN, IDC_AS_IS}, m_nAlign);
  DDX_Radio(pDX, {IDC_SEQUENTIAL, IDC_TOGETHER}, m_nOrder);
  DDX_Check(pDX, IDC_PAD_SEGMENTS, m_bPadSegmentsWithoutZero);
  DDX_Check(pDX, IDC_GAP_TABLE, m_bGapTable);
  // A minimum gap outside 100 to 2000000 makes UpdateData fail, so OnOK returns with nothing
  // stored.
  DDX_TextWholeRange(pDX, IDC_MIN_GAP, m_nMinGapSize, kMinGap, kMaxGap);
  DDX_Check(pDX, IDC_STRUCT, m_bVariablesInStruct);
}

void CDlgMatlab::OnOK() {
  if (!UpdateData(true)) return;
  if (m_pBoards) {
    m_pBoards->m_bPerChannelExportWindow = m_nAlign;
    m_pBoards->m_bSecondOption = m_nOrder;
  }
  m_options.padSegmentsWithoutZero = m_bPadSegmentsWithoutZero;
  m_options.spkWithGapsList = m_bGapTable;
  m_options.minGapSize = m_nMinGapSize;
  m_options.variablesInStruct = m_bVariablesInStruct;
  EndDialog(IDOK);
}
