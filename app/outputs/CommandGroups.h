#pragma once

// The document's commands grouped by what keeps them from starting: a
// conversion that writes keeps some of them disabled (IDocumentOutput::
// BlocksCommand), the document the others.

#include <cstdint>

enum class ECommandGroup {
  eNone,         // not a command of the document's conversions
  eTextLike,     // text, matrix to text, sound, WAVE
  eEngineLike,   // Plexon, CED, split and the disabled engine commands
  eMatrixStart,  // binary matrix, map to text matrix
  eMatlabStart,  // MATLAB
  eOptions,      // input definition, MATLAB options
  eInformation,  // analog input, scanning
};

ECommandGroup CommandGroup(uint32_t id);
