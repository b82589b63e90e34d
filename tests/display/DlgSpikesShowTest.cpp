// The segmentation-results window without a display: adapters made from a
// run's detection parameters, records routed by channel, the grid, the run
// states and the codes posted to the parent, and a unit template dragged
// with the mouse until its edited offsets are ready for the next run.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/DlgSpikesShow.h"
#include "display/DlgSpikeshowParams.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/SpikesWindowLink.h"
#include "tests/display/RecordingPainter.h"
#include "tests/support/Files.h"
#include "tests/support/PipeRecordBuilder.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"
#include "ui/WindowPosition.h"

namespace {

// Channel ids for the two continuous-digital entries and the RMS entry. kRate is the front-end
// rate every entry uses, so a 36-point segment spans 1.5 ms (36 / 24000 s).
constexpr uint16_t kCd1 = 10001, kCd2 = 10002, kRms = 10003;
constexpr double kRate = 24000.0;

// The parent: the codes it received, in order.
class CParent : public CWindow {
 public:
  using CWindow::CWindow;
  // WM_SPIKES_SHOW_STATE codes in the order they arrived. Pump hands them out and empties the
  // list, so each check sees only the codes posted since the previous Pump.
  std::vector<int> codes;

 protected:
  // The window posts its code in both wParam and lParam, and the check expects them to be equal.
  // Every other message is ignored and answered with 0.
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string&) override {
    if (message == WM_SPIKES_SHOW_STATE) {
      EXPECT_EQ(static_cast<intptr_t>(wParam), lParam);
      codes.push_back(static_cast<int>(wParam));
    }
    return 0;
  }
};

// The window's face as far as the adapters and the window ask for it.
class CFakeHost : public IAdapterHost, public ISpikesShowView, public IPlacedWindow {
 public:
  void InvalidateRect(const SRect&, bool) override { ++invalidations; }
  void InvalidateAll(bool) override { ++invalidations; }
  void TakeCapture() override { captured = true; }
  void ReleaseCapture() override { captured = false; }
  bool HasCapture() const override { return captured; }
  void SetCursor(uint32_t id) override { cursor = id; }
  void RunStateChanged() override {}
  void RepaintGrid() override { ++repaints; }
  // Because the placement is this object, GetWindowRect and MoveWindow act on rect. GetScreens
  // offers one 1280x1024 screen for placing the window.
  IPlacedWindow* Placement() override { return this; }
  SRect GetWindowRect() const override { return rect; }
  void MoveWindow(const SRect& r) override { rect = r; }
  std::vector<SRect> GetScreens() const override { return {{0, 0, 1280, 1024}}; }

  bool captured = false;
  uint32_t cursor = 0;
  int invalidations = 0, repaints = 0;
  // The close test expects "200,150", the left and top of this rect, to be written to the
  // settings.
  SRect rect{200, 150, 800, 550};
};

// t2Ms, t3Ms and lMs are fixed while t1Ms varies, so each entry can be told apart by T1 and a
// moved T1 can be checked against untouched neighbours. The name is longer than 30 characters so
// the test can check that it is cut.
SContDigitChannelOptions ContDigitEntry(uint16_t source, uint16_t spike, float t1) {
  SContDigitChannelOptions e;
  e.sourceChannel = source;
  e.spikeChannel = spike;
  e.frontEnd = kRate;
  e.t1Ms = t1;
  e.t2Ms = -0.3f;
  e.t3Ms = -0.2f;
  e.lMs = -0.1f;
  e.lengthMs = 1.5f;
  e.spikeName = "Spike channel name longer than thirty characters";
  return e;
}

// The window gets &window as its back pointer. When it closes, it clears that pointer, which is
// how the tests see f.window become null. The RMS and continuous-digital parameters are rebuilt in
// the constructor, and Init can be called again after changing them.
struct SWindowFixture {
  CScopedProgramHome home;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scoped{shell};
  CParent parent{loop};
  CDlgSpikesShow* window = nullptr;
  CFakeHost host;
  CFilterRMSSpikeDetectionParams rms;
  CFilterContDigitSpikeDetectionParams contDigit;
  std::string settings = home.File("work.ini");

  SWindowFixture() {
    window = new CDlgSpikesShow(parent, &window);
    window->SetHost(&host);
    window->SetView(&host);
    // Create(n, 0) prepares room for n entries before each AddChannel. Here there are two
    // continuous-digital entries (sources 1 and 2) and one RMS entry (source 3).
    contDigit.Create(2, 0);
    contDigit.AddChannel(ContDigitEntry(1, kCd1, -0.5f));
    contDigit.AddChannel(ContDigitEntry(2, kCd2, -0.4f));
    rms.Create(1, 0);
    SRMSChannelOptions r;
    r.sourceChannel = 3;
    r.spikeChannel = kRms;
    r.frontEnd = kRate;
    // preMs 0.5 and postMs 1.0 become the adapter's DurationMinTime of -0.5 and DurationMaxTime of
    // 1.0.
    r.preMs = 0.5f;
    r.postMs = 1.0f;
    r.spikeName = "Rms_s";
    rms.AddChannel(r);
  }
  ~SWindowFixture() {
    // The window is destroyed only if a test has not already closed it. The final Pump drains
    // whatever the destruction posted.
    if (window) window->DestroyWindow();
    Pump();
  }
  // Returns 0 on success. The failure test shows 51 for a parameter object of the wrong type and
  // -2 for a null one.
  int Init() { return window->Init(&rms, &contDigit, &parent, settings); }
  // Runs the headless loop until it has nothing left to deliver, then returns the codes the parent
  // received since the last call and clears them.
  std::vector<int> Pump() {
    while (loop.PumpOnce()) {
    }
    std::vector<int> codes;
    codes.swap(parent.codes);
    return codes;
  }
  // The 'L' definition the detection stage sends for a spike channel.
  void Define(uint16_t channel, float preMs, float postMs) {
    pipebuild::SHead head{.number = channel, .flags = 0x21, .sourceChannelId = 1, .rate = kRate, .name = "s"};
    // The definition uses 36 points and the given pre and post times. The other numeric arguments
    // are left at zero.
    window->OnDisplayRecord(pipebuild::Level(head, 36, 0, 0, preMs, postMs, 0).data());
  }
  void Segment(uint16_t channel, uint8_t unit, uint32_t time, int16_t peak = 1000) {
    // A flat segment of 36 samples with a single peak at index 12, for the given channel, unit and
    // time.
    std::vector<int16_t> samples(36, 0);
    samples[12] = peak;
    window->OnDisplayRecord(pipebuild::Data(channel, samples, time, unit).data());
  }
  CAdapterSortedSegments& Adapter(uint16_t channel) {
    CAdapterSortedSegments* a = window->FindAdapter(channel);
    // The failure message names the channel, so a missing adapter can be told apart in loops.
    EXPECT_NE(a, nullptr) << channel;
    return *a;
  }
};

TEST(DlgSpikesShow, InitMakesOneAdapterPerSpikeChannelContinuousDigitalFirst) {
  SWindowFixture f;
  EXPECT_FALSE(f.window->IsWindowVisible());
  ASSERT_EQ(f.Init(), 0);
  EXPECT_TRUE(f.window->IsWindowVisible());
  // Init leaves the window running, so the button reads Pause and the parameters command is
  // disabled.
  EXPECT_EQ(f.window->GetRunState(), ESpikesRunState::eRunning);
  EXPECT_STREQ(f.window->GetRunCaption(), "Pause");
  EXPECT_FALSE(f.window->IsParametersEnabled());
  ASSERT_EQ(f.window->GetCount(), 3);
  // Grid cells follow the order of adding: continuous-digital entries, then RMS.
  EXPECT_EQ(f.window->GetAt(0), &f.Adapter(kCd1));
  EXPECT_EQ(f.window->GetAt(2), &f.Adapter(kRms));

  struct SCase {
    uint16_t channel;
    int kind;
    double pre, post;
    float t1;
  };
  // Continuous-digital entries map to template kind 1, with a duration from 0 to lengthMs (1.5)
  // and their own T1. The RMS entry maps to kind 0, with a duration from -preMs to postMs and T1
  // 0.
  for (const SCase& c :
       {SCase{kCd1, 1, 0.0, 1.5, -0.5f}, SCase{kCd2, 1, 0.0, 1.5, -0.4f}, SCase{kRms, 0, -0.5, 1.0, 0.0f}}) {
    SCOPED_TRACE(c.channel);
    CAdapterSortedSegments& a = f.Adapter(c.channel);
    const CAdapterSegmentedParams& p = *a.GetSegmentedParams();
    EXPECT_EQ(p.ChannelID, c.channel);
    EXPECT_DOUBLE_EQ(p.DurationMinTime, c.pre);
    EXPECT_DOUBLE_EQ(p.DurationMaxTime, c.post);
    EXPECT_DOUBLE_EQ(a.SamplingRate(), kRate);
    EXPECT_EQ(a.GetTemplateKind(), c.kind);
    EXPECT_FLOAT_EQ(a.GetOffsets().T1, c.t1);
    // No template can be dragged while the run goes on.
    EXPECT_FALSE(a.AreTemplatesEditable());
  }
  // Names are cut to the entry's 30 characters.
  EXPECT_EQ(f.Adapter(kCd1).GetSegmentedParams()->ChannelName, "Spike channel name longer than");
}

TEST(DlgSpikesShow, FailedInitKeepsTheLastRunsAdaptersAndEmptyParametersGiveAnEmptyGrid) {
  SWindowFixture f;
  ASSERT_EQ(f.Init(), 0);
  f.window->OnRunButton();  // paused
  CAdapterSortedSegments* first = &f.Adapter(kCd1);
  AParams wrongType(eParamsDisplay);
  // A parameter object of the wrong type in either slot gives 51, and a null one gives -2. None of
  // these calls touches the adapters or the paused state of the last successful run.
  EXPECT_EQ(f.window->Init(&f.rms, &wrongType, &f.parent, f.settings), 51);
  EXPECT_EQ(f.window->Init(&wrongType, &f.contDigit, &f.parent, f.settings), 51);
  EXPECT_EQ(f.window->Init(nullptr, &f.contDigit, &f.parent, f.settings), -2);
  EXPECT_EQ(f.window->Init(&f.rms, nullptr, &f.parent, f.settings), -2);
  EXPECT_EQ(f.window->FindAdapter(kCd1), first);
  EXPECT_EQ(f.window->GetCount(), 3);
  EXPECT_EQ(f.window->GetRunState(), ESpikesRunState::ePaused);

  // A second run replaces every adapter and starts running.
  f.contDigit.Create(1, 0);
  // One continuous-digital entry plus the unchanged RMS entry make two adapters.
  f.contDigit.AddChannel(ContDigitEntry(5, 10020, -0.5f));
  ASSERT_EQ(f.Init(), 0);
  EXPECT_EQ(f.window->GetCount(), 2);
  EXPECT_EQ(f.window->FindAdapter(kCd1), nullptr);
  EXPECT_NE(f.window->FindAdapter(10020), nullptr);
  EXPECT_EQ(f.window->GetRunState(), ESpikesRunState::eRunning);

  f.rms.Create(0, 0);
  f.contDigit.Create(0, 0);
  // With no entries at all, Init still succeeds, shows the window and leaves the grid empty.
  ASSERT_EQ(f.Init(), 0);
  EXPECT_EQ(f.window->GetCount(), 0);
  EXPECT_TRUE(f.window->IsWindowVisible());
  // Laying out a grid with no adapters must simply do nothing.
  f.window->SetGridRect({0, 0, 300, 200});  // nothing to lay out
}

TEST(DlgSpikesShow, GridIsNearSquareWithTheRemainderLeftEmpty) {
  struct SCase {
    int adapters;
    int perRow, rows;
  };
  // In each case the cells per row equal the integer square root of the adapter count, and the
  // rows are just enough to hold them. For example, 10 adapters give 3 per row and 4 rows, so 12
  // cells with 2 left empty.
  for (const SCase& c :
       {SCase{1, 1, 1}, SCase{2, 1, 2}, SCase{3, 1, 3}, SCase{4, 2, 2}, SCase{5, 2, 3}, SCase{10, 3, 4}}) {
    SCOPED_TRACE(c.adapters);
    SWindowFixture f;
    f.contDigit.Create(0, 0);
    f.rms.Create(c.adapters, 0);
    for (int i = 0; i < c.adapters; ++i) {
      SRMSChannelOptions r;
      // Each adapter gets its own spike channel, 20000 + i, so it can be found again.
      r.spikeChannel = uint16_t(20000 + i);
      r.frontEnd = kRate;
      r.postMs = 1.0f;
      f.rms.AddChannel(r);
    }
    ASSERT_EQ(f.Init(), 0);
    // An odd 301x203 grid offset by 5 checks that cell sizes are truncated and cells are shifted
    // by the grid origin. For 10 adapters, cells are 100x50, and cell 9 (row 3, column 0) is {5,
    // 155, 105, 205}, leaving 1 px right and 3 px bottom unused.
    const SRect grid{5, 5, 5 + 301, 5 + 203};
    f.window->SetGridRect(grid);
    const int width = 301 / c.perRow, height = 203 / c.rows;
    for (int i = 0; i < c.adapters; ++i) {
      const int row = i / c.perRow, column = i % c.perRow;
      const SRect expected{5 + column * width, 5 + row * height, 5 + (column + 1) * width, 5 + (row + 1) * height};
      EXPECT_EQ(f.window->GetRectAt(i), expected) << i;
      EXPECT_EQ(f.window->FindAdapter(uint16_t(20000 + i))->FullRect(), expected) << i;
    }
  }
  // A grid squeezed to no height (or less) keeps the cells it had.
  SWindowFixture f;
  ASSERT_EQ(f.Init(), 0);
  f.window->SetGridRect({0, 0, 90, 90});
  const SRect before = f.window->GetRectAt(1);
  // The bottom here is above the top, so the height is negative and the layout keeps the previous
  // rects.
  f.window->SetGridRect({5, 5, 80, 0});
  EXPECT_EQ(f.window->GetRectAt(1), before);
}

TEST(DlgSpikesShow, RunButtonAndDropsPostTheirCodes) {
  struct SStep {
    char action;  // r: run button, d: template dropped, c: Close, k: Enter
    std::vector<int> codes;
    ESpikesRunState state;
    const char* caption;
  };
  // The codes as these sequences show them: 1 after pausing, 0 after continuing, 2 for a dropped
  // template, 3 then 2 for Start after a drop, and 4 on closing while paused. A second drop posts
  // nothing. Closing while running or after a drop posts nothing.
  const std::vector<std::vector<SStep>> sequences = {
      {{'r', {1}, ESpikesRunState::ePaused, "Continue"},
       {'r', {0}, ESpikesRunState::eRunning, "Pause"},
       {'r', {1}, ESpikesRunState::ePaused, "Continue"},
       {'c', {4}, ESpikesRunState::ePaused, "Continue"}},
      {{'d', {2}, ESpikesRunState::eTemplateDropped, "Start"},
       {'d', {}, ESpikesRunState::eTemplateDropped, "Start"},
       {'r', {3, 2}, ESpikesRunState::eTemplateDropped, "Start"},
       {'r', {3, 2}, ESpikesRunState::eTemplateDropped, "Start"},
       {'c', {}, ESpikesRunState::eTemplateDropped, "Start"}},
      {{'r', {1}, ESpikesRunState::ePaused, "Continue"}, {'d', {2}, ESpikesRunState::eTemplateDropped, "Start"}},
      {{'c', {}, ESpikesRunState::eRunning, "Pause"}},
      {{'r', {1}, ESpikesRunState::ePaused, "Continue"}, {'k', {4}, ESpikesRunState::ePaused, "Continue"}},
  };
  for (size_t s = 0; s < sequences.size(); ++s) {
    SWindowFixture f;
    ASSERT_EQ(f.Init(), 0);
    // Discards anything posted by Init, so each step's codes start empty.
    f.Pump();
    for (const SStep& step : sequences[s]) {
      SCOPED_TRACE(testing::Message() << "sequence " << s << " action " << step.action);
      switch (step.action) {
        case 'r':
          f.window->ExecuteCommand(CDlgSpikesShow::kRunButton);
          break;
        case 'd':
          f.window->OnTemplateDropped();
          break;
        case 'c':
          f.window->ExecuteCommand(IDCANCEL);
          break;
        case 'k':
          f.window->ExecuteCommand(IDOK);
          break;
      }
      // Cancel and Enter destroy the window, so its state cannot be read any more and the sequence
      // ends there.
      if (step.action == 'c' || step.action == 'k') {
        EXPECT_EQ(f.window, nullptr);  // gone, and the pointer cleared
        EXPECT_EQ(f.Pump(), step.codes);
        break;
      }
      EXPECT_EQ(f.Pump(), step.codes);
      EXPECT_EQ(f.window->GetRunState(), step.state);
      EXPECT_STREQ(f.window->GetRunCaption(), step.caption);
    }
  }
}

TEST(DlgSpikesShow, PausingMakesOnlyContinuousDigitalTemplatesDraggable) {
  SWindowFixture f;
  ASSERT_EQ(f.Init(), 0);
  f.window->OnRunButton();
  // Only the kind-1 (continuous-digital) adapters become editable when paused. The RMS adapter
  // stays fixed.
  EXPECT_TRUE(f.Adapter(kCd1).AreTemplatesEditable());
  EXPECT_TRUE(f.Adapter(kCd2).AreTemplatesEditable());
  EXPECT_FALSE(f.Adapter(kRms).AreTemplatesEditable());
  EXPECT_TRUE(f.window->IsParametersEnabled());
  SCommandState state;
  // The command is handled (true), and its enabled state follows IsParametersEnabled.
  EXPECT_TRUE(f.window->OnUpdateCommand(CDlgSpikesShow::kParameters, state));
  EXPECT_TRUE(state.enabled);
  f.window->OnRunButton();
  EXPECT_FALSE(f.Adapter(kCd1).AreTemplatesEditable());
  EXPECT_FALSE(f.window->IsParametersEnabled());
}

// Once its run has ended, running or paused, the window has nothing to
// pause or go on with: its button waits for a dropped template, which makes
// it Start, and the continuous-digital templates can be moved meanwhile.
TEST(DlgSpikesShow, AfterTheRunEndsOnlyADroppedTemplateEnablesTheButton) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    SWindowFixture f;
    ASSERT_EQ(f.Init(), 0);
    if (paused) f.window->OnRunButton();
    f.Pump();
    // The run ending disables the button but keeps its caption. Pressing it then posts nothing,
    // while templates and parameters become usable.
    f.window->OnRunEnded();
    SCommandState button;
    EXPECT_TRUE(f.window->OnUpdateCommand(CDlgSpikesShow::kRunButton, button));
    EXPECT_FALSE(button.enabled);
    EXPECT_STREQ(f.window->GetRunCaption(), paused ? "Continue" : "Pause");
    f.window->OnRunButton();
    EXPECT_TRUE(f.Pump().empty());
    EXPECT_TRUE(f.Adapter(kCd1).AreTemplatesEditable());
    EXPECT_FALSE(f.Adapter(kRms).AreTemplatesEditable());
    EXPECT_TRUE(f.window->IsParametersEnabled());

    f.window->OnTemplateDropped();
    EXPECT_EQ(f.Pump(), std::vector<int>{2});
    EXPECT_STREQ(f.window->GetRunCaption(), "Start");
    EXPECT_TRUE(f.window->OnUpdateCommand(CDlgSpikesShow::kRunButton, button));
    EXPECT_TRUE(button.enabled);
    f.window->OnRunButton();
    // Start posts 3, for the offsets being ready, and then 2.
    EXPECT_EQ(f.Pump(), (std::vector<int>{3, 2}));

    // The next run's Init makes Pause usable again.
    ASSERT_EQ(f.Init(), 0);
    EXPECT_TRUE(f.window->OnUpdateCommand(CDlgSpikesShow::kRunButton, button));
    EXPECT_TRUE(button.enabled);
    EXPECT_STREQ(f.window->GetRunCaption(), "Pause");
  }
}

TEST(DlgSpikesShow, RecordsReachTheirChannelAndDefinitionsTakeTheCountsOfTheSettingsFile) {
  SWindowFixture f;
  // Unit 0 keeps 5 segments and unit 2 keeps 3. Unit 1 has no key, so it keeps the default 8.
  WriteFileText(f.settings, "[Post Processing Defaults]\nDisplaySpikesCount0=5\nDisplaySpikesCount2=3\n");
  ASSERT_EQ(f.Init(), 0);
  f.window->SetGridRect({0, 0, 600, 400});
  const SRect cell = f.window->GetRectAt(0);
  // Before any definition each unit keeps its newest segment only.
  for (uint32_t i = 0; i < 4; ++i) f.Segment(kRms, 0, 100 * i);
  EXPECT_EQ(f.Adapter(kRms).UnitSegmentCount(0), 1);

  f.Define(kRms, 0.25f, 1.25f);
  for (uint32_t i = 0; i < 12; ++i) {
    f.Segment(kRms, 0, 1000 + i);
    f.Segment(kRms, 1, 2000 + i);
    f.Segment(kRms, 2, 3000 + i);
  }
  // Channel 10101 has no adapter, so the record changes no count.
  f.Segment(kCd1 + 100, 0, 1);  // no such channel: nothing
  EXPECT_EQ(f.Adapter(kRms).UnitSegmentCount(0), 5);
  EXPECT_EQ(f.Adapter(kRms).UnitSegmentCount(1), 8);  // key absent: 8
  EXPECT_EQ(f.Adapter(kRms).UnitSegmentCount(2), 3);
  EXPECT_EQ(f.Adapter(kCd1).UnitSegmentCount(0), 0);
  const CAdapterSegmentedParams& p = *f.Adapter(kRms).GetSegmentedParams();
  // A pre time of 0.25 ms becomes a DurationMinTime of -0.25.
  EXPECT_DOUBLE_EQ(p.DurationMinTime, -0.25);
  EXPECT_DOUBLE_EQ(p.DurationMaxTime, 1.25);
  // (1.25 + 0.25) ms at the adapter's own 24 kHz.
  EXPECT_EQ(f.Adapter(kRms).PointsPerSegment(), 36);
  EXPECT_GT(f.host.repaints, 36);
  // Defining a known channel lays out the grid again from the same grid rect, so cell 0 comes back
  // unchanged.
  EXPECT_EQ(f.window->GetRectAt(0), cell);

  // A definition of an unknown channel does not lay the grid out again.
  f.window->GetAt(0)->SetRect(nullptr, {1, 1, 2, 2});
  // Cell 0 is shrunk to 1x1, both in its adapter and in the grid, so a new layout can be detected.
  // The unknown channel 999 leaves it shrunk, and kCd1 restores the computed cell.
  f.window->SetRectAt(0, {1, 1, 2, 2});
  f.Define(999, 0.25f, 1.25f);
  EXPECT_EQ(f.window->GetRectAt(0), (SRect{1, 1, 2, 2}));
  f.Define(kCd1, 0.0f, 1.5f);
  EXPECT_EQ(f.window->GetRectAt(0), cell);
}

// What the window shows after taking records: the records each unit of
// each adapter keeps, and what a paint draws.
struct SShown {
  // The marker entry holds the low byte of the channel and the unit number, followed by a copy of
  // each kept record.
  std::vector<std::vector<uint8_t>> kept;  // per adapter and unit: a marker, then its records
  std::vector<int> drawn;                  // every polyline's pen and points
  std::vector<std::string> texts;
  std::vector<int> counts;  // per adapter and unit
};

// Records taken one by one (bite 0) or in bites of that many.
SShown Take(const std::vector<pipebuild::Bytes>& records, size_t bite) {
  SWindowFixture f;
  WriteFileText(f.settings, "[Post Processing Defaults]\nDisplaySpikesCount0=3\nDisplaySpikesCount2=2\n");
  EXPECT_EQ(f.Init(), 0);
  f.window->SetGridRect({0, 0, 600, 400});
  std::vector<const uint8_t*> pointers;
  for (const pipebuild::Bytes& record : records) pointers.push_back(record.data());
  // The step is the bite, or 1 when bite is 0. With 95 records and bites of 7, there are 13 full
  // bites and a last one of 4, which std::min cuts at the end.
  for (size_t at = 0; at < pointers.size(); at += bite ? bite : 1) {
    if (bite == 0) {
      f.window->OnDisplayRecord(pointers[at]);
      continue;
    }
    const auto end = pointers.begin() + static_cast<std::ptrdiff_t>(std::min(at + bite, pointers.size()));
    f.window->OnDisplayRecords({pointers.begin() + static_cast<std::ptrdiff_t>(at), end});
  }
  SShown shown;
  for (uint16_t channel : {kCd1, kCd2, kRms}) {
    // The expected counts below hold 9 entries per adapter, so there are 27 entries for the three
    // channels.
    for (int unit = 0; unit < CAdapterSegmentedParams::kUnits; ++unit) {
      const CAdapterSortedSegments& adapter = f.Adapter(channel);
      shown.kept.push_back({uint8_t(channel), uint8_t(unit)});
      shown.counts.push_back(adapter.UnitSegmentCount(unit));
      for (int i = 0; i < adapter.UnitSegmentCount(unit); ++i) {
        const uint8_t* record = adapter.UnitRecord(unit, i);
        // Each record is copied over its own length, as piperec::GetSize reads it, so kept records
        // compare byte for byte.
        shown.kept.emplace_back(record, record + piperec::GetSize(record));
      }
    }
  }
  CRecordingPainter painter;
  // A paint after all records are taken. Pens, points and texts are recorded so the bitten runs
  // can be compared with the one-by-one run.
  f.window->Paint(painter);
  for (const CRecordingPainter::SPolyline& line : painter.polylines) {
    shown.drawn.push_back(static_cast<int>(line.pen));
    for (const SPoint& point : line.points) shown.drawn.insert(shown.drawn.end(), {point.x, point.y});
  }
  for (const CRecordingPainter::SText& text : painter.texts) shown.texts.push_back(text.text);
  return shown;
}

TEST(DlgSpikesShow, RecordsTakenInBitesShowWhatTheyShowTakenOneByOne) {
  // Segments of several units on two channels, definitions among them (one
  // asking for longer segments), and records the window passes over.
  std::vector<pipebuild::Bytes> records;
  // Each segment has a positive peak at 12 and half of it, negated, at 20. Its time is the
  // record's index, so times rise.
  auto segment = [&](uint16_t channel, uint8_t unit, int16_t peak) {
    std::vector<int16_t> samples(36, 0);
    samples[12] = peak;
    samples[20] = static_cast<int16_t>(-peak / 2);
    records.push_back(pipebuild::Data(channel, samples, static_cast<uint32_t>(records.size()), unit));
  };
  auto define = [&](uint16_t channel, float preMs, float postMs) {
    pipebuild::SHead head{.number = channel, .flags = 0x21, .sourceChannelId = 1, .rate = kRate, .name = "s"};
    records.push_back(pipebuild::Level(head, 36, 0, 0, preMs, postMs, 0));
  };
  // Five RMS segments before any definition, of which unit 0 keeps only the newest.
  for (int16_t i = 0; i < 5; ++i) segment(kRms, 0, static_cast<int16_t>(100 + i));
  define(kRms, 0.25f, 1.25f);
  define(kCd1, 0.0f, 1.5f);
  for (int16_t i = 0; i < 40; ++i) {
    segment(kRms, static_cast<uint8_t>(i % 3), static_cast<int16_t>(200 + 10 * i));
    segment(kCd1, static_cast<uint8_t>(i % 4), static_cast<int16_t>(-300 - 10 * i));
    if (i == 20) define(kRms, 0.5f, 2.0f);  // more points: the storage is made again
    if (i == 30) define(kCd1, 0.0f, 1.0f);
  }
  // Channel 10101 has no adapter, and units 9 and 0xFF are outside the units counted, so none of
  // these three changes a count below.
  segment(kCd1 + 100, 0, 7);  // no such channel
  segment(kRms, 9, 7);        // no such unit
  segment(kRms, 0xFF, 7);
  for (int16_t i = 0; i < 3; ++i) segment(kCd2, 1, static_cast<int16_t>(50 * i));

  const SShown oneByOne = Take(records, 0);
  // The settings file's counts (3 of unit 0, 2 of unit 2, 8 of the others)
  // of the segments after the last storage made: kCd1 ten of each unit 0-3;
  // kRms those after its second definition (7, 6, 6); kCd2, never defined,
  // its newest.
  using Counts = std::vector<int>;
  // Rows are kCd1, kCd2 and kRms. kRms counts come from i = 21 to 39, after the second definition,
  // giving 7, 6 and 6 per unit, capped at 3, 8 and 2.
  EXPECT_EQ(oneByOne.counts, (Counts{3, 8, 2, 8, 0, 0, 0, 0, 0,  //
                                     0, 1, 0, 0, 0, 0, 0, 0, 0,  //
                                     3, 6, 2, 0, 0, 0, 0, 0, 0}));
  // Bites of one record, of 7 (a short last bite), and of all 95 records in one call.
  for (size_t bite : {size_t(1), size_t(7), records.size()}) {
    SCOPED_TRACE(bite);
    const SShown inBites = Take(records, bite);
    EXPECT_EQ(inBites.counts, oneByOne.counts);
    EXPECT_EQ(inBites.kept, oneByOne.kept);
    EXPECT_EQ(inBites.drawn, oneByOne.drawn);
    EXPECT_EQ(inBites.texts, oneByOne.texts);
  }
}

TEST(DlgSpikesShow, ParametersDialogChangesTheCountsEveryAdapterKeeps) {
  SWindowFixture f;
  ASSERT_EQ(f.Init(), 0);
  f.Define(kRms, 0.25f, 1.25f);
  for (uint32_t i = 0; i < 12; ++i) f.Segment(kRms, 0, 1000 + i);
  // There is no settings file here, so unit 0 keeps the default 8.
  EXPECT_EQ(f.Adapter(kRms).UnitSegmentCount(0), 8);
  // The user keeps 2 unsorted segments and cancels once.
  bool ok = false;
  // The runner stands in for the modal dialog. SetCount(4, 2) sets the unsorted edit, which writes
  // DisplaySpikesCount0, and the first pass answers Cancel.
  RegisterDialogRunner(typeid(CDlgSpikeshowParams), [&](CDialog& dialog) {
    auto& params = static_cast<CDlgSpikeshowParams&>(dialog);
    EXPECT_EQ(params.GetSettingsFile(), f.settings);
    params.SetCount(4, 2);
    dialog.ExecuteCommand(ok ? IDOK : IDCANCEL);
  });
  f.window->ExecuteCommand(CDlgSpikesShow::kParameters);
  // Cancel changes neither the file nor any adapter.
  EXPECT_EQ(f.Adapter(kRms).UnitSegmentCount(0), 8);
  ok = true;
  f.window->ExecuteCommand(CDlgSpikesShow::kParameters);
  UnregisterDialogRunner(typeid(CDlgSpikeshowParams));
  EXPECT_EQ(GetPrivateProfileInt("Post Processing Defaults", "DisplaySpikesCount0", 0, f.settings), 2);
  EXPECT_EQ(f.Adapter(kRms).UnitSegmentCount(0), 2);
  // The dialog writes 80 for legend units whose keys were absent. Unit 5 has no edit, so it keeps
  // the default 8.
  EXPECT_EQ(f.Adapter(kRms).GetSegmentedParams()->DisplaySpikesCount[1], 80);
  EXPECT_EQ(f.Adapter(kRms).GetSegmentedParams()->DisplaySpikesCount[5], 8);
}

TEST(DlgSpikesShow, DraggedTemplateStopsTheRunAndStartHandsOverTheMovedOffsets) {
  SWindowFixture f;
  ASSERT_EQ(f.Init(), 0);
  // Three adapters in a 400x600 grid are stacked one per row, so each cell is 400x200.
  f.window->SetGridRect({0, 0, 400, 600});
  f.Define(kCd1, 0.0f, 1.5f);
  for (uint32_t i = 0; i < 3; ++i) f.Segment(kCd1, 1, 1000 * i, 1500);
  CRecordingPainter painter;
  // The paint fills in the items' pixel points, which the drag then grabs.
  f.window->Paint(painter);
  const CAdapterSortedSegments::SPointItem* item = f.Adapter(kCd1).UnitItem(1, 0);
  ASSERT_NE(item, nullptr);
  // The peak at sample 12 is the point of the unit-1 template that the mouse grabs.
  const SPoint peak = item->points[12];
  const SRect plot = f.Adapter(kCd1).PlotRect();
  f.Pump();

  // While the run goes on the templates cannot be taken; a click on the time axis is no drop either.
  const SPoint onAxis{(plot.left + plot.right) / 2, plot.bottom + 5};
  for (SPoint at : {peak, onAxis}) {
    f.window->OnLButtonDown(1, at);
    f.window->OnLButtonUp(0, at);
  }
  // While running, neither click captures the mouse or posts a code.
  EXPECT_TRUE(f.Pump().empty());
  EXPECT_FALSE(f.host.captured);

  f.window->OnRunButton();
  EXPECT_EQ(f.Pump(), std::vector<int>{1});
  EXPECT_TRUE(f.window->OnSetCursor(peak));
  EXPECT_EQ(f.host.cursor, IAdapterHost::kCursorHand);
  const int dx = 40;
  f.window->OnLButtonDown(1, peak);
  EXPECT_TRUE(f.host.captured);
  // The middle move strays 7 px down. Only the final position, 40 px right at the same height,
  // counts for the drop.
  f.window->OnMouseMove(1, {peak.x + dx / 2, peak.y + 7});
  f.window->OnMouseMove(1, {peak.x + dx, peak.y});
  f.window->OnLButtonUp(0, {peak.x + dx, peak.y});
  EXPECT_FALSE(f.host.captured);
  EXPECT_EQ(f.Pump(), std::vector<int>{2});
  EXPECT_EQ(f.window->GetRunState(), ESpikesRunState::eTemplateDropped);

  // Start: the moved offsets are ready (3), then the run is asked to start (2);
  // pressed again after a refused start, it gives the same offsets.
  const float expectedT1 = static_cast<float>(-0.5 - 1.5 * dx / double(plot.right - plot.left));
  for (int press = 0; press < 2; ++press) {
    f.window->OnRunButton();
    EXPECT_EQ(f.Pump(), (std::vector<int>{3, 2}));
    const SContDigitChannelOptions* moved = f.window->GetContDigitParams().FindSpikeChannel(kCd1);
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(moved->t1Ms, expectedT1) << press;
    // Only T1 of the dragged channel changes. T2, L and the other channel keep their values.
    EXPECT_FLOAT_EQ(moved->t2Ms, -0.3f);
    EXPECT_FLOAT_EQ(moved->lMs, -0.1f);
    EXPECT_FLOAT_EQ(f.window->GetContDigitParams().FindSpikeChannel(kCd2)->t1Ms, -0.4f);
  }
  // The caller's parameters are the window's copy's source, untouched.
  EXPECT_FLOAT_EQ(f.contDigit.FindSpikeChannel(kCd1)->t1Ms, -0.5f);
}

TEST(DlgSpikesShow, CloseKeepsTheWindowPositionAndTheLinkMakesOneWindow) {
  SWindowFixture f;
  ASSERT_EQ(f.Init(), 0);
  // Cancel destroys the window and clears the fixture's pointer.
  f.window->ExecuteCommand(IDCANCEL);
  EXPECT_EQ(f.window, nullptr);
  // The saved position is the left and top of the host's rect, under WINDOWS.
  EXPECT_EQ(GetPrivateProfileString("WINDOWS", "DlgSpikesShow", "", RegistryFilePath()), "200,150");

  // The post-processing run's link: one window for every run, a new one after it was closed.
  CSpikesWindowLink link(f.parent);
  int faces = 0;
  // The face maker runs once for each window the link creates, so the count shows when a new
  // window is made.
  link.SetFaceMaker([&](CDlgSpikesShow&) { ++faces; });
  link.Init(f.rms, f.contDigit, f.settings);
  CDlgSpikesShow* first = link.Window();
  ASSERT_NE(first, nullptr);
  // A second Init reuses the open window and only rebuilds its adapters.
  link.Init(f.rms, f.contDigit, f.settings);
  EXPECT_EQ(link.Window(), first);
  EXPECT_EQ(faces, 1);
  EXPECT_EQ(first->GetCount(), 3);
  // The link passes records on to its window, where the single segment is kept.
  link.OnDisplayRecord(pipebuild::Data(kRms, std::vector<int16_t>(36, 5), 10, 0).data());
  EXPECT_EQ(first->FindAdapter(kRms)->UnitSegmentCount(0), 1);
  first->ExecuteCommand(IDCANCEL);
  EXPECT_EQ(link.Window(), nullptr);
  // After the window closes, the link holds no window and no edited channels.
  EXPECT_EQ(link.GetEditedParams().GetChannelCount(), 0);
  // A record with no window open reaches nothing, and a later Init makes a new window.
  link.OnDisplayRecord(pipebuild::Data(kRms, std::vector<int16_t>(36, 5), 10, 0).data());
  f.Pump();
  link.Init(f.rms, f.contDigit, f.settings);
  EXPECT_NE(link.Window(), nullptr);
  EXPECT_EQ(faces, 2);
  // Destroyed here, so the fixture's teardown does not meet a live link window.
  link.Window()->DestroyWindow();
}

TEST(DlgSpikesShow, WindowGoesWithTheLinkThatMadeIt) {
  SWindowFixture f;
  WindowHandle made = kNoWindow;
  {
    CSpikesWindowLink link(f.parent);
    link.Init(f.rms, f.contDigit, f.settings);
    ASSERT_NE(link.Window(), nullptr);
    made = link.Window()->GetHandle();
  }
  // The dialog that owned the link went without destroying its windows first.
  EXPECT_EQ(f.loop.FindWindow(made), nullptr);
  f.Pump();
}

}  // namespace
