#include "app/outputs/PipelineOutput.h"

#include <algorithm>

#include "app/PipelineConverter.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/EngineOutput.h"
#include "engine/LoggingHandler.h"
#include "filters/FilterLoggingHandler.h"

const SOutputFamily kPipelineFamily{CPipelineOutput::kFamily, &MakeOutput<CPipelineOutput>};

CPipelineOutput::CPipelineOutput(CSorvaleDoc& doc) : m_doc(doc) {}

CPipelineOutput::~CPipelineOutput() = default;

void CPipelineOutput::Begin() {
  CSorvaleDoc& doc = m_doc;
  // The source would end an unclosed recording at its last whole record as
  // if it were complete: the user decides, as for the engine's conversions.
  if (!doc.Output<CEngineOutput>().CheckEndMark("Split")) return;
  const int strobe = doc.m_pHost ? doc.m_pHost->GetStrobeEvent() : 0;
  try {
    m_pConverter = std::make_unique<CQBSorvaleConverter>(doc.m_sOutputFolder, doc.m_sSourcePath, 0, 1, strobe);
  } catch (const InValidDirectory&) {
    doc.Log("The output folder does not exist", doc.m_sOutputFolder);
    if (CSorvaleDoc::BatchMode()) doc.PostBatchResult(eBatchError);
    return doc.StartNextConverterFormat();
  }
  doc.SetModifiedFlag(true);
  doc.m_nProgress = 0;
  doc.m_bOutputsReady = true;
}

bool CPipelineOutput::TakeStep() {
  if (!m_pConverter) return false;
  CSorvaleDoc& doc = m_doc;
  doc.m_eStepState = CSorvaleDoc::EStepState::eIdle;
  const int percent = m_pConverter->GetProgress();
  if (!m_pConverter->HasFailed()) {
    if (percent != 20) doc.m_nProgress = static_cast<int16_t>(std::clamp(percent, 0, 100));
    if (percent != 100) return true;
    doc.m_sOutputPath = m_pConverter->GetSink()->GetCurrentFileName();
    m_pConverter->Finish();
  }
  const bool failed = m_pConverter->HasFailed();
  const std::string cause = m_pConverter->GetFailureText();
  if (m_pConverter->LostData()) doc.m_eDataLoss = CSorvaleDoc::EDataLoss::eSkipped;
  // A failed conversion's files are partial: dropped, not closed under
  // their names (files of those names from before stay as they were).
  if (failed) Abandon();
  m_pConverter.reset();
  doc.SetModifiedFlag(false);
  doc.m_nProgress = 100;
  if (failed) {
    doc.Log("Error in the output file: Plexon data file incomplete (" + cause + ")",
            doc.m_sOutputPath.empty() ? doc.m_sSourcePath : doc.m_sOutputPath);
    if (CSorvaleDoc::BatchMode()) doc.PostBatchResult(eBatchError);
  } else {
    doc.Log("Plexon data file" + doc.DataLossNote(), doc.m_sOutputPath);
    if (doc.m_eDataLoss != CSorvaleDoc::EDataLoss::eNone && CSorvaleDoc::BatchMode()) doc.PostBatchResult(eBatchError);
  }
  doc.m_eDataLoss = CSorvaleDoc::EDataLoss::eNone;
  doc.StartNextConverterFormat();
  return true;
}

void CPipelineOutput::Abandon() {
  if (m_pConverter && m_pConverter->GetSink()) m_pConverter->GetSink()->GetEngine().AbandonOutputFiles();
  m_pConverter.reset();
}
