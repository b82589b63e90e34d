// libFuzzer target: post-processing of a hostile recording with hostile
// settings. The input holds up to four parts (fuzzing::kPartMarker between
// them): a map file, a workspace, the folder's list file and the program's
// "Sorvale.ini". The folder is post-processed unattended with the workspace
// as the most recent one: the list parser, the channel rows, the template
// check, then the list-file source, continuous-digital and RMS detection,
// tagging, the sorter and the writer sink, run to their end. The dialog then
// loads the same settings. Whatever the bytes, the run ends with a status.
//
// A raw map file is a valid input (the other parts empty: the defaults of a
// new workspace).

#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/FolderPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "recording/RecordFile.h"

namespace {

// Output files are bounded like a small disk.
constexpr rlim_t kOutputLimit = 8 << 20;

// The list's lines that name files of the work folder only (a list naming
// devices or other folders reads what the machine holds, not the input).
std::string ListText(const std::string& text) {
  std::string list;
  for (char c : text)
    if (c != '/') list += c;
  return list;
}

// The workspace as the user keeps it, its outputs sent to the work folder;
// one that does not load is kept as it is (the run refuses it).
std::string WriteWorkspace(const std::string& text, const std::string& outputFolder) {
  const std::string path = fuzzing::ProgramFolder() + "job.ini";
  FUZZ_CHECK(fuzzing::WriteFile(path, text));
  CConversionWorkspace workspace;
  workspace.SetPath(path);
  if (workspace.Load() == 1) {
    workspace.SetOutputFolder(outputFolder);
    FUZZ_CHECK(workspace.Save() == 1);
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitOutputFiles(kOutputLimit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::IgnoreOutputLimitSignal();
  const std::vector<std::string> parts = fuzzing::SplitParts(data, size, 4);
  // Every other input with every reader's window moved at every read.
  CWindowMovesAtEveryRead moving(size % 2 == 1);
  const std::string folder = fuzzing::WorkFolder() + "/in";
  fuzzing::ClearWorkFolder();
  fuzzing::ClearProgramFolder();
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(fuzzing::WorkFolder() + "/out");
  FUZZ_CHECK(fuzzing::WriteFile(folder + "/rec.map", parts[0]));
  if (!parts[2].empty()) FUZZ_CHECK(fuzzing::WriteFile(folder + "/rec.lsm", ListText(parts[2])));

  const std::string ini = fuzzing::ProgramFolder() + "Sorvale.ini";
  FUZZ_CHECK(fuzzing::WriteFile(ini, parts[3]));
  if (!parts[1].empty()) {
    CRecentFiles recent(10);
    recent.AddToFront(WriteWorkspace(parts[1], fuzzing::WorkFolder() + "/out"));
    (void)recent.Write(ini, "Post Processing Recent Workspaces");
  }

  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);
  const int status = RunFolderPostProcessing(folder, shell);
  FUZZ_CHECK(status == 0 || status == 1);
  if (status == 1) FUZZ_CHECK(shell.prompts + shell.reports > 0);  // a failure is told

  CHeadlessEventLoop loop;
  CDlgPostProcessing dialog(loop, folder);
  dialog.LoadSettings(ini);
  return 0;
}
