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
#include "postprocessing/PlayedRecordings.h"
#include "postprocessing/PostProcessingRun.h"
#include "postprocessing/RecentFiles.h"
#include "postprocessing/SourceMapFiles.h"

namespace {

const char kRecentSection[] = "Post Processing Recent Workspaces";

// A failure is a report line, on standard output as every batch line.
bool Fail(IShellServices& shell, const std::string& text) {
  shell.ReportLine(text);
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
    if (!w.Load()) return Fail(shell, w.GetLoadError());
    w.ReportLoadNote(shell);
    return true;
  }
  if (!missing.empty())
    return Fail(shell, FormatText("(%s)The workspace cannot be read: the file does not exist.", missing.c_str()));
  return true;  // no workspace: the defaults of a new one
}

}  // namespace

int RunFolderPostProcessing(const std::string& given, IShellServices& shell) {
  // The folder as the dialog names it: without the '/' that ends the command line.
  std::string folder = given;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (const std::string problem = FolderProblem(folder); !problem.empty())
    return Fail(shell, FormatText("The input folder <%s> %s.", folder.c_str(), problem.c_str())), 1;
  CConversionWorkspace workspace;
  if (!LoadRecentWorkspace(workspace, shell)) return 1;
  workspace.SetInputFolder(folder);

  // The recordings the dialog would offer on the folder.
  const std::vector<std::string> lists = SourceListFiles(folder);
  const std::string list = lists.empty() ? std::string() : JoinPath(folder, lists.front());
  const std::vector<std::string> files = SourceMapFiles(folder, list);
  if (files.empty()) {
    // The list's lines that can name no file and its entries that cannot be
    // found are named, as the dialog names them (else the run names them).
    if (!list.empty()) {
      for (const std::string& line : RefusedListLines(list)) Fail(shell, line);
      for (const std::string& entry : UnfoundListEntries(list)) Fail(shell, UnfoundEntryText(entry));
    }
    return Fail(shell, NoMapFilesText(folder, list)), 1;
  }
  // The rows and the workspace's comparison come from the recordings that
  // can be played; the others are named by the run, which leaves them out.
  CChannelRows rows(workspace);
  for (const std::string& file : CPlayedRecordings(files).Playable()) rows.ReadMapChannels(file);
  bool mismatch = false;
  CompareTemplateNow(rows, mismatch);
  if (mismatch) return Fail(shell, TemplateMismatchText(workspace.GetPath())), 1;

  CPostProcessingRun run(workspace, rows, shell);
  // The list is the run's input, as in the window: no output replaces it.
  run.SetSourceList(list);
  // A list's entries that cannot be found are named by the run too.
  run.SetCheckedFiles(list.empty() ? files : ReadListFileMapEntries(list));
  run.SetShowSegmentation(0);
  // Every failure has its line, those the start showed in its own box too.
  const auto tellFailures = [&] {
    for (const std::string& failure : run.GetFailures()) Fail(shell, failure);
  };
  if (!run.OnStartStop()) return tellFailures(), 1;
  // As in the window, the run goes on past a recording that fails.
  run.RunToEnd();
  if (!run.GetFailure().empty()) return tellFailures(), 1;
  // Every recording must have given every output asked for.
  std::error_code ec;
  const std::pair<int, EOutputFormat> outputs[] = {{workspace.GetSaveAsMap(), EOutputFormat::eMap},
                                                   {workspace.GetSaveAsPlx(), EOutputFormat::ePlexon}};
  for (const std::string& file : run.GetPlayedFiles()) {
    for (const auto& [enabled, format] : outputs) {
      const std::string output = PostProcessingOutputPath(workspace.GetOutputFolder(), file, format);
      if (enabled && !std::filesystem::is_regular_file(output, ec))
        return Fail(shell, FormatText("The output <%s> was not written.", output.c_str())), 1;
    }
  }
  shell.ReportLine(FormatText("Post Processing: %zu recordings written to %s", run.GetPlayedFiles().size(),
                              workspace.GetOutputFolder().c_str()));
  return 0;
}
