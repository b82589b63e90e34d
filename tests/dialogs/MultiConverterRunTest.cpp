// A multi-format converter job prepared in the converter dialog and run by
// the main frame, its outputs read back with independent readers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "dialogs/DlgBatchMode.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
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
// channel checked, the formats, the output folder, then Start.
class CConverterDialogFill {
 public:
  CConverterDialogFill(std::vector<std::string> sources, std::vector<uint32_t> formats, std::string folder) {
    RegisterDialogRunner(typeid(CDlgBatchMode), [=](CDialog& dialog) {
      auto& converter = static_cast<CDlgBatchMode&>(dialog);
      for (const std::string& source : sources) converter.AddConverterSource(source);
      converter.SetChannelChecked(0, true);
      for (uint32_t id : formats) converter.ExecuteCommand(id);
      converter.m_sOutputFolder = folder;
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

// A converter's job on a full disk, or on a folder that stopped taking files
// after the job accepted it: no box waits for an answer, each output that
// could not be made is a report line of its file, and the job ends.
TEST(MultiConverterRun, FullDiskOrUnwritableFolderAsksNobody) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "disk full" : "folder read-only");
    CScopedProgramHome home;
    CTempDir dir;
    const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
    CScopedTmpfs target(size_t{256} << 10, false);
    if (!target.Mounted()) GTEST_SKIP() << target.Problem();
    const std::string folder = target.Path();
    const std::string filler = folder + "/filler";
    if (full) {
      // Every byte of the disk taken; files can still be made, not written.
      std::ofstream out(filler, std::ios::binary);
      const std::string block(4096, 'x');
      for (int i = 0; i < 1024 && out.write(block.data(), std::streamsize(block.size())).flush(); ++i) {
      }
    }
    SHeadlessProgram program;
    CScriptedShell& shell = program.shell;
    CSorvaleApp& app = program.app;
    {
      CConverterDialogFill fill({sources.first, sources.second},
                                {CDlgBatchMode::IDC_TEXT, CDlgBatchMode::IDC_MATLAB, CDlgBatchMode::IDC_MATRIX,
                                 CDlgBatchMode::IDC_WAVE, CDlgBatchMode::IDC_PLEXON},
                                folder);
      ASSERT_TRUE(app.MainFrame().ExecuteCommand(32829));
    }
    // The job took the folder and opened its first file; the folder turns read-only.
    ASSERT_EQ(app.Documents().GetDocumentCount(), 1u);
    if (!full) ASSERT_TRUE(target.SetReadOnly(true));
    program.loop.RunFor(30000);
    EXPECT_EQ(app.MainFrame().GetRunningJob(), nullptr);
    EXPECT_EQ(app.Documents().GetDocumentCount(), 0u);

    std::vector<std::string> boxes;
    for (const auto& prompt : shell.prompts) boxes.push_back(prompt.caption + ": " + prompt.text);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    // A line for each format of each file, naming its output (none was made).
    for (const std::string& name : {"rec1", "rec2"}) {
      for (const std::string& extension : {".txt", ".mat", ".mtc", ".wav", ".plx"}) {
        bool reported = false;
        for (const std::string& line : shell.reportLines)
          reported = reported || (line.rfind("(" + folder + "/" + name, 0) == 0 &&
                                  line.find(extension + ")") != std::string::npos);
        EXPECT_TRUE(reported) << name << extension << "\n" << ::testing::PrintToString(shell.reportLines);
      }
    }
    // Nothing took an output's name.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().string() != filler) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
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
