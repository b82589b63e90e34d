#pragma once

// Data a reading of a recording lost, the graver cause last. Every reader of
// map files (the document's conversions, the pipeline's source, merging)
// follows the same rules of what it leaves out and names it with the same
// cause.

#include <string>

#include "common/EventLoss.h"
#include "platform/FileCause.h"

enum class EDataLoss {
  eNone,
  eOutsideSpan,  // items whose time stamps lie wholly outside the recording
  eCollision,    // continuous blocks stamped on samples of the channel already read
  ePushedOut,    // events of a channel beyond what the writer engine's queue holds at once
  eUndecoded,    // items of data blocks that could not be decoded
  eUnknownType,  // records of a type no map file has, stepped over by their length
  eSkipped,      // damaged records passed over to the next sound board block
  eUntimed,      // the same, in an old recording whose blocks after them cannot be placed in time
  eCutOff,       // the last record of a closed recording cut off by the end of the file
  eStopped,      // everything after damage (the corrupted-data question answered No)
  eReadError,    // everything after a read failure
};

// The graver of the two.
inline EDataLoss Graver(EDataLoss a, EDataLoss b) { return a > b ? a : b; }

// The gravest loss of the events the writer engine could not place: those
// stamped before an event of their channel already written fall on samples
// already read, those before the file's start or after the input's end lie
// outside the recording.
EDataLoss EventDataLoss(const SEventLoss& loss);

// The cause in words ("the input file is corrupted, ..."); readError names
// the read failure of eReadError (eCauseNone: an unspecified one). "" for eNone.
std::string DataLossCause(EDataLoss loss, EFileCause readError = eCauseNone);
