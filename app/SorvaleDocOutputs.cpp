// The document's outputs: started by the output-format table's rows, one
// object per family, and what the drivers and the view ask of them.

#include "app/SorvaleDoc.h"
#include "app/outputs/EngineOutput.h"
#include "app/outputs/MatlabOutput.h"
#include "app/outputs/MatrixOutput.h"
#include "app/outputs/PipelineOutput.h"
#include "app/outputs/TextOutput.h"
#include "app/outputs/WaveOutput.h"
#include "dialogs/CreateOptions.h"
#include "platform/window/EventLoop.h"

bool CSorvaleDoc::Convert(const SConversionRequest& request) {
  const SOutputFormat& format = OutputFormat(request.format);
  if (!format.Offers(request.start)) return false;
  m_request = request;
  OutputOf(*format.family).Start(format.id, request.start);
  // A "Convert all" run is over once its starts returned: later stages and
  // retries run as any other conversion.
  m_request.convertingAll = false;
  return true;
}

SConversionSettings CSorvaleDoc::Settings() const {
  if (!m_pProgramOptions) return {};
  return {*m_pProgramOptions, m_pProgramOptions->m_bDeleteBinaryMatrix, m_pProgramOptions->m_nStrobeEvent};
}

IDocumentOutput& CSorvaleDoc::OutputOf(const SOutputFamily& family) {
  std::unique_ptr<IDocumentOutput>& slot = m_outputs[static_cast<size_t>(family.id)];
  if (!slot) slot = family.make(*this);
  return *slot;
}

void CSorvaleDoc::PostToMainFrame(uint32_t message) {
  const WindowHandle frame = m_pHost ? m_pHost->GetMainFrameWindow() : kNoWindow;
  if (m_pLoop && frame != kNoWindow) m_pLoop->PostMessage(frame, message, 0, 0);
}

bool CSorvaleDoc::IsBusy() const {
  if (m_bScanning || m_bConverting) return true;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->IsBusy()) return true;
  return false;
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
    default:
      return;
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

void CSorvaleDoc::AbandonOutputs() {
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output) output->Abandon();
}

// ---- text, stream and sound -------------------------------------------------

bool CSorvaleDoc::HasTextFile() const {
  const CTextOutput* text = FindOutput<CTextOutput>();
  return text && text->IsActive();
}

bool CSorvaleDoc::IsSoundOutput() const {
  const CTextOutput* text = FindOutput<CTextOutput>();
  return text && text->IsSound();
}

bool CSorvaleDoc::TextFailed() const {
  const CTextOutput* text = FindOutput<CTextOutput>();
  return text && text->HasFailed();
}

void CSorvaleDoc::ForgetTextFiles() {
  if (CTextOutput* text = FindOutput<CTextOutput>()) text->Forget();
}

const std::string& CSorvaleDoc::GetStreamPath() const {
  static const std::string kNone;
  const CTextOutput* text = FindOutput<CTextOutput>();
  return text ? text->StreamPath() : kNone;
}

void CSorvaleDoc::EndSoundMode() {
  if (CTextOutput* text = FindOutput<CTextOutput>()) text->EndSoundMode();
}

void CSorvaleDoc::OnSaveAsSound() { Output<CTextOutput>().SaveAsSound(); }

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
