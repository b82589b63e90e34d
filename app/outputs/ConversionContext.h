#pragma once

// IConversionContext: what an output of a document may read and set while it
// converts: the recording (its reader, boards and header values), the
// conversion's state (position, progress, flags, target), and the services
// of the run (the request and the program's options, report lines, batch
// results, the prologue, the host's answers).
// The document implements it; the outputs see nothing else of it.

#include <array>
#include <cstdint>
#include <string>

#include "app/outputs/ConversionRequest.h"
#include "app/outputs/OutputFactories.h"
#include "recording/BlockOutputs.h"
#include "recording/DataLoss.h"
#include "recording/MatrixFile.h"

class AChannel;
class CConversionStart;
class CRecordFile;
class CSetBoards;
class CTimeRange;
class IDocumentOutput;
class ISorvaleDocHost;

// The program's options a conversion follows (the Options dialog's). A
// document the main frame gave none of writes the defaults below.
struct SConversionSettings {
  // Header lines of the text matrix.
  SMatrixTextOptions matrixText;
  // The binary matrix is deleted after its text stage (the menu batch sets it).
  bool deleteBinaryMatrix = false;
  // The port code written to Plexon files as strobed events ("Strobe Event").
  int strobeEvent = 0;
};

class IConversionContext {
 public:
  // ---- the recording ----
  virtual const std::string& GetSourcePath() const = 0;
  virtual CRecordFile* RecordFile() const = 0;
  virtual CSetBoards* Boards() const = 0;
  virtual CScanTable& ChannelTable() = 0;
  virtual uint16_t AppVersion() const = 0;
  virtual const std::string& RecordingProgram() const = 0;
  virtual const std::array<uint8_t, 4>& RecordingTime() const = 0;
  virtual const std::array<uint8_t, 4>& RecordingDate() const = 0;  // day, month, year (u16)
  virtual uint16_t Weekday() const = 0;
  virtual double StartTime() const = 0;
  virtual double EndTime() const = 0;
  virtual float MaxRateKHz() const = 0;
  virtual CTimeRange& TimeRange() = 0;
  virtual int64_t DataStart() const = 0;
  // Channels and ports of the boards, and those of them selected for export.
  virtual int CountChannelsAndPorts() const = 0;
  virtual int CountExportedItems() const = 0;
  virtual void ClearChannelMarks() = 0;
  // The converter's channel choice applied to the boards.
  virtual void ApplyConverterChannels() = 0;
  // Back to the start of the recording for a pass.
  virtual void RewindRecording() = 0;

  // ---- the conversion's state ----
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t position) = 0;
  virtual int64_t DataLength() const = 0;
  virtual void SetDataLength(int64_t length) = 0;
  virtual int16_t Progress() const = 0;
  virtual void SetProgress(int16_t percent) = 0;
  // The progress display follows percent.
  virtual void UpdateProgress(int percent) = 0;
  virtual bool IsScanning() const = 0;
  virtual void SetScanning(bool scanning) = 0;
  virtual bool IsConverting() const = 0;
  virtual void SetConverting(bool converting) = 0;
  // The step hands records to the outputs.
  virtual bool OutputsReady() const = 0;
  virtual void SetOutputsReady(bool ready) = 0;
  // A batch step of this document runs.
  virtual bool IsBatchBusy() const = 0;
  virtual void SetBatchBusy(bool busy) = 0;
  virtual bool IsCloseRequested() const = 0;
  // The step the output took ends here.
  virtual void EndStep() = 0;
  virtual const std::string& GetOutputPath() const = 0;
  virtual void SetOutputPath(const std::string& path) = 0;
  virtual const std::string& GetOutputFolder() const = 0;
  virtual void SetOutputFolder(const std::string& folder) = 0;
  // The channel of a sequential MATLAB pass and its row in the channel table (-1: all channels).
  virtual int32_t SequentialIndex() const = 0;
  virtual void SetSequentialIndex(int32_t index) = 0;
  virtual AChannel* SequentialChannel() const = 0;
  virtual void SetSequentialChannel(AChannel* channel) = 0;
  virtual EDataLoss DataLoss() const = 0;
  virtual void SetDataLoss(EDataLoss loss) = 0;
  // " - incomplete: ..." when the running conversion lost data, else "".
  virtual std::string DataLossNote() const = 0;
  virtual void MarkModified(bool modified) = 0;

  // ---- the run ----
  // What the driver asked for (the format, the start kind, the folder, the channels).
  virtual const SConversionRequest& Request() const = 0;
  virtual SConversionSettings Settings() const = 0;
  virtual CConversionStart& Prologue() = 0;
  virtual ISorvaleDocHost* Host() const = 0;
  virtual bool InBatchMode() const = 0;
  virtual void Log(const std::string& message, const std::string& name) = 0;
  // One result of a batch step (the first since the step began).
  virtual void BeginBatchStep() = 0;
  virtual void PostBatchResult(int result) = 0;
  // Posts a message to the main frame, when there is one.
  virtual void PostToMainFrame(uint32_t message) = 0;
  virtual void StartNextConverterFormat() = 0;

  // ---- the other outputs ----
  // The family's object (made on first use), or the object when made.
  virtual IDocumentOutput& OutputOf(const SOutputFamily& family) = 0;
  virtual IDocumentOutput* FindOutputOf(EOutputFamily family) const = 0;
  virtual void ClearTextMatrixStage() = 0;
  virtual void ForgetTextFiles() = 0;
  virtual void EndSoundMode() = 0;
  virtual const std::string& GetStreamPath() const = 0;

 protected:
  ~IConversionContext() = default;
};
