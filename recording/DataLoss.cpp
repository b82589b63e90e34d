/*
 * Turns a data loss into its cause in words, and picks the gravest loss among the event losses the
 * writer engine reports.
 */
#include "recording/DataLoss.h"

#include "recording/RecordFile.h"

std::string DataLossCause(EDataLoss loss, EFileCause readError) {
  switch (loss) {
    case EDataLoss::eNone:
      return {};
    case EDataLoss::eOutsideSpan:
      return "the input file is corrupted, blocks whose time stamps lie outside the recording were left out";
    case EDataLoss::eCollision:
      return "the input file is corrupted, blocks whose time stamps fall on samples already read were left out";
    case EDataLoss::ePushedOut:
      return "more events of a channel came at once than the writer engine holds, the oldest were left out";
    case EDataLoss::eUndecoded:
      return "the input file is corrupted, data blocks hold items that could not be decoded";
    case EDataLoss::eUnknownType:
      return "the input file is corrupted, records of no known type were passed over";
    case EDataLoss::eSkipped:
      return "the input file is corrupted, damaged records were skipped";
    case EDataLoss::eUntimed:
      return "the input file is corrupted, damaged records were skipped and the times of the data after them are "
             "not known";
    case EDataLoss::eCutOff:
      return "the input file is corrupted, its last record is cut off by the end of the file";
    case EDataLoss::eStopped:
      return "the input file is corrupted, the conversion stopped at the damage";
    case EDataLoss::eReadError:
      // eCauseNone becomes eCauseGeneric, so the parenthesis always names some read failure.
      return std::string("the input file could not be read to its end (") +
             RecordFileCauseText(readError == eCauseNone ? eCauseGeneric : readError) + ")";
  }
  // Reached only for a value outside the enumerators, which gives "" like eNone.
  return {};
}

// Checked from graver to lighter in the enum's order (ePushedOut above eCollision above
// eOutsideSpan), so the first flag set is the gravest.
EDataLoss EventDataLoss(const SEventLoss& loss) {
  if (loss.pushedOut) return EDataLoss::ePushedOut;
  if (loss.behind) return EDataLoss::eCollision;
  if (loss.outside) return EDataLoss::eOutsideSpan;
  return EDataLoss::eNone;
}
