#pragma once

// IRunServices: the few services a conversion of a document needs beyond
// the recording and its run: what was asked for and the program's options,
// report lines, the questions and choices put to the user, the progress
// display, the stream file, the answers only the main frame gives, and what
// the run changes in the recording (which the outputs see read only). The driver's next request is the run's to
// start when it ends (CConversionRun).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/outputs/ConversionRequest.h"
#include "app/outputs/OutputFactories.h"
#include "platform/ShellServices.h"
#include "platform/UserMessage.h"

class AChannel;
class COutputRegister;
class CStreamFile;
class CTimeRange;
class ISorvaleDocHost;
struct MATFile;
struct SProgramSettings;

class IRunServices {
 public:
  // What the driver asked for (the format, the start kind, the target, the channels).
  virtual const SConversionRequest& Request() const = 0;
  // The program's options the conversion follows.
  virtual const SProgramSettings& Settings() const = 0;
  // The register of the run the conversion is part of (the driver's, or
  // the conversion's own): what it reads and the outputs it took.
  virtual std::shared_ptr<COutputRegister> Outputs() = 0;
  // The menu batch runs: questions take their unattended answers.
  virtual bool InBatchMode() const = 0;
  // Nobody answers a question about this file: the menu batch runs, or a
  // driver's job (the converter's) opened or converts it. The outputs show
  // no box of their own then; a failure is the file's report line.
  virtual bool Unattended() const = 0;
  virtual void Log(const std::string& message, const std::string& name) = 0;
  // A question or a message to the user (unattended: the answer a run
  // without a user takes), and the file chooser proposing a path; nullopt
  // when cancelled.
  virtual int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) = 0;
  virtual std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter, bool forSaving,
                                                const std::string& proposed) = 0;
  // The folder chooser opening in initialFolder; nullopt when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) = 0;
  // Lets pending events run during a long single operation; false when the
  // operation should stop.
  virtual bool PumpOnce() = 0;
  // " - incomplete: ..." when the running conversion lost data, else "".
  virtual std::string DataLossNote() const = 0;
  // The progress display follows percent.
  virtual void ShowProgress(int percent) = 0;
  // The document holds work that closing it would lose (its close question asks).
  virtual void MarkModified(bool modified) = 0;

  // ---- what the run changes in the recording (RecordingChanges.h) ----
  // Back to the start of the recording for a pass.
  virtual void RewindRecording() = 0;
  // The marks the channels gathered in an earlier pass are let go.
  virtual void ClearChannelMarks() = 0;
  // The sound dialog: the channel it marks is the one the sound pass dumps
  // raw; the target chosen, nullopt when cancelled or without a dialog.
  virtual std::optional<std::string> RunSoundDialog() = 0;
  // The boards hand the pass one channel's raw samples (on) or the records.
  virtual void SetSoundMode(bool on) = 0;
  // The MATLAB export: the channels (every one, or only that one) keep
  // their samples over the export span; those that could not. A mark
  // record's time stamp kept by its channel. What they collected written to
  // file; the variables that could not be.
  virtual int BeginChannelExport(const AChannel* only) = 0;
  virtual void KeepChannelMark(int16_t number, uint32_t timeStamp) = 0;
  virtual int WriteChannelExport(MATFile* file, const AChannel* only) = 0;

  // The range the writer engine runs over, which the step widens (a
  // recording without data blocks: 0 to 0).
  virtual const CTimeRange& EngineTimeRange() = 0;
  // Posts a message to the main frame, when there is one.
  virtual void PostToMainFrame(uint32_t message) = 0;
  // The dialogs a user answers (null: none is shown).
  virtual ISorvaleDocHost* Host() const = 0;
  virtual CStreamFile& StreamFile() = 0;
  // What the outputs write is closed under its name without a report, the
  // stream file's too (a conversion that starts gives up).
  virtual void CloseUnreported() = 0;

 protected:
  ~IRunServices() = default;
};

// Where the readers of a conversion put what they hand up (a file error of
// the recording, a channel whose samples cannot be held): a message box, none
// when nobody answers (Unattended), for the file's report line says it.
inline FShowUserMessage UserMessagesOf(IRunServices& services) {
  return [&services](const SUserMessage& message) {
    if (!services.Unattended()) services.Prompt(message.caption, message.text, message.kind, eAnswerOk);
  };
}
