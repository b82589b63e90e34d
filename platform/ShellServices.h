#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/PromptKind.h"
#include "platform/UserMessage.h"

// How toolkit-free code reaches the user. The GUI implements it with windows;
// headless runs print and take the unattended answer; tests script it.
class IShellServices {
 public:
  virtual ~IShellServices() = default;

  // Shows a prompt and returns the answer. unattended is the answer a run
  // without a user takes.
  virtual int Prompt(const std::string& caption, const std::string& text, EPromptKind kind,
                     int unattended) = 0;
  // The same, with defaultAnswer the button Enter gives where a user is asked,
  // when it differs from the unattended answer (a question that replaces
  // files, which a run from the command line answers as its command asked).
  virtual int PromptWithDefault(const std::string& caption, const std::string& text, EPromptKind kind, int unattended,
                                int /*defaultAnswer*/) {
    return Prompt(caption, text, kind, unattended);
  }

  // Lets the user pick a file or folder; nullopt when cancelled or impossible.
  virtual std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                                bool forSaving) = 0;
  virtual std::optional<std::string> ChooseFolder(const std::string& title) = 0;
  // The same file chooser, proposing initialPath (empty: no proposal).
  virtual std::optional<std::string> ChooseFileFrom(const std::string& title, const std::string& filter,
                                                    bool forSaving, const std::string& /*initialPath*/) {
    return ChooseFile(title, filter, forSaving);
  }
  // Several existing files at once (empty when cancelled); by default one choice.
  virtual std::vector<std::string> ChooseFiles(const std::string& title, const std::string& filter) {
    std::optional<std::string> one = ChooseFile(title, filter, false);
    return one ? std::vector<std::string>{*one} : std::vector<std::string>{};
  }
  // The same, opening at initialFolder (empty: the chooser's own start).
  virtual std::optional<std::string> ChooseFolderFrom(const std::string& title, const std::string& initialFolder) {
    return ChooseFolder(title);
  }

  // A line of the conversion report.
  virtual void ReportLine(const std::string& line) = 0;

  // Progress of the running operation, 0..100.
  virtual void Progress(int percent) = 0;

  // Lets pending events run during a long single operation. Returns false
  // when the operation should stop.
  virtual bool PumpOnce() = 0;
};

// Prints "caption: text" to standard error and takes the unattended answer;
// report lines go to standard output.
class CHeadlessShell : public IShellServices {
 public:
  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override;
  std::optional<std::string> ChooseFile(const std::string&, const std::string&, bool) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
  void ReportLine(const std::string& line) override;
  void Progress(int) override {}
  bool PumpOnce() override { return true; }
};

// Records what was shown and answers from a script (the unattended answer
// when the script is empty). For tests.
class CScriptedShell : public IShellServices {
 public:
  struct SPrompt {
    std::string caption;
    std::string text;
    EPromptKind kind;
  };

  void QueueAnswer(int answer) { m_answers.push_back(answer); }
  void QueueChoice(std::optional<std::string> path) { m_choices.push_back(std::move(path)); }

  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override;
  std::optional<std::string> ChooseFile(const std::string&, const std::string&, bool) override;
  std::optional<std::string> ChooseFolder(const std::string&) override;
  std::optional<std::string> ChooseFolderFrom(const std::string& title, const std::string& initialFolder) override {
    folderStarts.push_back(initialFolder);
    return ChooseFolder(title);
  }
  std::optional<std::string> ChooseFileFrom(const std::string& title, const std::string& filter, bool forSaving,
                                            const std::string& initialPath) override {
    fileStarts.push_back(initialPath);
    return ChooseFile(title, filter, forSaving);
  }
  void ReportLine(const std::string& line) override { reportLines.push_back(line); }
  void Progress(int percent) override { progress.push_back(percent); }
  bool PumpOnce() override { ++pumps; return keepRunning; }

  std::vector<SPrompt> prompts;
  std::vector<std::string> reportLines;
  std::vector<int> progress;
  std::vector<std::string> folderStarts;  // initial folder of each folder choice
  std::vector<std::string> fileStarts;    // proposed path of each file choice made with one
  int pumps = 0;
  bool keepRunning = true;

 private:
  std::deque<int> m_answers;
  std::deque<std::optional<std::string>> m_choices;
};

// The program's shell services (headless unless replaced).
IShellServices& GetShell();

// Shows a message handed up by lower code on the program's shell (OK its
// only answer).
void ShowOnShell(const SUserMessage& message);

// Replaces the program's shell services for the lifetime of the object.
class CScopedShell {
 public:
  explicit CScopedShell(IShellServices& shell);
  ~CScopedShell();
  CScopedShell(const CScopedShell&) = delete;
  CScopedShell& operator=(const CScopedShell&) = delete;

 private:
  IShellServices* m_previous;
};
