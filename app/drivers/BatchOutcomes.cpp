/*
 * Keeps the success and failure counts of a batch run and builds its failure report lines.
 */
#include "app/drivers/BatchOutcomes.h"

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"

void CBatchOutcomes::Count(const CSorvaleDoc& document) {
  const int result = document.GetLastBatchResult();
  // A result of 0, meaning no result was given, counts as a failure.
  if (result == 0 || result == eBatchError || document.HadBatchError())
    ++m_nFailures;
  else
    ++m_nSucceeded;
}

std::string NotOpenedLine(const std::string& path, const std::string& reason) {
  // For example, "(a.dat)The file is not opened: bad header".
  return "(" + path + ")The file is not opened" + (reason.empty() ? "" : ": " + reason);
}

std::string NotFinishedLine(const std::string& path) {
  return "(" + path + ")The conversion was stopped: the file is not finished";
}
