// A multi-format converter job prepared in the converter dialog and run by
// the main frame, its outputs read back with independent readers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "dialogs/DlgBatchMode.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/CallFailures.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessProgram.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/MenuBatchRecordings.h"
#include "tests/support/PlxReader.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"

namespace {

// round(8000 sin(2 pi f n / 10 kHz)) for the 448 samples of a test recording.
std::vector<int16_t> Sine(double frequency) {
  std::vector<int16_t> samples;
  for (int n = 0; n < 448; ++n)
    samples.push_back(static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * frequency * n / 10000.0))));
  return samples;
}

std::vector<int16_t> WaveSamples(const std::string& path) {
  const SProgramRun run = RunProgram("/usr/bin/sox", {path, "-t", "s16", "-e", "signed", "-L", "-"});
  std::vector<int16_t> samples;
  for (size_t i = 0; i + 1 < run.out.size(); i += 2)
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(run.out[i]) | static_cast<uint8_t>(run.out[i + 1]) << 8));
  return samples;
}

// One board, continuous A1 (three samples an item) in ten blocks, without
// its end mark.
void WriteUnclosedRecording(const std::string& path) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  b.Channel(mapbuild::Continuous(10001, "A1", 5));
  b.Channel(mapbuild::Digital(11001, "D1"));
  for (uint32_t i = 0; i < 10; ++i)
    b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {11, -22, static_cast<int16_t>(i)}, 100 + 3 * i));
  b.Save(path);
}

// The user fills the converter dialog while it lives: the sources, every
// channel checked, the formats, the output folder, then Start (beforeStart
// acts just before it).
class CConverterDialogFill {
 public:
  CConverterDialogFill(std::vector<std::string> sources, std::vector<uint32_t> formats, std::string folder,
                       std::function<void()> beforeStart = {}) {
    RegisterDialogRunner(typeid(CDlgBatchMode), [=](CDialog& dialog) {
      auto& converter = static_cast<CDlgBatchMode&>(dialog);
      for (const std::string& source : sources) converter.AddConverterSource(source);
      converter.SetChannelChecked(0, true);
      for (uint32_t id : formats) converter.ExecuteCommand(id);
      converter.m_sOutputFolder = folder;
      if (beforeStart) beforeStart();
      converter.ExecuteCommand(CDlgBatchMode::IDC_START);
    });
  }
  ~CConverterDialogFill() { UnregisterDialogRunner(typeid(CDlgBatchMode)); }
  CConverterDialogFill(const CConverterDialogFill&) = delete;
  CConverterDialogFill& operator=(const CConverterDialogFill&) = delete;
};

// The two recordings of a job, its output folder and the program.
struct SConverterJob {
  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  SHeadlessProgram program;
};

}  // namespace

// A recording without its end mark is asked about once in a converter run,
// when it opens; its formats then follow that answer without asking again:
// Yes converts it to each, No leaves it with the line of a file not opened.
TEST(MultiConverterRun, AnUnclosedRecordingIsAskedAboutOnce) {
  for (const int answer : {eAnswerYes, eAnswerNo}) {
    SCOPED_TRACE(answer == eAnswerYes ? "Yes" : "No");
    CScopedProgramHome home;
    CTempDir dir;
    CTempDir target;
    const std::string source = dir.File("open.map");
    WriteUnclosedRecording(source);
    SHeadlessProgram program;
    CScriptedShell& shell = program.shell;
    shell.QueueAnswer(answer);  // the one answer: any further question is answered No
    {
      CConverterDialogFill fill(
          {source},
          {CDlgBatchMode::IDC_TEXT, CDlgBatchMode::IDC_MATLAB, CDlgBatchMode::IDC_PLEXON, CDlgBatchMode::IDC_WAVE},
          target.Path());
      ASSERT_TRUE(program.app.MainFrame().ExecuteCommand(32829));
    }
    program.loop.RunFor(30000);
    EXPECT_EQ(program.app.MainFrame().GetRunningJob(), nullptr);

    std::vector<std::string> questions;
    for (const auto& prompt : shell.prompts) {
      EXPECT_EQ(prompt.text, "Error in the input file (the file is not closed).\nContinue?");
      questions.push_back(prompt.caption);
    }
    EXPECT_EQ(questions, std::vector<std::string>{source});
    for (const char* output : {"open.txt", "open.mat", "open.plx", "openA1.wav"})
      EXPECT_EQ(std::filesystem::exists(target.File(output)), answer == eAnswerYes) << output;
    // The line of a file not opened (the report window adds the time of day).
    const std::string notOpened =
        "(" + source + ")The file is not opened: Error in the input file (the file is not closed)";
    std::vector<std::string> notClosed;
    for (const std::string& line : shell.reportLines)
      if (line.find("not closed") != std::string::npos) notClosed.push_back(line.substr(0, notOpened.size()));
    EXPECT_EQ(notClosed, answer == eAnswerYes ? std::vector<std::string>{} : std::vector<std::string>{notOpened});
  }
}

TEST(MultiConverterRun, TwoRecordingsToTextMatlabPlexonWaveAndCed) {
  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  // The list names a file that is no recording between the two recordings.
  WriteFileText(dir.File("job.lsm"), "rec1.map\nbad.map\nrec2.map\n");
  SHeadlessProgram program;
  CScriptedShell& shell = program.shell;
  CHeadlessEventLoop& loop = program.loop;
  CSorvaleApp& app = program.app;

  // The user: adds the list, ticks every channel, five formats, a folder, Start.
  RegisterDialogRunner(typeid(CDlgBatchMode), [&](CDialog& dialog) {
    auto& converter = static_cast<CDlgBatchMode&>(dialog);
    shell.QueueChoice(dir.File("job.lsm"));
    converter.ExecuteCommand(CDlgBatchMode::IDC_ADD);
    converter.SetChannelChecked(0, true);  // every new row is selected: all get the check
    for (uint32_t id : {CDlgBatchMode::IDC_TEXT, CDlgBatchMode::IDC_MATLAB, CDlgBatchMode::IDC_PLEXON,
                        CDlgBatchMode::IDC_WAVE, CDlgBatchMode::IDC_CED})
      converter.ExecuteCommand(id);
    shell.QueueChoice(target.Path());
    converter.ExecuteCommand(CDlgBatchMode::IDC_BROWSE);
    EXPECT_TRUE(converter.CanStart());
    converter.ExecuteCommand(CDlgBatchMode::IDC_START);
  });
  ASSERT_TRUE(app.MainFrame().ExecuteCommand(32829));
  UnregisterDialogRunner(typeid(CDlgBatchMode));
  ASSERT_NE(app.MainFrame().GetBatchJob(), nullptr);
  // The damaged file is refused when the list is added, not at the run.
  EXPECT_EQ(app.MainFrame().GetBatchJob()->GetCount(), 2);
  ASSERT_FALSE(shell.prompts.empty());
  EXPECT_NE(shell.prompts[0].text.find("\nline 2 (" + sources.damaged + "): it is not a map file"), std::string::npos)
      << shell.prompts[0].text;
  loop.RunFor(30000);
  EXPECT_EQ(app.MainFrame().GetBatchJob(), nullptr);  // the run is over

  for (const char* base : {"rec1", "rec2"}) {
    SCOPED_TRACE(base);
    const std::string source = dir.File(std::string(base) + ".map");
    EXPECT_EQ(ReadFileText(target.File(std::string(base) + ".txt")).rfind(source + " ", 0), 0u);
    EXPECT_EQ(CompareMatWithSines(target.File(std::string(base) + ".mat")), "CElec1 448 0\nCElec2 448 0\n");

    const SPlxFile plx = ReadPlx(ReadFileBytes(target.File(std::string(base) + ".plx")));
    ASSERT_TRUE(plx.wellFormed);
    ASSERT_EQ(plx.slows.size(), 2u);
    std::vector<int16_t> slow[2];
    for (const auto& block : plx.blocks)
      if (block.type == 5 && block.channel >= 0 && block.channel < 2)
        slow[block.channel].insert(slow[block.channel].end(), block.words.begin(), block.words.end());

    for (int c = 0; c < 2; ++c) {
      const std::vector<int16_t> sine = Sine(50.0 * (c + 1));
      // Plexon keeps 14 of the 16 bits.
      std::vector<int16_t> shifted;
      for (int16_t s : sine) shifted.push_back(static_cast<int16_t>(s >> 2));
      EXPECT_EQ(slow[c], shifted) << c;
      const std::string wave = target.File(std::string(base) + "Elec" + std::to_string(c + 1) + ".wav");
      EXPECT_EQ(RunProgram("/usr/bin/soxi", {"-r", wave}).out, "10000\n");
      EXPECT_EQ(WaveSamples(wave), sine) << wave;
    }
  }
  bool cedRefused = false;
  for (const std::string& line : shell.reportLines)
    cedRefused = cedRefused || line.find("CED data file is not created") != std::string::npos;
  EXPECT_TRUE(cedRefused);
  EXPECT_EQ(app.Documents().GetDocumentCount(), 0u);
}

// A target folder that takes no file (missing or read-only) is found before
// any file is converted: one message, one report line, nothing opened.
TEST(MultiConverterRun, TargetThatTakesNoFileIsRefusedOnceBeforeTheRun) {
  CScopedProgramHome home;
  CTempDir dir;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  CScopedTmpfs readOnly(64 * 1024, true);
  struct SCase {
    std::string folder;
    std::string why;
  };
  std::vector<SCase> cases = {{dir.File("gone"), "does not exist"}};
  if (readOnly.Mounted()) cases.push_back({readOnly.Path(), "cannot be written"});
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.folder);
    SHeadlessProgram program;
    CScriptedShell& shell = program.shell;
    CSorvaleApp& app = program.app;
    const size_t promptsBefore = shell.prompts.size();
    {
      CConverterDialogFill fill({sources.first, sources.second, sources.first},
                                {CDlgBatchMode::IDC_TEXT, CDlgBatchMode::IDC_MATLAB, CDlgBatchMode::IDC_MATRIX,
                                 CDlgBatchMode::IDC_WAVE, CDlgBatchMode::IDC_PLEXON, CDlgBatchMode::IDC_CED},
                                c.folder);
      ASSERT_TRUE(app.MainFrame().ExecuteCommand(32829));
    }
    program.loop.RunFor(3000);
    ASSERT_EQ(shell.prompts.size(), promptsBefore + 1);
    EXPECT_EQ(shell.prompts.back().caption, "Multi Format Converter");
    EXPECT_EQ(shell.prompts.back().text,
              "The output folder " + c.folder + " " + c.why + ".\nNothing was converted: choose another folder.");
    ASSERT_EQ(shell.reportLines.size(), 1u);
    EXPECT_NE(shell.reportLines[0].find("(" + c.folder + ")The output folder " + c.why), std::string::npos)
        << shell.reportLines[0];
    EXPECT_EQ(app.Documents().GetDocumentCount(), 0u);
    EXPECT_EQ(app.MainFrame().GetRunningJob(), nullptr);
  }
}

// The first file of a two-file job is closed while its document scans: the
// user closes its window (the job goes on with the second file) or leaves
// the program (the job ends with it). Either way the file is reported as not
// finished, and nothing of it is left.
TEST(MultiConverterRun, FileClosedMidRunIsReportedAndTheJobGoesOnOrEnds) {
  const struct {
    const char* name;
    bool exit;  // the program is left, not the file's window closed
  } rows[] = {{"file closed", false}, {"program left", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SConverterJob job;
    const SMenuBatchSources& sources = job.sources;
    CTempDir& target = job.target;
    SHeadlessProgram& program = job.program;
    CScriptedShell& shell = program.shell;
    CSorvaleApp& app = program.app;
    {
      CConverterDialogFill fill({sources.first, sources.second}, {CDlgBatchMode::IDC_TEXT, CDlgBatchMode::IDC_MATLAB},
                                target.Path());
      ASSERT_TRUE(app.MainFrame().ExecuteCommand(32829));
    }
    // Start has opened the first file; it scans.
    ASSERT_EQ(app.Documents().GetDocumentCount(), 1u);
    auto* first = dynamic_cast<CSorvaleDoc*>(app.Documents().GetDocuments()[0]);
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(first->IsScanDone());
    shell.QueueAnswer(eAnswerYes);  // "Do you wish to quit?"
    if (row.exit) {
      app.MainFrame().PostMessage(WM_CLOSE);  // File > Exit
    } else {
      ASSERT_TRUE(app.Documents().CloseDocument(*first, true));
    }
    const bool quit = program.loop.RunFor(30000);
    EXPECT_EQ(quit, row.exit);
    EXPECT_EQ(app.Documents().GetDocumentCount(), 0u);
    if (!row.exit) {
      EXPECT_EQ(app.MainFrame().GetBatchJob(), nullptr);  // the run is over
    }

    std::vector<std::string> lines;
    for (const std::string& line : shell.reportLines)
      if (line.find("not finished") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(shell.reportLines);
    EXPECT_NE(lines[0].find("(" + sources.first + ")The conversion was stopped: the file is not finished"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(app.MainFrame().Failures(), 1);
    for (const char* output : {"rec1.txt", "rec1.mat"}) EXPECT_FALSE(std::filesystem::exists(target.File(output)));
    for (const char* output : {"rec2.txt", "rec2.mat"})
      EXPECT_EQ(std::filesystem::exists(target.File(output)), !row.exit) << output;
  }
}

namespace {

// A job's run: the boxes shown ("caption: text"), its report lines, and
// whether it ended with every file it opened closed.
struct SJobRun {
  std::vector<std::string> boxes;
  std::vector<std::string> lines;
  bool ended = false;
};

// Runs a converter job of the sources to the formats into folder, as the
// user starts it from the menu; beforeStart acts when the sources are added,
// duringRun once the job has opened its first file.
SJobRun RunConverterJob(const std::vector<std::string>& sources, const std::vector<uint32_t>& formats,
                        const std::string& folder, const std::function<void()>& duringRun = {},
                        const std::function<void()>& beforeStart = {}) {
  SHeadlessProgram program;
  CSorvaleApp& app = program.app;
  {
    CConverterDialogFill fill(sources, formats, folder, beforeStart);
    EXPECT_TRUE(app.MainFrame().ExecuteCommand(32829));
  }
  EXPECT_EQ(app.Documents().GetDocumentCount(), 1u);
  if (duringRun) duringRun();
  program.loop.RunFor(30000);
  SJobRun run;
  for (const auto& prompt : program.shell.prompts) run.boxes.push_back(prompt.caption + ": " + prompt.text);
  run.lines = program.shell.reportLines;
  run.ended = app.MainFrame().GetRunningJob() == nullptr && app.Documents().GetDocumentCount() == 0;
  return run;
}

// The same in a child of this test program, with env added to its
// environment (a preloaded library that makes the recording's reads fail,
// from the job's start on: its source's reads, see BadSectorAt).
constexpr const char* kChildSources = "SORVALE_JOB_SOURCES";  // one a line
constexpr const char* kChildFormats = "SORVALE_JOB_FORMATS";  // ids, one a line
constexpr const char* kChildFolder = "SORVALE_JOB_FOLDER";
constexpr const char* kChildFailingReads = "SORVALE_JOB_FAIL_READS_OF";

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line of the child's output: its kind, then the text with its line ends
// kept as "\n".
std::string ChildLine(const char* kind, const std::string& text) {
  std::string line = kind;
  for (const char c : text) line += c == '\n' ? std::string("\\n") : std::string(1, c);
  return line;
}

SJobRun RunConverterJobInAChild(const std::vector<std::string>& sources, const std::vector<uint32_t>& formats,
                                const std::string& folder, std::map<std::string, std::string> env) {
  std::string sourceLines, formatLines;
  for (const std::string& source : sources) sourceLines += source + "\n";
  for (const uint32_t format : formats) formatLines += std::to_string(format) + "\n";
  env[kChildSources] = sourceLines;
  env[kChildFormats] = formatLines;
  env[kChildFolder] = folder;
  // A folder chooser of an earlier test went to a folder since removed: the
  // child starts in one that exists.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  const SProgramRun child = callfailure::RunTestInChild("MultiConverterRun.DISABLED_JobInAChild", env);
  EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
  SJobRun run;
  for (const std::string& line : LinesOf(child.out)) {
    if (line.rfind("BOX:", 0) == 0) run.boxes.push_back(line.substr(4));
    if (line.rfind("REPORT:", 0) == 0) run.lines.push_back(line.substr(7));
    if (line == "ENDED") run.ended = true;
  }
  return run;
}

// One board: continuous A1 (1 kHz, itemSamples samples an item) in `blocks`
// board blocks stamped stampStep apart, and the end mark; the blocks' offsets.
std::vector<int64_t> WriteRecording(const std::string& path, int blocks, uint16_t itemSamples, uint32_t stampStep) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  mapbuild::SChannelFields a1 = mapbuild::Continuous(10001, "A1", itemSamples + 2);
  a1.rateKHz = 1.0f;
  b.Channel(a1);
  std::vector<int64_t> offsets;
  std::vector<int16_t> samples(itemSamples);
  for (int k = 0; k < blocks; ++k) {
    for (uint16_t i = 0; i < itemSamples; ++i) samples[i] = static_cast<int16_t>((k * 7 + i) % 2000 - 1000);
    offsets.push_back(b.BoardData(1, mapbuild::CBoardItems().Analog(10001, samples, uint32_t(k) * stampStep)));
  }
  b.EndMark();
  b.Save(path);
  return offsets;
}

// Reads of path's bytes from offset on (64 of them) fail as a bad sector
// makes them, from the Start of the job on (the dialog's look at the file
// when it is added reads there too).
std::map<std::string, std::string> BadSectorAt(const std::string& path, int64_t offset) {
  return {{"LD_PRELOAD", ReadFailureLibrary()},
          {kChildFailingReads, "/" + std::filesystem::path(path).filename().string()},
          {"SORVALE_FAIL_READS_FROM", std::to_string(offset)},
          {"SORVALE_FAIL_READS_TO", std::to_string(offset + 64)}};
}

enum class EJobFault {
  eDiskFull,           // every byte of the output disk taken
  eFolderReadOnly,     // the folder stops taking files once the job has begun
  eBadSector,          // a stretch of the recording's data cannot be read
  eSeriesTooLong,      // a channel's samples over its span cannot be held for MATLAB
  ePipelineBadSector,  // the same, read by the Plexon command's pipeline
};

struct SJobFaultRow {
  const char* name;
  EJobFault fault;
};

const SJobFaultRow kJobFaultRows[] = {
    {"disk full", EJobFault::eDiskFull},
    {"folder read-only", EJobFault::eFolderReadOnly},
    {"bad sector in the recording", EJobFault::eBadSector},
    {"channel too long to hold for MATLAB", EJobFault::eSeriesTooLong},
    {"bad sector read by the pipeline's Plexon", EJobFault::ePipelineBadSector},
};

// A report line of the file named (what follows the folder up to the name's
// end, or a start of it) that holds `holds`.
struct SExpectedLine {
  std::string file;
  std::string holds;
};

}  // namespace

// Run by the table in a child with a preloaded library.
TEST(MultiConverterRun, DISABLED_JobInAChild) {
  const char* sources = std::getenv(kChildSources);
  const char* formats = std::getenv(kChildFormats);
  const char* folder = std::getenv(kChildFolder);
  if (!sources || !formats || !folder)
    GTEST_SKIP() << "run by MultiConverterRun.EveryFailureOfAJobIsAReportLineAndAsksNobody";
  std::vector<uint32_t> ids;
  for (const std::string& id : LinesOf(formats)) ids.push_back(static_cast<uint32_t>(std::stoul(id)));
  CScopedProgramHome home;
  const SJobRun run = RunConverterJob(LinesOf(sources), ids, folder, {}, [] {
    if (const char* failing = std::getenv(kChildFailingReads)) setenv("SORVALE_FAIL_READS_OF", failing, 1);
  });
  for (const std::string& box : run.boxes) std::printf("%s\n", ChildLine("BOX:", box).c_str());
  for (const std::string& line : run.lines) std::printf("%s\n", ChildLine("REPORT:", line).c_str());
  if (run.ended) std::printf("ENDED\n");
}

// A converter's job that meets a failure: a full disk, a folder that stopped
// taking files after the job accepted it, a recording that cannot be read
// whole (by the document or the Plexon command's pipeline), a channel whose
// samples cannot be held. No box waits for an answer, each output that met
// it is a report line of its file in the words the menu batch gives, and the
// job ends.
TEST(MultiConverterRun, EveryFailureOfAJobIsAReportLineAndAsksNobody) {
  using Dlg = CDlgBatchMode;
  const std::string badSector =
      " - incomplete: the input file could not be read to its end (There was a hardware error)";
  for (const SJobFaultRow& row : kJobFaultRows) {
    SCOPED_TRACE(row.name);
    CScopedProgramHome home;
    CTempDir dir;
    std::optional<CScopedTmpfs> tmpfs;
    std::optional<CTempDir> target;
    const bool onTmpfs = row.fault == EJobFault::eDiskFull || row.fault == EJobFault::eFolderReadOnly;
    if (onTmpfs) {
      tmpfs.emplace(size_t{256} << 10, false);
      if (!tmpfs->Mounted()) {
        std::printf("row left out: %s\n", tmpfs->Problem().c_str());  // mounting needs root
        continue;
      }
    } else {
      target.emplace();
    }
    const std::string folder = onTmpfs ? tmpfs->Path() : target->Path();
    const std::string filler = folder + "/filler";
    const std::string rec = dir.File("rec.map");

    std::vector<std::string> sources;
    std::vector<uint32_t> formats;
    std::vector<SExpectedLine> expected;
    SJobRun run;
    switch (row.fault) {
      case EJobFault::eDiskFull:
      case EJobFault::eFolderReadOnly: {
        const SMenuBatchSources batch = MakeMenuBatchSources(dir.Path());
        sources = {batch.first, batch.second};
        formats = {Dlg::IDC_TEXT, Dlg::IDC_MATLAB, Dlg::IDC_MATRIX, Dlg::IDC_WAVE, Dlg::IDC_PLEXON};
        // A line for each format of each file, naming its output (none was made).
        for (const char* name : {"rec1", "rec2"})
          for (const char* extension : {".txt)", ".mat)", ".mtc)", ".wav)", ".plx)"})
            expected.push_back({name, extension});
        if (row.fault == EJobFault::eDiskFull) {
          // Files can still be made, not written.
          std::ofstream out(filler, std::ios::binary);
          const std::string block(4096, 'x');
          for (int i = 0; i < 1024 && out.write(block.data(), std::streamsize(block.size())).flush(); ++i) {
          }
          run = RunConverterJob(sources, formats, folder);
        } else {
          run = RunConverterJob(sources, formats, folder, [&] { ASSERT_TRUE(tmpfs->SetReadOnly(true)); });
        }
        break;
      }
      case EJobFault::eBadSector: {
        // Midway: past the readers' first window, which holds the definitions,
        // and before the last, where the header's times are checked.
        const std::vector<int64_t> blocks = WriteRecording(rec, 10000, 3, 3);
        formats = {Dlg::IDC_TEXT, Dlg::IDC_MATLAB, Dlg::IDC_MATRIX, Dlg::IDC_WAVE, Dlg::IDC_PLEXON};
        for (const char* file : {"rec.txt)", "rec.mat)", "rec.mtc)", "recA1.wav)", "rec.plx)"})
          expected.push_back({file, badSector});
        run = RunConverterJobInAChild({rec}, formats, folder, BadSectorAt(rec, blocks[5000]));
        break;
      }
      case EJobFault::eSeriesTooLong:
        // 2e9 samples from the first block to the last at 1 kHz: more than one series may hold.
        WriteRecording(rec, 9, 3, 250000000u);
        formats = {Dlg::IDC_MATLAB, Dlg::IDC_TEXT};
        expected = {{"rec.mat)", "MatLab file is not created"}, {"rec.txt)", "Usual text"}};
        run = RunConverterJob({rec}, formats, folder);
        break;
      case EJobFault::ePipelineBadSector: {
        // Blocks of 440 samples: longer than the writer engine takes; the bad
        // sector midway, as above.
        const std::vector<int64_t> blocks = WriteRecording(rec, 300, 440, 440);
        formats = {Dlg::IDC_PLEXON};
        expected = {{"recPost.plx)", "Plexon data file" + badSector}};
        run = RunConverterJobInAChild({rec}, formats, folder, BadSectorAt(rec, blocks[150]));
        break;
      }
    }
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.boxes, std::vector<std::string>{});
    for (const SExpectedLine& line : expected) {
      bool reported = false;
      for (const std::string& report : run.lines)
        reported = reported || (report.rfind("(" + folder + "/" + line.file, 0) == 0 &&
                                report.find(line.holds) != std::string::npos);
      EXPECT_TRUE(reported) << line.file << " " << line.holds << "\n" << ::testing::PrintToString(run.lines);
    }
    if (onTmpfs) {
      // Nothing took an output's name.
      std::vector<std::string> left;
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().string() != filler) left.push_back(entry.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{});
    }
  }
}

// A job's file the user already has open: its document converts it and stays
// open for the user, and the job goes on.
TEST(MultiConverterRun, FileAlreadyOpenIsConvertedToo) {
  SConverterJob job;
  const SMenuBatchSources& sources = job.sources;
  SHeadlessProgram& program = job.program;
  CSorvaleApp& app = program.app;
  auto* open = dynamic_cast<CSorvaleDoc*>(app.Documents().OpenDocumentFile(sources.first, false));
  ASSERT_NE(open, nullptr);
  program.loop.RunFor(3000);
  ASSERT_TRUE(open->IsScanDone());
  CConverterDialogFill fill({sources.first, sources.second}, {CDlgBatchMode::IDC_TEXT}, job.target.Path());
  // The menu command, through the window's messages as a user's click.
  app.MainFrame().PostMessage(WM_COMMAND, 32829);
  program.loop.RunFor(30000);
  EXPECT_EQ(app.MainFrame().GetBatchJob(), nullptr);  // the run is over
  ASSERT_EQ(app.Documents().GetDocumentCount(), 1u);
  EXPECT_EQ(app.Documents().GetDocuments().front(), open);
  for (const char* output : {"rec1.txt", "rec2.txt"})
    EXPECT_TRUE(std::filesystem::exists(job.target.File(output))) << output;
}
