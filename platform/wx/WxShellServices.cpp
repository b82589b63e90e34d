#include "platform/wx/WxShellServices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "platform/BoxText.h"

namespace {

wxString ToWx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// The window that asks: the newest shown dialog that takes input (a modal
// dialog disables the others), else the main window.
wxWindow* Owner() {
  for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
    // dynamic_cast: wxDynamicCast casts first and checks after, a downcast
    // that is undefined for the frames in the list.
    auto* dialog = dynamic_cast<wxDialog*>(node->GetData());
    if (dialog && dialog->IsShown() && dialog->IsEnabled() && !dialog->IsBeingDeleted()) return dialog;
  }
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// The text of a box wrapped to rows of about 60 characters (the width a
// message box wraps at) and fitted to half the screen's height, so that its
// buttons stay on the screen.
std::string FitToScreen(const std::string& text) {
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const int rowHeight = std::max(1, dc.GetCharHeight() * 5 / 4);
  const int screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  const size_t rows = screenHeight > 0 ? static_cast<size_t>(screenHeight / 2 / rowHeight) : 20;
  return FitTextToBox(text, rows, 60);
}

// The folder a file chooser opens in: the proposed one, else the current
// folder while it exists (the folder chosen last may have been removed
// since), else the home folder. Never left to the toolkit, which asks for
// the current folder and shows an error box when it is gone.
wxString ChooserFolder(const wxFileName& initial, bool proposed) {
  if (proposed && initial.IsAbsolute()) return initial.GetPath();
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (!error && std::filesystem::is_directory(current, error)) return wxString::FromUTF8(current.string().c_str());
  const char* home = std::getenv("HOME");
  return home && *home ? wxString::FromUTF8(home) : wxString("/");
}

long StyleOf(EPromptKind kind) {
  switch (kind) {
    case EPromptKind::eInfo:
      return wxOK | wxICON_INFORMATION;
    case EPromptKind::eWarning:
      return wxOK | wxICON_WARNING;
    case EPromptKind::eError:
      return wxOK | wxICON_ERROR;
    case EPromptKind::eYesNo:
      return wxYES_NO | wxICON_QUESTION;
    case EPromptKind::eYesNoCancel:
      return wxYES_NO | wxCANCEL | wxICON_QUESTION;
    case EPromptKind::eOkCancel:
      return wxOK | wxCANCEL | wxICON_QUESTION;
  }
  return wxOK;
}

int AnswerOf(int result) {
  switch (result) {
    case wxID_YES:
      return eAnswerYes;
    case wxID_NO:
      return eAnswerNo;
    case wxID_CANCEL:
      return eAnswerCancel;
    default:
      return eAnswerOk;
  }
}

}  // namespace

int CWxShell::RunModal(wxDialog& dialog) { return m_runner ? m_runner(dialog) : dialog.ShowModal(); }

int CWxShell::PromptWithDefault(const std::string& caption, const std::string& text, EPromptKind kind, int unattended,
                                int defaultAnswer) {
  m_nNextDefault = defaultAnswer;  // for the box Prompt shows
  return Prompt(caption, text, kind, unattended);
}

int CWxShell::Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) {
  long style = StyleOf(kind);
  // Enter gives the answer a run without a user takes to a risky question
  // (No), or the default the caller chose.
  const int defaultAnswer = std::exchange(m_nNextDefault, 0);
  if ((defaultAnswer == eAnswerNo || (!defaultAnswer && unattended == eAnswerNo)) && (style & wxNO))
    style |= wxNO_DEFAULT;
  if (defaultAnswer == eAnswerCancel && (style & wxCANCEL)) style |= wxCANCEL_DEFAULT;
  // A box is no wider than its text, and a title longer than the box is cut
  // by the window manager: a long caption (a file's path, mostly) leaves its
  // name in the title and shows whole, wrapped, under the text.
  static constexpr size_t kTitleChars = 28;
  const SBoxCaption shown = BoxCaption(caption, kTitleChars);
  wxMessageDialog box(Owner(), ToWx(FitToScreen(text)), ToWx(shown.title), style);
  if (!shown.whole.empty()) box.SetExtendedMessage(ToWx(FitTextToBox(shown.whole, 8, 60)));
  int result = RunModal(box);
  // A box closed without a choice takes the unattended answer for questions.
  if (result == wxID_CANCEL && !(style & wxCANCEL)) return unattended;
  return AnswerOf(result);
}

std::optional<std::string> CWxShell::ChooseFile(const std::string& title, const std::string& filter, bool forSaving) {
  return ChooseFileFrom(title, filter, forSaving, {});
}

std::optional<std::string> CWxShell::ChooseFileFrom(const std::string& title, const std::string& filter,
                                                    bool forSaving, const std::string& initialPath) {
  long style = forSaving ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  const wxFileName initial(ToWx(initialPath));
  wxFileDialog dialog(Owner(), ToWx(title), ChooserFolder(initial, !initialPath.empty()),
                      initialPath.empty() ? wxString() : initial.GetFullName(),
                      filter.empty() ? wxString("*") : ToWx(filter), style);
  if (RunModal(dialog) != wxID_OK || dialog.GetPath().empty()) return std::nullopt;
  return std::string(dialog.GetPath().utf8_str());
}

std::vector<std::string> CWxShell::ChooseFiles(const std::string& title, const std::string& filter) {
  wxFileDialog dialog(Owner(), ToWx(title), ChooserFolder(wxFileName(), false), wxString(),
                      filter.empty() ? wxString("*") : ToWx(filter), wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
  std::vector<std::string> paths;
  if (RunModal(dialog) != wxID_OK) return paths;
  wxArrayString chosen;
  dialog.GetPaths(chosen);
  for (const wxString& path : chosen) paths.emplace_back(path.utf8_str());
  return paths;
}

std::optional<std::string> CWxShell::ChooseFolder(const std::string& title) { return ChooseFolderFrom(title, {}); }

std::optional<std::string> CWxShell::ChooseFolderFrom(const std::string& title, const std::string& initialFolder) {
  wxDirDialog dialog(Owner(), ToWx(title), ToWx(initialFolder), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (RunModal(dialog) != wxID_OK || dialog.GetPath().empty()) return std::nullopt;
  return std::string(dialog.GetPath().utf8_str());
}

bool CWxShell::PumpOnce() {
  if (wxTheApp) wxTheApp->Yield(true);
  return true;
}
