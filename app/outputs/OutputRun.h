#pragma once

// IOutputRun: what an output sees of its document's run, and the steps of the
// run's protocol it takes. A conversion begins (Begin: nothing of an earlier
// conversion goes on, the pass reads every channel, no record goes to the
// outputs yet; a batch step opens its result, a command-line batch item
// keeps the batch waiting); the run's prologue (CConversionStart) names its
// target, checks the recording's end mark and that the target can be made,
// and readies the pass; the output opens what it writes and the records go
// to it (Write); the document ends it at the end of the data, at a damaged
// record it cannot pass or at a full disk, and takes the batch step's result
// and what was lost from the output's report. A start that cannot go on
// tells the document so (SRunOutcome), which ends the run: an output never
// ends it itself.

#include <cstdint>
#include <string>

#include "app/outputs/OutputFactories.h"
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
  // Where the step reads.
  virtual int64_t Position() const = 0;
  // The one channel of a sequential MATLAB pass and its row in the channel
  // table (-1, null: every channel).
  virtual int32_t SequentialIndex() const = 0;
  virtual const AChannel* SequentialChannel() const = 0;
  // The user went on without the recording's end mark (its other formats ask no more).
  virtual bool IsEndMarkAccepted() const = 0;
  // The document is to close: what runs stops.
  virtual bool IsCloseRequested() const = 0;

  // ---- the protocol ----
  // A conversion starts the way start says: a menu or converter start, a
  // step of the menu batch or "Convert all", an item of the command-line batch.
  virtual void Begin(EOutputStart start) = 0;
  // The file or folder it writes.
  virtual void Target(const std::string& path) = 0;
  virtual void TargetFolder(const std::string& folder) = 0;
  virtual void AcceptMissingEndMark() = 0;
  // Back to the first data record (nothing of the pass done); the pass reads
  // length bytes from the position on, as a running conversion when converting.
  virtual void ToDataStart(int64_t dataStart) = 0;
  virtual void BeginPass(int64_t length, bool converting) = 0;
  // The pass reads one channel, at its row of the channel table; -1, null:
  // every channel.
  virtual void PassOverChannel(int32_t row, const AChannel* channel) = 0;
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
