// The post-processing dialog's runs over folders of small recordings, without
// a display: what it shows of the statistics, what it says when a recording
// cannot be played or there is none, what it writes against the headless
// run, and a unit template moved between two runs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/DlgSpikesShow.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/FolderPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "recording/MapRecordWalk.h"
#include "tests/display/FakeAdapterHost.h"
#include "tests/display/RecordingPainter.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/postprocessing/DialogOnFolder.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/postprocessing/RunLoop.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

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
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) std::filesystem::remove(JoinPath(folder, name));
  return names;
}

// A recording of continuous channels 10001 and 10002 named as given: noise
// of +-100 counts with spikes of 3000 counts at the given samples of each, in
// blocks of 250 samples; without the end mark when not closed.
std::string WriteTwoChannels(const std::string& path, const std::array<std::string, 2>& names, float rateKHz,
                             const std::array<std::vector<uint32_t>, 2>& spikes, int blocks, bool closed) {
  using namespace mapbuild;
  const int block = planted::kBlock;
  CMapFileBuilder b;
  b.Header({.endTime = blocks * block / (rateKHz * 1000.0)});
  b.System({.boards = 1});
  b.Board({.channelRecords = 2, .analogIn = 2});
  for (int c = 0; c < 2; ++c) {
    SChannelFields ch = Continuous(uint16_t(10001 + c), names[size_t(c)], block + 2);
    ch.rateKHz = rateKHz;
    b.Channel(ch);
  }
  b.Group({});
  std::array<std::vector<int16_t>, 2> signal;
  std::mt19937 rng(3);
  for (int c = 0; c < 2; ++c) {
    signal[size_t(c)].resize(size_t(blocks * block));
    for (int16_t& v : signal[size_t(c)]) v = (rng() & 1) ? 100 : -100;
    for (uint32_t at : spikes[size_t(c)])
      for (uint32_t k = 0; k < 4; ++k) signal[size_t(c)][at + k] = int16_t(k == 1 ? 3000 : 1500);
  }
  for (int i = 0; i < blocks; ++i) {
    CBoardItems items;
    for (int c = 0; c < 2; ++c)
      items.Analog(
          int16_t(10001 + c),
          std::vector<int16_t>(signal[size_t(c)].begin() + i * block, signal[size_t(c)].begin() + (i + 1) * block),
          uint32_t(i * block));
    b.BoardData(1, items);
  }
  if (closed) b.EndMark();
  b.Save(path);
  return path;
}

struct SChannelOut {
  std::string name;
  float rateKHz;
  bool operator==(const SChannelOut&) const = default;
  friend void PrintTo(const SChannelOut& c, std::ostream* os) { *os << c.name << " at " << c.rateKHz << " kHz"; }
};

// The analog channels a map file defines: number, name and rate, by the
// record layouts of the map-file format.
std::map<uint16_t, SChannelOut> ChannelsOf(const std::string& path) {
  std::map<uint16_t, SChannelOut> channels;
  CMapRecordWalk walk;
  if (!walk.Open(path, ShowOnShell)) return channels;
  walk.ReadDefinitions([&](EMapDefinition role, const SRecordView& r) {
    if (role != EMapDefinition::eChannel || r.Type() != '2' || r.I16(8) == 0) return;
    const int16_t mode = r.I16(18);
    const size_t nameAt = mode == 0 ? 38 : mode == 1 ? 48 : mode == 3 ? 82 : 42;
    channels[r.U16(12)] = {r.Text(nameAt), r.F32(24)};
  });
  return channels;
}

// A new workspace (its defaults: RMS detection, 1 ms before and 2 ms after
// the crossing) writing map files to out.
bool NewWorkspace(const std::string& path, const std::string& out) {
  CConversionWorkspace w;
  w.SetPath(path);
  w.SetOutputFolder(out);
  w.SetSaveAsMap(1);
  return w.Save() == 1;
}

// A folder of two good recordings and, sorted first, one that is not closed
// and has other channels (another name and rate, one channel fewer): the
// rows, the outputs and their segmentation come from the good recordings
// only, in the window and from the command line; the other one is named.
// When the good ones are not closed either, the first recording stands for
// the rest until the user leaves it out: the rows are then read again from
// the recordings the user keeps.
TEST(PostProcessingDialogRun, RowsComeFromTheRecordingsPlayedOnly) {
  const std::array<std::vector<uint32_t>, 2> spikes = {std::vector<uint32_t>{1200, 25000, 50000},
                                                       std::vector<uint32_t>{3000, 40000}};
  const std::map<uint16_t, SChannelOut> channels = {
      {10001, {"Elec1", 20.0f}}, {10002, {"Elec2", 20.0f}}, {10003, {"Elec1_s", 20.0f}}, {10004, {"Elec2_s", 20.0f}}};
  for (const bool goodOnesClosed : {true, false}) {
    SCOPED_TRACE(goodOnesClosed ? "good ones closed" : "none closed");
    SDialogOnFolder f;
    WriteTwoChannels(f.in.File("a.map"), {"Sine997Hz", "Sine997Hz"}, 44.0f, {}, 240, false);
    for (const char* name : {"b.map", "c.map"})
      WriteTwoChannels(f.in.File(name), {"Elec1", "Elec2"}, 20.0f, spikes, 240, goodOnesClosed);
    f.Open(NewWorkspace);
    // The segmentation list: the good recordings' channels, before the run
    // when they are closed, after the start in any case.
    const auto shown = [&] {
      std::vector<std::string> names;
      for (const CDlgPostProcessing::SChannelItem& item : f.dlg->ChannelItems())
        names.push_back(f.dlg->RowOf(item)->GetName());
      return names;
    };
    if (goodOnesClosed) {
      EXPECT_EQ(shown(), (std::vector<std::string>{"Elec1", "Elec2"}));
    }

    const auto checkOutputs = [&] {
      for (const char* name : {"bPost.map", "cPost.map"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ChannelsOf(f.out.File(name)), channels);
        std::map<uint16_t, std::vector<std::pair<uint32_t, size_t>>> segments;
        size_t continuous = 0;
        for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File(name))) {
          if (b.id >= 10003) segments[b.id].push_back({b.timeStamp, b.samples.size()});
          if (b.id <= 10002) continuous += b.samples.size();
        }
        EXPECT_EQ(continuous, 2u * 240 * planted::kBlock);
        for (int c = 0; c < 2; ++c) {
          std::vector<std::pair<uint32_t, size_t>> expected;
          for (uint32_t at : spikes[size_t(c)]) expected.push_back({at, 60});
          EXPECT_EQ(segments[uint16_t(10003 + c)], expected) << c;
        }
      }
      EXPECT_FALSE(FileExists(f.out.File("aPost.map")));
    };
    const std::string refused = "(" + f.in.File("a.map") + ")Not processed: " +
                                (goodOnesClosed ? "its channels differ from those of " + f.in.File("b.map")
                                                : std::string("the file is not closed"));

    // The window: a is left out, b and c are kept at the question.
    if (!goodOnesClosed)
      for (int answer : {eAnswerNo, eAnswerYes, eAnswerYes}) f.shell.QueueAnswer(answer);
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(shown(), (std::vector<std::string>{"Elec1", "Elec2"}));
    ASSERT_FALSE(f.shell.prompts.empty());
    EXPECT_EQ(f.shell.prompts.back().text.rfind(refused, 0), 0u) << f.shell.prompts.back().text;
    checkOutputs();
    TakeOutputs(f.out.Path());
    if (!goodOnesClosed) continue;  // unattended, an unclosed recording is left out

    // The command line.
    const SProgramRun run = RunProgram(SorvaleBinary(), {f.in.Path() + "/"},
                                       {{"SORVALE_HOME", f.home.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 60);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find(refused), std::string::npos) << run.err;
    checkOutputs();
  }
}

// The dialog and a folder run from the command line take the same
// recordings: a folder without a list file gives both its own map files, and
// a folder that offers none is refused by both in the same words, which say
// when a list file names nothing that can be processed, after naming its
// entries that cannot be found.
TEST(PostProcessingDialogRun, TheWindowAndTheCommandLineTakeTheSameRecordings) {
  struct SCase {
    const char* what;
    std::vector<std::string> recordings;  // made in the folder
    std::string list;                     // job.lsm, when not empty
    std::vector<std::string> outputs;     // empty: refused with refusal
    std::string refusal;                  // after "No map files found in the folder <in>"
  };
  const SCase cases[] = {
      {"no list file", {"a.map", "b.map"}, "", {"aPost.map", "aPost.plx", "bPost.map", "bPost.plx", "iPost.lsm"}, ""},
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
    // A list's entry that cannot be found is named first.
    const std::string named =
        c.list.empty() ? "" : "(" + f.in.File("missing.map") + ")Not processed: the file does not exist.";

    // The window.
    EXPECT_TRUE(f.Run());
    if (c.outputs.empty()) {
      ASSERT_EQ(f.shell.prompts.size(), 1u);
      EXPECT_EQ(f.shell.prompts[0].text, named.empty() ? refusal : named + "\n" + refusal);
    } else {
      for (const auto& p : f.shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;
    }
    EXPECT_EQ(TakeOutputs(f.out.Path()), c.outputs);

    // The command line, without a display.
    const SProgramRun run = RunProgram(SorvaleBinary(), {f.in.Path() + "/"},
                                       {{"SORVALE_HOME", f.home.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 60);
    EXPECT_EQ(run.exitCode, c.outputs.empty() ? 1 : 0) << run.err;
    if (c.outputs.empty()) {
      EXPECT_NE(run.out.find(refusal + "\n"), std::string::npos) << run.err;
      EXPECT_NE(run.out.find(named + "\n"), std::string::npos) << run.err;
    }
    EXPECT_EQ(TakeOutputs(f.out.Path()), c.outputs);
  }
}

// Lines of the list that can name no file (a NUL byte, longer than the
// system's longest path) are named as the folder run names them, in the
// message at the run's end and as report lines; the other recordings are
// processed. A list of such lines only names them before it says there is
// nothing to process.
TEST(PostProcessingDialogRun, ListLinesThatCanNameNoFileAreNamed) {
  SDialogOnFolder f;
  planted::WriteRecording(f.in.File("rec.map"), {1200}, 8);
  const std::string nul = f.in.File("rec.map") + std::string(1, '\0') + "/x/evil.map";
  const std::string tooLong = "/" + std::string(PATH_MAX, 'x') + ".map";
  const std::string nulLine = "(" + f.in.File("rec.map") +
                              "\\0/x/evil.map)Not processed: the path holds a NUL byte, which no file name can hold "
                              "(line 2 of " + f.in.File("job.lsm") + ").";
  const std::string longLine = "(/" + std::string(79, 'x') + "...)Not processed: the path is longer than the system " +
                               "allows (" + std::to_string(PATH_MAX - 1) + " bytes) (line 3 of " +
                               f.in.File("job.lsm") + ").";
  WriteFileText(f.in.File("job.lsm"), "rec.map\n" + nul + "\n" + tooLong + "\n");
  f.Open(RmsWorkspace);
  ASSERT_TRUE(f.Run());
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_EQ(f.shell.prompts[0].caption, "Post Processing");
  EXPECT_EQ(f.shell.prompts[0].text, nulLine + "\n" + longLine);
  EXPECT_EQ(f.shell.reportLines, (std::vector<std::string>{nulLine, longLine}));
  EXPECT_TRUE(FileExists(f.out.File("recPost.map")));

  SDialogOnFolder only;
  WriteFileText(only.in.File("job.lsm"), nul + "\n");
  only.Open(RmsWorkspace);
  EXPECT_TRUE(only.Run());
  ASSERT_EQ(only.shell.prompts.size(), 1u);
  EXPECT_EQ(only.shell.prompts[0].text,
            "(" + f.in.File("rec.map") + "\\0/x/evil.map)Not processed: the path holds a NUL byte, which no file "
            "name can hold (line 1 of " + only.in.File("job.lsm") + ").\nNo map files found in the folder <" +
                only.in.Path() + ">: its list file job.lsm names no .map file that can be found.");
}

// A list's entries that cannot be found are named as the folder run names
// them, with their causes, and the recordings found are processed.
TEST(PostProcessingDialogRun, ListEntriesThatCannotBeFoundAreNamed) {
  SDialogOnFolder f;
  planted::WriteRecording(f.in.File("rec.map"), {1200}, 8);
  ASSERT_EQ(mkfifo(f.in.File("fifo.map").c_str(), 0600), 0);
  std::filesystem::create_directory(f.in.File("folder.map"));
  // An entry is looked for in the list's folder first, then as written.
  WriteFileText(f.in.File("job.lsm"), "missing.map\nrec.map\n/elsewhere/gone.map\nfifo.map\nfolder.map\n");
  const std::vector<std::string> named = {
      "(" + f.in.File("missing.map") + ")Not processed: the file does not exist.",
      "(" + f.in.File("gone.map") + ")Not processed: the file does not exist.",
      "(" + f.in.File("fifo.map") + ")Not processed: it is not a regular file.",
      "(" + f.in.File("folder.map") + ")Not processed: it is a folder, not a file."};
  f.Open(RmsWorkspace);
  ASSERT_EQ(f.dlg->FileItems().size(), 1u);
  ASSERT_TRUE(f.Run());
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_EQ(f.shell.prompts[0].caption, "Post Processing");
  EXPECT_EQ(f.shell.prompts[0].text, named[0] + "\n" + named[1] + "\n" + named[2] + "\n" + named[3]);
  EXPECT_EQ(f.shell.reportLines, named);
  EXPECT_TRUE(FileExists(f.out.File("recPost.map")));
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

SProgramRun RunFolderFromTheCommandLine(const SDialogOnFolder& f) {
  return RunProgram(SorvaleBinary(), {f.in.Path() + "/"},
                    {{"SORVALE_HOME", f.home.Path()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 60);
}

// A folder whose list iPost.lsm names a.map, with the workspace writing into
// that folder, would have the run's own list (named after aPost.map) replace
// it: the window and the command line refuse it with the same line, before
// anything is written, and the list stays byte for byte.
TEST(PostProcessingDialogRun, TheRunNeverWritesOverItsOwnList) {
  SDialogOnFolder f;
  planted::WriteRecording(f.in.File("a.map"), {1200}, 8);
  const std::string list = f.in.File("iPost.lsm");
  WriteFileText(list, "a.map\n");
  const std::string into = f.in.Path();
  f.Open([&](const std::string& path, const std::string&) { return RmsWorkspace(path, into); });
  const std::string refused = "(" + f.in.File("a.map") + ")Not processed: its output " + list +
                              " cannot be written: it is the same file as " + list + ", which the run reads.";
  const std::vector<std::string> untouched = {"a.map", "iPost.lsm"};

  // The window.
  ASSERT_TRUE(f.Run());
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_EQ(f.shell.prompts[0].text, refused);
  EXPECT_EQ(ReadFileText(list), "a.map\n");
  EXPECT_EQ(NamesIn(f.in.Path()), untouched);

  // The command line.
  const SProgramRun run = RunFolderFromTheCommandLine(f);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find(refused + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFileText(list), "a.map\n");
  EXPECT_EQ(NamesIn(f.in.Path()), untouched);
}

// A list naming one recording again (the same line, another spelling, a hard
// link) has it processed once, in the window and from the command line: a
// line names each repeat, and the outputs' list names the output once.
TEST(PostProcessingDialogRun, ARecordingTheListNamesAgainIsProcessedOnce) {
  SDialogOnFolder f;
  planted::WriteRecording(f.in.File("a.map"), {1200, 3333}, 24);
  std::filesystem::create_hard_link(f.in.File("a.map"), f.in.File("b.map"));
  WriteFileText(f.in.File("job.lsm"), "a.map\na.map\n./a.map\nb.map\n");
  f.Open(RmsWorkspace);
  const std::string a = f.in.File("a.map");
  // An entry is looked for in the list's folder by its file name: ./a.map is a.map there.
  const std::vector<std::string> lines = {
      "(" + a + ")Processed once: the run names it before, as " + a + ".",
      "(" + a + ")Processed once: the run names it before, as " + a + ".",
      "(" + f.in.File("b.map") + ")Processed once: the run names it before, as " + a + "."};
  const auto checkOutputs = [&] {
    EXPECT_EQ(NamesIn(f.out.Path()), (std::vector<std::string>{"aPost.map", "aPost.plx", "iPost.lsm"}));
    EXPECT_EQ(ReadFileText(f.out.File("iPost.lsm")), f.out.File("aPost.map") + "\n");
    size_t continuous = 0;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(f.out.File("aPost.map")))
      if (b.id == planted::kSource) continuous += b.samples.size();
    EXPECT_EQ(continuous, 24u * planted::kBlock);
  };

  // The window.
  ASSERT_TRUE(f.Run());
  for (const auto& p : f.shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;
  EXPECT_EQ(f.shell.reportLines, lines);
  checkOutputs();
  TakeOutputs(f.out.Path());

  // The command line.
  const SProgramRun run = RunFolderFromTheCommandLine(f);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  for (const std::string& line : lines) EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << run.out;
  checkOutputs();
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

  // Start itself builds the chain and sets the worker going, before any
  // tick of the timer; the results window is made meanwhile.
  f.dlg->OnCommand(postdlg::kStartStop);
  EXPECT_TRUE(f.dlg->Run().HasWorker());
  EXPECT_NE(f.dlg->SpikesWindow().Window(), nullptr);
  ASSERT_TRUE(runloop::RunUntil(f.loop, [&] { return !f.dlg->IsRunning(); }));
  for (const auto& p : f.shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;
  EXPECT_TRUE(ReadFileText(f.out.File("recPost.map")) == headless);
  ASSERT_NE(f.dlg->SpikesWindow().Window(), nullptr);
  const auto& adapter = *static_cast<CAdapterSortedSegments*>(f.dlg->SpikesWindow().Window()->GetAt(0));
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
  ASSERT_NE(f.dlg->SpikesWindow().Window(), nullptr);
  CDlgSpikesShow& window = *f.dlg->SpikesWindow().Window();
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
