#include "ui/DialogRunner.h"

#include "ui/Dialog.h"

namespace {
CHeadlessDialogRunner g_headlessRunner;
IDialogRunner* g_pRunner = &g_headlessRunner;
}  // namespace

int CHeadlessDialogRunner::RunModal(CDialog& dialog) {
  dialog.OnInitDialog();
  if (dialog.IsWindow()) dialog.ExecuteCommand(IDOK);
  if (dialog.IsWindow()) dialog.ExecuteCommand(IDCANCEL);
  return dialog.GetResult();
}

IDialogRunner& GetDialogRunner() { return *g_pRunner; }

CScopedDialogRunner::CScopedDialogRunner(IDialogRunner& runner) : m_previous(g_pRunner) { g_pRunner = &runner; }

CScopedDialogRunner::~CScopedDialogRunner() { g_pRunner = m_previous; }
