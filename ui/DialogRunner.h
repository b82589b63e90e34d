#pragma once

// Who shows a modal dialog: the program with windows shows the dialog's face
// and waits until it ends; runs without a face take the dialog's current
// values (OK, and Cancel when OK does not end it); tests may answer instead.

class CDialog;

class IDialogRunner {
 public:
  virtual ~IDialogRunner() = default;
  // Runs the dialog until it has ended; returns its result.
  virtual int RunModal(CDialog& dialog) = 0;
};

// Initialises the dialog and presses OK; Cancel when the dialog stays open.
class CHeadlessDialogRunner : public IDialogRunner {
 public:
  int RunModal(CDialog& dialog) override;
};

// The program's runner (headless unless replaced).
IDialogRunner& GetDialogRunner();

// Replaces the program's runner for the lifetime of the object.
class CScopedDialogRunner {
 public:
  explicit CScopedDialogRunner(IDialogRunner& runner);
  ~CScopedDialogRunner();
  CScopedDialogRunner(const CScopedDialogRunner&) = delete;
  CScopedDialogRunner& operator=(const CScopedDialogRunner&) = delete;

 private:
  IDialogRunner* m_previous;
};
