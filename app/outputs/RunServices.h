#pragma once

// IRunServices: what a writer of a document's conversion reads and reports
// beyond the recording and its run: what was asked for and the program's
// options, report lines, the progress display, the stream file and the
// writer engine's time range. What it asks of the user is IAskUser's, what
// it changes in the recording or the document IRecordingPass's. The
// driver's next request is the run's to start when it ends (CConversionRun).

#include <memory>
#include <string>

#include "app/outputs/ConversionRequest.h"

class COutputRegister;
class CStreamFile;
class CTimeRange;
struct SProgramSettings;

class IRunServices {
 public:
  // What the driver asked for (the format, the start kind, the target, the channels).
  virtual const SConversionRequest& Request() const = 0;
  // The program's options the conversion follows.
  virtual const SProgramSettings& Settings() const = 0;
  // The register of the run the conversion is part of (the driver's, or
  // the conversion's own): what it reads and the outputs it took.
  virtual std::shared_ptr<COutputRegister> Outputs() = 0;
  // The menu batch runs: its steps end with a result, and questions take
  // their unattended answers.
  virtual bool InBatchMode() const = 0;
  virtual void Log(const std::string& message, const std::string& name) = 0;
  // Lets pending events run during a long single operation; false when the
  // operation should stop.
  virtual bool PumpOnce() = 0;
  // " - incomplete: ..." when the running conversion lost data, else "".
  virtual std::string DataLossNote() const = 0;
  // The progress display follows percent.
  virtual void ShowProgress(int percent) = 0;
  // The range the writer engine runs over, which the step widens (a
  // recording without data blocks: 0 to 0).
  virtual const CTimeRange& EngineTimeRange() = 0;
  virtual CStreamFile& StreamFile() = 0;
  // What the outputs write is closed under its name without a report, the
  // stream file's too (a conversion that starts gives up).
  virtual void CloseUnreported() = 0;

 protected:
  ~IRunServices() = default;
};
