/*
 * Edits a copy of the program settings. The constructor loads the copy into the check and number
 * fields, and DoDataExchange moves them to and from the controls while checking that board and
 * port form a strobe code. OnOK writes them back into the copy that GetSettings returns.
 */
#include "dialogs/DlgOptions.h"

#include <climits>

CDlgOptions::CDlgOptions(CWindow& parent, const SProgramSettings& settings)
    : CDialog(parent, kTemplate), m_options(settings) {
  SetWindowText("Options");
  m_bDate = m_options.m_bMatrixDate;
  m_bDeleteBinaryMatrix = m_options.m_bDeleteBinaryMatrix;
  m_bChannelMode = m_options.m_bMatrixChannelMode;
  m_bChannelNumber = m_options.m_bMatrixChannelNumber;
  m_bSamplingRate = m_options.m_bMatrixSamplingRate;
  m_bFirstTimestamp = m_options.m_bMatrixFirstTimestamp;
  m_bMatlabCompatibility = m_options.exports.matlabCompatibleText;
  // The stored strobe code is split back into board and port: 12003 gives 12003 / 10000 = 1 and
  // 2003 - 2000 = 3.
  m_nBoard = BoardOfStrobe(m_options.m_nStrobeEvent);
  m_nPort = PortOfStrobe(m_options.m_nStrobeEvent);
}

bool CDlgOptions::StrobeOf(int board, int port, int& strobe) {
  // This is computed in long long so the sum itself cannot overflow. Board 214748 with port 0
  // gives 2147482000, which fits in an int, while board 214749 gives 2147492000, which does not.
  const long long code = static_cast<long long>(port) + static_cast<long long>(board) * 10000 + 2000;
  if (code < INT_MIN || code > INT_MAX) return false;
  strobe = static_cast<int>(code);
  return true;
}

void CDlgOptions::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, IDC_DATE, m_bDate);
  DDX_Check(pDX, IDC_DELETE_BINARY, m_bDeleteBinaryMatrix);
  DDX_Check(pDX, IDC_CHANNEL_MODE, m_bChannelMode);
  DDX_Check(pDX, IDC_CHANNEL_NUMBER, m_bChannelNumber);
  DDX_Check(pDX, IDC_SAMPLING_RATE, m_bSamplingRate);
  DDX_Check(pDX, IDC_FIRST_TIMESTAMP, m_bFirstTimestamp);
  DDX_Check(pDX, IDC_MATLAB_COMPATIBLE, m_bMatlabCompatibility);
  // Whole numbers without a range; only a code that no int holds is refused.
  const int board = m_nBoard, port = m_nPort;
  DDX_TextWhole(pDX, IDC_BOARD, m_nBoard);
  DDX_TextWhole(pDX, IDC_PORT, m_nPort);
  int strobe = 0;
  // The pair is only checked when saving, and only once both fields have parsed as whole numbers.
  if (pDX->m_bSaveAndValidate && !pDX->Failed() && !StrobeOf(m_nBoard, m_nPort, strobe)) {
    m_nBoard = board;
    m_nPort = port;
    pDX->FailWith(IDC_BOARD, "Please enter an integer between -214748 and 214748.");
  }
}

void CDlgOptions::OnOK() {
  if (!UpdateData(true)) return;
  m_options.m_bMatrixDate = m_bDate;
  m_options.m_bDeleteBinaryMatrix = m_bDeleteBinaryMatrix;
  m_options.m_bMatrixChannelMode = m_bChannelMode;
  m_options.m_bMatrixChannelNumber = m_bChannelNumber;
  m_options.m_bMatrixSamplingRate = m_bSamplingRate;
  m_options.m_bMatrixFirstTimestamp = m_bFirstTimestamp;
  int strobe = 0;
  // The code is checked again here, so a pair that does not fit leaves the stored strobe as it
  // was.
  if (StrobeOf(m_nBoard, m_nPort, strobe)) m_options.m_nStrobeEvent = strobe;
  m_options.exports.matlabCompatibleText = m_bMatlabCompatibility;
  EndDialog(IDOK);
}
