// The post-processing dialog's runs over folders of small recordings, without
// a display: what it shows of the statistics, and what it says when a
// recording cannot be played or there is none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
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

// Start on a folder that offers no recording says what is missing, in the
// user's words: no internal file is named, and nothing runs.
TEST(PostProcessingDialogRun, StartWithoutARecordingSaysWhatIsMissing) {
  struct SCase {
    const char* what;
    bool list;
    std::string text;
  };
  SDialogOnFolder f;
  planted::WriteRecording(f.in.File("rec.map"), {1200}, 8);
  f.Open(RmsWorkspace);
  const SCase cases[] = {
      {"no list file", false,
       "There is no recording to process: the source folder <" + f.in.Path() +
           "> has no list file (.lsm) naming the map files to process."},
      {"nothing checked", true, "There is no recording to process: no map file is checked."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    f.shell.prompts.clear();
    if (c.list) {
      WriteFileText(f.in.File("job.lsm"), "rec.map\n");
      f.dlg->SetSourceFolder(f.in.Path());
      ASSERT_EQ(f.dlg->FileItems().size(), 1u);
      f.dlg->SetFileItem(0, false, false);
    }
    f.dlg->OnCommand(postdlg::kStartStop);
    EXPECT_FALSE(f.dlg->IsRunning());
    ASSERT_EQ(f.shell.prompts.size(), 1u);
    EXPECT_EQ(f.shell.prompts[0].text, c.text);
    EXPECT_FALSE(FileExists(f.out.File("recPost.map")));
  }
}

}  // namespace
