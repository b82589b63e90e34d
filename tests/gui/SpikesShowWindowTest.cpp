// The segmentation-results window and its options dialog on the virtual
// display: the options edited through their edits, the window fed by a real
// post-processing run started from its dialog, paused, continued, and a unit
// template dragged with mouse events until the edited offsets reach the run;
// the run button greyed by the run's end under modal dialogs and boxes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "display/DlgSpikesShow.h"
#include "display/DlgSpikeshowParams.h"
#include "display/wx/DlgSpikesShowFace.h"
#include "display/wx/DlgSpikeshowParamsFace.h"
#include "display/wx/PathBatchingPainter.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "platform/wx/WxShellServices.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "postprocessing/wx/DlgPostProcessingFace.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/gui/support/GuiClick.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/gui/support/XClientWindows.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"
#include "ui/wx/ControlFace.h"
#include "ui/wx/KVResources.h"
#include "ui/wx/ModalFace.h"

namespace {

void Type(wxWindow& window, uint32_t id, const char* text) {
  auto* edit = wxDynamicCast(window.FindWindow(static_cast<int>(id)), wxTextCtrl);
  ASSERT_NE(edit, nullptr) << id;
  edit->SelectAll();
  edit->WriteText(text);
}

// The display's pens and colours come from the program's pool; it goes with each test.
class SpikesShowWindow : public ::testing::Test {
 protected:
  ~SpikesShowWindow() override { ReleaseGlobalResources(); }
};

TEST_F(SpikesShowWindow, OptionsDialogEditsTheCountsOfTheWorkspaceFile) {
  CTempDir dir;
  const std::string file = dir.File("work.ini");
  WriteFileText(file, "[Post Processing Defaults]\nDisplaySpikesCount1=12\n");
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CDlgSpikeshowParams model(loop, file);
  CDlgSpikeshowParamsFace face(model, nullptr);
  model.ShowWindow(SW_SHOW);
  wxDialog& d = *face.Widget();
  EXPECT_EQ(FromWx(d.GetTitle()), "Segmentation results options");
  EXPECT_EQ(wxDynamicCast(d.FindWindow(1075), wxTextCtrl)->GetValue(), "12");
  EXPECT_EQ(wxDynamicCast(d.FindWindow(1079), wxTextCtrl)->GetValue(), "80");
  for (uint32_t box : {1065, 1066, 1067, 1068, 1069}) EXPECT_NE(d.FindWindow(static_cast<int>(box)), nullptr);
  EXPECT_TRUE(SaveScreenshot(d, "DlgSpikeshowParams"));

  Type(d, 1077, "101");
  ClickButton(d, wxID_OK);
  EXPECT_TRUE(model.IsWindow());
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(GetPrivateProfileString("Post Processing Defaults", "DisplaySpikesCount3", "absent", file), "absent");

  Type(d, 1077, "25");
  ClickButton(d, wxID_OK);
  EXPECT_EQ(model.GetResult(), IDOK);
  EXPECT_EQ(GetPrivateProfileInt("Post Processing Defaults", "DisplaySpikesCount3", 0, file), 25);
  EXPECT_EQ(GetPrivateProfileInt("Post Processing Defaults", "DisplaySpikesCount1", 0, file), 12);
  EXPECT_EQ(GetPrivateProfileInt("Post Processing Defaults", "DisplaySpikesCount0", 0, file), 80);
}

// A recording long enough to be paused on its way: a spike with its
// online detection every 100 ms, 250 s of signal.
struct SPlantedFolder {
  CScopedProgramHome home;
  CTempDir in, out;
  std::vector<uint32_t> spikes;

  SPlantedFolder() {
    constexpr int kBlocks = 20000;
    for (uint32_t at = 1000; at + 100 < kBlocks * uint32_t(planted::kBlock); at += 2000) spikes.push_back(at);
    planted::WriteRecording(in.File("rec.map"), spikes, kBlocks, spikes);
    WriteFileText(in.File("job.lsm"), "rec.map\n");
    // The channel segmented by its online detections: 1.5 ms from 0.25 ms before each.
    EXPECT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
    CConversionWorkspace w;
    w.SetPath(home.File("job.ini"));
    w.Load();
    SConversionChannelParams c = w.GetChannelParams(w.FindChannelParams(planted::kSource));
    c.SetParams({-0.25f, -0.3f, -0.2f, -0.1f, 1.5f, 0, 0, 1.01f, 1.01f, 0.51f, 5.0, 50.01f, 0, "Elec1_s"});
    w.SetChannelParams(c, 1);
    EXPECT_EQ(w.Save(), 1);
    CRecentFiles recent(10);
    recent.AddToFront(home.File("job.ini"));
    EXPECT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
  }
  // The time stamps of the segments in the output.
  std::vector<uint32_t> SegmentTimes() const {
    std::vector<uint32_t> times;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("recPost.map")))
      if (b.id != planted::kSource && b.samples.size() == 30) times.push_back(b.timeStamp);
    return times;
  }
};

// The pixels of the canvas on the screen that differ from a full drawing
// of the window's adapters as they stand (white, then every adapter). The
// toolkit rounds the canvas's corners: 4 pixels square at each are left out,
// and the mouse pointer (drawn on the screen) is moved off the canvas.
int PixelsUnlikeAFullDrawing(CDlgSpikesShow& model, wxWindow& canvas) {
  const wxSize size = canvas.GetClientSize();
  canvas.WarpPointer(size.x / 2, size.y + 40);
  SettleGui(2);
  const wxPoint at = canvas.ClientToScreen(wxPoint(0, 0));
  wxImage shown;
  if (!CaptureScreenArea(at.x, at.y, size.x, size.y, shown)) return -1;
  wxBitmap bitmap(size);
  {
    wxMemoryDC dc(bitmap);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    CPathBatchingPainter painter(dc, &canvas);
    model.Paint(painter);
  }
  const wxImage drawn = bitmap.ConvertToImage();
  constexpr int kCorner = 4;
  int differing = 0;
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      const bool corner = (x < kCorner || x >= size.x - kCorner) && (y < kCorner || y >= size.y - kCorner);
      differing +=
          !corner && (shown.GetRed(x, y) != drawn.GetRed(x, y) || shown.GetGreen(x, y) != drawn.GetGreen(x, y) ||
                      shown.GetBlue(x, y) != drawn.GetBlue(x, y));
    }
  }
  return differing;
}

void SendMouse(wxWindow& window, wxEventType type, SPoint at, bool leftDown) {
  wxMouseEvent event(type);
  event.SetPosition(wxPoint(at.x, at.y));
  event.SetLeftDown(leftDown);
  event.SetEventObject(&window);
  window.GetEventHandler()->ProcessEvent(event);
}

TEST_F(SpikesShowWindow, ShowsTheRunsSegmentsPausesAndADraggedTemplateMovesTheNextRunsSegments) {
  SPlantedFolder f;
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing dlg(loop, f.in.Path());
  dlg.LoadSettings(f.home.File("Sorvale.ini"));
  CDlgPostProcessingFace face(dlg, nullptr);
  ASSERT_EQ(dlg.GetShowSegmentation(), 1);
  // The worker keeps within a few records of the window, so that the run is
  // still on its way when the window has its segments, however fast it goes.
  dlg.Run().SetDisplayQueueCapacity(256);
  ClickButton(*face.Widget(), postdlg::kStartStop);
  ASSERT_TRUE(PumpUntil(loop, [&] {
    return dlg.SpikesWindow().Window() && dlg.SpikesWindow().Window()->GetCount() == 1 &&
           static_cast<CAdapterSortedSegments*>(dlg.SpikesWindow().Window()->GetAt(0))->UnitSegmentCount(1) >= 8;
  }));
  CDlgSpikesShow& window = *dlg.SpikesWindow().Window();
  wxWindow* canvasWindow = wxWindow::FindWindowById(CDlgSpikesShow::kGroupBox);
  ASSERT_NE(canvasWindow, nullptr);
  auto* widget = dynamic_cast<wxDialog*>(canvasWindow->GetParent());
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(FromWx(widget->GetTitle()), "Segmentation results");
  EXPECT_EQ(FromWx(widget->FindWindow(CDlgSpikesShow::kRunButton)->GetLabel()), "Pause");
  EXPECT_FALSE(widget->FindWindow(CDlgSpikesShow::kParameters)->IsEnabled());

  // Pause: the run stands still; Continue: it goes on; Pause again.
  ClickButton(*widget, CDlgSpikesShow::kRunButton);
  ASSERT_TRUE(PumpUntil(loop, [&] { return dlg.Run().GetState() == EPostProcessingState::ePaused; }));
  EXPECT_TRUE(SaveScreenshot(*widget, "DlgSpikesShowDuringRun"));
  const int percent = dlg.Run().GetPercent();
  SettleGui(5);
  EXPECT_EQ(dlg.Run().GetPercent(), percent);
  EXPECT_EQ(FromWx(widget->FindWindow(CDlgSpikesShow::kRunButton)->GetLabel()), "Continue");
  EXPECT_TRUE(widget->IsEnabled());
  EXPECT_TRUE(widget->FindWindow(CDlgSpikesShow::kParameters)->IsEnabled());
  // (The window's request is handled before the run's next tick, which may
  // well finish the recording: pause again at once.)
  ClickButton(*widget, CDlgSpikesShow::kRunButton);
  ASSERT_TRUE(loop.PumpOnce());
  ASSERT_EQ(dlg.Run().GetState(), EPostProcessingState::eRunning);
  ClickButton(*widget, CDlgSpikesShow::kRunButton);
  ASSERT_TRUE(PumpUntil(loop, [&] { return dlg.Run().GetState() == EPostProcessingState::ePaused; }));
  ASSERT_LT(dlg.Run().GetPercent(), 100);
  SettleGui(3);

  // Drag unit 1's segments 60 pixels to the right: the run stops.
  auto& adapter = *static_cast<CAdapterSortedSegments*>(window.GetAt(0));
  const CAdapterSortedSegments::SPointItem* item = adapter.UnitItem(1, 0);
  ASSERT_NE(item, nullptr);
  const SPoint grab = item->points[5];
  const SRect plot = adapter.PlotRect();
  wxWindow& canvas = *widget->FindWindow(CDlgSpikesShow::kGroupBox);
  SendMouse(canvas, wxEVT_LEFT_DOWN, grab, true);
  EXPECT_TRUE(canvas.HasCapture());
  for (int dx = 10; dx <= 60; dx += 10) SendMouse(canvas, wxEVT_MOTION, {grab.x + dx, grab.y}, true);
  SendMouse(canvas, wxEVT_LEFT_UP, {grab.x + 60, grab.y}, false);
  EXPECT_FALSE(canvas.HasCapture());
  ASSERT_TRUE(PumpUntil(loop, [&] { return !dlg.IsRunning(); }));
  EXPECT_EQ(window.GetRunState(), ESpikesRunState::eTemplateDropped);
  EXPECT_EQ(FromWx(widget->FindWindow(CDlgSpikesShow::kRunButton)->GetLabel()), "Start");
  SettleGui(3);
  EXPECT_TRUE(SaveScreenshot(*widget, "DlgSpikesShowTemplateDragged"));

  // Start: the moved offset reaches the channel's row and workspace record, and a new run cuts with it.
  const float movedT1 = static_cast<float>(-0.25 - 1.5 * 60.0 / (plot.right - plot.left));
  ClickButton(*widget, CDlgSpikesShow::kRunButton);
  ASSERT_TRUE(PumpUntil(loop, [&] { return dlg.IsRunning(); }));
  const CConversionWorkspace& w = dlg.Workspace();
  EXPECT_FLOAT_EQ(w.GetChannelParams(w.FindChannelParams(planted::kSource)).GetParams().fT1Offset, movedT1);
  EXPECT_FLOAT_EQ(dlg.Rows().FindRowByChannelId(planted::kSource)->GetParams().fT1Offset, movedT1);
  ASSERT_TRUE(PumpUntil(
      loop, [&] { return !dlg.IsRunning(); }, 30));
  EXPECT_TRUE(shell.prompts.empty());  // the stopped run left no output to replace
  const std::vector<uint32_t> times = f.SegmentTimes();
  ASSERT_EQ(times.size(), f.spikes.size());
  const int64_t shift = MsToSamples(movedT1, 20000.0);
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(int64_t(times[i]), int64_t(f.spikes[i]) + shift) << i;
  // The run has ended: nothing is left to pause, and the templates can be moved for the next one.
  EXPECT_EQ(window.GetRunState(), ESpikesRunState::eRunning);
  EXPECT_FALSE(widget->FindWindow(CDlgSpikesShow::kRunButton)->IsEnabled());
  EXPECT_TRUE(widget->FindWindow(CDlgSpikesShow::kParameters)->IsEnabled());
  EXPECT_TRUE(SaveScreenshot(*widget, "DlgSpikesShowRunEnded"));

  ClickButton(*widget, wxID_CANCEL);
  EXPECT_EQ(dlg.SpikesWindow().Window(), nullptr);
}

// The first time it shows, the window comes beside the post-processing
// dialog, not over its Start/Stop button.
TEST_F(SpikesShowWindow, ComesBesideThePostProcessingDialogNotOverItsStartStop) {
  SPlantedFolder f;
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing dlg(loop, f.in.Path());
  dlg.LoadSettings(f.home.File("Sorvale.ini"));
  CDlgPostProcessingFace face(dlg, nullptr);
  dlg.ShowWindow(SW_SHOW);
  ClickButton(*face.Widget(), postdlg::kStartStop);
  ASSERT_TRUE(PumpUntil(loop, [&] {
    wxWindow* canvas = wxWindow::FindWindowById(CDlgSpikesShow::kGroupBox);
    return canvas && canvas->GetParent()->IsShown();
  }));
  SettleGui(10);
  wxWindow* widget = wxWindow::FindWindowById(CDlgSpikesShow::kGroupBox)->GetParent();
  const wxRect startStop = face.Widget()->FindWindow(postdlg::kStartStop)->GetScreenRect();
  // At the size of its template (a window put back while the manager maps
  // it must not shrink to what its controls need).
  EXPECT_EQ(widget->GetSize(), widget->ConvertDialogToPixels(wxSize(481, 252)));
  EXPECT_FALSE(widget->GetScreenRect().Intersects(startStop))
      << "window " << widget->GetScreenRect().x << "," << widget->GetScreenRect().y << " "
      << widget->GetScreenRect().width << "x" << widget->GetScreenRect().height << ", Start/Stop " << startStop.x << ","
      << startStop.y;
  const wxRect both = widget->GetScreenRect().Union(face.Widget()->GetScreenRect());
  wxImage screen;
  ASSERT_TRUE(CaptureScreenArea(both.x, both.y, both.width, both.height, screen));
  EXPECT_TRUE(SaveTestImage(screen, "DlgPostProcessingWithResultsWindow"));
  ClickButton(*face.Widget(), postdlg::kStartStop);
  ASSERT_TRUE(PumpUntil(loop, [&] { return !dlg.IsRunning(); }));
  ClickButton(*widget, wxID_CANCEL);
  EXPECT_EQ(dlg.SpikesWindow().Window(), nullptr);
  SettleGui(5);  // the widget goes at idle time
}

// Three units of distinct shapes, about 1000 counts high, segmented
// around their online detections: mid-run, each unit keeps its own
// segments, drawn in its own colour with the shape the recording holds.
TEST_F(SpikesShowWindow, MidRunEachUnitShowsItsOwnShape) {
  CScopedProgramHome home;
  CTempDir in, out;
  planted::WriteThreeUnitRecording(in.File("rec.map"), 20000);  // 250 s
  WriteFileText(in.File("job.lsm"), "rec.map\n");
  ASSERT_TRUE(planted::WriteThreeUnitWorkspace(home.File("job.ini"), out.Path()));
  CRecentFiles recent(10);
  recent.AddToFront(home.File("job.ini"));
  ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);

  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing dlg(loop, in.Path());
  dlg.LoadSettings(home.File("Sorvale.ini"));
  CDlgPostProcessingFace face(dlg, nullptr);
  dlg.Run().SetDisplayQueueCapacity(256);  // the run is still on its way when the units have their segments
  ClickButton(*face.Widget(), postdlg::kStartStop);
  auto kept = [&](int unit) {
    return static_cast<CAdapterSortedSegments*>(dlg.SpikesWindow().Window()->GetAt(0))->UnitSegmentCount(unit);
  };
  ASSERT_TRUE(PumpUntil(loop, [&] {
    return dlg.SpikesWindow().Window() && dlg.SpikesWindow().Window()->GetCount() == 1 && kept(1) >= 8 &&
           kept(2) >= 8 && kept(3) >= 8;
  }));
  wxWindow* canvas = wxWindow::FindWindowById(CDlgSpikesShow::kGroupBox);
  ASSERT_NE(canvas, nullptr);
  auto* widget = dynamic_cast<wxDialog*>(canvas->GetParent());
  ASSERT_NE(widget, nullptr);
  ClickButton(*widget, CDlgSpikesShow::kRunButton);
  ASSERT_TRUE(PumpUntil(loop, [&] { return dlg.Run().GetState() == EPostProcessingState::ePaused; }));
  EXPECT_LT(dlg.Run().GetPercent(), 100);
  // Repaints are spaced while records come, but once they stop the screen
  // shows every segment kept within a quarter of a second.
  SettleGui(40);
  EXPECT_EQ(PixelsUnlikeAFullDrawing(*dlg.SpikesWindow().Window(), *canvas), 0);
  EXPECT_TRUE(SaveScreenshot(*widget, "DlgSpikesShowThreeUnits"));

  // Each unit's newest segment is its planted shape (plus noise of 60
  // counts), cut from 5 samples before the spike.
  auto& adapter = *static_cast<CAdapterSortedSegments*>(dlg.SpikesWindow().Window()->GetAt(0));
  for (int unit = 1; unit <= 3; ++unit) {
    SCOPED_TRACE(unit);
    const std::vector<int16_t>& shape = planted::UnitShapes()[static_cast<size_t>(unit - 1)];
    const uint8_t* record = adapter.UnitRecord(unit, adapter.UnitSegmentCount(unit) - 1);
    ASSERT_NE(record, nullptr);
    for (size_t k = 0; k < shape.size(); ++k) {
      const int16_t sample = static_cast<int16_t>(record[14 + 2 * (k + 5)] | record[15 + 2 * (k + 5)] << 8);
      EXPECT_NEAR(sample, shape[k], 60) << k;
    }
  }
  ClickButton(*face.Widget(), postdlg::kStartStop);
  ASSERT_TRUE(PumpUntil(loop, [&] { return !dlg.IsRunning(); }));
  ClickButton(*widget, wxID_CANCEL);
}

// A control beside two buttons of its label and size made in the same
// window (so under the same focus and the same modal dialog as it), one
// greyed and one usable: the screen shows which of the two it is drawn like.
class CDrawnBeside {
 public:
  struct SUnlike {
    int greyed = -1, usable = -1;  // pixels unlike each; -1: not captured
  };

  // The two buttons go at the point (in the window's client area) and to its right.
  CDrawnBeside(wxWindow& control, wxPoint at) : m_control(control) {
    wxWindow* parent = control.GetParent();
    const wxSize size = control.GetSize();
    m_greyed = new wxButton(parent, wxID_ANY, control.GetLabel(), at, size);
    m_usable = new wxButton(parent, wxID_ANY, control.GetLabel(), at + wxPoint(size.x + 10, 0), size);
    m_greyed->Disable();
  }

  // Everything redrawn first, and let be well past the toolkit's colour
  // transitions (a fifth of a second); the windows on the screen go to <name>.png.
  SUnlike Look(const std::string& name) {
    for (wxWindow* w : {&m_control, static_cast<wxWindow*>(m_greyed), static_cast<wxWindow*>(m_usable)}) {
      w->Refresh();
      w->Update();
    }
    SettleGui(50);
    wxRect all = wxGetTopLevelParent(&m_control)->GetScreenRect();
    for (wxWindow* top : wxTopLevelWindows)
      if (top->IsShown()) all.Union(top->GetScreenRect());
    wxImage screen;
    if (CaptureScreenArea(all.x, all.y, all.width, all.height, screen)) {
      EXPECT_TRUE(SaveTestImage(screen, name));
    }
    wxImage control, greyed, usable;
    if (!CaptureWindow(m_control, control) || !CaptureWindow(*m_greyed, greyed) || !CaptureWindow(*m_usable, usable))
      return {};
    return {DifferingPixels(control, greyed), DifferingPixels(control, usable)};
  }

 private:
  wxWindow& m_control;
  wxButton* m_greyed;
  wxButton* m_usable;
};

// Greyed, and drawn as the greyed button; while its window takes input
// (no modal dialog of ours over it) that differs from the usable one.
void ExpectDrawnGreyed(wxWindow& control, CDrawnBeside& beside, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_FALSE(control.IsEnabled());
  const CDrawnBeside::SUnlike unlike = beside.Look(name);
  EXPECT_EQ(unlike.greyed, 0);
  if (wxGetTopLevelParent(&control)->IsEnabled()) {
    EXPECT_GT(unlike.usable, 0);
  }
}

// A run started from the Post Processing dialog, its results window up with
// the first segment and laid out, and the two buttons of CDrawnBeside put
// beside its run button.
struct SRunShowingSegments {
  SRunShowingSegments(IEventLoop& loop, const SPlantedFolder& f) : dlg(loop, f.in.Path()) {
    dlg.LoadSettings(f.home.File("Sorvale.ini"));
    face.emplace(dlg, nullptr);
    dlg.ShowWindow(SW_SHOW);
  }
  // False when the results window did not come.
  bool Start(CWxEventLoop& loop) {
    dlg.Run().SetDisplayQueueCapacity(256);  // still on its way when the window shows
    ClickButton(*face->Widget(), postdlg::kStartStop);
    if (!PumpUntil(loop, [&] { return dlg.SpikesWindow().Window() && dlg.SpikesWindow().Window()->GetCount() == 1; }))
      return false;
    widget = wxGetTopLevelParent(wxWindow::FindWindowById(CDlgSpikesShow::kGroupBox));
    SettleGui(20);  // laid out at its size before the buttons go beside the run button
    runButton = widget->FindWindow(CDlgSpikesShow::kRunButton);
    beside.emplace(*runButton,
                   wxPoint(widget->GetClientSize().x - 2 * (runButton->GetSize().x + 10), runButton->GetPosition().y));
    return dlg.IsRunning();
  }
  void ExpectRunButtonDrawnGreyed(const std::string& name) { ExpectDrawnGreyed(*runButton, *beside, name); }

  CDlgPostProcessing dlg;
  std::optional<CDlgPostProcessingFace> face;
  wxWindow* widget = nullptr;
  wxWindow* runButton = nullptr;
  std::optional<CDrawnBeside> beside;
};

// The results options shown by DoModal through their face, as in the program.
struct SOptionsFace {
  SOptionsFace() { RegisterModalFace<CDlgSpikeshowParams, CDlgSpikeshowParamsFace>(); }
  ~SOptionsFace() { UnregisterDialogRunner(typeid(CDlgSpikeshowParams)); }
  static void Cancel() { ClickButton(*wxGetTopLevelParent(wxWindow::FindWindowById(1075)), wxID_CANCEL); }
};

// The run ends under a modal dialog of the program (which blocks the other
// windows): the results window's run button, greyed, is drawn greyed under
// it and once it closed; then the Parameters dialog opened over the greyed
// button leaves it so.
TEST_F(SpikesShowWindow, TheRunButtonGreyedUnderAModalDialogIsDrawnGreyedDuringAndAfterIt) {
  SPlantedFolder f;
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  SRunShowingSegments run(loop, f);
  ASSERT_TRUE(run.Start(loop));
  EXPECT_TRUE(run.runButton->IsEnabled());

  SOptionsFace options;
  CDlgSpikeshowParams modal(loop, f.home.File("job.ini"));
  wxTheApp->CallAfter([&] {
    EXPECT_TRUE(PumpUntil(
        loop, [&] { return !run.dlg.IsRunning(); }, 30));
    EXPECT_FALSE(run.widget->IsEnabled());
    run.ExpectRunButtonDrawnGreyed("DlgSpikesShowRunEndedUnderAModalDialog");
    SOptionsFace::Cancel();
  });
  EXPECT_EQ(DoModal(modal), IDCANCEL);
  run.ExpectRunButtonDrawnGreyed("DlgSpikesShowRunEndedModalDialogClosed");

  wxTheApp->CallAfter([&] {
    run.ExpectRunButtonDrawnGreyed("DlgSpikesShowOptionsOverTheGreyedRunButton");
    SOptionsFace::Cancel();
  });
  ClickButton(*run.widget, CDlgSpikesShow::kParameters);
  run.ExpectRunButtonDrawnGreyed("DlgSpikesShowOptionsOverTheGreyedRunButtonClosed");
  ClickButton(*run.widget, wxID_CANCEL);
  SettleGui(5);  // the widget goes at idle time
}

// The toolkit's message box leaves the other windows usable, only out of
// reach: the run ends while one is up, then another comes over the greyed
// run button; it is drawn greyed under each and once each closed.
TEST_F(SpikesShowWindow, TheRunButtonGreyedUnderAMessageBoxIsDrawnGreyedDuringAndAfterIt) {
  SPlantedFolder f;
  CWxEventLoop loop;
  CWxShell shell;
  CScopedShell scopedShell{shell};
  CXClientWindows screen;
  std::function<void()> underTheBox;
  // The box is shown, and closed as its close box would once underTheBox is done.
  shell.SetModalRunner([&](wxDialog& box) {
    wxTimer shown;
    shown.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (underTheBox) underTheBox();
      if (const auto window = screen.WaitForWindow(getpid(), FromWx(box.GetTitle()), 10))
        screen.RequestClose(*window);
      else
        ADD_FAILURE() << "the box is not on the screen";
    });
    shown.StartOnce(100);
    return box.ShowModal();
  });
  SRunShowingSegments run(loop, f);
  ASSERT_TRUE(run.Start(loop));

  underTheBox = [&] {
    EXPECT_TRUE(PumpUntil(
        loop, [&] { return !run.dlg.IsRunning(); }, 30));
    run.ExpectRunButtonDrawnGreyed("DlgSpikesShowRunEndedUnderAMessageBox");
  };
  shell.Prompt("Error", "A box while the run goes.", EPromptKind::eError, eAnswerOk);
  run.ExpectRunButtonDrawnGreyed("DlgSpikesShowRunEndedMessageBoxClosed");
  underTheBox = [&] { run.ExpectRunButtonDrawnGreyed("DlgSpikesShowMessageBoxOverTheGreyedRunButton"); };
  shell.Prompt("Error", "A box over the greyed run button.", EPromptKind::eError, eAnswerOk);
  run.ExpectRunButtonDrawnGreyed("DlgSpikesShowMessageBoxOverTheGreyedRunButtonClosed");
  ClickButton(*run.widget, wxID_CANCEL);
  SettleGui(5);
}

}  // namespace
