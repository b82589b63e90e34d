#pragma once

// IOutputRun: what an output sees of its document's run while it writes:
// where it writes, whether the records flow to it, the channel of a
// sequential pass, and the writer's steps: Write once it is open (the
// records go to it from the next step on), a stage of rows of its own,
// progress, and the data it lost. The run is set up before that by the
// run's prologue (CConversionStart, which the output asks to begin the
// conversion, name its target and choose its pass); the document ends the
// run at the end of the data, at a damaged record it cannot pass or at a
// full disk, and takes the batch step's result and what was lost from the
// output's report. A start that cannot go on tells the document so
// (SRunOutcome), which ends the run: an output never ends it itself.

#include <cstdint>
#include <string>

#include "recording/DataLoss.h"

class AChannel;

// What the records feed from the next step on: the outputs, or one channel's
// raw samples as sound.
enum class EWriting { eRecords, eSound };

class IOutputRun {
 public:
  // ---- where the conversion writes and what its pass reads ----
  // The output file (or the last one written) and the folder of the writer
  // engine's and the WAVE outputs.
  virtual const std::string& OutputPath() const = 0;
  virtual const std::string& OutputFolder() const = 0;
  // The records go to the outputs; the pass writes sound.
  virtual bool RecordsFlow() const = 0;
  virtual bool IsSound() const = 0;
  // The one channel of a sequential MATLAB pass and its row in the channel
  // table (-1, null: every channel).
  virtual int32_t SequentialIndex() const = 0;
  virtual const AChannel* SequentialChannel() const = 0;
  // The document is to close: what runs stops.
  virtual bool IsCloseRequested() const = 0;

  // ---- the writer's steps ----
  // The output is open: the records go to it from the next step on, the
  // progress from 0.
  virtual void Write(EWriting writing = EWriting::eRecords) = 0;
  // A stage of the output's own over rows instead of records, and its rows written.
  virtual void BeginRows(int64_t rows) = 0;
  virtual void AdvanceRows(int64_t rows) = 0;
  // How far the conversion has come, in percent, as the display shows it next.
  virtual void ReportProgress(int16_t percent) = 0;
  // The output lost data: its report and the batch step's result say so.
  virtual void NoteLoss(EDataLoss loss) = 0;

 protected:
  ~IOutputRun() = default;
};
