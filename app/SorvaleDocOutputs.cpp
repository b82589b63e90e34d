// The document's outputs: started by the output-format table's rows, one
// object per family, and what the drivers and the view ask of them.

#include "app/SorvaleDoc.h"
#include "app/outputs/MatlabOutput.h"
#include "app/outputs/EngineOutput.h"
#include "app/outputs/MatrixOutput.h"
#include "app/outputs/PipelineOutput.h"
#include "app/outputs/WaveOutput.h"

bool CSorvaleDoc::StartOutput(const SOutputFormat& format, EOutputStart start) {
  if (!format.Offers(start)) return false;
  std::unique_ptr<IDocumentOutput> made = format.create(*this);
  if (!made) {
    // Families the document still writes itself.
    const bool menu = start == EOutputStart::eMenu || start == EOutputStart::eConverter;
    switch (format.id) {
      case EOutputFormat::eText:
      case EOutputFormat::eTxtMatlab:
        if (menu) OnConvertToTextNow();
        else if (start == EOutputStart::eMenuBatch) OnBatchConvertTextNow();
        else ConvertBatchTextNow();
        return true;
      default: return false;
    }
  }
  std::unique_ptr<IDocumentOutput>& slot = m_outputs[static_cast<size_t>(made->Family())];
  if (!slot) slot = std::move(made);
  slot->Start(format.id, start);
  return true;
}

std::unique_ptr<IDocumentOutput> MakeTextOutput(CSorvaleDoc&) { return nullptr; }

bool CSorvaleDoc::IsBusy() const {
  return m_bScanning || m_bConverting || MatlabActive() || HasMatrixFile() || IsMatrixToText() || HasEngine() ||
         HasConverter() || HasWaveSet() || (m_pTextFile && m_bOutputsReady);
}

void CSorvaleDoc::PrepareMenuBatchOutput(EOutputFormat format) {
  switch (format) {
    case EOutputFormat::eText:
      m_bConverting = false;
      return;
    case EOutputFormat::eTxtMatrix:
      m_bConverting = false;
      m_bScanning = false;
      ClearTextMatrixStage();
      m_bOutputsReady = false;
      return;
    case EOutputFormat::eMatlab:
      if (CMatlabOutput* matlab = FindOutput<CMatlabOutput>()) matlab->SetState(CMatlabOutput::EState::eNone);
      m_bOutputsReady = false;
      return;
    default: return;
  }
}

bool CSorvaleDoc::MatlabActive() const {
  const CMatlabOutput* matlab = FindOutput<CMatlabOutput>();
  return matlab && matlab->IsActive();
}

CMatlabOutput& CSorvaleDoc::Matlab() { return Output<CMatlabOutput>(); }

CMatlabOutput::EState CSorvaleDoc::MatlabState() const {
  const CMatlabOutput* matlab = FindOutput<CMatlabOutput>();
  return matlab ? matlab->State() : CMatlabOutput::EState::eNone;
}

bool CSorvaleDoc::HasWaveSet() const {
  const CWaveOutput* wave = FindOutput<CWaveOutput>();
  return wave && wave->IsActive();
}

CSetWaveFileChannels* CSorvaleDoc::GetWaveChannels() const {
  const CWaveOutput* wave = FindOutput<CWaveOutput>();
  return wave ? wave->Channels() : nullptr;
}

CEngineOutput& CSorvaleDoc::Engine() { return Output<CEngineOutput>(); }

bool CSorvaleDoc::HasEngine() const {
  const CEngineOutput* engine = FindOutput<CEngineOutput>();
  return engine && engine->IsActive();
}

bool CSorvaleDoc::HasConverter() const {
  const CPipelineOutput* pipeline = FindOutput<CPipelineOutput>();
  return pipeline && pipeline->IsActive();
}

void CSorvaleDoc::OnSplitConvert() { Engine().Split(); }

// ---- matrix -----------------------------------------------------------------

bool CSorvaleDoc::HasMatrixFile() const {
  const CMatrixOutput* matrix = FindOutput<CMatrixOutput>();
  return matrix && matrix->IsActive();
}

bool CSorvaleDoc::IsMatrixToText() const {
  const CMatrixOutput* matrix = FindOutput<CMatrixOutput>();
  return matrix && matrix->IsTextStage();
}

void CSorvaleDoc::ClearTextMatrixStage() {
  if (CMatrixOutput* matrix = FindOutput<CMatrixOutput>()) matrix->CancelTextStage();
}

void CSorvaleDoc::OnMatrixToText() { Output<CMatrixOutput>().MatrixToText(); }

void CSorvaleDoc::OnMapToTextMatrix() { Output<CMatrixOutput>().MapToTextMatrix(); }
