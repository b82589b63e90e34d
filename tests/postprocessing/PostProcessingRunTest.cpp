#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "filters/PipeRecords.h"
#include "platform/Clock.h"
#include "platform/LeBytes.h"
#include "platform/ShellServices.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/PostProcessingRun.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/PlxReader.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

namespace {

using planted::kSource;

// Keeps the detection tables the run hands to the segmentation window.
class CFakeSpikesWindow : public ISpikesWindow {
 public:
  void Init(const CFilterRMSSpikeDetectionParams& rms, const CFilterContDigitSpikeDetectionParams& contDigit,
            const std::string& path) override {
    this->rms = rms;
    this->contDigit = contDigit;
    workspacePath = path;
    ++inits;
    if (atInit) atInit();
  }
  int OnDisplayRecord(const uint8_t*) override {
    ++records;
    return 0;
  }
  const CFilterContDigitSpikeDetectionParams& GetEditedParams() const override { return edited; }

  CFilterRMSSpikeDetectionParams rms;
  CFilterContDigitSpikeDetectionParams contDigit;
  CFilterContDigitSpikeDetectionParams edited;
  std::string workspacePath;
  int inits = 0;
  int records = 0;
  std::function<void()> atInit;
};

struct SRunFixture {
  CTempDir in, out;
  CConversionWorkspace workspace;
  CChannelRows rows{workspace};
  CScriptedShell shell;
  CPostProcessingRun run{workspace, rows, shell};
  std::string file;

  explicit SRunFixture(int blocks = 40) {
    file = planted::WriteRecording(in.File("rec.map"), {1200, 3333}, blocks);
    workspace.SetInputFolder(in.Path());
    workspace.SetOutputFolder(out.Path());
    rows.ReadMapChannels(file);
    // RMS detection: 10 samples before the crossing, 20 from it.
    rows.FindRowByChannelId(kSource)->SetParams({1, 1, 1, 1, 3, 0, 1, 1.01f, 1.01f, 0.51f, 5.0, 50.01f, 0, ""});
    run.SetCheckedFiles({file});
  }
  // Ticks until the run is over; false when it never ends.
  bool RunToEnd() {
    for (int i = 0; i < 100000; ++i) {
      run.RunStep();
      if (run.GetState() == EPostProcessingState::eIdle && !run.HasGraph()) return true;
    }
    return false;
  }
};

TEST(PostProcessingRun, StartChecksStopAtTheFirstProblem) {
  struct SCase {
    const char* what;
    std::string input, output;
    const char* caption;
    std::string text;
  };
  CTempDir dir;
  const SCase cases[] = {
      {"no source", "", dir.Path(), "Invalid Folder", "Please select source folder."},
      {"no target", dir.Path(), "", "Invalid Folder", "Please select target folder."},
      {"missing source", dir.File("gone"), dir.Path(), "Invalid Folder",
       "The input folder <" + dir.File("gone") + "> does not exist."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SRunFixture f;
    f.workspace.SetInputFolder(c.input);
    f.workspace.SetOutputFolder(c.output);
    EXPECT_FALSE(f.run.OnStartStop());
    EXPECT_EQ(f.run.GetState(), EPostProcessingState::eIdle);
    ASSERT_EQ(f.shell.prompts.size(), 1u);
    EXPECT_EQ(f.shell.prompts[0].caption, c.caption);
    EXPECT_EQ(f.shell.prompts[0].text, c.text);
  }
}

TEST(PostProcessingRun, ExistingOutputsAreReplacedOnlyWhenConfirmed) {
  SRunFixture f;
  WriteFileText(f.out.File("recPost.map"), "old");
  f.shell.QueueAnswer(eAnswerCancel);
  EXPECT_FALSE(f.run.OnStartStop());
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_EQ(f.shell.prompts[0].caption, "Post Processing");
  EXPECT_EQ(ReadFileText(f.out.File("recPost.map")), "old");

  f.shell.QueueAnswer(eAnswerOk);
  ASSERT_TRUE(f.run.OnStartStop());
  EXPECT_EQ(ReadFileText(f.run.GetListFile()), f.file + "\n");
  ASSERT_TRUE(f.RunToEnd());
  EXPECT_TRUE(f.run.GetFailure().empty()) << f.run.GetFailure();
  EXPECT_NE(ReadFileText(f.out.File("recPost.map")), "old");
}

// The list file of the checked recordings lasts as long as its run: it is
// gone when the run ends, completed or stopped, while the run's owner stays.
TEST(PostProcessingRun, ListFileGoesAtTheEndOfEachRun) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    SRunFixture f(stop ? 4000 : 40);
    ASSERT_TRUE(f.run.OnStartStop());
    const std::string list = f.run.GetListFile();
    EXPECT_EQ(ReadFileText(list), f.file + "\n");
    if (stop) {
      for (int i = 0; i < 4; ++i) f.run.RunStep();
      ASSERT_TRUE(f.run.HasGraph());
      f.run.OnStartStop();
    }
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_FALSE(FileExists(list));
    EXPECT_EQ(f.run.GetListFile(), "");
  }
}

TEST(PostProcessingRun, StopBeforeTheFirstTickEndsWithoutAPass) {
  SRunFixture f;
  ASSERT_TRUE(f.run.OnStartStop());
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::eStartRequested);
  f.run.OnStartStop();  // stop
  f.run.RunStep();
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::eIdle);
  EXPECT_FALSE(f.run.HasGraph());
  EXPECT_FALSE(FileExists(f.out.File("recPost.map")));
  EXPECT_EQ(f.shell.reportLines,
            std::vector<std::string>{"(" + f.file + ")Not processed: the run was stopped before it."});
}

// Files of a folder under their hidden names, those being written.
std::vector<std::string> HiddenFiles(const std::string& folder) {
  std::vector<std::string> hidden;
  for (const auto& [name, bytes] : FolderContents(folder))
    if (name[0] == '.') hidden.push_back(name);
  return hidden;
}

TEST(PostProcessingRun, PauseHoldsTheRunAndStopDropsTheOutputsBeingWritten) {
  SRunFixture f(4000);  // 50 s of signal: many ticks
  f.workspace.SetSaveAsPlx(1);
  WriteFileText(f.out.File("recPost.map"), "earlier recPost.map");
  WriteFileText(f.out.File("recPost.plx"), "earlier recPost.plx");
  const std::map<std::string, std::string> before = FolderContents(f.out.Path());
  CFakeSpikesWindow window;
  f.run.SetSpikesWindow(&window);
  f.shell.QueueAnswer(eAnswerOk);  // replace the existing files
  ASSERT_TRUE(f.run.OnStartStop());
  f.run.RunStep();  // builds the graph
  ASSERT_EQ(f.run.GetState(), EPostProcessingState::eRunning);
  EXPECT_EQ(window.inits, 1);
  f.run.RunStep();
  const int percent = f.run.GetPercent();
  EXPECT_EQ(f.run.OnSpikesShowState(1), 0);  // pause
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::ePaused);
  for (int i = 0; i < 5; ++i) f.run.RunStep();
  EXPECT_EQ(f.run.GetPercent(), percent);
  f.run.OnSpikesShowState(9);  // ignored
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::ePaused);
  f.run.OnSpikesShowState(4);  // resume
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::eRunning);
  f.run.RunStep();
  EXPECT_EQ(HiddenFiles(f.out.Path()).size(), 2u);  // the outputs being written
  f.run.OnSpikesShowState(5);  // stop: one last pass, then the end
  f.run.RunStep();
  EXPECT_FALSE(f.run.HasGraph());
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::eIdle);
  EXPECT_LT(f.run.GetPercent(), 100);

  // What was written never took its name: the earlier files stay as they were.
  EXPECT_TRUE(FolderContents(f.out.Path()) == before);
  const std::string dropped =
      ")Post Processing stopped: the output was dropped, a file of its name from before stays as it was";
  EXPECT_EQ(f.shell.reportLines, (std::vector<std::string>{"(" + f.out.File("recPost.map") + dropped,
                                                           "(" + f.out.File("recPost.plx") + dropped}));
  EXPECT_TRUE(f.run.GetFailures().empty());
}

// The recordings finished before a stop keep their outputs, whole, and the
// list names them alone; those of the recording being written are dropped,
// and the recording never started is named.
TEST(PostProcessingRun, AStopKeepsTheOutputsOfTheRecordingsFinishedBeforeIt) {
  SRunFixture f(40);
  f.workspace.SetSaveAsPlx(1);
  const std::string second = planted::WriteRecording(f.in.File("second.map"), {1200, 3333}, 4000);
  const std::string third = planted::WriteRecording(f.in.File("third.map"), {1200, 3333}, 40);
  f.run.SetCheckedFiles({f.file, second, third});
  WriteFileText(f.out.File("secondPost.map"), "earlier secondPost.map");
  WriteFileText(f.out.File("secondPost.plx"), "earlier secondPost.plx");
  WriteFileText(f.out.File("iecPost.lsm"), f.out.File("secondPost.map") + "\n");
  f.shell.QueueAnswer(eAnswerOk);  // replace the existing files
  ASSERT_TRUE(f.run.OnStartStop());
  for (int i = 0; i < 100000 && !FileExists(f.out.File("recPost.map")); ++i) f.run.RunStep();
  for (int i = 0; i < 100 && HiddenFiles(f.out.Path()).empty(); ++i) f.run.RunStep();
  ASSERT_EQ(HiddenFiles(f.out.Path()).size(), 2u);  // the second recording's outputs
  f.run.OnStartStop();
  ASSERT_TRUE(f.RunToEnd());

  std::map<std::string, std::string> left = FolderContents(f.out.Path());
  EXPECT_EQ(left["secondPost.map"], "earlier secondPost.map");
  EXPECT_EQ(left["secondPost.plx"], "earlier secondPost.plx");
  EXPECT_EQ(left["iecPost.lsm"], f.out.File("recPost.map") + "\n");
  size_t samples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File("recPost.map")))
    if (b.id == kSource) samples += b.samples.size();
  EXPECT_EQ(samples, 40u * planted::kBlock);
  EXPECT_TRUE(ReadPlx(ReadFileBytes(f.out.File("recPost.plx"))).wellFormed);
  EXPECT_EQ(left.size(), 5u);  // nothing hidden left
  const std::string dropped =
      ")Post Processing stopped: the output was dropped, a file of its name from before stays as it was";
  EXPECT_EQ(f.shell.reportLines,
            (std::vector<std::string>{"(" + f.out.File("secondPost.map") + dropped,
                                      "(" + f.out.File("secondPost.plx") + dropped,
                                      "(" + third + ")Not processed: the run was stopped before it."}));
  EXPECT_TRUE(f.run.GetFailures().empty());
}

// A full disk ends the run at once: the failure names the output and the
// cause, the output that could not be written whole never takes its name (an
// earlier file of that name stays as it was), and the recording the run did
// not reach is named.
TEST(PostProcessingRun, AFullDiskEndsTheRunAndKeepsTheEarlierOutput) {
  CScopedTmpfs disk(64 * 1024, false);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
  SRunFixture f(400);  // 200 KB of samples
  const std::string next = planted::WriteRecording(f.in.File("next.map"), {1200, 3333}, 40);
  f.run.SetCheckedFiles({f.file, next});
  f.workspace.SetOutputFolder(disk.Path());
  WriteFileText(disk.Path() + "/recPost.map", "earlier recPost.map");
  const std::map<std::string, std::string> before = FolderContents(disk.Path());
  f.shell.QueueAnswer(eAnswerOk);  // replace the existing files
  ASSERT_TRUE(f.run.OnStartStop());
  ASSERT_TRUE(f.RunToEnd());
  ASSERT_EQ(f.run.GetFailures().size(), 2u);
  EXPECT_EQ(f.run.GetFailures()[1],
            "(" + next + ")Not processed: the run ended at the failure to write " + disk.Path() + "/recPost.map.");
  EXPECT_EQ(f.run.GetFailure(), "(" + disk.Path() +
                                    "/recPost.map)The output could not be written whole: Less than the 30 MB the "
                                    "writer keeps free is left on the disk.");
  EXPECT_LT(f.run.GetPercent(), 100);
  EXPECT_TRUE(FolderContents(disk.Path()) == before);
}

// Stepped on the caller's thread, a run makes passes until its recordings
// end; the next step ends it.
TEST(PostProcessingRun, ARunEndsOneStepAfterItsRecordingsEnd) {
  SRunFixture f;
  ASSERT_TRUE(f.run.OnStartStop());
  int steps = 0;
  do {
    f.run.RunStep();
  } while (++steps < 100000 && f.run.GetState() == EPostProcessingState::eRunning);
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::eFinished);
  EXPECT_GT(steps, 2);
  EXPECT_EQ(f.run.GetPercent(), 100);
  EXPECT_TRUE(f.run.HasGraph());
  f.run.RunStep();
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::eIdle);
  EXPECT_FALSE(f.run.HasGraph());
  EXPECT_TRUE(f.run.GetFailure().empty()) << f.run.GetFailure();
  // Every sample of the recording reached the output.
  size_t samples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File("recPost.map")))
    if (b.id == kSource) samples += b.samples.size();
  EXPECT_EQ(samples, 40u * planted::kBlock);
}

// Keeps the records it is given and counts those that came on another thread than its own.
class CThreadNotingWindow : public CFakeSpikesWindow {
 public:
  int OnDisplayRecord(const uint8_t* record) override {
    if (std::this_thread::get_id() != owner) ++elsewhere;
    given.emplace_back(reinterpret_cast<const char*>(record), piperec::GetSize(record));
    return CFakeSpikesWindow::OnDisplayRecord(record);
  }
  void OnRunEnded() override { ++ends; }
  std::thread::id owner = std::this_thread::get_id();
  std::vector<std::string> given;
  int elsewhere = 0;
  int ends = 0;
};

// Polls the run as the window's timer does until it has ended; false when it does not end.
bool PollToEnd(CPostProcessingRun& run) {
  for (int i = 0; i < 300000; ++i) {
    run.Poll();
    if (!run.HasWorker() && !run.HasGraph() && run.GetState() == EPostProcessingState::eIdle) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// From the window a worker thread makes the passes, while the caller's
// thread builds the chain, hands the segmentation-results window its
// records and ends the run: the outputs and the end are those of the run
// made on one thread, and the window gets the same records of its segmented
// channels, without the continuous data it has no use for.
TEST(PostProcessingRun, AWorkerMakesThePassesAndTheOutputsAreThoseOfTheRunOnOneThread) {
  CManualClock clock;  // the outputs' headers carry the time
  CScopedClock scopedClock(clock);
  struct SResult {
    std::string map, plx;
    std::vector<std::string> records;
    std::vector<uint16_t> shown;
  };
  SResult results[2];
  for (const bool worker : {false, true}) {
    SCOPED_TRACE(worker ? "worker" : "one thread");
    SRunFixture f(400);
    f.workspace.SetSaveAsPlx(1);
    CThreadNotingWindow window;
    f.run.SetSpikesWindow(&window);
    ASSERT_TRUE(f.run.OnStartStop());
    if (worker) {
      // Making the window takes the caller's thread a while: the worker is under way by then.
      bool workerAtInit = false;
      window.atInit = [&] { workerAtInit = f.run.HasWorker(); };
      f.run.Poll();  // the chain is built here, the passes go to the worker
      EXPECT_EQ(window.inits, 1);
      EXPECT_TRUE(workerAtInit);
      ASSERT_TRUE(f.run.HasWorker());
      ASSERT_TRUE(PollToEnd(f.run));
    } else {
      f.run.RunToEnd();
    }
    EXPECT_FALSE(f.run.HasGraph());
    EXPECT_EQ(f.run.GetPercent(), 100);
    EXPECT_TRUE(f.run.GetFailures().empty());
    EXPECT_EQ(window.elsewhere, 0);
    EXPECT_EQ(window.ends, 1);
    EXPECT_FALSE(FileExists(f.run.GetListFile()));
    std::vector<uint16_t> shown;
    for (const SRMSChannelOptions& e : window.rms.Channels()) shown.push_back(e.spikeChannel);
    results[worker] = {ReadFileText(f.out.File("recPost.map")), ReadFileText(f.out.File("recPost.plx")), window.given,
                       shown};
  }
  ASSERT_EQ(results[0].shown.size(), 1u);
  EXPECT_EQ(results[1].shown, results[0].shown);
  std::vector<std::string> segments;
  for (const std::string& r : results[0].records) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(r.data());
    const char type = piperec::GetType(bytes);
    if ((type == 'd' || type == 'L') && le::GetU16(bytes, 4) == results[0].shown[0]) segments.push_back(r);
  }
  EXPECT_GT(segments.size(), 2u);
  EXPECT_GT(results[0].records.size(), segments.size());  // the continuous data too
  EXPECT_TRUE(results[1].records == segments);
  EXPECT_GT(results[0].map.size(), 400u * planted::kBlock * 2);
  EXPECT_TRUE(results[1].map == results[0].map);
  EXPECT_TRUE(results[1].plx == results[0].plx);
}

// A results window the user closes during a run gets no more records and
// the worker stops queueing them; the run goes on to its end, which the
// worker tells once, from its own thread.
TEST(PostProcessingRun, AResultsWindowClosedDuringTheRunGetsNoMoreRecords) {
  class CClosableWindow : public CThreadNotingWindow {
   public:
    bool IsOpen() const override { return open; }
    bool open = true;
  };
  std::vector<uint32_t> spikes;
  for (uint32_t at = 1200; at < 4000u * planted::kBlock; at += 2000) spikes.push_back(at);
  SRunFixture f;
  planted::WriteRecording(f.file, spikes, 4000);
  CClosableWindow window;
  f.run.SetSpikesWindow(&window);
  std::atomic<int> endCalls{0};
  std::atomic<bool> endCallElsewhere{false};
  f.run.SetWorkerEndCall([&] {
    ++endCalls;
    endCallElsewhere = std::this_thread::get_id() != window.owner;
  });
  ASSERT_TRUE(f.run.OnStartStop());
  f.run.Poll();
  ASSERT_TRUE(f.run.HasWorker());
  EXPECT_TRUE(f.run.QueuesDisplayRecords());
  for (int i = 0; i < 100000 && window.given.size() < 3 && f.run.HasWorker(); ++i) {
    f.run.Poll();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_GE(window.given.size(), 3u);
  ASSERT_LT(f.run.GetPercent(), 50);
  window.open = false;
  f.run.Poll();
  EXPECT_FALSE(f.run.QueuesDisplayRecords());
  const size_t given = window.given.size();
  ASSERT_TRUE(PollToEnd(f.run));
  EXPECT_EQ(window.given.size(), given);
  EXPECT_EQ(window.elsewhere, 0);
  EXPECT_EQ(endCalls, 1);
  EXPECT_TRUE(endCallElsewhere);
  EXPECT_TRUE(f.run.GetFailures().empty());
  size_t samples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File("recPost.map")))
    if (b.id == kSource) samples += b.samples.size();
  EXPECT_EQ(samples, 4000u * planted::kBlock);
}

// Paused, the worker makes no pass: resumed, the run goes to its end;
// stopped, it ends after its last pass with what was written dropped.
TEST(PostProcessingRun, AWorkerWaitsWhilePausedAndEndsWhenStopped) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "resumed");
    SRunFixture f(4000);
    ASSERT_TRUE(f.run.OnStartStop());
    f.run.Poll();
    ASSERT_TRUE(f.run.HasWorker());
    f.run.OnSpikesShowState(1);
    // A pass under way ends (however long a loaded machine makes it): the
    // percent settles.
    int percent = f.run.GetPercent();
    for (int settled = 0, turns = 0; settled < 3 && turns < 200; ++turns) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const int now = f.run.GetPercent();
      settled = now == percent ? settled + 1 : 0;
      percent = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(f.run.GetPercent(), percent);
    EXPECT_LT(percent, 100);
    EXPECT_EQ(f.run.GetState(), EPostProcessingState::ePaused);
    if (stop)
      f.run.OnSpikesShowState(2);
    else
      f.run.OnSpikesShowState(0);
    ASSERT_TRUE(PollToEnd(f.run));
    EXPECT_TRUE(f.run.GetFailures().empty());
    if (!stop) {
      const std::string map = ReadFileText(f.out.File("recPost.map"));
      ASSERT_GE(map.size(), 5u);
      EXPECT_EQ(map.substr(map.size() - 5), std::string(5, '\xFF'));
      EXPECT_EQ(f.run.GetPercent(), 100);
      EXPECT_TRUE(f.shell.reportLines.empty());
      continue;
    }
    EXPECT_LT(f.run.GetPercent(), 100);
    EXPECT_TRUE(FolderContents(f.out.Path()).empty());
    EXPECT_EQ(f.shell.reportLines,
              std::vector<std::string>{"(" + f.out.File("recPost.map") +
                                       ")Post Processing stopped: the output was dropped, a file of its name from "
                                       "before stays as it was"});
  }
}

TEST(PostProcessingRun, DetectionTablesFollowTheRowsAndSpikeIdsGoOn) {
  SRunFixture f;
  CFakeSpikesWindow window;
  f.run.SetSpikesWindow(&window);
  CPostProcessingChannel* row = f.rows.FindRowByChannelId(kSource);
  ASSERT_NE(row, nullptr);
  SPostProcessingParams p = row->GetParams();
  p.nDetectionOption = 0;  // online detections
  p.fT1Offset = 0.25f;
  row->SetParams(p);
  // A digital row mapped to the channel.
  f.rows.AddChannelRow(CPostProcessingChannel::Digital(11001, "Det", 20000));
  f.rows.FindRowByChannelId(11001)->SetMappedAnalogId(kSource);
  row = f.rows.FindRowByChannelId(kSource);  // the rows may have moved

  ASSERT_TRUE(f.run.OnStartStop());
  ASSERT_TRUE(f.RunToEnd());
  ASSERT_EQ(window.contDigit.GetChannelCount(), 1);
  EXPECT_EQ(window.rms.GetChannelCount(), 0);
  SContDigitChannelOptions d;
  ASSERT_TRUE(window.contDigit.GetChannel(d, 0));
  EXPECT_EQ(d.sourceChannel, kSource);
  EXPECT_EQ(d.spikeChannel, 10002);
  EXPECT_EQ(d.spikeName, "Elec1_s");
  EXPECT_EQ(d.t1Ms, 0.25f);
  ASSERT_EQ(d.digitalCount, 1);
  EXPECT_EQ(d.digital[0], 11001);

  // A second run gives new ids above the first ones; edited templates come back.
  window.edited.Create(1, 0);
  SContDigitChannelOptions edited = d;
  edited.t1Ms = 0.75f;
  window.edited.AddChannel(edited);
  EXPECT_EQ(f.run.OnSpikesShowState(3), 0);
  EXPECT_EQ(row->GetParams().fT1Offset, 0.75f);
  ASSERT_TRUE(f.run.OnStartStop());
  ASSERT_TRUE(f.RunToEnd());
  ASSERT_TRUE(window.contDigit.GetChannel(d, 0));
  EXPECT_EQ(d.spikeChannel, 10003);
  EXPECT_EQ(d.t1Ms, 0.75f);
}

TEST(PostProcessingRun, TooManyDigitalChannelsOnOneChannelStopTheBuild) {
  SRunFixture f;
  SConversionChannelParams analog;
  analog.SetChannelId(kSource);
  analog.SetChannelType(eChannelContinuous);
  f.workspace.SetChannelParams(analog, 1);
  for (uint32_t id = 11001; id <= 11009; ++id) {
    SConversionChannelParams d;
    d.SetChannelId(id);
    d.SetChannelType(eChannelDigital);
    d.SetAnalogChannelId(kSource);
    f.workspace.SetChannelParams(d, 1);
    f.workspace.SetChannelHeader({"D", id, eChannelDigital, 1000, 1});
  }
  ASSERT_TRUE(f.run.OnStartStop());
  f.run.RunStep();
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::eIdle);
  EXPECT_FALSE(f.run.HasGraph());
  ASSERT_FALSE(f.shell.prompts.empty());
  EXPECT_EQ(f.shell.prompts.back().text,
            "Maximum number of digital (detection) channels that can be mapped to one analog (spike) channel is 8.");
}

}  // namespace

namespace {

// Values a stage would stop on are refused before the start, by channel and key.
TEST(PostProcessingRun, ValuesNoStageCanRunOnAreRefusedAtStart) {
  SRunFixture f;
  CPostProcessingChannel* row = f.rows.FindRowByChannelId(kSource);
  SPostProcessingParams p = row->GetParams();
  p.nDetectionOption = 0;
  p.fSegmentLength = 0.01f;  // no sample at 20 kHz
  row->SetParams(p);
  EXPECT_FALSE(f.run.OnStartStop());
  EXPECT_EQ(f.run.GetState(), EPostProcessingState::eIdle);
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_EQ(f.shell.prompts[0].text,
            "Channel 10001 (Elec1) cannot be segmented: its \"Length Time\" of 0.01 ms cannot be used to segment "
            "online detections at 20000 Hz. Please change its properties.");
  EXPECT_FALSE(FileExists(f.out.File("recPost.map")));
}

// Settings with which segments would leave the detection buffer before
// they are cut are refused at the start, by channel and key; settings at the
// edge of what the buffer keeps give a segment at every online detection.
TEST(PostProcessingRun, SegmentsBeyondTheDetectionBufferAreRefusedAtStart) {
  // 20 kHz in items of 252 samples: a "Test Time" of 100 ms (2000 samples)
  // keeps segments that start up to 2000 - 2 x 252 = 1496 samples (74.8 ms)
  // before their event and are up to 2000 - 252 = 1748 samples (87.4 ms) long.
  struct SCase {
    const char* what;
    float t1, t2, length, test;
    std::string refusal;  // "" when the run starts
  };
  const std::string blocks = "at 20000 Hz in blocks of up to 252 samples";
  const SCase cases[] = {
      {"T1 far before the buffer", -500, 1, 1.5f, 100,
       "\"T1\" of -500 ms starts segments earlier than its \"Test Time\" of 100 ms keeps them (" + blocks +
           ", no segment can start earlier than -74.8 ms)"},
      {"a hand-edited T1", -5000, 1, 1.5f, 1000,
       "\"T1\" of -5000 ms starts segments earlier than its \"Test Time\" of 1000 ms keeps them (" + blocks +
           ", no segment can start earlier than -974.8 ms)"},
      {"T1 just past the edge", -75, 1, 1.5f, 100,
       "\"T1\" of -75 ms starts segments earlier than its \"Test Time\" of 100 ms keeps them (" + blocks +
           ", no segment can start earlier than -74.8 ms)"},
      {"a segment longer than the buffer keeps", 1, 1, 90, 100,
       "\"Length Time\" of 90 ms is longer than its \"Test Time\" of 100 ms keeps (" + blocks +
           ", segments can be 87.4 ms long at most)"},
      {"T1 beyond a count of samples", 1e30f, 1, 1.5f, 100,
       "\"T1\" of 1e+30 ms is more than a count of samples holds (at 20000 Hz, an offset of at most 1.07374e+08 ms "
       "either way)"},
      {"T1 just beyond a count of samples", 107374200.0f, 1, 1.5f, 100,
       "\"T1\" of 1.07374e+08 ms is more than a count of samples holds (at 20000 Hz, an offset of at most "
       "1.07374e+08 ms either way)"},
      {"T1 far before a count of samples", -1e30f, 1, 1.5f, 100,
       "\"T1\" of -1e+30 ms is more than a count of samples holds (at 20000 Hz, an offset of at most 1.07374e+08 "
       "ms either way)"},
      {"T1 at the edge", -74.8f, 1, 1.5f, 100, ""},
      {"the longest segment", 0, 1, 87.4f, 100, ""},
      {"T2 of a unit the channel does not have", 1, -500, 1.5f, 100, ""},
  };
  std::vector<uint32_t> events;  // one every 50.65 ms from 1 s on
  for (uint32_t at = 20037; at < 47000; at += 1013) events.push_back(at);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SRunFixture f;
    f.file = planted::WriteRecording(f.in.File("rec.map"), {}, 200, events);
    f.rows.Clear();
    f.rows.ReadMapChannels(f.file);
    f.rows.FindRowByChannelId(planted::kDetections)->SetMappedAnalogId(kSource);
    f.rows.FindRowByChannelId(kSource)->SetParams(
        {c.t1, c.t2, 1, 1, c.length, 1, 0, 1.01f, 1.01f, 0.51f, 5.0, c.test, 0, "Elec1_s"});
    if (!c.refusal.empty()) {
      EXPECT_FALSE(f.run.OnStartStop());
      ASSERT_EQ(f.shell.prompts.size(), 1u);
      EXPECT_EQ(f.shell.prompts[0].text,
                "Channel 10001 (Elec1) cannot be segmented: its " + c.refusal + ". Please change its properties.");
      EXPECT_FALSE(FileExists(f.out.File("recPost.map")));
      continue;
    }
    ASSERT_TRUE(f.run.OnStartStop());
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_TRUE(f.run.GetFailures().empty());
    std::vector<uint32_t> starts;
    const int32_t offset = static_cast<int32_t>(std::trunc(c.t1 * 20.0));
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File("recPost.map")))
      if (b.id != kSource && b.id != planted::kDetections && !b.samples.empty()) starts.push_back(b.timeStamp);
    std::vector<uint32_t> expected;
    for (uint32_t at : events) expected.push_back(static_cast<uint32_t>(int32_t(at) + offset));
    EXPECT_EQ(starts, expected);
  }
}

}  // namespace

namespace {

// A run whose owner goes ends as at a Stop: its list goes, and what was
// being written never takes its name.
TEST(PostProcessingRun, ARunThatGoesWithItsOwnerEndsAsAStopDoes) {
  for (const bool worker : {false, true}) {
    SCOPED_TRACE(worker ? "passes on a worker" : "stepped");
    CTempDir in, out;
    const std::string file = planted::WriteRecording(in.File("rec.map"), {1200}, 4000);
    CConversionWorkspace workspace;
    workspace.SetInputFolder(in.Path());
    workspace.SetOutputFolder(out.Path());
    CChannelRows rows(workspace);
    rows.ReadMapChannels(file);
    rows.FindRowByChannelId(kSource)->SetParams({1, 1, 1, 1, 3, 0, 1, 1.01f, 1.01f, 0.51f, 5.0, 50.01f, 0, ""});
    CScriptedShell shell;
    std::string list;
    {
      CPostProcessingRun run(workspace, rows, shell);
      run.SetCheckedFiles({file});
      ASSERT_TRUE(run.OnStartStop());
      list = run.GetListFile();
      if (worker) {
        run.Poll();
        ASSERT_TRUE(run.HasWorker());
      } else {
        for (int i = 0; i < 4; ++i) run.RunStep();
      }
      ASSERT_TRUE(run.HasGraph());
    }
    EXPECT_FALSE(FileExists(list));
    EXPECT_TRUE(FolderContents(out.Path()).empty());
    EXPECT_EQ(shell.reportLines.size(), 1u);  // the stop, naming the map file
  }
}

}  // namespace

namespace {

// A recording damaged at many places gives one failure line for its cause,
// not one per place; the run reads it to its end.
TEST(PostProcessingRun, ACauseMetAtManyPlacesOfARecordingIsOneFailure) {
  SRunFixture f;
  // Every data item of the second half names channel 10099, which the recording does not define.
  std::string bytes = ReadFileText(f.file);
  int damaged = 0;
  for (size_t at = bytes.find(std::string("\x11\x27", 2), bytes.size() / 2); at != std::string::npos;
       at = bytes.find(std::string("\x11\x27", 2), at + 2), ++damaged)
    bytes[at] = 0x73;
  ASSERT_GT(damaged, 10);
  WriteFileText(f.file, bytes);
  ASSERT_TRUE(f.run.OnStartStop());
  ASSERT_TRUE(f.RunToEnd());
  ASSERT_EQ(f.run.GetFailures().size(), 1u) << f.run.GetFailures().size();
  EXPECT_EQ(f.run.GetFailure(),
            "(" + f.file +
                ")Output incomplete: the input file is corrupted, data blocks hold items that could not be "
                "decoded");
}

// The statistics of an RMS channel: every spike written, none matched (the
// recording has none of the digital channels mapped to it).
TEST(PostProcessingRun, AnRMSChannelReportsItsSpikes) {
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "a digital channel mapped to it" : "nothing mapped");
    SRunFixture f;
    f.rows.FindRowByChannelId(kSource)->SetParams(
        {1, 1, 1, 1, 3, 0, 1, 1.01f, 1.01f, 0.51f, 5.0, 50.01f, 0, "Elec1_s"});
    if (mapped) {
      f.rows.AddChannelRow(CPostProcessingChannel::Digital(11001, "Det", 20000));
      f.rows.FindRowByChannelId(11001)->SetMappedAnalogId(kSource);
    }
    ASSERT_TRUE(f.run.OnStartStop());
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_TRUE(f.run.GetFailures().empty());
    const CStatisticsStore statistics = f.run.GetStatistics();
    ASSERT_EQ(statistics.Records().size(), 1u);
    const SStatisticsRecord& r = statistics.Records()[0];
    EXPECT_EQ(r.channelName, "Elec1_s");
    EXPECT_EQ(r.potentialSpikes, 2u);  // the two planted spikes
    EXPECT_EQ(r.unitNames, std::vector<std::string>{"Potential Unsorted Spikes"});
    EXPECT_EQ(r.unitCounts, std::vector<uint32_t>{2});
  }
}

}  // namespace
