// The post-processing dialog on a folder of generated recordings: lists
// filled from the folder's list file, a full run from its Start button,
// outputs read back, and the settings it leaves on close.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/mdi.h>

#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/wx/MainWindowFace.h"
#include "display/DlgSpikesShow.h"
#include "platform/Profile.h"
#include "platform/wx/WxEventLoop.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "postprocessing/wx/DlgPostProcessingFace.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/gui/support/GuiClick.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/PlxReader.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"
#include "ui/wx/ControlFace.h"

namespace {

using namespace postdlg;

// Runs the program's loop (timers included) until done() holds; false after the given seconds.
template <typename Done>
bool RunLoopUntil(CWxEventLoop& loop, Done done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool held = false;
  loop.SetIdleHandler([&](int) {
    held = done();
    if (held || std::chrono::steady_clock::now() > end) loop.Quit(0);
    return !held;
  });
  loop.Run();
  loop.SetIdleHandler({});
  return held;
}

struct SPostFolder {
  CScopedProgramHome home;
  CTempDir in, out;
  const std::vector<uint32_t> spikes = {1200, 2249, 3333, 4800};

  SPostFolder() {
    planted::WriteRecording(in.File("rec1.map"), spikes, 24);
    planted::WriteRecording(in.File("rec2.MAP"), spikes, 24);
    planted::WriteRecording(in.File("rec3.map"), spikes, 24);
    // A moved path (found in the list's folder), a line of another kind, and
    // an empty line that ends the list before rec3.
    WriteFileText(in.File("job.lsm"), "rec1.map\n/moved/away/rec2.MAP\nnotes.txt\n\nrec3.map\n");
    EXPECT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
    CRecentFiles recent(10);
    recent.AddToFront(home.File("gone.ini"));  // dropped: the file does not exist
    recent.AddToFront(home.File("job.ini"));
    EXPECT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
  }
};

std::vector<std::string> Column(wxListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.GetItemCount(); ++i) texts.push_back(FromWx(list.GetItemText(i, column)));
  return texts;
}

TEST(PostProcessingDialog, StartRunsTheCheckedRecordingsIntoMapAndPlexonOutputs) {
  SPostFolder f;
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing dlg(loop, f.in.Path());
  dlg.LoadSettings(f.home.File("Sorvale.ini"));
  CDlgPostProcessingFace face(dlg, nullptr);
  wxDialog& d = *face.Widget();

  EXPECT_EQ(FromWx(wxDynamicCast(d.FindWindow(kListFiles), wxChoice)->GetStringSelection()), "job.lsm");
  EXPECT_EQ(wxDynamicCast(d.FindWindow(kRecentWorkspaces), wxChoice)->GetCount(), 1u);
  EXPECT_EQ(Column(*face.MapFiles(), 1), (std::vector<std::string>{"rec1.map", "rec2.MAP"}));
  for (int i = 0; i < face.MapFiles()->GetItemCount(); ++i) EXPECT_TRUE(face.MapFiles()->IsItemChecked(i));
  ASSERT_EQ(Column(*face.Channels(), 1), (std::vector<std::string>{"Elec1"}));
  EXPECT_EQ(Column(*face.Channels(), 2), (std::vector<std::string>{"Elec1_s"}));
  EXPECT_EQ(FromWx(wxDynamicCast(d.FindWindow(kTargetFolder), wxTextCtrl)->GetValue()), f.out.Path());
  // The progress bar, current file and percent show during a run only.
  const auto progressShown = [&] {
    std::vector<bool> shown;
    for (uint32_t id : {kProgress, kCurrentFile, kPercent}) shown.push_back(d.FindWindow(int(id))->IsShown());
    return shown;
  };
  const std::vector<bool> hidden(3, false), shown(3, true);
  EXPECT_EQ(progressShown(), hidden);
  SaveScreenshot(d, "PostProcessingDialog");

  ClickButton(d, kStartStop);
  ASSERT_TRUE(dlg.IsRunning());
  EXPECT_FALSE(d.FindWindow(kProperties)->IsEnabled());
  EXPECT_TRUE(d.FindWindow(kStartStop)->IsEnabled());
  EXPECT_EQ(progressShown(), shown);
  // The toolkit's idle time asks after every control: those the run greyed
  // stay greyed. (Asked directly: Start sets the worker going at once, and
  // an idle round could already end a run this short.)
  ASSERT_TRUE(dlg.IsRunning());
  d.UpdateWindowUI(wxUPDATE_UI_RECURSE | wxUPDATE_UI_FROMIDLE);
  for (uint32_t id : {kProperties, kSaveAsMap, kSaveAsPlx, kSaveAsSmr, kStrobedPort, kChannels})
    EXPECT_FALSE(d.FindWindow(int(id))->IsEnabled()) << id;
  EXPECT_TRUE(d.FindWindow(kStartStop)->IsEnabled());
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return !dlg.IsRunning(); }, 30));
  EXPECT_EQ(FromWx(d.FindWindow(kStartStop)->GetLabel()), "Start");
  EXPECT_TRUE(d.FindWindow(kProperties)->IsEnabled());
  EXPECT_EQ(progressShown(), hidden);
  for (const auto& p : shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;

  for (const std::string name : {"rec1", "rec2"}) {
    SCOPED_TRACE(name);
    std::vector<uint32_t> times;
    size_t continuous = 0;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File(name + "Post.map"))) {
      if (b.id == planted::kSource) continuous += b.samples.size();
      else if (b.samples.size() == 30) times.push_back(b.timeStamp);
    }
    EXPECT_EQ(times, f.spikes);
    EXPECT_EQ(continuous, 24u * planted::kBlock);
    const SPlxFile plx = ReadPlx(ReadFileBytes(f.out.File(name + "Post.plx")));
    ASSERT_TRUE(plx.wellFormed);
    size_t plxSpikes = 0;
    for (const SPlxFile::SBlock& b : plx.blocks) plxSpikes += b.type == 1 ? 1 : 0;
    EXPECT_EQ(plxSpikes, f.spikes.size());
  }
  EXPECT_FALSE(FileExists(f.out.File("rec3Post.map")));
  // The statistics of the detected channel are chosen and shown: the spikes
  // of both recordings, none matched (they hold no online detections).
  auto* statisticsChannel = wxDynamicCast(d.FindWindow(kStatisticsChannel), wxChoice);
  ASSERT_EQ(statisticsChannel->GetCount(), 1u);
  EXPECT_EQ(FromWx(statisticsChannel->GetStringSelection()), "Elec1_s");
  auto* statistics = wxDynamicCast(d.FindWindow(kStatistics), wxListCtrl);
  EXPECT_EQ(Column(*statistics, 0),
            (std::vector<std::string>{"Channel Name", "Potential Spikes", "Potential Unsorted Spikes"}));
  EXPECT_EQ(Column(*statistics, 1), (std::vector<std::string>{"Elec1_s", "8", "8"}));
  // The segmentation-results window of the run lies over the dialog until it is closed.
  ASSERT_NE(dlg.SpikesWindow().Window(), nullptr);
  wxWindow* spikesCanvas = wxWindow::FindWindowById(CDlgSpikesShow::kGroupBox);
  ASSERT_NE(spikesCanvas, nullptr);
  ClickButton(*spikesCanvas->GetParent(), wxID_CANCEL);
  EXPECT_EQ(dlg.SpikesWindow().Window(), nullptr);
  SaveScreenshot(d, "PostProcessingDialogAfterRun");

  // Closing saves: the show flag goes into the workspace file, the recent list into the program settings.
  wxDynamicCast(d.FindWindow(kShowSegmentation), wxCheckBox)->SetValue(false);
  wxCommandEvent uncheck(wxEVT_CHECKBOX, kShowSegmentation);
  uncheck.SetInt(0);
  uncheck.SetEventObject(d.FindWindow(kShowSegmentation));
  d.FindWindow(kShowSegmentation)->ProcessWindowEvent(uncheck);
  ClickButton(d, wxID_CANCEL);
  EXPECT_FALSE(dlg.IsWindow());
  EXPECT_EQ(GetPrivateProfileString("Post Processing Output", "ShowSpikes", "?", f.home.File("job.ini")), "0");
  EXPECT_EQ(GetPrivateProfileString("Post Processing Output", "ShowSpikes", "?", f.home.File("Sorvale.ini")), "?");
  CRecentFiles recent(10);
  recent.Read(f.home.File("Sorvale.ini"), "Post Processing Recent Workspaces");
  EXPECT_EQ(recent.GetCount(), 1);
  EXPECT_EQ(recent.GetFirst(), f.home.File("job.ini"));
}

// The segmentation list names each channel as the workspace outputs it, its
// rate in kHz; the statistics list shows every row of the channel chosen,
// also after another channel's rows, as many, were shown.
TEST(PostProcessingDialog, ListsShowTheWorkspacesNamesAndEveryRowOfTheChosenStatistics) {
  SPostFolder f;
  CConversionWorkspace w;
  w.SetPath(f.home.File("job.ini"));
  ASSERT_EQ(w.Load(), 1);
  SConversionChannelParams record = w.GetChannelParams(w.FindChannelParams(planted::kSource));
  record.SetOutputChannelName("Spike1");
  w.SetChannelParams(record, 1);
  ASSERT_EQ(w.Save(), 1);
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing dlg(loop, f.in.Path());
  dlg.LoadSettings(f.home.File("Sorvale.ini"));
  CDlgPostProcessingFace face(dlg, nullptr);
  wxDialog& d = *face.Widget();
  EXPECT_EQ(Column(*face.Channels(), 1), std::vector<std::string>{"Spike1"});
  EXPECT_EQ(Column(*face.Channels(), 4), std::vector<std::string>{"20.000 KHz"});

  dlg.Run().OnStatistics(
      "Channel=Elec1_s&Potential Spike=6&Matched As On1_U1=1&Matched As On1_U2=2&Matched As On1_U3=3&"
      "Potential Unsorted Spikes=0");
  dlg.Run().OnStatistics(
      "Channel=Elec2_s&Potential Spike=9&Matched As On2_U1=4&Matched As On2_U2=5&Matched As On2_U3=0&"
      "Potential Unsorted Spikes=7");
  dlg.SelectStatisticsChannel("Elec1_s");
  auto* statistics = wxDynamicCast(d.FindWindow(kStatistics), wxListCtrl);
  EXPECT_EQ(Column(*statistics, 0),
            (std::vector<std::string>{"Channel Name", "Potential Spikes", "Matched As On1_U1", "Matched As On1_U2",
                                      "Matched As On1_U3", "Potential Unsorted Spikes"}));
  // The user picks the other channel.
  auto* channel = wxDynamicCast(d.FindWindow(kStatisticsChannel), wxChoice);
  ASSERT_EQ(channel->GetCount(), 2u);
  channel->SetSelection(1);
  wxCommandEvent chosen(wxEVT_CHOICE, kStatisticsChannel);
  chosen.SetInt(1);
  chosen.SetString(channel->GetString(1));
  chosen.SetEventObject(channel);
  channel->ProcessWindowEvent(chosen);
  EXPECT_EQ(Column(*statistics, 0),
            (std::vector<std::string>{"Channel Name", "Potential Spikes", "Matched As On2_U1", "Matched As On2_U2",
                                      "Matched As On2_U3", "Potential Unsorted Spikes"}));
  EXPECT_EQ(Column(*statistics, 1), (std::vector<std::string>{"Elec2_s", "9", "4", "5", "0", "7"}));
  SaveScreenshot(d, "PostProcessingDialogStatistics");
}

// The main window's command opens the dialog with the window disabled until it closes.
TEST(PostProcessingDialog, MainWindowCommandOpensItModelessAndWaitsForIt) {
  SPostFolder f;
  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  CScriptedShell shell;
  CScopedShell scoped(shell);
  face.Frame()->Show();

  wxCommandEvent command(wxEVT_MENU, MenuIdOfCommand(kShowPostProcessing));
  face.Frame()->GetEventHandler()->ProcessEvent(command);
  ASSERT_NE(face.PostProcessing(), nullptr);
  wxDialog& d = *face.PostProcessing()->Widget();
  EXPECT_TRUE(d.IsShown());
  EXPECT_FALSE(d.IsModal());
  EXPECT_FALSE(face.Frame()->IsEnabled());
  // Without a folder of its own the dialog takes the workspace's (none here).
  EXPECT_EQ(FromWx(wxDynamicCast(d.FindWindow(kRecentWorkspaces), wxChoice)->GetStringSelection()),
            f.home.File("job.ini"));
  EXPECT_EQ(face.PostProcessing()->MapFiles()->GetItemCount(), 0);

  ClickButton(d, wxID_CANCEL);
  ASSERT_TRUE(PumpUntil(loop, [&] { return face.PostProcessing() == nullptr; }, 5));
  EXPECT_TRUE(face.Frame()->IsEnabled());
  face.ShowPostProcessing(f.in.Path());  // as the command line with a folder opens it
  ASSERT_NE(face.PostProcessing(), nullptr);
  EXPECT_EQ(face.PostProcessing()->MapFiles()->GetItemCount(), 2);
}

// A folder of one long recording, its workspace the recent one, outputs into out.
struct SLongRun {
  CScopedProgramHome home;
  CTempDir in;
  std::string out;
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  std::unique_ptr<CDlgPostProcessing> dlg;
  std::unique_ptr<CDlgPostProcessingFace> face;

  // With damaged, a second recording listed after it, damaged.
  SLongRun(const std::string& outputFolder, int blocks, bool damaged = false) : out(outputFolder) {
    planted::WriteRecording(in.File("rec.map"), {1200}, blocks);
    WriteFileText(in.File("job.lsm"), damaged ? "rec.map\nbad.map\n" : "rec.map\n");
    if (damaged) {
      planted::WriteRecording(in.File("bad.map"), {1200}, blocks);
      planted::PlantUndefinedChannelItem(in.File("bad.map"));
    }
    EXPECT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out, "Elec1"));
    CRecentFiles recent(10);
    recent.AddToFront(home.File("job.ini"));
    EXPECT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
    dlg = std::make_unique<CDlgPostProcessing>(loop, in.Path());
    dlg->LoadSettings(home.File("Sorvale.ini"));
    dlg->SetShowSegmentation(0);
    face = std::make_unique<CDlgPostProcessingFace>(*dlg, nullptr);
  }
};

// Closing the dialog during a run ends the run as a Stop does: what was
// being written never takes its name, and the earlier outputs stay as they were.
TEST(PostProcessingDialog, ClosingDuringARunEndsItAndKeepsTheEarlierOutputs) {
  CTempDir out;
  SLongRun f(out.Path(), 40000);  // 500 s: long enough to be closed on its way
  WriteFileText(out.File("recPost.map"), "earlier recPost.map");
  WriteFileText(out.File("recPost.plx"), "earlier recPost.plx");
  const std::map<std::string, std::string> before = FolderContents(out.Path());
  f.shell.QueueAnswer(eAnswerOk);  // replace the existing files
  wxDialog& d = *f.face->Widget();
  ClickButton(d, kStartStop);
  // The map file is being written (beside its name, which it takes when closed).
  auto writing = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
      if (entry.path().filename().string().rfind(".recPost.map.", 0) == 0) return true;
    return false;
  };
  // Looked at after every round of events: the whole run may take only a
  // moment, and idle time may not come in it.
  ASSERT_TRUE(PumpUntil(f.loop, writing, 30));
  ASSERT_TRUE(f.dlg->IsRunning());
  d.Close();
  EXPECT_FALSE(f.dlg->IsWindow());
  EXPECT_FALSE(f.dlg->IsRunning());
  EXPECT_FALSE(f.dlg->Run().HasGraph());
  EXPECT_EQ(FolderContents(out.Path()), before);
  ASSERT_EQ(f.shell.reportLines.size(), 2u);
  EXPECT_NE(f.shell.reportLines[0].find(")Post Processing stopped: the output was dropped"), std::string::npos)
      << f.shell.reportLines[0];
}

// A failure of a run in the window is shown there, naming the file and the
// cause; the output never takes its name, and an earlier one stays as it was.
TEST(PostProcessingDialog, AFullDiskIsShownAndTheEarlierOutputKept) {
  CScopedTmpfs disk(64 * 1024, false);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
  SLongRun f(disk.Path(), 400);
  WriteFileText(disk.Path() + "/recPost.map", "earlier recPost.map");
  const std::map<std::string, std::string> before = FolderContents(disk.Path());
  f.shell.QueueAnswer(eAnswerOk);  // replace the existing files
  wxDialog& d = *f.face->Widget();
  ClickButton(d, kStartStop);
  ASSERT_TRUE(RunLoopUntil(
      f.loop, [&] { return !f.dlg->IsRunning(); }, 30));
  ASSERT_EQ(f.shell.prompts.size(), 2u);  // the question, then the failure
  EXPECT_EQ(f.shell.prompts[1].caption, "Post Processing");
  EXPECT_EQ(f.shell.prompts[1].text,
            "(" + disk.Path() +
                "/recPost.map)The output could not be written whole: Less than the 30 MB the writer keeps free is left "
                "on the disk.");
  EXPECT_EQ(f.shell.reportLines, std::vector<std::string>{f.shell.prompts[1].text});
  EXPECT_EQ(FolderContents(disk.Path()), before);
  EXPECT_EQ(FromWx(d.FindWindow(kStartStop)->GetLabel()), "Start");
}

// An offset written into the workspace beyond what a count of samples holds
// is refused at Start, naming the channel and the key, before anything is
// written.
TEST(PostProcessingDialog, AnOffsetBeyondACountOfSamplesIsRefusedAtStart) {
  CScopedProgramHome home;
  CTempDir in, out;
  planted::WriteRecording(in.File("rec.map"), {1200}, 8, {1200});  // its online detections mapped to the channel
  WriteFileText(in.File("job.lsm"), "rec.map\n");
  ASSERT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
  ASSERT_TRUE(WritePrivateProfileString("PP Channel 1", "Detection Option", "0", home.File("job.ini")));
  ASSERT_TRUE(WritePrivateProfileString("PP Channel 1", "Offset Time_t1", "1e30", home.File("job.ini")));
  CRecentFiles recent(10);
  recent.AddToFront(home.File("job.ini"));
  ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing dlg(loop, in.Path());
  dlg.LoadSettings(home.File("Sorvale.ini"));
  dlg.SetShowSegmentation(0);
  CDlgPostProcessingFace face(dlg, nullptr);
  wxDialog& d = *face.Widget();
  ClickButton(d, kStartStop);
  EXPECT_FALSE(dlg.IsRunning());
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text,
            "Channel 10001 (Elec1) cannot be segmented: its \"T1\" of 1e+30 ms is more than a count of samples holds "
            "(at 20000 Hz, an offset of at most 1.07374e+08 ms either way). Please change its properties.");
  EXPECT_EQ(FromWx(d.FindWindow(kStartStop)->GetLabel()), "Start");
  EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

// A damaged recording does not stop the run in the window; at its end the
// loss is shown, naming the file and the cause.
TEST(PostProcessingDialog, ADamagedRecordingIsShownWhenTheRunEnds) {
  CTempDir out;
  SLongRun f(out.Path(), 40, true);
  wxDialog& d = *f.face->Widget();
  ASSERT_EQ(f.face->MapFiles()->GetItemCount(), 2);
  ClickButton(d, kStartStop);
  ASSERT_TRUE(RunLoopUntil(
      f.loop, [&] { return !f.dlg->IsRunning(); }, 30));
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_EQ(f.shell.prompts[0].caption, "Post Processing");
  EXPECT_EQ(f.shell.prompts[0].text, "(" + f.in.File("bad.map") +
                                         ")Output incomplete: the input file is corrupted, data blocks hold items "
                                         "that could not be decoded");
  EXPECT_EQ(f.shell.reportLines, std::vector<std::string>{f.shell.prompts[0].text});
  std::vector<uint32_t> spikes;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map")))
    if (b.samples.size() == 30) spikes.push_back(b.timeStamp);
  EXPECT_EQ(spikes, std::vector<uint32_t>{1200});
}

TEST(PostProcessingDialog, AFolderStartPutsItOverTheMainWindow) {
  SPostFolder f;
  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  CScriptedShell shell;
  CScopedShell scoped(shell);
  // As the program starts on a folder: the main window, then at once the dialog.
  face.Frame()->Show();
  face.ShowPostProcessing(f.in.Path());
  ASSERT_NE(face.PostProcessing(), nullptr);
  SettleGui(30);
  // A window manager decides stacking and focus: the dialog has both.
  if (!WindowManagerRunning()) GTEST_SKIP() << "no window manager";
  EXPECT_TRUE(face.PostProcessing()->Widget()->IsActive());
  EXPECT_FALSE(face.Frame()->IsActive());
}

}  // namespace
