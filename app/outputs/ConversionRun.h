#pragma once

// CConversionRun: the state of a document's run (the scan or a conversion)
// and the transitions that move it: where the step reads, how far the pass
// has come, whether records go to the outputs, the target, the channel of a
// sequential pass, the data lost so far, and the results of batch steps.
// The document steps it; its outputs move it through the transitions below.

#include <cstdint>
#include <functional>
#include <string>

#include "recording/DataLoss.h"

class AChannel;

class CConversionRun {
 public:
  // Where a batch step's result goes once it is taken (the document posts it on).
  using ResultSink = std::function<void(int result)>;
  void SetResultSink(ResultSink sink) { m_resultSink = std::move(sink); }

  // ---- the pass ----
  int64_t Position() const { return m_nPosition; }
  int64_t DataLength() const { return m_nDataLength; }
  int16_t Progress() const { return m_nProgress; }
  // The step reads on from there.
  void MoveTo(int64_t position) { m_nPosition = position; }
  // Back to the first data record, nothing of the pass done yet.
  void ToDataStart(int64_t dataStart) {
    m_nPosition = dataStart;
    m_nProgress = 0;
  }
  // The pass reads length bytes from the position on; a converting pass
  // counts as a running conversion.
  void BeginPass(int64_t length, bool converting) {
    m_nDataLength = length;
    if (converting) m_bConverting = true;
  }
  // A stage of an output's own, over rows (the position counts them).
  void BeginRowPass(int64_t rows) {
    m_nDataLength = rows;
    m_nPosition = 0;
  }
  void Advance(int64_t by) { m_nPosition += by; }
  // The data ends at the next step (its end reports what became of the outputs).
  void EndData() { m_nPosition = INT64_MAX; }
  // How far the pass has come, in percent, as the display shows it next.
  void ReportProgress(int16_t percent) { m_nProgress = percent; }

  // ---- scan and conversion ----
  bool IsScanning() const { return m_bScanning; }
  bool IsConverting() const { return m_bConverting; }
  void BeginScan() { m_bScanning = true; }
  void EndScan() { m_bScanning = false; }
  // The conversion runs (the document is busy with it) or has stopped.
  void StartConverting() { m_bConverting = true; }
  void StopConverting() { m_bConverting = false; }
  // Neither the scan nor the conversion goes on.
  void GiveUp() {
    m_bConverting = false;
    m_bScanning = false;
  }
  // The step hands records to the outputs (a conversion is set up and writes).
  bool RecordsFlow() const { return m_bRecordsFlow; }
  // Nothing is handed to the outputs: a conversion is being set up (a
  // question it asks lets the document step) or has nothing left to write.
  void HoldRecords() { m_bRecordsFlow = false; }
  // The outputs are ready: records go to them from the next step on.
  void HandRecords() { m_bRecordsFlow = true; }
  // The pass writes one channel's raw samples as sound.
  bool IsSound() const { return m_bSound; }
  void BeginSound() { m_bSound = true; }
  void EndSound() { m_bSound = false; }
  // A stage of its own follows the pass that runs (a text matrix after its binary matrix).
  bool HasNextStage() const { return m_bNextStage; }
  void PlanNextStage() { m_bNextStage = true; }
  // A new conversion starts: a stage left pending by the last one does not follow.
  void CancelNextStage() { m_bNextStage = false; }

  // ---- the end mark ----
  // The user chose to go on without the recording's end mark (when it opened
  // or at a question of a converter run): the run's other formats ask no more.
  bool IsEndMarkAccepted() const { return m_bEndMarkAccepted; }
  void AcceptMissingEndMark() { m_bEndMarkAccepted = true; }

  // ---- the target ----
  // The output file the conversion writes (or the last one it wrote).
  const std::string& OutputPath() const { return m_sOutputPath; }
  void TargetFile(const std::string& path) { m_sOutputPath = path; }
  // The folder the writer engine's and the WAVE conversions write into.
  const std::string& OutputFolder() const { return m_sOutputFolder; }
  void TargetFolder(const std::string& folder) { m_sOutputFolder = folder; }

  // ---- the channels of the pass ----
  // A sequential MATLAB pass reads one channel (board blocks reach only it),
  // at its row of the channel table; -1: the pass reads every channel.
  int32_t SequentialIndex() const { return m_nSequentialIndex; }
  AChannel* SequentialChannel() const { return m_pSequentialChannel; }
  void PassOverAllChannels() {
    m_nSequentialIndex = -1;
    m_pSequentialChannel = nullptr;
  }
  void PassOverChannel(int32_t row, AChannel* channel) {
    m_nSequentialIndex = row;
    m_pSequentialChannel = channel;
  }

  // ---- the step ----
  // Takes a step when none runs and none stopped the run; false otherwise.
  bool EnterStep();
  // The step ends here (an output that took it says so).
  void EndStep() { m_eStep = EStep::eIdle; }
  bool IsStepping() const { return m_eStep == EStep::eStepping; }
  // Stopped in the menu batch: no step until the document is closed.
  void StopInBatch() { m_eStep = EStep::eStoppedInBatch; }
  // The next step stops the conversion and closes the document.
  void RequestClose() { m_bCloseRequested = true; }
  bool IsCloseRequested() const { return m_bCloseRequested; }

  // ---- data lost and batch results ----
  EDataLoss DataLoss() const { return m_eDataLoss; }
  // Keeps the graver of the loss noted and this one (none while scanning).
  void NoteLoss(EDataLoss loss) {
    if (!m_bScanning && loss > m_eDataLoss) m_eDataLoss = loss;
  }
  void ForgetDataLoss() { m_eDataLoss = EDataLoss::eNone; }
  // A batch step starts: its first result is taken, nothing is lost yet.
  void BeginBatchStep() {
    m_bResultOpen = true;
    m_eDataLoss = EDataLoss::eNone;
  }
  // The batch step ends with this result (a conversion that lost data did
  // not give its output); later results of the same step are dropped.
  void EndWithResult(int result);
  // A batch step of this document runs (the command-line batch waits for it).
  bool IsBatchBusy() const { return m_bBatchBusy; }
  void BeginBatchItem() { m_bBatchBusy = true; }
  void EndBatchItem() { m_bBatchBusy = false; }
  // The results taken so far: the last one, whether any was an error, how many.
  int LastResult() const { return m_nLastResult; }
  bool HadError() const { return m_bHadError; }
  int ResultCount() const { return m_nResultCount; }

 private:
  enum class EStep { eIdle, eStepping, eStoppedInBatch };

  int64_t m_nPosition = 0;
  int64_t m_nDataLength = 0;
  int16_t m_nProgress = 0;
  bool m_bScanning = false;
  bool m_bConverting = false;
  bool m_bRecordsFlow = false;
  bool m_bSound = false;
  bool m_bNextStage = false;
  bool m_bEndMarkAccepted = false;
  std::string m_sOutputPath;
  std::string m_sOutputFolder;
  int32_t m_nSequentialIndex = -1;
  AChannel* m_pSequentialChannel = nullptr;
  EStep m_eStep = EStep::eIdle;
  bool m_bCloseRequested = false;
  EDataLoss m_eDataLoss = EDataLoss::eNone;
  bool m_bResultOpen = false;
  bool m_bBatchBusy = false;
  int m_nLastResult = 0;
  bool m_bHadError = false;
  int m_nResultCount = 0;
  ResultSink m_resultSink;
};
