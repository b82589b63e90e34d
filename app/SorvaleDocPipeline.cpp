// The Plexon conversion of recordings whose channel blocks are too long for
// the writer engine's own path: a pipeline converter, polled by the step.

#include <algorithm>

#include "app/PipelineConverter.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "filters/FilterLoggingHandler.h"

void CSorvaleDoc::StartPipelineConversion() {
  // The source would end an unclosed recording at its last whole record as
  // if it were complete: the user decides, as for the engine's conversions.
  if (!CheckEndMarkForEngine("Split")) return;
  const int strobe = m_pHost ? m_pHost->GetStrobeEvent() : 0;
  try {
    m_pConverter = std::make_unique<CQBSorvaleConverter>(m_sOutputFolder, m_sSourcePath, 0, 1, strobe);
  } catch (const InValidDirectory&) {
    Log("The output folder does not exist", m_sOutputFolder);
    if (BatchMode()) PostBatchResult(eBatchError);
    return StartNextConverterFormat();
  }
  SetModifiedFlag(true);
  m_nProgress = 0;
  m_bOutputsReady = true;
}

void CSorvaleDoc::PipelineStep() {
  m_eStepState = EStepState::eIdle;
  const int percent = m_pConverter->GetProgress();
  if (!m_pConverter->HasFailed()) {
    if (percent != 20) m_nProgress = static_cast<int16_t>(std::clamp(percent, 0, 100));
    if (percent != 100) return;
    m_sOutputPath = m_pConverter->GetSink()->GetCurrentFileName();
    m_pConverter->Finish();
  }
  const bool failed = m_pConverter->HasFailed();
  const std::string cause = m_pConverter->GetFailureText();
  if (m_pConverter->LostData()) m_eDataLoss = EDataLoss::eSkipped;
  m_pConverter.reset();
  SetModifiedFlag(false);
  m_nProgress = 100;
  if (failed) {
    Log("Error in the output file: Plexon data file incomplete (" + cause + ")",
        m_sOutputPath.empty() ? m_sSourcePath : m_sOutputPath);
    if (BatchMode()) PostBatchResult(eBatchError);
  } else {
    Log("Plexon data file" + DataLossNote(), m_sOutputPath);
    if (m_eDataLoss != EDataLoss::eNone && BatchMode()) PostBatchResult(eBatchError);
  }
  m_eDataLoss = EDataLoss::eNone;
  StartNextConverterFormat();
}
