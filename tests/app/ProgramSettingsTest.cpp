#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/MainMenus.h"
#include "app/ProgramSettings.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleMessages.h"
#include "app/StreamCommandSettings.h"
#include "dialogs/CreateOptions.h"
#include "dialogs/DlgOptions.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/FileReads.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"
#include "velloc/Velloc.h"

TEST(ProgramSettings, DefaultsThenRoundTrip) {
  CTempDir dir;
  std::string ini = dir.File("Sorvale.ini");
  SProgramSettings settings;
  settings.m_nStrobeEvent = 0;
  settings.exports.padSegmentsWithoutZero = 0;
  settings.exports.minGapSize = 0;
  LoadMainSettings(ini, settings);
  EXPECT_EQ(settings.m_nStrobeEvent, 12000);
  EXPECT_EQ(settings.exports.minGapSize, 10000);
  EXPECT_EQ(settings.exports.padSegmentsWithoutZero, 1);

  // The default strobe port is written too.
  ASSERT_TRUE(SaveMainSettings(ini, settings));
  EXPECT_EQ(GetPrivateProfileString("Settings", "Strobe Event", "", ini), "12000");

  SProgramSettings saved;
  saved.m_nStrobeEvent = 22001;
  saved.exports.minGapSize = 250;
  saved.exports.variablesInStruct = 1;
  ASSERT_TRUE(SaveMainSettings(ini, saved));
  WritePrivateProfileString("Matlab options", "Padding Segments without zero", "0", ini);
  SProgramSettings loaded;
  LoadMainSettings(ini, loaded);
  EXPECT_EQ(loaded.m_nStrobeEvent, 22001);
  EXPECT_EQ(loaded.exports.minGapSize, 250);
  EXPECT_EQ(loaded.exports.variablesInStruct, 1);
  EXPECT_EQ(loaded.exports.padSegmentsWithoutZero, 1);  // whatever the file holds
}

// The settings saved on close go out in one write and give the file the
// separate saves of the main settings and the command rows gave.
TEST(ProgramSettings, OneSaveWritesWhatTheSeparateSavesWrote) {
  CTempDir dir;
  const std::string existing =
      "[Settings]\r\nStrobe Event=5\r\nOther=kept\r\n\r\n[Convert To Text Options]\r\nCMD0=1,1\r\n[Tail]\r\nx=1\r\n";
  WriteFileText(dir.File("one.ini"), existing);
  WriteFileText(dir.File("two.ini"), existing);
  SetCommandStatus(GetCommandByIdx(1), true);
  SProgramSettings settings;
  settings.m_nStrobeEvent = 14000;
  settings.exports.minGapSize = 321;

  ASSERT_TRUE(SaveMainSettings(dir.File("two.ini"), settings));
  ASSERT_TRUE(SaveStreamCommandSettings(dir.File("two.ini")));
  ASSERT_TRUE(SaveProgramSettings(dir.File("one.ini"), settings));
  EXPECT_EQ(ReadFileText(dir.File("one.ini")), ReadFileText(dir.File("two.ini")));
  EXPECT_EQ(GetPrivateProfileString("Tail", "x", "", dir.File("one.ini")), "1");

  EXPECT_FALSE(SaveProgramSettings(dir.File("missing/Sorvale.ini"), settings));
}

TEST(ProgramSettings, ReportLinesAndConvertLog) {
  EXPECT_EQ(StampReportLine("(a.map)Done", SLocalTime{2026, 1, 1, 4, 9, 5, 3, 0}), "(a.map)Done: 9:5:3");
  CTempDir dir;
  ASSERT_TRUE(AppendToConvertLog(dir.Path(), "one"));
  ASSERT_TRUE(AppendToConvertLog(dir.Path() + "/", "two"));
  EXPECT_EQ(ReadFileText(dir.File("convert.log")), "one\ntwo\n");
  EXPECT_FALSE(AppendToConvertLog(dir.File("missing"), "three"));
}

// The program reads its settings file once when it starts, whatever the file
// holds; values that would be written back as others are refused by name.
TEST(ProgramSettings, StartReadsTheFileOnceAndRefusesValuesThatDoNotRoundTrip) {
  CScopedProgramHome home;
  const std::string ini = home.File("Sorvale.ini");
  const int known = GetCommandByIdx(3);
  const int status = GetCommandStatus(known);
  ASSERT_TRUE(SaveProgramSettings(ini, SProgramSettings{}));
  ASSERT_TRUE(WritePrivateProfileStrings({{"Settings", "Strobe Event", "-2147483648"},
                                          {"Convert To Text Options", "CMD3", "987654,1"},
                                          {"Convert To Text Options", "CMD4", std::to_string(known) + ",0"}},
                                         ini));
  CFileReadCounter reads(ini);
  CScriptedShell shell;
  CScopedShell scope(shell);
  CHeadlessEventLoop loop;
  CSorvaleApp app(loop);
  app.InitInstance(ParseCommandLine(""));
  loop.RunPending();
  EXPECT_EQ(reads.Reads(), 1u);
  EXPECT_EQ(app.MainFrame().GetStrobeEvent(), 12000);
  EXPECT_EQ(GetCommandStatus(987654), -1);  // not taken into the table
  EXPECT_EQ(GetCommandStatus(known), 0);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_NE(shell.prompts[0].text.find("Strobe Event=-2147483648"), std::string::npos) << shell.prompts[0].text;
  EXPECT_NE(shell.prompts[0].text.find("CMD3=987654,1"), std::string::npos) << shell.prompts[0].text;

  // What is saved reads back as itself.
  ASSERT_TRUE(app.MainFrame().SaveSettings());
  EXPECT_EQ(GetPrivateProfileString("Settings", "Strobe Event", "", ini), "12000");
  for (const std::string& key : GetPrivateProfileKeys("Convert To Text Options", ini))
    EXPECT_NE(GetPrivateProfileString("Convert To Text Options", key, "", ini), "987654,1") << key;
  SetCommandStatus(known, status == 1);
}

// Through the program: padding under the size limit is read once and not
// written back; a file over it is refused by name and left as it was, and the
// conversion still runs on the defaults.
TEST(ProgramSettings, PaddedAndOversizedSettingsFilesThroughTheProgram) {
  CTempDir dir;
  const std::string map = dir.File("r.map"), home = dir.File("home"), ini = dir.File("home/Sorvale.ini");
  ASSERT_EQ(RunProgram(MakeRecordingBinary(), {map, "--channels", "1", "--seconds", "0.05"}).exitCode, 0);
  ASSERT_EQ(RunProgram("/bin/mkdir", {home}).exitCode, 0);
  const std::string line = "=" + map + "=Text=" + dir.Path() + "=";

  WriteFileText(ini, "[Settings]\nStrobe Event=12001\n" + std::string(1000000, '\n') + "[Matlab options]\n");
  SProgramRun run = RunProgram(SorvaleBinary(), {line}, {{"SORVALE_HOME", home}}, 60);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(GetPrivateProfileString("Settings", "Strobe Event", "", ini), "12001");
  EXPECT_LT(ReadFileText(ini).size(), 2000u);  // the padding is gone

  const std::string oversized = "[Settings]\nStrobe Event=12001\n" + std::string(kMaxProfileFileBytes, '\n');
  WriteFileText(ini, oversized);
  run = RunProgram(SorvaleBinary(), {line}, {{"SORVALE_HOME", home}}, 60);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find(ini + ": the settings file is too large"), std::string::npos) << run.err;
  EXPECT_TRUE(ReadFileText(ini) == oversized);
}

// The options belong to the program that holds them: two programs in one
// process each convert by their own. The MATLAB-compatible text form ticked
// in one's Options dialog does not reach the other's text.
TEST(ProgramSettings, EachProgramConvertsByItsOwnOptions) {
  CScopedProgramHome home;
  CTempDir dir;
  ASSERT_EQ(RunProgram(MakeRecordingBinary(), {dir.File("a.map"), "--channels", "1", "--seconds", "0.05"}).exitCode, 0);
  CScriptedShell shell;
  CScopedShell scope(shell);
  CManualClock clock;
  CHeadlessEventLoop loopA(clock), loopB(clock);
  CSorvaleApp first(loopA), second(loopB);
  first.InitInstance(SCommandLine{});
  second.InitInstance(SCommandLine{});
  RegisterDialogRunner(typeid(CDlgOptions), [](CDialog& dialog) {
    static_cast<CDlgOptions&>(dialog).m_bMatlabCompatibility = 1;
    dialog.ExecuteCommand(IDOK);
  });
  ASSERT_TRUE(first.MainFrame().ExecuteCommand(ID_CREATE_OPTIONS));
  UnregisterDialogRunner(typeid(CDlgOptions));

  auto convert = [&](CSorvaleApp& app, CHeadlessEventLoop& loop, const std::string& target) {
    CDocument* doc = app.Documents().OpenDocumentFile(dir.File("a.map"));
    if (!doc) return std::string();
    // Work started outside the loop wakes its idle stepping.
    loop.PostCall([] {});
    loop.RunFor(2000);
    shell.QueueChoice(target);
    doc->OnCommand(ID_CONVERT_TO_TEXT);
    loop.PostCall([] {});
    loop.RunFor(2000);
    return ReadFileText(target);
  };
  const std::string compatible = convert(first, loopA, dir.File("first.txt"));
  const std::string plain = convert(second, loopB, dir.File("second.txt"));
  EXPECT_EQ(compatible.rfind("%" + dir.File("a.map") + " ", 0), 0u) << compatible.substr(0, 80);
  EXPECT_EQ(plain.rfind(dir.File("a.map") + " ", 0), 0u) << plain.substr(0, 80);
  EXPECT_EQ(compatible.find("\nContin"), std::string::npos);
  EXPECT_NE(plain.find("\nContin"), std::string::npos);
}
