#pragma once

// CMatrixOutput: the binary matrix (.mtc) filled by a record-driven pass, and
// the text matrix written from it chunk by chunk in a stage of its own.

#include <memory>
#include <string>

#include "app/outputs/ConversionStart.h"
#include "app/outputs/DocumentOutput.h"

class CConversionRun;
class CMatrixFile;
class IRecordingView;
class IRunServices;

class CMatrixOutput final : public IDocumentOutput {
 public:
  static constexpr EOutputFamily kFamily = EOutputFamily::eMatrix;

  explicit CMatrixOutput(const SOutputContext& context);
  ~CMatrixOutput() override;

  // BinMatrix: the binary matrix; TxtMatrix: the binary matrix, then the text matrix from it.
  void Start(EOutputFormat format, EOutputStart start) override;
  // The two-stage commands: a recording to a text matrix, a binary matrix to a text matrix.
  void RunCommand(EOutputCommand command) override;
  void PrepareForMenuBatch(EOutputFormat format) override;
  bool IsActive() const override { return m_pFile != nullptr; }
  // The text stage writes its rows.
  bool TakesOwnSteps() const override { return IsTextStage(); }
  // The text stage, when it follows the binary pass.
  bool StartNextStage() override;
  bool KeepsDataLoss() const override { return IsWritingText(); }
  bool EndsData() const override { return HasFailed(); }
  // The binary matrix ends as at the end of the data; a text stage that
  // follows it goes on (false).
  bool StopAtResyncFailure(const char* cause, std::string&) override;
  void AddBlockTargets(SBlockOutputs& out, bool boardBlock) const override;
  bool TakeStep() override;
  void EndOfData(SOutputReport& report) override;
  void Abandon() override;
  std::string StatusText(EStatusPane pane) const override;
  bool BlocksCommand(uint32_t id) const override;
  std::string CloseQuestion() const override;

  void MapToTextMatrix();
  void MatrixToText();
  // Whether the text stage writes its rows.
  bool IsTextStage() const { return m_bToText && m_pFile; }
  bool IsWritingText() const { return m_bToText; }
  // The binary matrix could not be written: the data ends.
  bool HasFailed() const;
  void StartTextStage();
  // Closes and forgets the file; removePartial drops the output of the stage
  // that was running instead (it never takes its name).
  void Drop(bool removePartial);

 private:
  void StartFromMenu();
  void StartForMenuBatch();
  void StartBinaryForLineBatch();
  void StartTextForLineBatch();
  // The end-mark check, named by the output.
  bool CheckEndMark(const std::string& output, bool batchMode);
  bool BeginBinary(const std::string& path);
  bool OpenForText();

  const IRecordingView& m_recording;
  CConversionRun& m_run;
  IRunServices& m_services;
  CConversionStart m_start;
  std::unique_ptr<CMatrixFile> m_pFile;
  std::string m_sMatrixPath;
  std::string m_sTextMatrixPath;
  bool m_bToText = false;
  bool m_bHeldForText = false;  // the binary pass ended, its file kept for the text stage
};
