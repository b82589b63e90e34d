#pragma once

// Data a reading of a recording lost, the graver cause last. Every reader of
// map files (the document's conversions, the pipeline's source, merging)
// follows the same rules of what it leaves out and names it with the same
// cause.

#include <string>

#include "platform/FileCause.h"

enum class EDataLoss {
  eNone,
  eOutsideSpan,  // items whose time stamps lie wholly outside the recording
  eCollision,    // continuous blocks stamped on samples of the channel already read
  eUndecoded,    // items of data blocks that could not be decoded
  eUnknownType,  // records of a type no map file has, stepped over by their length
  eSkipped,      // damaged records passed over to the next sound board block
  eCutOff,       // the last record of a closed recording cut off by the end of the file
  eStopped,      // everything after damage (the corrupted-data question answered No)
  eReadError,    // everything after a read failure
};

// The graver of the two.
inline EDataLoss Graver(EDataLoss a, EDataLoss b) { return a > b ? a : b; }

// The cause in words ("the input file is corrupted, ..."); readError names
// the read failure of eReadError (eCauseNone: an unspecified one). "" for eNone.
std::string DataLossCause(EDataLoss loss, EFileCause readError = eCauseNone);
