// A workspace with a damaged value is refused with the same words on every
// road that loads one: the folder run (through the program), the
// post-processing dialog's settings, Open and recent list, and the workspace
// configurations dialog's Open. Nothing is written from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/DlgConversionOptions.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

const char kRecentSection[] = "Post Processing Recent Workspaces";

struct SDamage {
  const char* what;
  const char* intact;   // a line of the saved workspace
  const char* damaged;  // what it becomes
  const char* cause;    // the message after "The workspace file <path> is damaged: "
};

const SDamage kDamages[] = {
    {"negative channel count", "Channels Count=2\n", "Channels Count=-5\n",
     "the value \"-5\" of \"Channels Count\" in section [Post Processing Channels] is out of range."},
    // Counts that are no whole number are no count of 0 channels.
    {"channel count NaN", "Channels Count=2\n", "Channels Count=NaN\n",
     "the value \"NaN\" of \"Channels Count\" in section [Post Processing Channels] is no whole number."},
    {"channel count abc", "Channels Count=2\n", "Channels Count=abc\n",
     "the value \"abc\" of \"Channels Count\" in section [Post Processing Channels] is no whole number."},
    {"channel count 0x1", "Channels Count=2\n", "Channels Count=0x1\n",
     "the value \"0x1\" of \"Channels Count\" in section [Post Processing Channels] is no whole number."},
    {"empty channel count", "Channels Count=2\n", "Channels Count=\n",
     "the value \"\" of \"Channels Count\" in section [Post Processing Channels] is no whole number."},
    // Every numeric key of a channel too: no value that is no number is taken.
    {"channel id abc", "Channel ID=10001\n", "Channel ID=abc\n",
     "the value \"abc\" of \"Channel ID\" in section [PP Channel 1] is no whole number."},
    {"sampling rate abc", "Sampling Rate=0.000000\n", "Sampling Rate=abc\n",
     "the value \"abc\" of \"Sampling Rate\" in section [PP Channel 1] is no number."},
    // A factor that is no number is no factor of 0 either.
    {"RMS factor abc", "RMS Factor=5.000000\n", "RMS Factor=abc\n",
     "the value \"abc\" of \"RMS Factor\" in section [PP Channel 1] is no number."},
    {"channel id inf", "Channel ID=10001\n", "Channel ID=inf\n",
     "the value \"inf\" of \"Channel ID\" in section [PP Channel 1] is no whole number."},
    {"channel id without its =", "Channel ID=10001\n", "Channel ID 10001\n",
     "the line \"Channel ID 10001\" in section [PP Channel 1] gives \"Channel ID\" no value (it has no \"=\")."},
    {"channel count of 2147483647", "Channels Count=2\n", "Channels Count=2147483647\n",
     "its \"Channels Count\" 2147483647 is above the limit of 65536 channels."},
};

// The planted workspace at path, with one line replaced.
void WriteDamagedWorkspace(const std::string& path, const std::string& out, const SDamage& d) {
  ASSERT_TRUE(planted::WriteWorkspace(path, out, "Elec1"));
  std::string text = ReadFileText(path);
  const size_t at = text.find(d.intact);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, std::string(d.intact).size(), d.damaged);
  WriteFileText(path, text);
}

void WriteRecent(const std::string& ini, const std::vector<std::string>& paths) {
  CRecentFiles recent(10);
  for (auto p = paths.rbegin(); p != paths.rend(); ++p) recent.AddToFront(*p);
  ASSERT_EQ(recent.Write(ini, kRecentSection), 1);
}

std::string Refusal(const std::string& path, const SDamage& d) {
  return "The workspace file " + path + " is damaged: " + d.cause;
}

TEST(DamagedWorkspace, TheFolderRunRefusesItByNameAndWritesNothing) {
  for (const SDamage& d : kDamages) {
    SCOPED_TRACE(d.what);
    CScopedProgramHome home;
    CTempDir in, out;
    planted::WriteRecording(in.File("rec.map"), {1200}, 8);
    WriteDamagedWorkspace(home.File("job.ini"), out.Path(), d);
    WriteRecent(home.File("Sorvale.ini"), {home.File("job.ini")});
    const SProgramRun run = RunProgram(SorvaleBinary(), {in.Path() + "/"}, {{"SORVALE_HOME", home.Path()}}, 60);
    EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
    EXPECT_NE(run.out.find(Refusal(home.File("job.ini"), d) + "\n"), std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
  }
}

// The intact workspace runs: the refusal above comes of the damage alone. A
// UTF-8 byte order mark before the workspace's and the settings' first
// section (an editor's) is no part of the section's name.
TEST(DamagedWorkspace, TheIntactCopyRuns) {
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.size());
    CScopedProgramHome home;
    CTempDir in, out;
    planted::WriteRecording(in.File("rec.map"), {1200}, 8);
    ASSERT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
    WriteRecent(home.File("Sorvale.ini"), {home.File("job.ini")});
    for (const char* name : {"job.ini", "Sorvale.ini"}) WriteFileText(home.File(name), mark + ReadFileText(home.File(name)));
    const SProgramRun run = RunProgram(SorvaleBinary(), {in.Path() + "/"}, {{"SORVALE_HOME", home.Path()}}, 60);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(FileExists(out.File("recPost.map")));
  }
}

// A damaged count of recent workspaces in the program's settings is named
// with its file; the run does not go on without the workspace.
TEST(DamagedWorkspace, TheFolderRunNamesADamagedRecentCount) {
  for (const char* bad : {"nan", "-1", "2147483647"}) {
    SCOPED_TRACE(bad);
    CScopedProgramHome home;
    CTempDir in, out;
    planted::WriteRecording(in.File("rec.map"), {1200}, 8);
    ASSERT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
    WriteRecent(home.File("Sorvale.ini"), {home.File("job.ini")});
    std::string settings = ReadFileText(home.File("Sorvale.ini"));
    const std::string count = "Recent Files Count=10";
    ASSERT_NE(settings.find(count), std::string::npos) << settings;
    settings.replace(settings.find(count), count.size(), std::string("Recent Files Count=") + bad);
    WriteFileText(home.File("Sorvale.ini"), settings);
    const SProgramRun run = RunProgram(SorvaleBinary(), {in.Path() + "/"}, {{"SORVALE_HOME", home.Path()}}, 60);
    EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
    EXPECT_NE(run.out.find("The settings file " + home.File("Sorvale.ini") +
                           " is damaged: the value \"" + bad + "\" of \"Recent Files Count\""),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
  }
}

struct SDialogs {
  CScopedProgramHome home;
  CTempDir in, out;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
};

TEST(DamagedWorkspace, ThePostProcessingDialogRefusesItOnEveryRoad) {
  for (const SDamage& d : kDamages) {
    SCOPED_TRACE(d.what);
    SDialogs f;
    planted::WriteRecording(f.in.File("rec.map"), {1200}, 8);
    ASSERT_TRUE(planted::WriteWorkspace(f.home.File("job.ini"), f.out.Path(), "Elec1"));
    const std::string bad = f.home.File("bad.ini");
    WriteDamagedWorkspace(bad, f.out.Path(), d);
    const std::string badBefore = ReadFileText(bad);

    // The most recent workspace, loaded with the settings: dropped from the list, not used.
    WriteRecent(f.home.File("Sorvale.ini"), {bad, f.home.File("job.ini")});
    CDlgPostProcessing dlg(f.loop, f.in.Path());
    dlg.LoadSettings(f.home.File("Sorvale.ini"));
    ASSERT_EQ(f.shell.prompts.size(), 1u);
    EXPECT_EQ(f.shell.prompts[0].text, Refusal(bad, d));
    EXPECT_EQ(dlg.Workspace().GetPath(), "");
    EXPECT_EQ(dlg.RecentWorkspaces(), std::vector<std::string>{f.home.File("job.ini")});

    // Open: the workspace in use stays.
    dlg.OpenWorkspace(f.home.File("job.ini"));
    ASSERT_EQ(f.shell.prompts.size(), 1u) << f.shell.prompts.back().text;
    dlg.OpenWorkspace(bad);
    ASSERT_EQ(f.shell.prompts.size(), 2u);
    EXPECT_EQ(f.shell.prompts[1].text, Refusal(bad, d));
    EXPECT_EQ(dlg.Workspace().GetPath(), f.home.File("job.ini"));

    // The recent list: the entry leaves it.
    WriteRecent(f.home.File("Sorvale.ini"), {f.home.File("job.ini"), bad});
    CDlgPostProcessing again(f.loop, f.in.Path());
    again.LoadSettings(f.home.File("Sorvale.ini"));
    ASSERT_EQ(again.RecentWorkspaces().size(), 2u);
    again.SelectRecentWorkspace(1);
    ASSERT_EQ(f.shell.prompts.size(), 3u);
    EXPECT_EQ(f.shell.prompts[2].text, Refusal(bad, d));
    EXPECT_EQ(again.Workspace().GetPath(), f.home.File("job.ini"));
    EXPECT_EQ(again.RecentWorkspaces(), std::vector<std::string>{f.home.File("job.ini")});
    EXPECT_EQ(ReadFileText(bad), badBefore);
  }
}

TEST(DamagedWorkspace, TheConfigurationsDialogsOpenRefusesIt) {
  for (const SDamage& d : kDamages) {
    SCOPED_TRACE(d.what);
    SDialogs f;
    ASSERT_TRUE(planted::WriteWorkspace(f.home.File("job.ini"), f.out.Path(), "Elec1"));
    WriteRecent(f.home.File("Sorvale.ini"), {f.home.File("job.ini")});
    const std::string bad = f.home.File("bad.ini");
    WriteDamagedWorkspace(bad, f.out.Path(), d);
    CDlgConversionOptions dlg(f.loop);
    dlg.LoadRecentWorkspace(f.home.File("Sorvale.ini"));
    dlg.OnInitDialog();
    f.shell.QueueChoice(bad);
    dlg.ExecuteCommand(CDlgConversionOptions::kOpen);
    ASSERT_EQ(f.shell.prompts.size(), 1u);
    EXPECT_EQ(f.shell.prompts[0].text, Refusal(bad, d));
    EXPECT_EQ(dlg.GetTemplatePathText(), f.home.File("job.ini"));
  }
}

}  // namespace
