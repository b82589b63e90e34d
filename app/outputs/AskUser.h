#pragma once

// IAskUser: everything a conversion asks of the user: its questions and
// messages, the file and folder choosers, and the dialogs of the commands
// that open one (sound, splitter). Unattended says that nobody answers: the
// menu batch runs, or a driver's job (the converter's) opened or converts
// the file; a question then takes its unattended answer and the outputs
// show no box of their own, for the file's report line says it.

#include <optional>
#include <string>

#include "platform/PromptKind.h"
#include "platform/UserMessage.h"

struct CDlgSplitterData;

class IAskUser {
 public:
  virtual bool Unattended() const = 0;
  // A question or a message to the user (unattended: the answer a run
  // without a user takes).
  virtual int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) = 0;
  // The file chooser proposing a path; nullopt when cancelled.
  virtual std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter, bool forSaving,
                                                const std::string& proposed) = 0;
  // The folder chooser opening in initialFolder; nullopt when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) = 0;
  // The sound dialog: the channel it marks is the one the sound pass dumps
  // raw; the target chosen, nullopt when cancelled or without a dialog.
  virtual std::optional<std::string> RunSoundDialog() = 0;
  // The splitter dialog over data; false when cancelled. Without a window
  // it runs with data's values.
  virtual bool RunSplitterDialog(CDlgSplitterData& data) = 0;

 protected:
  ~IAskUser() = default;
};

// Where the readers of a conversion put what they hand up (a file error of
// the recording, a channel whose samples cannot be held): a message box, none
// when nobody answers (Unattended), for the file's report line says it.
inline FShowUserMessage UserMessagesOf(IAskUser& ask) {
  return [&ask](const SUserMessage& message) {
    if (!ask.Unattended()) ask.Prompt(message.caption, message.text, message.kind, eAnswerOk);
  };
}
