// The post-processing dialog's runs over folders of small recordings, without
// a display: what it shows of the statistics, and what it says when a
// recording cannot be played or there is none.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The dialog on a folder, with the most recent workspace writing to a folder of its own.
struct SDialogOnFolder {
  CScopedProgramHome home;
  CTempDir in, out;
  CManualClock clock;
  CScopedClock scopedClock{clock};
  CHeadlessEventLoop loop{clock};
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  std::unique_ptr<CDlgPostProcessing> dlg;

  // Makes the workspace (write it to the path given) and opens the dialog.
  template <typename WriteWorkspace>
  void Open(WriteWorkspace write) {
    ASSERT_TRUE(write(home.File("job.ini"), out.Path()));
    CRecentFiles recent(10);
    recent.AddToFront(home.File("job.ini"));
    ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
    dlg = std::make_unique<CDlgPostProcessing>(loop, in.Path());
    dlg->LoadSettings(home.File("Sorvale.ini"));
    dlg->OnInitDialog();
    dlg->SetShowSegmentation(0);
  }
  // Start, then the timer until the run has ended; false when it never does.
  bool Run() {
    dlg->OnCommand(postdlg::kStartStop);
    for (int i = 0; i < 10000 && dlg->IsRunning(); ++i) loop.RunFor(100);
    return !dlg->IsRunning();
  }
};

bool RmsWorkspace(const std::string& path, const std::string& out) {
  return planted::WriteWorkspace(path, out, "Elec1");
}

// After a run the statistics of the first channel that reported are shown:
// an RMS channel's spikes, all unsorted; a segmented channel's spikes by the
// online detection that marked them.
TEST(PostProcessingDialogRun, TheStatisticsOfTheDetectedChannelAreShownAfterTheRun) {
  struct SCase {
    const char* what;
    bool online;
    Rows rows;
  };
  // 80 blocks of 250 samples: spikes at 500, 1500, ..., 19500, the units in turn.
  const SCase cases[] = {
      {"RMS", false, {{"Channel Name", "Elec1_s"}, {"Potential Spikes", "4"}, {"Potential Unsorted Spikes", "4"}}},
      {"online detections",
       true,
       {{"Channel Name", "Elec1_s"},
        {"Potential Spikes", "20"},
        {"Matched As Det1", "7"},
        {"Matched As Det2", "7"},
        {"Matched As Det3", "6"},
        {"Potential Unsorted Spikes", "0"}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SDialogOnFolder f;
    if (c.online) {
      planted::WriteThreeUnitRecording(f.in.File("rec.map"), 80);
      WriteFileText(f.in.File("job.lsm"), "rec.map\n");
      f.Open(planted::WriteThreeUnitWorkspace);
    } else {
      planted::WriteRecording(f.in.File("rec.map"), {1200, 2249, 3333, 4800}, 24);
      WriteFileText(f.in.File("job.lsm"), "rec.map\n");
      f.Open(RmsWorkspace);
    }
    ASSERT_TRUE(f.Run());
    for (const auto& p : f.shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;
    EXPECT_EQ(f.dlg->StatisticsChannels(), std::vector<std::string>{"Elec1_s"});
    EXPECT_EQ(f.dlg->GetStatisticsChannel(), "Elec1_s");
    EXPECT_EQ(f.dlg->StatisticsRows(), c.rows);
  }
}

// A recording of the list whose channels differ from the first one's is
// left out and named once when the run ends; the others are written whole.
TEST(PostProcessingDialogRun, AListedRecordingWithOtherChannelsIsNamedAndLeftOut) {
  SDialogOnFolder f;
  const std::vector<uint32_t> spikes = {1200, 2249, 3333, 4800};
  planted::WriteRecording(f.in.File("a.map"), spikes, 24);
  planted::WriteRecording(f.in.File("b.map"), spikes, 24, {2249});  // a digital channel besides
  planted::WriteRecording(f.in.File("c.map"), spikes, 24);
  WriteFileText(f.in.File("job.lsm"), "a.map\nb.map\nc.map\n");
  f.Open(RmsWorkspace);
  ASSERT_TRUE(f.Run());
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_EQ(f.shell.prompts[0].caption, "Post Processing");
  EXPECT_EQ(
      f.shell.prompts[0].text.rfind(
          "(" + f.in.File("b.map") + ")Not processed: its channels differ from those of " + f.in.File("a.map"), 0),
      0u)
      << f.shell.prompts[0].text;
  EXPECT_EQ(f.shell.prompts[0].text.find('\n'), std::string::npos) << f.shell.prompts[0].text;
  EXPECT_FALSE(FileExists(f.out.File("bPost.map")));
  for (const std::string name : {"a", "c"}) {
    SCOPED_TRACE(name);
    size_t continuous = 0;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File(name + "Post.map")))
      if (b.id == planted::kSource) continuous += b.samples.size();
    EXPECT_EQ(continuous, 24u * planted::kBlock);
  }
}

// Outputs of a folder, sorted, removed once listed.
std::vector<std::string> TakeOutputs(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) std::filesystem::remove(JoinPath(folder, name));
  return names;
}

// The dialog and a folder run from the command line take the same
// recordings: a folder without a list file gives both its own map files, and
// a folder that offers none is refused by both in the same words, which say
// when a list file names nothing that can be processed.
TEST(PostProcessingDialogRun, TheWindowAndTheCommandLineTakeTheSameRecordings) {
  struct SCase {
    const char* what;
    std::vector<std::string> recordings;  // made in the folder
    std::string list;                     // job.lsm, when not empty
    std::vector<std::string> outputs;     // empty: refused with refusal
    std::string refusal;                  // after "No map files found in the folder <in>"
  };
  const SCase cases[] = {
      {"no list file", {"a.map", "b.map"}, "", {"aPost.map", "aPost.plx", "bPost.map", "bPost.plx", "iPost.lsm"}},
      {"no recording", {}, "", {}, "."},
      {"a list naming nothing that can be processed",
       {"rec.map"},
       "missing.map\nrec.mpx\n",
       {},
       ": its list file job.lsm names no .map file that can be found."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SDialogOnFolder f;
    for (const std::string& name : c.recordings) planted::WriteRecording(f.in.File(name), {1200, 2249}, 24);
    WriteFileText(f.in.File("notes.txt"), "not a recording");
    if (!c.list.empty()) WriteFileText(f.in.File("job.lsm"), c.list);
    f.Open(RmsWorkspace);
    std::vector<std::string> offered;
    for (const std::string& path : f.dlg->SourceMapPaths()) offered.push_back(FileNameOfPath(path));
    EXPECT_EQ(offered, c.outputs.empty() ? std::vector<std::string>{} : c.recordings);
    const std::string refusal = "No map files found in the folder <" + f.in.Path() + ">" + c.refusal;

    // The window.
    EXPECT_TRUE(f.Run());
    if (c.outputs.empty()) {
      ASSERT_EQ(f.shell.prompts.size(), 1u);
      EXPECT_EQ(f.shell.prompts[0].text, refusal);
    } else {
      for (const auto& p : f.shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;
    }
    EXPECT_EQ(TakeOutputs(f.out.Path()), c.outputs);

    // The command line, without a display.
    const SProgramRun run = RunProgram(SorvaleBinary(), {f.in.Path() + "/"},
                                       {{"SORVALE_HOME", f.home.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 60);
    EXPECT_EQ(run.exitCode, c.outputs.empty() ? 1 : 0) << run.err;
    if (c.outputs.empty()) EXPECT_NE(run.err.find(refusal + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(TakeOutputs(f.out.Path()), c.outputs);
  }
}

// Start with every recording unchecked says so, and nothing runs.
TEST(PostProcessingDialogRun, StartWithNothingCheckedSaysSo) {
  SDialogOnFolder f;
  planted::WriteRecording(f.in.File("rec.map"), {1200}, 8);
  WriteFileText(f.in.File("job.lsm"), "rec.map\n");
  f.Open(RmsWorkspace);
  ASSERT_EQ(f.dlg->FileItems().size(), 1u);
  f.dlg->SetFileItem(0, false, false);
  f.dlg->OnCommand(postdlg::kStartStop);
  EXPECT_FALSE(f.dlg->IsRunning());
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_EQ(f.shell.prompts[0].text, "There is no recording to process: no map file is checked.");
  EXPECT_FALSE(FileExists(f.out.File("recPost.map")));
}

}  // namespace
