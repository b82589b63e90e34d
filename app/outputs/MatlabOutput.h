#pragma once

// CMatlabOutput: the MATLAB export. Collecting passes (all channels at once,
// or one per channel into the same file) and the writing of the .mat file.

#include <string>

#include "app/CommandMessages.h"
#include "app/outputs/ContextOutput.h"
#include "app/outputs/DocumentOutput.h"
#include "platform/mat/MatFile.h"

class IAskUser;
class IOutputRun;
class IRecordingPass;
class IRecordingView;
class IRunServices;
struct SFieldNameArray;

class CMatlabOutput final : public CContextOutput {
 public:
  static constexpr EOutputFamily kFamily = EOutputFamily::eMatlab;
  enum class EState { eNone, eCollecting, eWriting };
  enum class EWriteResult { eFailed, eWritten, eNextPass };

  explicit CMatlabOutput(const SOutputContext& context);

  SRunOutcome Start(EOutputFormat format, EOutputStart start) override;
  void PrepareForMenuBatch(EOutputFormat format) override;
  bool IsActive() const override { return m_eState != EState::eNone; }
  void AddBlockTargets(SBlockOutputs& out, bool boardBlock) const override;
  // Writes the file, or starts the next sequential channel's pass (IsCollecting() after it).
  void EndOfData(SOutputReport& report) override;
  // Marks go to the MATLAB file when no text file is written.
  void AddMarkRecord(const SRecordView& record, uint32_t lastTimeStamp) override;
  // The stream file is named after the .mat file while the export runs.
  bool NamesStreamFile(std::string& base) const override;
  // A stream record's values, grouped by message.
  void AddStreamRecord(const SRecordView& record, uint32_t timeStamp, const uint8_t* stream) override;
  void Abandon() override;
  std::string StatusText(EStatusPane pane) const override;
  bool BlocksCommand(uint32_t id) const override;
  std::string CloseQuestion() const override;

  EState State() const { return m_eState; }
  // The state the status pane shows (the export sets it as it goes).
  void SetState(EState state) { m_eState = state; }
  bool IsCollecting() const { return m_eState == EState::eCollecting; }
  bool IsFileOpen() const { return m_hFile != nullptr; }
  // A mark record and a stream record's values, while collecting.
  void AddChannelMark(uint16_t id, uint32_t timeStamp);
  void GroupStreamMessages(const double* values, int count, const SFieldNameArray* names);

 private:
  // Writes the file or starts the next pass; fills the report lines.
  void EndPass(SOutputReport& report);
  // The menu batch's direct write: the file without a collecting pass.
  SRunOutcome WriteDirectly();
  // The end-mark check, named by the .mat path.
  TRunCheck CheckEndMark(bool batchMode);
  // The pass over the next selected channel from the table's row on, when
  // the export is sequential (true); else over every channel.
  bool ChoosePass(int from);
  void StartPass();
  EWriteResult WriteFile();
  // "MatLab file is not created" with the cause when one is known.
  std::string NotCreatedMessage() const;
  // The line of a file that took its name: "MatLab file " or, with the
  // conversion's loss or a folder not synced, "MatLab file - incomplete: ...".
  std::string MadeMessage(const std::string& lossNote) const;
  // The batch step's result of a file that took its name or not.
  int WrittenResult(bool written) const;

  std::string m_sPath;
  MatFilePtr m_hFile;
  EState m_eState = EState::eNone;
  bool m_bContinuation = false;
  CCommandMessageMap m_messages;
  int m_nFailures = 0;   // variables or channels that could not be exported
  std::string m_sError;  // why the last .mat file was not written
  EFileCause m_naming = eCauseNone;  // how the last .mat file took its name
};
