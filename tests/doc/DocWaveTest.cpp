// WAVE files per continuous channel and the sound file of one channel,
// written through the document and read back with sox.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/TextOutput.h"
#include "app/outputs/WaveOutput.h"
#include "dialogs/SoundOptions.h"
#include "platform/FileCause.h"
#include "platform/LeBytes.h"
#include "recording/Channel.h"
#include "recording/WaveFileChannels.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"
#include "tests/support/CallFailures.h"
#include "tests/support/DocumentOutputs.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/SoxRead.h"

namespace {

// Reads the recording at path back through CollectBlocks and returns the channel's samples in
// ascending time-stamp order, the order of the inner map. at() throws std::out_of_range when no
// continuous sample of that channel reached the sink.
std::vector<int16_t> SourceSamples(const std::string& path, uint16_t channel) {
  std::vector<int16_t> values;
  const SCollectedData data = CollectBlocks(path);
  for (const auto& [ts, value] : data.samples.at(channel)) values.push_back(value);
  return values;
}

// Stands in for the sound dialog: it picks board 0, channel row and target, and returns whatever
// data.Ok() says, so an empty target makes the dialog fail as a cancel would.
class CSoundHost : public CTestDocHost {
 public:
  bool RunSoundDialog(CDlgSoundData& data) override {
    data.SelectBoard(0);
    data.SelectChannel(row);
    data.m_sTargetPath = target;
    return data.Ok();
  }
  // Index into the dialog's channel list; 0 is A1 and 1 is A2 in the engine recording, as the
  // dialog test below shows.
  int row = 0;
  std::string target;
};

}  // namespace

TEST(DocWave, EverySelectedContinuousChannelGetsItsWaveFile) {
  SDocRun run(BuildEngineRecording(40));
  ASSERT_TRUE(run.opened);
  // The folder handed back to the folder question that the conversion asks, which is where the
  // recA1/recA2 files must appear.
  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_WAVE));
  ASSERT_TRUE(run.doc.IsWriting(EOutputFamily::eWave));
  // Checked while the output is still writing, before stepping ends it; a recording not made by
  // Cortiva1 keeps gain 1, so samples pass through unscaled.
  EXPECT_FLOAT_EQ(OutputAs<CWaveOutput>(run.doc).Channels()->GetChannelAt(0)->GetGain(), 1.0f);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eWave));

  const std::string a1 = run.dir.File("recA1.wav"), a2 = run.dir.File("recA2.wav");
  EXPECT_EQ(run.shell.reportLines,
            (std::vector<std::string>{"(" + a1 + ")Wave data file", "(" + a2 + ")Wave data file"}));
  // Each file pairs with its source channel id: A1 is 10001 and A2 is 10002 in
  // BuildEngineRecording.
  for (const auto& [path, channel] : {std::pair{a1, 10001}, std::pair{a2, 10002}}) {
    SCOPED_TRACE(path);
    // Both channels are built with rateKHz 1.0, so each mono file must report 1000 Hz.
    EXPECT_EQ(Soxi("-r", path), "1000");
    EXPECT_EQ(Soxi("-c", path), "1");
    EXPECT_EQ(SoxSamples(path), SourceSamples(run.source, static_cast<uint16_t>(channel)));
  }
}

TEST(DocWave, NoSelectedContinuousChannelStartsNothing) {
  SDocRun run(BuildEngineRecording(5));
  ASSERT_TRUE(run.opened);
  // Clearing m_bSelected on both continuous channels leaves only the digital D1, which does not
  // count.
  for (int16_t n : {10001, 10002}) run.doc.Boards()->FindChannel(n)->m_bSelected = 0;
  run.shell.QueueChoice(run.dir.Path());
  run.doc.StartOutput(EOutputFormat::eWave, EOutputStart::eMenu);
  EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eWave));
  EXPECT_TRUE(run.doc.IsIdle());
  ASSERT_EQ(run.shell.prompts.size(), 1u);
  EXPECT_EQ(run.shell.prompts[0].caption, "Error");
  // rfind with position 0 only matches at the start, so this tests that the text begins with the
  // message.
  EXPECT_EQ(run.shell.prompts[0].text.rfind("No analog continuous channels are selected", 0), 0u);
  ASSERT_EQ(run.shell.reportLines.size(), 1u);
}

// The header's program name alone differs from the engine recording; a Cortiva1 recording's
// channels get gain 16, so samples 1, -2, 3 come out as 16, -32, 48.
TEST(DocWave, CortivaRecordingsGetGain16) {
  mapbuild::CMapFileBuilder cortiva;
  cortiva.Header({.appVersion = 60, .mapFormat = 3, .program = "Cortiva1"});
  cortiva.System({.boards = 1, .groups = 0});
  cortiva.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
  mapbuild::SChannelFields a = mapbuild::Continuous(10001, "A1", 5);
  a.rateKHz = 1.0f;
  cortiva.Channel(a);
  cortiva.BoardData(1, mapbuild::CBoardItems().Analog(10001, {1, -2, 3}, 0));
  cortiva.EndMark();
  SDocRun run(cortiva);
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.Path());
  run.doc.StartOutput(EOutputFormat::eWave, EOutputStart::eMenu);
  ASSERT_TRUE(run.doc.IsWriting(EOutputFamily::eWave));
  EXPECT_FLOAT_EQ(OutputAs<CWaveOutput>(run.doc).Channels()->GetChannelAt(0)->GetGain(), 16.0f);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(SoxSamples(run.dir.File("recA1.wav")), (std::vector<int16_t>{16, -32, 48}));
}

TEST(DocWave, SoundFileHoldsTheChosenChannelAtTheNearestStandardRate) {
  SDocRun run(BuildEngineRecording(30));
  ASSERT_TRUE(run.opened);
  CSoundHost host;
  host.row = 1;
  // The target has a space in its name; the report line and sox must both use it unchanged.
  host.target = run.dir.File("a2 sound.wav");
  AttachHost(run.doc, host);
  ASSERT_TRUE(run.doc.OnCommand(ID_SAVE_AS_SOUND));
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + host.target + ")Sound"});
  // A2 is recorded at 1 kHz, yet the sound file must be at a standard sound rate, here 8000 Hz.
  EXPECT_EQ(Soxi("-r", host.target), "8000");
  EXPECT_EQ(SoxSamples(host.target), SourceSamples(run.source, 10002));
  // The RIFF and data sizes are patched.
  const std::vector<uint8_t> bytes = ReadFileBytes(host.target);
  // The canonical header is 44 bytes: the RIFF size at offset 4 counts everything after the first
  // 8 bytes, and the data size at offset 40 counts everything after byte 44, so a 1044-byte file
  // holds 1036 and 1000.
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(le::GetU32(bytes.data(), 4), bytes.size() - 8);
  EXPECT_EQ(le::GetU32(bytes.data(), 40), bytes.size() - 44);
  // The boards left sound mode: a text conversion writes text again.
  EXPECT_FALSE(run.doc.Run().IsSound());
}

TEST(DocWave, SoundWithoutTargetDoesNothing) {
  SDocRun run(BuildEngineRecording(3));
  ASSERT_TRUE(run.opened);
  // row 0 and an empty target: the command's result is left unchecked, since only the absence of
  // any run or report matters.
  CSoundHost host;  // no target path: OK keeps the dialog open
  AttachHost(run.doc, host);
  run.doc.OnCommand(ID_SAVE_AS_SOUND);
  EXPECT_TRUE(run.doc.IsIdle());
  EXPECT_TRUE(run.shell.reportLines.empty());
}

TEST(DocWave, NearestSoundRate) {
  // Ties go up: 27025 lies 4975 from both 22050 and 32000 and gives 32000, and 46050 lies 1950
  // from both 44100 and 48000 and gives 48000. A rate of 0 gives 44100, and 60000, above 48000,
  // gives 48000.
  const std::pair<int, int> cases[] = {{24000, 22050}, {27025, 32000}, {5000, 8000},   {60000, 48000},
                                       {0, 44100},     {44100, 44100}, {46050, 48000}, {11025, 11025}};
  for (const auto& [rate, expected] : cases) EXPECT_EQ(CTextOutput::NearestSoundRate(rate), expected) << rate;
}

TEST(DocWave, SoundDialogListsAnalogChannelsAndProposesASafeName) {
  SDocRun run(BuildEngineRecording(1));
  ASSERT_TRUE(run.opened);
  // A slash in the channel name must not become a path separator in the proposed name, which turns
  // it into a_b.wav beside the recording.
  run.doc.Boards()->FindChannel(10001)->m_sName = "a/b";
  CDlgSoundData dialog(run.doc.Boards());
  EXPECT_EQ(dialog.BoardItems(), std::vector<std::string>{"Board 1"});
  // Two rows: the digital D1 channel is not listed, only the analog A1 and A2.
  ASSERT_EQ(dialog.Channels().size(), 2u);
  EXPECT_EQ(CDlgSoundData::RowTexts(*dialog.Channels()[1]), (std::vector<std::string>{"A2", "1.000", "Continuous"}));
  EXPECT_EQ(dialog.ProposedPath(run.source), run.dir.File("a_b.wav"));
  EXPECT_FALSE(dialog.Ok());  // no target yet
  dialog.m_sTargetPath = run.dir.File("x.wav");
  EXPECT_TRUE(dialog.Ok());
  // Once Ok succeeds, the first row's channel is marked with m_bDumpRaw 1.
  EXPECT_EQ(dialog.Channels()[0]->m_bDumpRaw, 1);
  // A board index that does not exist empties the channel list, and with no channel Ok fails even
  // though a target is set.
  dialog.SelectBoard(5);
  EXPECT_TRUE(dialog.Channels().empty());
  EXPECT_FALSE(dialog.Ok());
}

namespace {

// Prompts step the document, as the window system's dialogs let the idle
// handler run while they are up.
class CSteppingShell : public CScriptedShell {
 public:
  // Takes the scripted answer first, then lets the document convert up to 1000 records before
  // returning, so work queued while the prompt is up advances. With doc left null it only answers.
  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override {
    const int answer = CScriptedShell::Prompt(caption, text, kind, unattended);
    if (doc)
      for (int i = 0; i < 1000; ++i) doc->ConvertNextRecord();
    return answer;
  }
  CSorvaleDoc* doc = nullptr;
};

}  // namespace

// Into a folder nothing can be written to: the Plexon conversion names the
// cause before it writes anything; the WAVE conversion after it names the
// cause once per file, lets nothing run half set up and leaves no file.
TEST(DocWave, UnwritableFolderAfterAFailedPlexonRunNamesTheCause) {
  SDocRun run(BuildEngineRecording(20));
  ASSERT_TRUE(run.opened);
  const CUnwritableFolder locked(run.dir.File("locked"));
  // The folder cannot always be locked against writing (for one, when permissions are not
  // enforced), so the test is skipped instead of failing.
  if (!locked.Ready()) GTEST_SKIP() << locked.Problem();
  const std::string& folder = locked.Path();
  // The expected cause is built from the errno that creating a file in the folder really gave, so
  // the text matches whichever error this system returns.
  const std::string cause =
      std::string("Can't create file: ") + GetFileExceptionText(FileCauseFromErrno(locked.CreateError()));

  CSteppingShell shell;
  CScopedShell scope(shell);
  // Set before StartOutput so that the prompts raised during the Plexon run already step run.doc.
  shell.doc = &run.doc;
  shell.QueueChoice(folder);
  run.doc.StartOutput(EOutputFormat::ePlexon, EOutputStart::eMenu);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(shell.reportLines, (std::vector<std::string>{"(" + folder + "/rec.plx)" + cause}));
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Convert to plexon data file");
  EXPECT_NE(shell.prompts[0].text.find(folder + "/rec.plx: " + cause), std::string::npos) << shell.prompts[0].text;

  shell.reportLines.clear();
  shell.prompts.clear();
  shell.QueueChoice(folder);
  run.doc.StartOutput(EOutputFormat::eWave, EOutputStart::eMenu);
  // Checked at once after StartOutput: the WAVE output must not be writing, as no file could be
  // opened.
  EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eWave));
  EXPECT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(shell.reportLines,
            (std::vector<std::string>{"(" + folder + "/recA1.wav)" + cause, "(" + folder + "/recA2.wav)" + cause}));
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Error");
  // Only one prompt, and it names recA2.wav, the last file that failed, while the report holds one
  // line for each file.
  EXPECT_NE(shell.prompts[0].text.find(folder + "/recA2.wav: " + cause), std::string::npos) << shell.prompts[0].text;
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // The folder is given back owner access so it can be removed with the test's directory; root was
  // not stopped by its permissions in the first place.
  if (::geteuid() != 0) std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

// Run by the next test in a child with the call shim preloaded: the WAVE
// files of a recording into a folder, their lines on standard output.
TEST(DocWave, DISABLED_WaveFilesInAChild) {
  const char* folder = std::getenv("SORVALE_WAVE_FOLDER");
  // The variable is only set by the parent test, so a direct run of the disabled test skips.
  if (!folder) GTEST_SKIP() << "run by DocWave.AFileThatCouldNotBeSyncedOrNamedSaysWhichStepFailedAndWhy";
  SDocRun run(BuildEngineRecording(40));
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(folder);
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_WAVE));
  ASSERT_TRUE(run.StepUntilIdle());
  // The REPORT: prefix marks the report lines apart from gtest's own output on the child's
  // standard output.
  for (const std::string& line : run.shell.reportLines) std::printf("REPORT:%s\n", line.c_str());
}

// The first WAVE file meets a failed data sync, or a failed rename: its line
// names the step and the cause, it does not take its name, and the second
// file is made.
TEST(DocWave, AFileThatCouldNotBeSyncedOrNamedSaysWhichStepFailedAndWhy) {
  const std::pair<const char*, const char*> kSteps[] = {{"fdatasync", "its data could not be put on the disk"},
                                                        {"rename", "it could not take its name"}};
  for (const auto& [call, step] : kSteps) {
    SCOPED_TRACE(call);
    std::filesystem::current_path(std::filesystem::temp_directory_path());  // a folder chooser left a removed one
    CTempDir dir;
    const std::string out = dir.File("out");
    std::filesystem::create_directory(out);
    // The child runs with the call-failure library preloaded, told which call to fail, to fail it
    // at count 1 and under which folder; the expectations show that only recA1.wav's step fails.
    const SProgramRun child =
        callfailure::RunTestInChild("DocWave.DISABLED_WaveFilesInAChild", {{"LD_PRELOAD", CallFailureLibrary()},
                                                                           {"SORVALE_FAIL_CALL", call},
                                                                           {"SORVALE_FAIL_AT", "1"},
                                                                           {"SORVALE_FAIL_UNDER", out},
                                                                           {"SORVALE_WAVE_FOLDER", out}});
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    // The line must name both the step that failed and the cause clause for EIO, the error the
    // preloaded library gives.
    EXPECT_NE(child.out.find("REPORT:(" + out + "/recA1.wav)Error in the output file (" + step + ": " +
                             FileCauseClause(FileCauseFromErrno(EIO)) + ")\n"),
              std::string::npos)
        << child.out;
    EXPECT_NE(child.out.find("REPORT:(" + out + "/recA2.wav)Wave data file\n"), std::string::npos) << child.out;
    std::vector<std::string> names;
    // Only recA2.wav may be listed: recA1.wav must neither take its name nor leave a file behind
    // under any other name.
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"recA2.wav"});
  }
}
