#include "app/outputs/ConversionRun.h"

#include "app/SorvaleMessages.h"

bool CConversionRun::EnterStep() {
  if (m_eStep != EStep::eIdle) return false;
  m_eStep = EStep::eStepping;
  return true;
}

void CConversionRun::EndWithResult(int result) {
  const bool done = result == eBatchTextDone || result == eBatchMatrixDone || result == eBatchMatlabDone;
  if (done && m_eDataLoss != EDataLoss::eNone) result = eBatchError;
  if (!m_bResultOpen) return;
  m_bResultOpen = false;
  m_nLastResult = result;
  if (result == eBatchError) m_bHadError = true;
  ++m_nResultCount;
  if (m_resultSink) m_resultSink(result);
}
