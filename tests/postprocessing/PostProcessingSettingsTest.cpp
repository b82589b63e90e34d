// The post-processing dialog's settings save (after Channel Properties' OK,
// before Edit Template, and on close) meeting each fault on the workspace file: a full disk, a
// read-only folder, a folder in its place, an I/O error. The message names
// the workspace and the cause, the dialog keeps its edits and stays open
// until the user lets them go, and the files stay as they were; once the
// fault is gone, closing writes the edits.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/FileCause.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/DlgConversionOptions.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/CallFailures.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"

namespace {

const char kTestName[] = "PostProcessingSettings.AFailedSaveIsNamedAndTheDialogKeepsItsEdits";
const char kChildHome[] = "SORVALE_SETTINGS_TEST_HOME";
const char kChildWorkspace[] = "SORVALE_SETTINGS_TEST_WORKSPACE";

// A folder with a recording and its list, and a workspace for it, the most
// recent one of the program settings in home.
void MakeFolder(const std::string& home, const std::string& workspace) {
  std::filesystem::create_directory(home + "/in");
  planted::WriteRecording(home + "/in/rec.map", {1200}, 8);
  WriteFileText(home + "/in/job.lsm", "rec.map\n");
  ASSERT_TRUE(planted::WriteWorkspace(workspace, home + "/out", "Elec1"));
  CRecentFiles recent(10);
  recent.AddToFront(workspace);
  ASSERT_EQ(recent.Write(home + "/Sorvale.ini", "Post Processing Recent Workspaces"), 1);
}

float DeadTimeIn(const CConversionWorkspace& w) {
  return w.GetChannelParams(w.FindChannelParams(planted::kSource)).GetParams().fDeadTime;
}

// The dialog on the folder and its workspace, whose Channel Properties' OK
// sets the dead time of the one channel to 0.75 and saves the settings.
struct SEditingDialog {
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing dlg;

  explicit SEditingDialog(const std::string& home) : dlg(loop, home + "/in") {
    dlg.LoadSettings(home + "/Sorvale.ini");
    dlg.OnInitDialog();
    dlg.SetPropertiesRunner([](std::vector<CPostProcessingChannel*>& rows, SPostProcessingParams&, bool&) {
      SPostProcessingParams p = rows.front()->GetParams();
      p.fDeadTime = 0.75f;
      rows.front()->SetParams(p);
      return true;
    });
  }
  void EditAndSave() {
    dlg.SetChannelItem(0, true, true);
    dlg.OnCommand(postdlg::kProperties);
  }
};

// Nothing being written is left in the folder: no hidden file.
void ExpectNoHiddenFileIn(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// The dialog on the folder: the fault comes after the workspace is loaded,
// Channel Properties' OK changes the dead time and saves; mend takes the
// fault away.
void SaveMeetsTheFault(const std::string& home, const std::string& workspace, const std::string& cause,
                       const std::function<void()>& fault, const std::function<void()>& mend) {
  SEditingDialog editing(home);
  CScriptedShell& shell = editing.shell;
  CDlgPostProcessing& dlg = editing.dlg;
  ASSERT_EQ(dlg.Workspace().GetPath(), workspace);
  ASSERT_EQ(dlg.ChannelItems().size(), 1u);
  const std::string settingsBefore = ReadFileText(home + "/Sorvale.ini");
  const std::string workspaceBefore = ReadFileText(workspace);
  fault();

  editing.EditAndSave();
  const std::string failure = "The workspace could not be written to " + workspace + ": " + cause;
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Error");
  EXPECT_EQ(shell.prompts[0].text, failure);
  EXPECT_EQ(DeadTimeIn(dlg.Workspace()), 0.75f);
  EXPECT_EQ(ReadFileText(home + "/Sorvale.ini"), settingsBefore);
  const auto unchanged = [&] {
    return !std::filesystem::is_regular_file(workspace) || ReadFileText(workspace) == workspaceBefore;
  };
  EXPECT_TRUE(unchanged());
  ExpectNoHiddenFileIn(std::filesystem::path(workspace).parent_path().string());

  // Edit Template works on the file: it does not open on one without the edits.
  bool configured = false;
  RegisterDialogRunner(typeid(CDlgConversionOptions), [&](CDialog&) { configured = true; });
  dlg.OnCommand(postdlg::kEditTemplate);
  UnregisterDialogRunner(typeid(CDlgConversionOptions));
  EXPECT_FALSE(configured);
  ASSERT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(shell.prompts[1].text, failure);
  EXPECT_EQ(DeadTimeIn(dlg.Workspace()), 0.75f);

  // Closing says so again and asks; the answer No keeps the window and its edits.
  shell.QueueAnswer(eAnswerNo);
  dlg.ExecuteCommand(IDCANCEL);
  ASSERT_EQ(shell.prompts.size(), 4u);
  EXPECT_EQ(shell.prompts[2].text, failure);
  EXPECT_EQ(shell.prompts[3].kind, EPromptKind::eYesNo);
  EXPECT_NE(dlg.GetResult(), IDCANCEL);
  EXPECT_TRUE(unchanged());

  mend();
  dlg.ExecuteCommand(IDCANCEL);
  EXPECT_EQ(shell.prompts.size(), 4u);
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
  CConversionWorkspace saved;
  saved.SetPath(workspace);
  ASSERT_EQ(saved.Load(), 1);
  EXPECT_EQ(DeadTimeIn(saved), 0.75f);
}

std::string CauseOf(int error) { return GetFileExceptionText(FileCauseFromErrno(error)); }

TEST(PostProcessingSettings, AFailedSaveIsNamedAndTheDialogKeepsItsEdits) {
  // The I/O error's road: this test again, in a program the write shim is preloaded into.
  if (const char* home = std::getenv(kChildHome)) {
    const std::string workspace = std::getenv(kChildWorkspace);
    SaveMeetsTheFault(
        home, workspace, CauseOf(EIO), [] { ::setenv("SORVALE_FAIL_WRITES_OF", ".job.ini.", 1); },
        [] { ::unsetenv("SORVALE_FAIL_WRITES_OF"); });
    return;
  }

  {
    SCOPED_TRACE("disk full");
    CTempDir home;
    CScopedTmpfs disk(256 * 1024, false);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
    const std::string workspace = disk.Path() + "/job.ini";
    MakeFolder(home.Path(), workspace);
    const std::string filler = disk.Path() + "/filler";
    SaveMeetsTheFault(
        home.Path(), workspace, CauseOf(ENOSPC),
        [&] {
          std::ofstream out(filler, std::ios::binary);
          const std::string chunk(4096, 'x');
          while (out.write(chunk.data(), chunk.size())) {
          }
        },
        [&] { std::filesystem::remove(filler); });
  }
  {
    SCOPED_TRACE("read-only folder");
    CTempDir home;
    CScopedTmpfs folder(256 * 1024, false);
    if (!folder.Mounted()) GTEST_SKIP() << folder.Problem();
    const std::string workspace = folder.Path() + "/job.ini";
    MakeFolder(home.Path(), workspace);
    SaveMeetsTheFault(
        home.Path(), workspace, CauseOf(EROFS), [&] { ASSERT_TRUE(folder.SetReadOnly(true)); },
        [&] { ASSERT_TRUE(folder.SetReadOnly(false)); });
  }
  {
    SCOPED_TRACE("folder in the way");
    CTempDir home;
    const std::string workspace = home.File("job.ini");
    MakeFolder(home.Path(), workspace);
    // The file is replaced by a folder once the dialog loaded it.
    SaveMeetsTheFault(
        home.Path(), workspace, CauseOf(EISDIR),
        [&] {
          std::filesystem::remove(workspace);
          std::filesystem::create_directory(workspace);
        },
        [&] { std::filesystem::remove(workspace); });
  }
  {
    SCOPED_TRACE("I/O error");
    CTempDir home;
    const std::string workspace = home.File("job.ini");
    MakeFolder(home.Path(), workspace);  // written under a hidden name beside it, ".job.ini.XXXXXX"
    char self[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const SProgramRun run = RunProgram(
        self, {std::string("--gtest_filter=") + kTestName},
        {{"LD_PRELOAD", WriteFailureLibrary()}, {kChildHome, home.Path()}, {kChildWorkspace, workspace}}, 60);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
  }
}

constexpr int kShownInTheChild = 0;  // the planted workspace has no key: 1

// The dialog's save in a child of this test, the call shim preloaded, and
// its close, which saves again: each message shown goes to standard output
// as "prompt: <text>".
TEST(FailedOutputsTable, DISABLED_WorkspaceSaveInAChild) {
  const char* home = std::getenv(kChildHome);
  if (!home) GTEST_SKIP() << "run by FailedOutputsTable.TheWorkspaceIsWhollyNewOrWhollyEarlier";
  SEditingDialog editing(home);
  // The dialog's own key goes into the same file.
  editing.dlg.SetShowSegmentation(kShownInTheChild);
  editing.EditAndSave();
  editing.dlg.ExecuteCommand(IDCANCEL);
  for (const CScriptedShell::SPrompt& prompt : editing.shell.prompts) std::printf("prompt: %s\n", prompt.text.c_str());
}

// The workspace saved (and saved again as the dialog closes) with each
// rename, fdatasync and fsync in its folder failing in turn, alone or with
// every one after it: it is after the save the earlier file byte for byte or
// the new one whole, a failure is a message naming the workspace and its
// cause, and nothing hidden is left. A workspace that took its name while
// its folder could not be synced is saved: the message says so with the
// folder's cause, and closing the dialog asks nothing.
TEST(FailedOutputsTable, TheWorkspaceIsWhollyNewOrWhollyEarlier) {
  CTempDir home;
  const std::string folder = home.File("workspaces");
  const std::string workspace = folder + "/job.ini";
  std::filesystem::create_directory(folder);
  MakeFolder(home.Path(), workspace);
  const std::string earlier = ReadFileText(workspace);
  const std::string failedPrompt = "prompt: The workspace could not be written to " + workspace + ": ";
  callfailure::EachInTurn(folder, home.File("mark"), [&](callfailure::SFault& fault) {
    SCOPED_TRACE(fault.Name());
    callfailure::LayOut(folder, {{"job.ini", earlier}});
    std::map<std::string, std::string> env = fault.env;
    env[kChildHome] = home.Path();
    const SProgramRun child = callfailure::RunTestInChild("FailedOutputsTable.DISABLED_WorkspaceSaveInAChild", env);
    ASSERT_FALSE(child.timedOut);
    ASSERT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out << child.err;
    ExpectNoHiddenFileIn(folder);
    const bool wasEarlier = ReadFileText(workspace) == earlier;
    if (!wasEarlier) {
      CConversionWorkspace saved;
      saved.SetPath(workspace);
      ASSERT_EQ(saved.Load(), 1);
      EXPECT_EQ(DeadTimeIn(saved), 0.75f);
      EXPECT_EQ(GetPrivateProfileInt("Post Processing Output", "ShowSpikes", -1, workspace), kShownInTheChild);
    }
    if (!fault.Reached()) {
      EXPECT_FALSE(wasEarlier);
      EXPECT_EQ(child.out.find("prompt: "), std::string::npos) << child.out;
      return;
    }
    // Each save says what it met: a failed rename or data sync keeps the
    // earlier file, with its cause; a failed sync of the folder comes after
    // the new one took its name, and the message says it is written, with
    // the folder's cause. Closing asks only after a save that failed.
    const std::string failed = failedPrompt + GetFileExceptionText(FileCauseFromErrno(EIO));
    const std::string written =
        "prompt: The workspace was written to " + workspace + ", but its folder could not be put on the disk (" +
        FileCauseClause(FileCauseFromErrno(EIO)) + "): the file is whole under its name, which a power loss may undo.";
    std::vector<std::string> prompts;
    for (size_t at = child.out.find("prompt: "); at != std::string::npos; at = child.out.find("prompt: ", at + 1))
      prompts.push_back(child.out.substr(at, child.out.find('\n', at) - at));
    ASSERT_FALSE(prompts.empty()) << child.out;
    for (size_t i = 0; i < prompts.size(); ++i) {
      if (prompts[i] == "prompt: The settings were not saved. Close the window and lose the changes?")
        EXPECT_TRUE(i > 0 && prompts[i - 1] == failed) << child.out;
      else
        EXPECT_TRUE(prompts[i] == failed || prompts[i] == written) << prompts[i];
    }
  });
}

}  // namespace
