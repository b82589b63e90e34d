#pragma once

#include "recording/MatrixFile.h"

// The program's options of the Options dialog: the text matrix's header
// lines, whether the binary matrix is kept, the strobed port.
struct SCreateOptions : SMatrixTextOptions {
  bool m_bDeleteBinaryMatrix = false;
  int m_nStrobeEvent = 12000;
};
