#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ShellServices.h"

class wxDialog;
class wxWindow;

// The shell services of the program with windows: prompts are message
// boxes, choosers the toolkit's file and folder dialogs, owned by the
// active top-level window. Report lines and progress go where the headless
// shell sends them until a window takes them over.
class CWxShell : public CHeadlessShell {
 public:
  // Runs a modal dialog and returns its result (wxID_OK, wxID_YES, ...);
  // tests replace it to answer without a user.
  using ModalRunner = std::function<int(wxDialog& dialog)>;

  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override;
  int PromptWithDefault(const std::string& caption, const std::string& text, EPromptKind kind, int unattended,
                        int defaultAnswer) override;
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter, bool forSaving) override;
  std::optional<std::string> ChooseFileFrom(const std::string& title, const std::string& filter, bool forSaving,
                                            const std::string& initialPath) override;
  std::optional<std::string> ChooseFolder(const std::string& title) override;
  std::vector<std::string> ChooseFiles(const std::string& title, const std::string& filter) override;
  std::optional<std::string> ChooseFolderFrom(const std::string& title, const std::string& initialFolder) override;
  bool PumpOnce() override;

  void SetModalRunner(ModalRunner runner) { m_runner = std::move(runner); }

 private:
  int RunModal(wxDialog& dialog);

  ModalRunner m_runner;
  int m_nNextDefault = 0;  // the default button of the next box, 0 by the unattended answer
};
