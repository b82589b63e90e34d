#pragma once

// The options of the MATLAB and text exports.
struct SExportOptions {
  int variablesInStruct = 0;       // stream-message variables as a struct array
  int spkWithGapsList = 0;         // write the gap list beside spike channels
  int minGapSize = 10000;          // smallest gap listed, milliseconds
  int padSegmentsWithoutZero = 1;  // 1 at every start
  int matlabDirectWrite = 0;       // write samples straight to the MAT file
  int matlabCompatibleText = 0;    // text conversion in the MATLAB-compatible form
};

// Program-wide options of the MATLAB and text exports. The main frame loads
// and saves them with the settings; the dialogs and the command line set them.
extern int g_bVariablesInStruct;       // stream-message variables as a struct array
extern int g_bSpkWithGapsList;         // write the gap list beside spike channels
extern int g_nMinGapSize;              // smallest gap listed, milliseconds
extern int g_bPadSegmentsWithoutZero;  // 1 at every start
extern int g_bMatlabDirectWrite;       // write samples straight to the MAT file
extern int g_bMatlabCompatibleText;    // text conversion in the MATLAB-compatible form
