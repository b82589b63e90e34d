#pragma once

// CPipelineOutput: the Plexon conversion of recordings whose channel blocks
// are too long for the writer engine's own path: a pipeline converter,
// polled by the document's step.

#include <memory>
#include <string>

#include "app/outputs/ContextOutput.h"
#include "app/outputs/DocumentOutput.h"

class CQBSorvaleConverter;
class IAskUser;
class IOutputRun;
class IRecordingPass;
class IRecordingView;
class IRunServices;

class CPipelineOutput final : public CContextOutput {
 public:
  static constexpr EOutputFamily kFamily = EOutputFamily::ePipeline;

  explicit CPipelineOutput(const SOutputContext& context);
  ~CPipelineOutput() override;

  // Plexon into the folder chosen (the converter's or the picker's).
  SRunOutcome Start(EOutputFormat, EOutputStart) override;
  bool IsActive() const override { return m_pConverter != nullptr; }
  // Each step polls the converter; its end reports the file.
  bool TakesOwnSteps() const override { return IsActive(); }
  SRunOutcome TakeStep() override;
  // The converter ends in its own step, not at the document's end of the data.
  void EndOfData(SOutputReport&) override {}
  void Abandon() override;
  std::string StatusText(EStatusPane pane) const override;

  SRunOutcome Begin();

 private:
  std::unique_ptr<CQBSorvaleConverter> m_pConverter;
};

// 1 when the recording's channel blocks are too long for the engine's
// Plexon writer (the pipeline converter's case).
int NeedsFilterConverter(const std::string& path);
