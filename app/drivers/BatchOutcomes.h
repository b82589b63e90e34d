#pragma once

// The tally of an unattended run over every driver: files that gave their
// outputs and files that failed (not opened, a wrong list, a failed output).

#include <string>

class CSorvaleDoc;

class CBatchOutcomes {
 public:
  // Counts a document that has finished its batch work.
  void Count(const CSorvaleDoc& document);
  void AddFailure() { ++m_nFailures; }
  int Failures() const { return m_nFailures; }
  // 0 when every file gave its outputs, 1 when any failed or none was converted.
  int ExitStatus() const { return m_nFailures == 0 && m_nSucceeded > 0 ? 0 : 1; }

 private:
  int m_nFailures = 0;
  int m_nSucceeded = 0;
};

// "(path)The file is not opened[: reason]".
std::string NotOpenedLine(const std::string& path, const std::string& reason);
// "(path)The conversion was stopped: the file is not finished".
std::string NotFinishedLine(const std::string& path);
