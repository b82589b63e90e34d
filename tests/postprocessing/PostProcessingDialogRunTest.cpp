// The post-processing dialog's runs over folders of small recordings, without
// a display: what it shows of the statistics, what it says when a recording
// cannot be played or there is none, what it writes against the headless
// run, and a unit template moved between two runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/DlgSpikesShow.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/FolderPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/display/FakeAdapterHost.h"
#include "tests/display/RecordingPainter.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/postprocessing/RunLoop.h"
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
    return runloop::RunUntil(loop, [&] { return !dlg->IsRunning(); });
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

// The run from the window writes what the headless folder run writes, byte
// for byte, its segments also going to the segmentation-results window.
TEST(PostProcessingDialogRun, TheWindowsRunWritesWhatTheHeadlessRunWrites) {
  SDialogOnFolder f;
  planted::WriteThreeUnitRecording(f.in.File("rec.map"), 400);
  WriteFileText(f.in.File("job.lsm"), "rec.map\n");
  f.Open(planted::WriteThreeUnitWorkspace);
  f.dlg->SetShowSegmentation(1);
  ASSERT_EQ(RunFolderPostProcessing(f.in.Path(), f.shell), 0);
  const std::string headless = ReadFileText(f.out.File("recPost.map"));
  ASSERT_GT(headless.size(), 400u * planted::kBlock * 2);
  std::filesystem::remove(f.out.File("recPost.map"));
  f.shell.reportLines.clear();

  ASSERT_TRUE(f.Run());
  for (const auto& p : f.shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;
  EXPECT_TRUE(ReadFileText(f.out.File("recPost.map")) == headless);
  ASSERT_NE(g_pDlgSpikesShow, nullptr);
  const auto& adapter = *static_cast<CAdapterSortedSegments*>(g_pDlgSpikesShow->GetAt(0));
  for (int unit = 1; unit <= 3; ++unit) EXPECT_GT(adapter.UnitSegmentCount(unit), 0) << unit;
}

// The segmentation-results window without a face.
class CSpikesView : public CFakeAdapterHost, public ISpikesShowView {
 public:
  void RunStateChanged() override {}
  void RepaintGrid() override {}
  IPlacedWindow* Placement() override { return nullptr; }
};

// A template dropped once the run has ended keeps its place and turns the
// window's button into Start: nothing runs and no output changes until the
// user presses it; that run cuts with the moved offset.
TEST(PostProcessingDialogRun, ATemplateDroppedAfterTheRunStartsNothingUntilTheWindowsStart) {
  SDialogOnFolder f;
  std::vector<uint32_t> spikes;
  for (uint32_t at = 1000; at + 100 < 400u * planted::kBlock; at += 2000) spikes.push_back(at);
  planted::WriteRecording(f.in.File("rec.map"), spikes, 400, spikes);
  WriteFileText(f.in.File("job.lsm"), "rec.map\n");
  // The channel segmented by its online detections: 1.5 ms from 0.25 ms before each.
  f.Open([](const std::string& path, const std::string& out) {
    if (!planted::WriteWorkspace(path, out, "Elec1")) return false;
    CConversionWorkspace w;
    w.SetPath(path);
    w.Load();
    SConversionChannelParams c = w.GetChannelParams(w.FindChannelParams(planted::kSource));
    c.SetParams({-0.25f, -0.3f, -0.2f, -0.1f, 1.5f, 0, 0, 1.01f, 1.01f, 0.51f, 5.0, 50.01f, 0, "Elec1_s"});
    w.SetChannelParams(c, 1);
    return w.Save() == 1;
  });
  f.dlg->SetShowSegmentation(1);
  const auto segmentTimes = [&] {
    std::vector<uint32_t> times;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File("recPost.map")))
      if (b.id != planted::kSource && b.samples.size() == 30) times.push_back(b.timeStamp);
    return times;
  };
  const auto pump = [&] {
    while (f.loop.PumpOnce()) {
    }
  };
  ASSERT_TRUE(f.Run());
  ASSERT_EQ(segmentTimes().size(), spikes.size());
  ASSERT_NE(g_pDlgSpikesShow, nullptr);
  CDlgSpikesShow& window = *g_pDlgSpikesShow;
  // The run has ended: nothing to pause, the template can be moved.
  SCommandState button;
  window.OnUpdateCommand(CDlgSpikesShow::kRunButton, button);
  EXPECT_FALSE(button.enabled);

  CSpikesView view;
  window.SetHost(&view);
  window.SetView(&view);
  window.SetGridRect({0, 0, 400, 600});
  CRecordingPainter painter;
  window.Paint(painter);
  auto& adapter = *static_cast<CAdapterSortedSegments*>(window.GetAt(0));
  const CAdapterSortedSegments::SPointItem* item = adapter.UnitItem(1, 0);
  ASSERT_NE(item, nullptr);
  const SPoint grab = item->points[5];
  const SRect plot = adapter.PlotRect();
  const std::string before = ReadFileText(f.out.File("recPost.map"));
  const int dx = 60;
  window.OnLButtonDown(1, grab);
  window.OnMouseMove(1, {grab.x + dx, grab.y});
  window.OnLButtonUp(0, {grab.x + dx, grab.y});
  pump();
  EXPECT_EQ(window.GetRunState(), ESpikesRunState::eTemplateDropped);
  EXPECT_STREQ(window.GetRunCaption(), "Start");
  window.OnUpdateCommand(CDlgSpikesShow::kRunButton, button);
  EXPECT_TRUE(button.enabled);
  EXPECT_FALSE(f.dlg->IsRunning());
  runloop::RunForReal(f.loop, 100);
  EXPECT_FALSE(f.dlg->IsRunning());
  EXPECT_TRUE(f.shell.prompts.empty());
  EXPECT_TRUE(ReadFileText(f.out.File("recPost.map")) == before);

  // Start: the replacing of the outputs is asked, and the run cuts with the moved offset.
  const float movedT1 = static_cast<float>(-0.25 - 1.5 * dx / double(plot.right - plot.left));
  f.shell.QueueAnswer(eAnswerOk);
  window.ExecuteCommand(CDlgSpikesShow::kRunButton);
  pump();
  EXPECT_TRUE(f.dlg->IsRunning());
  ASSERT_TRUE(runloop::RunUntil(f.loop, [&] { return !f.dlg->IsRunning(); }));
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_EQ(f.shell.prompts[0].text,
            "Files already exists in the target folder. Do you want to replace the existing files?");
  const CConversionWorkspace& w = f.dlg->Workspace();
  EXPECT_FLOAT_EQ(w.GetChannelParams(w.FindChannelParams(planted::kSource)).GetParams().fT1Offset, movedT1);
  const std::vector<uint32_t> times = segmentTimes();
  ASSERT_EQ(times.size(), spikes.size());
  const int64_t shift = MsToSamples(movedT1, 20000.0);
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(int64_t(times[i]), int64_t(spikes[i]) + shift) << i;
}

}  // namespace
