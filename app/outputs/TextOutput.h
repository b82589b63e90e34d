#pragma once

// CTextOutput: the text conversion, and one channel's raw samples "as
// sound" in a WAVE file written through the same writer. The stream file
// that goes with a text or sound conversion is the run's (CStreamFile).

#include <cstdint>
#include <memory>
#include <string>

#include "app/outputs/ContextOutput.h"
#include "app/outputs/DocumentOutput.h"

class CTextWriter;
class IAskUser;
class IOutputRun;
class IRecordingPass;
class IRecordingView;
class IRunServices;
struct SRecordView;

class CTextOutput final : public CContextOutput {
 public:
  static constexpr EOutputFamily kFamily = EOutputFamily::eText;

  explicit CTextOutput(const SOutputContext& context);
  ~CTextOutput() override;

  SRunOutcome Start(EOutputFormat format, EOutputStart start) override;
  // The sound command.
  SRunOutcome RunCommand(EOutputCommand command) override;
  bool IsActive() const override { return m_pText != nullptr; }
  // A text file keeps the document busy once the records are handed to it.
  bool IsBusy() const override;
  // A retry of the text file's opening.
  bool TakesOwnSteps() const override { return m_bRetry; }
  void AddMarkRecord(const SRecordView& record, uint32_t lastTimeStamp) override;
  // The stream file is named after the text (or sound) file.
  bool NamesStreamFile(std::string& base) const override;
  // In sound mode the writer takes the raw samples.
  void AddBlockTargets(SBlockOutputs& out, bool boardBlock) const override;
  bool StopsAtDiskFull() const override { return HasFailed(); }
  SRunOutcome TakeStep() override;
  // Closes the text (or sound) file and reports it with the stream file.
  void EndOfData(SOutputReport& report) override;
  // Drops the text (or sound) file: it never takes its name.
  void Abandon() override;
  void CloseUnreported() override { CloseText(); }
  EFileCause WriteFailure() const override;
  std::string StatusText(EStatusPane pane) const override;
  bool BlocksCommand(uint32_t id) const override;
  std::string CloseQuestion() const override;

  // The text writer could not write: the conversion stops.
  bool HasFailed() const;
  // A mark record's line (not in sound mode).
  void AddMark(int16_t id, int32_t timeStamp);

  // The day name of the text header for a weekday word (1 = Sunday).
  static const char* DayName(uint16_t weekday);
  // The standard sound rate nearest to rateHz (44100 for 0).
  static int NearestSoundRate(int rateHz);

 private:
  // The text conversion started the way kind says (the menu or the
  // converter, a step of a batch, an item of the command-line batch): its
  // target, the checks, then the file.
  SRunOutcome Begin(EOutputStart kind);
  // Opens the text file and writes its header; a file that cannot be opened
  // is tried again on the next steps, then given up.
  SRunOutcome Open();
  SRunOutcome SaveAsSound();
  TRunCheck CheckEndMark(bool batchMode);
  void StartSound();
  // Why the sound file could not be completed (eCauseNone: it was).
  EFileCause FinishSound();
  // Closes the text file without reporting; why anything written was lost.
  EFileCause CloseText();

  std::unique_ptr<CTextWriter> m_pText;
  bool m_bRetry = false;
  int m_nRetries = 0;
};
