#include "postprocessing/FolderPostProcessing.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "platform/FileChecks.h"
#include "platform/FormatText.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellServices.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/PostProcessingRun.h"
#include "postprocessing/RecentFiles.h"
#include "recording/ListFile.h"

namespace {

const char kCaption[] = "Post Processing";
const char kRecentSection[] = "Post Processing Recent Workspaces";

std::vector<std::string> SortedFiles(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string path = entry.path().string();
    for (const std::string& e : extensions)
      if (EqualsNoCase(ExtensionOf(path), e)) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool Fail(IShellServices& shell, const std::string& text) {
  shell.Prompt(kCaption, text, EPromptKind::eError, eAnswerOk);
  return false;
}

// The workspace the post-processing dialog would load: the first recent one
// whose file still exists.
bool LoadRecentWorkspace(CConversionWorkspace& w, IShellServices& shell) {
  CRecentFiles recent(10);
  if (!recent.Read(ProgramFilePath("Sorvale.ini"), kRecentSection) && !recent.GetReadError().empty())
    return Fail(shell, recent.GetReadError());
  std::string missing;
  for (int i = 0; i < recent.GetCount(); ++i) {
    std::error_code ec;
    if (recent.GetAt(i).empty()) continue;
    if (!std::filesystem::exists(recent.GetAt(i), ec)) {
      if (missing.empty()) missing = recent.GetAt(i);
      continue;
    }
    w.SetPath(recent.GetAt(i));
    if (w.Load()) return true;
    return Fail(shell, w.GetLoadError());
  }
  if (!missing.empty())
    return Fail(shell, FormatText("(%s)The workspace cannot be read: the file does not exist.", missing.c_str()));
  return true;  // no workspace: the defaults of a new one
}

}  // namespace

std::vector<std::string> FolderMapFiles(const std::string& folder) {
  const std::vector<std::string> lists = SortedFiles(folder, {".lsm"});
  if (lists.empty()) return SortedFiles(folder, {".map", ".mpx"});
  std::vector<std::string> files;
  for (const std::string& entry : ReadListFile(lists.front()).entries) {
    if (!EqualsNoCase(ExtensionOf(entry), ".map")) continue;
    std::error_code ec;
    const std::string inFolder = ListEntryInListFolder(lists.front(), entry);
    if (std::filesystem::is_regular_file(inFolder, ec)) files.push_back(inFolder);
    else if (std::filesystem::is_regular_file(entry, ec)) files.push_back(entry);
  }
  return files;
}

int RunFolderPostProcessing(const std::string& folder, IShellServices& shell) {
  if (!DirectoryExists(folder)) return Fail(shell, FormatText("The input folder <%s> does not exist.", folder.c_str())), 1;
  CConversionWorkspace workspace;
  if (!LoadRecentWorkspace(workspace, shell)) return 1;
  workspace.SetInputFolder(folder);

  const std::vector<std::string> files = FolderMapFiles(folder);
  if (files.empty()) return Fail(shell, FormatText("No map files found in the folder <%s>.", folder.c_str())), 1;
  // The rows come from the recordings that can be read; the others are
  // named by the run, which leaves them out.
  CChannelRows rows(workspace);
  for (const std::string& file : files) rows.ReadMapChannels(file);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  bool mismatch = false;
  CompareTemplate(rows, ConvertLogPath(), local, mismatch);
  if (mismatch)
    return Fail(shell, FormatText("The workspace %s does not match the recordings: see %s.",
                                  workspace.GetPath().c_str(), ConvertLogPath().c_str())), 1;

  CPostProcessingRun run(workspace, rows, shell);
  run.SetCheckedFiles(files);
  run.SetShowSegmentation(0);
  // Failures the start showed in its own box are not told again.
  const auto tellFailures = [&] {
    const std::vector<std::string>& failures = run.GetFailures();
    for (size_t i = run.GetPromptedFailureCount(); i < failures.size(); ++i) Fail(shell, failures[i]);
  };
  if (!run.OnStartStop()) return tellFailures(), 1;
  // As in the window, the run goes on past a recording that fails.
  run.RunToEnd();
  if (!run.GetFailure().empty()) return tellFailures(), 1;
  // Every recording must have given every output asked for.
  std::error_code ec;
  const std::pair<int, const char*> outputs[] = {
      {workspace.GetSaveAsMap(), ".map"}, {workspace.GetSaveAsPlx(), ".plx"}};
  for (const std::string& file : run.GetPlayedFiles()) {
    for (const auto& [enabled, extension] : outputs) {
      const std::string output =
          JoinPath(workspace.GetOutputFolder(), WithoutExtension(FileNameOfPath(file)) + "Post" + extension);
      if (enabled && !std::filesystem::is_regular_file(output, ec))
        return Fail(shell, FormatText("The output <%s> was not written.", output.c_str())), 1;
    }
  }
  shell.ReportLine(FormatText("Post Processing: %zu recordings written to %s", run.GetPlayedFiles().size(),
                              workspace.GetOutputFolder().c_str()));
  return 0;
}
