#pragma once

// The program's options of the Options dialog: the text matrix's header
// lines, whether the binary matrix is kept, the strobed port.
struct SCreateOptions {
  bool m_bMatrixDate = true;
  bool m_bDeleteBinaryMatrix = false;
  bool m_bMatrixChannelMode = true;
  bool m_bMatrixChannelNumber = true;
  bool m_bMatrixSamplingRate = true;
  bool m_bMatrixFirstTimestamp = true;
  int m_nStrobeEvent = 12000;
};
