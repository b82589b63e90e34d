#pragma once

// CConversionRun: the state of a document's run (the scan or a conversion)
// and the transitions that move it: where the step reads, how far the pass
// has come, whether records go to the outputs, the target, the channel of a
// sequential pass, the data lost so far, and the results of batch steps.
// The document steps it and ends it (End, Settle): every end takes the
// batch step's result and starts the driver's next request. Its outputs see
// it as an IOutputRun, the writer's side; the run's prologue
// (CConversionStart) and the document set it up as an IRunSetup.

#include <cstdint>
#include <functional>
#include <string>

#include "app/outputs/OutputRun.h"
#include "app/outputs/RunOutcome.h"
#include "app/outputs/RunSetup.h"
#include "recording/DataLoss.h"

class AChannel;

class CConversionRun final : public IOutputRun, public IRunSetup {
 public:
  // Where a batch step's result goes once it is taken (the document posts it on).
  using ResultSink = std::function<void(int result)>;
  void SetResultSink(ResultSink sink) { m_resultSink = std::move(sink); }
  // What starts the driver's next request for the document once a run ended.
  using NextRequest = std::function<void()>;
  void SetNextRequest(NextRequest next) { m_nextRequest = std::move(next); }

  // ---- the set-up (IRunSetup) ----
  void Begin(EOutputStart start) override;
  void Target(const std::string& path) override { m_sOutputPath = path; }
  void TargetFolder(const std::string& folder) override { m_sOutputFolder = folder; }
  void AcceptMissingEndMark() override { m_bEndMarkAccepted = true; }
  void ToDataStart(int64_t dataStart) override {
    m_nPosition = dataStart;
    m_nProgress = 0;
  }
  void BeginPass(int64_t length, bool converting) override {
    m_nDataLength = length;
    if (converting) m_bConverting = true;
  }
  void PassOverChannel(int32_t row, const AChannel* channel) override {
    m_nSequentialIndex = row;
    m_pSequentialChannel = channel;
  }

  // ---- the writer's steps (IOutputRun) ----
  void Write(EWriting writing = EWriting::eRecords) override;
  void BeginRows(int64_t rows) override;
  void AdvanceRows(int64_t rows) override;
  void ReportProgress(int16_t percent) override { m_nProgress = percent; }

  // ---- the run's ends ----
  // The run ends: the conversion no longer runs, writes no sound, a
  // command-line batch item ends, result (0: none) is the batch step's, and
  // the driver's next request starts.
  void End(int result = 0);
  // An output's start or command came out this way: one that ended ends the
  // run; one that never began lets the driver's next request start.
  void Settle(const SRunOutcome& outcome);
  // A step an output took itself came out this way: work that ended ends the
  // run with its progress full and its loss forgotten.
  void SettleOwnStep(const SRunOutcome& outcome);

  // ---- the pass ----
  int64_t Position() const override { return m_nPosition; }
  int64_t DataLength() const { return m_nDataLength; }
  int16_t Progress() const { return m_nProgress; }
  // The step reads on from there.
  void MoveTo(int64_t position) { m_nPosition = position; }
  // The data ends at the next step (its end reports what became of the outputs).
  void EndData() { m_nPosition = INT64_MAX; }

  // ---- scan and conversion ----
  bool IsScanning() const { return m_bScanning; }
  bool IsConverting() const { return m_bConverting; }
  void BeginScan() { m_bScanning = true; }
  void EndScan() { m_bScanning = false; }
  // The conversion has stopped.
  void StopConverting() { m_bConverting = false; }
  // Neither the scan nor the conversion goes on.
  void GiveUp() {
    m_bConverting = false;
    m_bScanning = false;
  }
  // The step hands records to the outputs (a conversion is set up and writes).
  bool RecordsFlow() const override { return m_bRecordsFlow; }
  // Nothing is handed to the outputs: a conversion is being set up (a
  // question it asks lets the document step) or has nothing left to write.
  void HoldRecords() { m_bRecordsFlow = false; }
  // The pass writes one channel's raw samples as sound.
  bool IsSound() const override { return m_bSound; }
  void EndSound() { m_bSound = false; }

  // ---- the end mark ----
  // The user chose to go on without the recording's end mark (when it opened
  // or at a question of a converter run): the run's other formats ask no more.
  bool IsEndMarkAccepted() const override { return m_bEndMarkAccepted; }

  // ---- the target ----
  const std::string& OutputPath() const override { return m_sOutputPath; }
  const std::string& OutputFolder() const override { return m_sOutputFolder; }

  // ---- the channels of the pass ----
  int32_t SequentialIndex() const override { return m_nSequentialIndex; }
  const AChannel* SequentialChannel() const override { return m_pSequentialChannel; }

  // ---- the step ----
  // Takes a step when none runs and none stopped the run; false otherwise.
  bool EnterStep();
  // The step ends here (an output that takes its own steps ends it first).
  void EndStep() { m_eStep = EStep::eIdle; }
  bool IsStepping() const { return m_eStep == EStep::eStepping; }
  // Stopped in the menu batch: no step until the document is closed.
  void StopInBatch() { m_eStep = EStep::eStoppedInBatch; }
  // The next step stops the conversion and closes the document.
  void RequestClose() { m_bCloseRequested = true; }
  bool IsCloseRequested() const override { return m_bCloseRequested; }

  // ---- data lost and batch results ----
  EDataLoss DataLoss() const { return m_eDataLoss; }
  // Keeps the graver of the loss noted and this one (none while scanning).
  void NoteLoss(EDataLoss loss) override {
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
  bool m_bEndMarkAccepted = false;
  std::string m_sOutputPath;
  std::string m_sOutputFolder;
  int32_t m_nSequentialIndex = -1;
  const AChannel* m_pSequentialChannel = nullptr;
  EStep m_eStep = EStep::eIdle;
  bool m_bCloseRequested = false;
  EDataLoss m_eDataLoss = EDataLoss::eNone;
  bool m_bResultOpen = false;
  bool m_bBatchBusy = false;
  int m_nLastResult = 0;
  bool m_bHadError = false;
  int m_nResultCount = 0;
  ResultSink m_resultSink;
  NextRequest m_nextRequest;
};
