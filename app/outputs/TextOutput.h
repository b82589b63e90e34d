#pragma once

// CTextOutput: the text conversion and the stream text file that goes with
// a text or MATLAB conversion, and one channel's raw samples "as sound" in a
// WAVE file written through the same writer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/outputs/DocumentOutput.h"

class IConversionContext;
class CTextWriter;
struct SRecordView;

class CTextOutput final : public IDocumentOutput {
 public:
  static constexpr EOutputFamily kFamily = EOutputFamily::eText;

  explicit CTextOutput(IConversionContext& doc);
  ~CTextOutput() override;

  void Start(EOutputFormat format, EOutputStart start) override;
  bool IsActive() const override { return m_pText != nullptr; }
  // A text file keeps the document busy once the records are handed to it.
  bool IsBusy() const override;
  bool StopAtResyncFailure(const char* cause, std::string& outcome) override;
  void AddMarkRecord(const SRecordView& record, uint32_t lastTimeStamp) override;
  // In sound mode the writer takes the raw samples.
  void AddBlockTargets(SBlockOutputs& out, bool boardBlock) const override;
  // A retry of the text file's opening.
  bool TakeStep() override;
  // Closes the text (or sound) and stream files and reports them.
  void EndOfData(SOutputReport& report) override;
  // Drops the text (or sound) and stream files: none takes its name.
  void Abandon() override;

  // The menu's sound command.
  void SaveAsSound();
  bool IsSound() const { return m_bSound; }
  void EndSoundMode() { m_bSound = false; }
  // Closes the sound file at a failed resynchronisation (the boards leave
  // sound mode); false when it could not be completed.
  bool EndSoundAtResyncFailure();
  bool IsRetrying() const { return m_bRetry; }
  // The text writer could not write: the conversion stops.
  bool HasFailed() const;

  // A mark record's line (not in sound mode).
  void AddMark(int16_t id, int32_t timeStamp);
  // The stream file of a text, sound or MATLAB conversion: opened at the
  // first stream record, named after the .mat file while an export runs
  // (matPath), else after the output.
  bool HasStream() const { return m_pStream != nullptr; }
  void OpenStream(const std::string& matPath);
  void PutStreamText(std::string_view text);
  const std::string& StreamPath() const { return m_sStreamPath; }
  // Closes both files without reporting; false when anything written was lost.
  bool CloseText();
  bool CloseStream();
  void Forget();

  // The day name of the text header for a weekday word (0 = Sunday).
  static const char* DayName(uint16_t weekday);
  // The standard sound rate nearest to rateHz (44100 for 0).
  static int NearestSoundRate(int rateHz);

 private:
  void StartFromMenu();
  void StartForMenuBatch();
  void StartForLineBatch();
  bool CheckEndMark(bool batchMode);
  int BeginText();
  void StartSound();
  // False when the sound file could not be completed.
  bool FinishSound();

  IConversionContext& m_doc;
  std::unique_ptr<CTextWriter> m_pText;
  std::unique_ptr<CTextWriter> m_pStream;
  std::string m_sStreamPath;
  bool m_bSound = false;
  bool m_bRetry = false;
  int m_nRetries = 0;
};
