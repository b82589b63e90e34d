#pragma once

// CMatrixOutput: the binary matrix (.mtc) filled by a record-driven pass, and
// the text matrix written from it chunk by chunk in a stage of its own.

#include <memory>
#include <string>

#include "app/outputs/ContextOutput.h"
#include "app/outputs/DocumentOutput.h"

class CMatrixFile;
class IAskUser;
class IOutputRun;
class IRecordingPass;
class IRecordingView;
class IRunServices;

class CMatrixOutput final : public CContextOutput {
 public:
  static constexpr EOutputFamily kFamily = EOutputFamily::eMatrix;

  explicit CMatrixOutput(const SOutputContext& context);
  ~CMatrixOutput() override;

  // BinMatrix: the binary matrix; TxtMatrix: the binary matrix, then the text matrix from it.
  SRunOutcome Start(EOutputFormat format, EOutputStart start) override;
  // The two-stage commands: a recording to a text matrix, a binary matrix to a text matrix.
  SRunOutcome RunCommand(EOutputCommand command) override;
  void PrepareForMenuBatch(EOutputFormat format) override;
  bool IsActive() const override { return m_pFile != nullptr; }
  // The text stage writes its rows.
  bool TakesOwnSteps() const override { return IsTextStage(); }
  // The text stage, when it follows the binary pass.
  SRunOutcome StartNextStage() override;
  bool KeepsDataLoss() const override { return IsWritingText(); }
  bool EndsData() const override { return HasFailed(); }
  void AddBlockTargets(SBlockOutputs& out, bool boardBlock) const override;
  // Writes a chunk of the text stage's rows; ended when the stage ended.
  SRunOutcome TakeStep() override;
  void EndOfData(SOutputReport& report) override;
  void Abandon() override;
  std::string StatusText(EStatusPane pane) const override;
  bool BlocksCommand(uint32_t id) const override;
  std::string CloseQuestion() const override;

  SRunOutcome MapToTextMatrix();
  SRunOutcome MatrixToText();
  // Whether the text stage writes its rows.
  bool IsTextStage() const { return m_bToText && m_pFile; }
  bool IsWritingText() const { return m_bToText; }
  // The binary matrix could not be written: the data ends.
  bool HasFailed() const;

 private:
  // The run's start of the output's commands, the way kind says.
  void Begin(EOutputStart kind);
  // A file of path could not be made: the error in a message box (not in a
  // batch), the line in the report, and the conversion ends with an error.
  SRunOutcome Fail(const std::string& path, const std::string& error, const std::string& line);
  // The end-mark check, named by the output.
  TRunCheck CheckEndMark(const std::string& output, bool batchMode);
  // The run may write path as the recording's output 'what' (CConversionStart::ClaimTarget).
  TRunCheck ClaimTarget(const std::string& path, const char* what);
  // The binary pass into path; textAfter: the text stage follows it.
  SRunOutcome BeginBinary(const std::string& path, bool textAfter);
  SRunOutcome OpenForText();
  // The matrix file's pump: pending events run; false once the shell or a
  // close request stops the run.
  bool PumpUnlessClosing();

  std::unique_ptr<CMatrixFile> m_pFile;
  std::string m_sMatrixPath;
  std::string m_sTextMatrixPath;
  bool m_bToText = false;
  bool m_bTextAfter = false;    // the text stage follows the binary pass
  bool m_bHeldForText = false;  // the binary pass ended, its file kept for the text stage
};
