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

// The group of a command: an output's from its row of the output-format or
// output-command table, the document's dialogs' from a table of their own.
ECommandGroup CommandGroup(uint32_t id);
// A command of the writer engine's conversions that nothing sends: the
// document takes it and does nothing.
bool IsEmptyEngineCommand(uint32_t id);
