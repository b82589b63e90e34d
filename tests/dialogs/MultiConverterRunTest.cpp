// A multi-format converter job prepared in the converter dialog and run by
// the main frame, its outputs read back with independent readers.

#include <gtest/gtest.h>

#include <cmath>

#include "app/ShellGlobals.h"
#include "app/SorvaleApp.h"
#include "dialogs/DlgBatchMode.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessProgram.h"
#include "tests/support/MenuBatchRecordings.h"
#include "tests/support/PlxReader.h"
#include "tests/support/RunProgram.h"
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

}  // namespace

TEST(MultiConverterRun, TwoRecordingsToTextMatlabPlexonWaveAndCed) {
  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  // The list names the damaged file between the two recordings.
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
  EXPECT_EQ(app.MainFrame().GetBatchJob()->GetCount(), 3);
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
  bool cedRefused = false, damagedReported = false;
  for (const std::string& line : shell.reportLines) {
    cedRefused = cedRefused || line.find("CED data file is not created") != std::string::npos;
    damagedReported = damagedReported || line.find("(" + sources.damaged + ")The file is not opened") != std::string::npos;
  }
  EXPECT_TRUE(cedRefused);
  EXPECT_TRUE(damagedReported);
  EXPECT_EQ(app.Documents().GetDocumentCount(), 0u);
}

TEST(MultiConverterRun, OutputsThatCannotBeMadeAreReportedAndTheJobEnds) {
  CScopedProgramHome home;
  CTempDir dir;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  SHeadlessProgram program;
  CScriptedShell& shell = program.shell;
  CHeadlessEventLoop& loop = program.loop;
  CSorvaleApp& app = program.app;
  RegisterDialogRunner(typeid(CDlgBatchMode), [&](CDialog& dialog) {
    auto& converter = static_cast<CDlgBatchMode&>(dialog);
    converter.AddConverterSource(sources.first);
    converter.AddConverterSource(sources.second);
    converter.SetChannelChecked(0, true);
    for (uint32_t id : {CDlgBatchMode::IDC_TEXT, CDlgBatchMode::IDC_MATLAB, CDlgBatchMode::IDC_MATRIX,
                        CDlgBatchMode::IDC_WAVE, CDlgBatchMode::IDC_PLEXON})
      converter.ExecuteCommand(id);
    converter.m_sOutputFolder = dir.File("gone");  // no such folder
    converter.ExecuteCommand(CDlgBatchMode::IDC_START);
  });
  ASSERT_TRUE(app.MainFrame().ExecuteCommand(32829));
  UnregisterDialogRunner(typeid(CDlgBatchMode));
  loop.RunFor(30000);
  EXPECT_EQ(app.MainFrame().GetBatchJob(), nullptr);  // the run got past both files
  EXPECT_EQ(app.Documents().GetDocumentCount(), 0u);
  // Every format of both files is reported as not made: WAVE and Plexon by
  // the missing folder, text, matrix and MATLAB by their file.
  auto count = [&](const std::string& text) {
    int n = 0;
    for (const std::string& line : shell.reportLines) n += line.find(text) != std::string::npos;
    return n;
  };
  EXPECT_EQ(count("(" + dir.File("gone") + ")The output folder does not exist"), 4);
  for (const char* base : {"rec1", "rec2"}) {
    const std::string stem = dir.File("gone") + "/" + base;
    EXPECT_EQ(count("(" + stem + ".txt)Can't create file"), 1) << base;
    EXPECT_EQ(count("(" + stem + ".mtc)Matrix file is not created"), 1) << base;
    EXPECT_EQ(count("(" + stem + ".mat)Can't create file"), 1) << base;
  }
}
