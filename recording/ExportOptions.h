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
