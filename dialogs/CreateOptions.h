#pragma once

#include "recording/ExportOptions.h"
#include "recording/MatrixFile.h"

// The program's options of the Options dialog: the text matrix's header
// lines, whether the binary matrix is kept, the strobed port.
struct SCreateOptions : SMatrixTextOptions {
  bool m_bDeleteBinaryMatrix = false;
  int m_nStrobeEvent = 12000;
};

// The program's options: those of the Options dialog and those of the
// MATLAB and text exports. The main frame keeps them (loaded from and saved
// to the settings file) and hands them to each document.
struct SProgramSettings : SCreateOptions {
  SExportOptions exports;
};
