/*
 * Keeps the current shell behind an atomic pointer that starts at a static headless shell;
 * GetShell reads it, and CScopedShell swaps another in and later restores the one it replaced.
 */
#include "platform/ShellServices.h"

#include <atomic>
#include <cstdio>

namespace {
CHeadlessShell g_headlessShell;
std::atomic<IShellServices*> g_shell{&g_headlessShell};
}  // namespace

int CHeadlessShell::Prompt(const std::string& caption, const std::string& text, EPromptKind, int unattended) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  return unattended;
}

void ShowOnShell(const SUserMessage& message) {
  // Passing eAnswerOk as the unattended answer means a run with no user simply acknowledges the
  // message.
  GetShell().Prompt(message.caption, message.text, message.kind, eAnswerOk);
}

void CHeadlessShell::ReportLine(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

int CScriptedShell::Prompt(const std::string& caption, const std::string& text, EPromptKind kind,
                           int unattended) {
  prompts.push_back({caption, text, kind});
  // Once the queued answers run out, each prompt takes the unattended answer.
  if (m_answers.empty()) return unattended;
  int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

std::optional<std::string> CScriptedShell::ChooseFile(const std::string&, const std::string&, bool) {
  if (m_choices.empty()) return std::nullopt;
  auto choice = m_choices.front();
  m_choices.pop_front();
  return choice;
}

std::optional<std::string> CScriptedShell::ChooseFolder(const std::string& title) {
  // Folder choices draw from the same queue as file choices.
  return ChooseFile(title, std::string(), false);
}

IShellServices& GetShell() { return *g_shell.load(); }

CScopedShell::CScopedShell(IShellServices& shell) : m_previous(g_shell.exchange(&shell)) {}

// Restores the pointer saved at construction, so nested scopes must end in reverse order.
CScopedShell::~CScopedShell() { g_shell.store(m_previous); }
