#pragma once

// IDocumentOutput: one output family of a document (text, matrix, MATLAB,
// writer engine, pipeline, WAVE). The document starts it through the
// output-format table's family or a command of the output-command table,
// and goes over its outputs in the families' order (EOutputFamily) to hand
// them each record's blocks, let them take steps of their own, end them when
// the data ends, give them up, and ask what they show, block and keep busy.
// An output sees the document only as its SOutputContext: the recording,
// its run as a writer (IOutputRun: where it writes, Write, progress, loss)
// and the run's services. It sets the run up through the run's prologue
// (CConversionStart: begin, target, end mark, pass), never itself, and
// reaches no other output: the rules between outputs are the document's.
// It opens, writes and closes; the document ends the run from what its
// start, command or own step came out as (SRunOutcome) and takes the result
// and the loss the output tells.

#include <cstdint>
#include <string>

#include "app/OutputFormats.h"
#include "app/outputs/OutputFactories.h"
#include "app/outputs/RunOutcome.h"
#include "platform/FileCause.h"

struct SBlockOutputs;
struct SRecordView;

// The report lines an output gives at the end of the data: a line for the
// output and one for the stream file that went with it (empty: none).
struct SOutputReport {
  std::string message1, name1, message2, name2;
  // A stream file was open, and it was written whole (the document closed
  // it before the outputs end).
  bool hadStream = false;
  bool streamOk = true;
  EFileCause streamFailure = eCauseNone;  // why it was not
  std::string streamRefusal;              // why the run could not write it ("" when it could)
  // out: the output goes on with another pass over the data.
  bool goesOn = false;
  // out: the batch step's result (0: none).
  int result = 0;
};

// How every output ends, in every format. Its writer decides at the close:
// an output written whole takes its name and is reported as made, with the
// conversion's loss when the conversion could not take all the data
// ("<made> - incomplete: <cause>"); one that could not be written whole
// never takes its name (it is removed, a file of that name from before stays
// as it was) and is reported as an error. An output given up before its end
// (Abandon) is removed the same way. The report line of an output that ended.
inline std::string OutputEndMessage(bool tookItsName, const std::string& made, const std::string& lossNote,
                                    const std::string& failure) {
  return tookItsName ? made + lossNote : failure;
}

// An output that took its name (TookItsName) is made; its line's loss note
// says when its folder could not be synced.
inline std::string NamingNote(EFileCause cause, const std::string& lossNote) {
  if (cause != eCauseFolderNotSynced) return lossNote;
  return lossNote.empty() ? std::string(" - incomplete: ") + kFolderNotSyncedCause : lossNote + "; " + kFolderNotSyncedCause;
}

// The line of an output its writer could not write whole, naming the cause:
// "Error in the output file (disk is full)", "... (There was a hardware error)".
inline std::string OutputFileError(EFileCause cause) {
  if (cause == eCauseNone) cause = eCauseGeneric;
  const bool full = BaseFileCause(cause) == eCauseDiskFull;
  return "Error in the output file (" + (full ? std::string("disk is full") : FileCauseClause(cause)) + ")";
}

// The line of an output the run refused before writing it: why.
inline std::string RefusedOutputError(const std::string& refusal) { return "Can't create file: " + refusal; }

// The line of a stream file that could not be written whole, or that the
// run refused.
inline std::string StreamFileError(const SOutputReport& report) {
  return report.streamRefusal.empty() ? OutputFileError(report.streamFailure)
                                      : RefusedOutputError(report.streamRefusal);
}

// The stream file's report line: "Stream file " when the conversion took
// all the data, else "Stream file" and the loss (" - incomplete: ...").
inline std::string StreamFileMessage(const std::string& lossNote) {
  return lossNote.empty() ? "Stream file " : "Stream file" + lossNote;
}

// The panes of a document's status line that an output fills.
enum class EStatusPane { eState, eChannel };

class IDocumentOutput {
 public:
  virtual ~IDocumentOutput() = default;
  // Begins writing the format at its target, the way the start kind asks:
  // writing (or retrying), ended with its result once it said why, or
  // declined before the run began.
  virtual SRunOutcome Start(EOutputFormat format, EOutputStart start) = 0;
  // A command of the output-command table, coming out the same way.
  virtual SRunOutcome RunCommand(EOutputCommand /*command*/) { return RunDeclined(); }
  // Before the menu batch starts the format on the document: what an
  // earlier step left set is cleared.
  virtual void PrepareForMenuBatch(EOutputFormat /*format*/) {}
  // Writes, or still has a stage of its own to write.
  virtual bool IsActive() const = 0;
  // Keeps the document busy.
  virtual bool IsBusy() const { return IsActive(); }
  // Takes the document's next step itself instead of the record reader (a
  // retry, a stage of its own, a poll): the document is not idle.
  virtual bool TakesOwnSteps() const { return false; }
  // Its targets among what a block is handed to.
  virtual void AddBlockTargets(SBlockOutputs& /*out*/, bool /*boardBlock*/) const {}
  // A mark record ('8'), with the time stamp of the last item before it.
  virtual void AddMarkRecord(const SRecordView& /*record*/, uint32_t /*lastTimeStamp*/) {}
  // While it writes, the stream records go to a stream file: true, with
  // the name the file is given after (a later family's name wins).
  virtual bool NamesStreamFile(std::string& /*base*/) const { return false; }
  // A stream record ('E'): its time stamp and the embedded stream record.
  virtual void AddStreamRecord(const SRecordView& /*record*/, uint32_t /*timeStamp*/, const uint8_t* /*stream*/) {}
  // After each record the step handed on.
  virtual void AfterRecord() {}
  // It could not write: the data ends here (its end reports the failure).
  virtual bool EndsData() const { return false; }
  // It could not write and the conversion stops at once: the disk is full.
  virtual bool StopsAtDiskFull() const { return false; }
  // What its writer met when it could not write (eCauseNone: nothing).
  virtual EFileCause WriteFailure() const { return eCauseNone; }
  // That step, which the document has ended first (a question it asks lets
  // the document step). Ended when the output's work ended with it: the
  // document takes its result as the batch step's, forgets the loss and
  // goes on with the driver's next request.
  virtual SRunOutcome TakeStep() { return RunGoesOn(); }
  // The data ended: closes what it wrote and fills its report lines and its
  // batch result. Called on every output the document holds: one that is not
  // writing only closes what it still holds.
  virtual void EndOfData(SOutputReport& report) = 0;
  // After the end of the data: starts a stage of its own that follows the
  // pass (goes on), which keeps the data loss for its own report while it
  // runs; ended when it could not start (having said why); declined when
  // none follows.
  virtual SRunOutcome StartNextStage() { return RunDeclined(); }
  virtual bool KeepsDataLoss() const { return false; }
  // Drops what it writes without finishing it: nothing half-made takes an
  // output's name; outputs already finished stay.
  virtual void Abandon() = 0;
  // Closes what it writes under its name, without a report (a conversion
  // that starts gives up).
  virtual void CloseUnreported() {}
  // What the status pane shows while it writes ("" when it shows nothing).
  virtual std::string StatusText(EStatusPane /*pane*/) const { return {}; }
  // A command of the document it keeps from being started while it writes.
  virtual bool BlocksCommand(uint32_t /*id*/) const { return false; }
  // The caption of the question asked before the document closes while it
  // writes ("" when it asks none of its own).
  virtual std::string CloseQuestion() const { return {}; }
};
