/*
 * Moves a document's run through its states: Begin sets up a start, Write lets records flow, the
 * row calls track progress, and End or Settle finish the run, taking the batch result and calling
 * the driver's next request.
 */
#include "app/outputs/ConversionRun.h"

#include <algorithm>

#include "app/SorvaleMessages.h"

void CConversionRun::Begin(EOutputStart start) {
  const bool batchStep = start == EOutputStart::eMenuBatch || start == EOutputStart::eCommandLineBatch;
  if (batchStep) BeginBatchStep();
  // Each start returns to all channels (-1) and holds records until the output calls Write.
  PassOverChannel(-1, nullptr);
  HoldRecords();
  if (start == EOutputStart::eCommandLineBatch) m_bBatchBusy = true;
}

void CConversionRun::Write(EWriting writing) {
  if (writing == EWriting::eSound) {
    m_bSound = true;
    m_bConverting = true;
  }
  m_nProgress = 0;
  m_bRecordsFlow = true;
}

void CConversionRun::BeginRows(int64_t rows) {
  m_nDataLength = rows;
  m_nPosition = 0;
  m_nProgress = 0;
}

void CConversionRun::AdvanceRows(int64_t rows) {
  m_nPosition += rows;
  // For example, 250 of 1000 rows gives 25; a zero length reads as done (100), and the clamp caps
  // any overshoot at 100.
  const double percent = m_nDataLength > 0 ? double(m_nPosition) * 100.0 / double(m_nDataLength) : 100.0;
  m_nProgress = static_cast<int16_t>(std::clamp(percent, 0.0, 100.0));
}

void CConversionRun::End(int result) {
  m_bConverting = false;
  m_bSound = false;
  m_bBatchBusy = false;
  if (result) EndWithResult(result);
  if (m_nextRequest) m_nextRequest();
}

void CConversionRun::Settle(const SRunOutcome& outcome) {
  switch (outcome.kind) {
    case ERunOutcome::eGoesOn:
      return;
    case ERunOutcome::eEnded:
      return End(outcome.result);
    case ERunOutcome::eDeclined:
      // An output that never began gives no result, yet the driver still gets its next request.
      if (m_nextRequest) m_nextRequest();
      return;
  }
}

void CConversionRun::SettleOwnStep(const SRunOutcome& outcome) {
  if (!outcome.Ended()) return;
  m_nProgress = 100;
  if (outcome.result) EndWithResult(outcome.result);
  ForgetDataLoss();
  End();
}

bool CConversionRun::EnterStep() {
  if (m_eStep != EStep::eIdle) return false;
  m_eStep = EStep::eStepping;
  return true;
}

void CConversionRun::EndWithResult(int result) {
  // A done result becomes an error when data was lost, and only the first result after
  // BeginBatchStep is kept and passed to the sink.
  const bool done = result == eBatchTextDone || result == eBatchMatrixDone || result == eBatchMatlabDone;
  if (done && m_eDataLoss != EDataLoss::eNone) result = eBatchError;
  if (!m_bResultOpen) return;
  m_bResultOpen = false;
  m_nLastResult = result;
  if (result == eBatchError) m_bHadError = true;
  ++m_nResultCount;
  if (m_resultSink) m_resultSink(result);
}
