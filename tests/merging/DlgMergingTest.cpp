// The merging dialog's model: options, rows, the checks before a run and a
// run started from its Start command.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "merging/DlgMerging.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

namespace {

std::string SaveRecording(const std::string& path, double startTime) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = startTime, .endTime = 1.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
  mapbuild::SChannelFields channel = mapbuild::Continuous(10001, "A", 302);
  channel.rateKHz = 20.0f;
  b.Channel(channel);
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(300, 7), 0));
  b.EndMark();
  b.Save(path);
  return path;
}

}  // namespace

TEST(DlgMerging, OptionsDefaultAndComeBack) {
  CTempDir dir;
  const std::string ini = dir.File("Sorvale.ini");
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  {
    CDlgMerging dialog(loop, shell);
    dialog.LoadOptions(ini);
    EXPECT_EQ(dialog.m_nMaxSize, 150);
    EXPECT_EQ(dialog.m_nMaxTime, 3);
    EXPECT_EQ(dialog.m_nInputFileType, 0);
    EXPECT_EQ(dialog.m_nMergeType, 0);
    dialog.m_sOutputFolder = "/out";
    dialog.m_nMaxTime = 0;
    dialog.SetConsecutive();
    ASSERT_TRUE(dialog.SaveOptions());
  }
  EXPECT_EQ(GetPrivateProfileString("Merging Options", "Max Time", "", ini), "0");
  CDlgMerging again(loop, shell);
  again.LoadOptions(ini);
  EXPECT_EQ(again.m_sOutputFolder, "/out");
  EXPECT_EQ(again.m_nMergeType, 1);
}

TEST(DlgMerging, ListFilesAddTheirRecordingsOneLevelDeep) {
  CTempDir dir;
  SaveRecording(dir.File("b.map"), 0.25);
  SaveRecording(dir.File("a.map"), 0.0);
  // Lines in order, a missing file skipped, the list naming itself ignored.
  std::ofstream(dir.File("l.lsm")) << "b.map\r\nmissing.map\n\n" << dir.File("l.lsm") << "\na.map\n";
  std::ofstream(dir.File("bad.map")) << std::string(60, '\0');
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CDlgMerging dialog(loop, shell);
  dialog.SetParallel();
  EXPECT_EQ(dialog.AddMergeRow(dir.File("l.lsm")), 1);
  EXPECT_EQ(dialog.AddMergeRow(dir.File("bad.map")), 0);
  ASSERT_EQ(dialog.GetRows().size(), 2u);
  EXPECT_EQ(dialog.GetRows()[0].m_sPath, dir.File("b.map"));
  EXPECT_DOUBLE_EQ(dialog.GetRows()[0].m_dShift, -0.25);
  EXPECT_EQ(dialog.GetRows()[1].m_sPath, dir.File("a.map"));
}

TEST(DlgMerging, ChecksBeforeARunStopAtTheFirstFailure) {
  CTempDir dir;
  SaveRecording(dir.File("a.map"), 0.0);
  struct SCase {
    std::string in, out, file;
    bool row;
    std::string caption, text;
  };
  const std::string d = dir.Path();
  const SCase cases[] = {
      {"", d, "m", true, "Invalid Folder", "Please select source folder."},
      {d, "", "m", true, "Invalid Folder", "Please select target folder."},
      {d, d, "", true, "Invalid Output File", "Please insert output file name."},
      {d + "/no", d, "m", true, "Invalid Folder", "The input folder <" + d + "/no> does not exist."},
      {d, d + "/no", "m", true, "Invalid Folder", "The output folder <" + d + "/no> does not exist."},
      {d, d, "m", false, "Merge", "No files selected for merging."},
  };
  CHeadlessEventLoop loop;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    CScriptedShell shell;
    CDlgMerging dialog(loop, shell);
    dialog.m_sInputFolder = c.in;
    dialog.m_sOutputFolder = c.out;
    dialog.m_sOutputFile = c.file;
    if (c.row) dialog.AddMergeRow(dir.File("a.map"));
    EXPECT_FALSE(dialog.CheckBeforeRun());
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(shell.prompts[0].caption, c.caption);
    EXPECT_EQ(shell.prompts[0].text, c.text);
  }
}

TEST(DlgMerging, StartRunsTheMergeAndCancelWaitsForItsEnd) {
  CTempDir dir;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CDlgMerging dialog(loop, shell);
  dialog.LoadOptions(dir.File("Sorvale.ini"));
  dialog.m_sInputFolder = dialog.m_sOutputFolder = dir.Path();
  dialog.m_sOutputFile = "merged.dat";
  dialog.m_nMaxSize = 150;
  ASSERT_EQ(dialog.AddMergeRow(SaveRecording(dir.File("a.map"), 0.0)), 1);
  ASSERT_EQ(dialog.AddMergeRow(SaveRecording(dir.File("b.map"), 0.0)), 1);
  // merged*.map exists: the question comes, and No keeps the run from starting.
  std::ofstream(dir.File("MERGED_1.MAP")) << "x";
  shell.QueueAnswer(eAnswerNo);
  dialog.OnCommand(CDlgMerging::kStartStop);
  EXPECT_FALSE(dialog.Run().IsRunning());
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Warning");

  shell.QueueAnswer(eAnswerYes);
  dialog.OnCommand(CDlgMerging::kStartStop);
  ASSERT_TRUE(dialog.Run().IsRunning());
  // Cancel during the run does nothing (not even saving the options).
  dialog.OnCommand(IDCANCEL);
  EXPECT_TRUE(dialog.Run().IsRunning());
  EXPECT_EQ(GetPrivateProfileString("Merging Options", "Output File", "", dir.File("Sorvale.ini")), "");
  for (int tick = 0; tick < 5000 && dialog.Run().IsRunning(); ++tick) dialog.OnTimer(CDlgMerging::kMergeTimer);
  EXPECT_EQ(dialog.Run().GetStatusText(), "Done");
  // With limits the output's name carries a file number.
  ASSERT_EQ(dialog.Run().GetMadeOutputs().size(), 1u);
  const std::filesystem::path made = dialog.Run().GetMadeOutputs()[0];
  EXPECT_TRUE(std::filesystem::exists(made));
  EXPECT_EQ(made.parent_path(), std::filesystem::path(dir.Path()));
  EXPECT_EQ(made.filename().string().rfind("merged", 0), 0u) << made;
  dialog.OnCommand(IDCANCEL);
  EXPECT_EQ(GetPrivateProfileString("Merging Options", "Output File", "", dir.File("Sorvale.ini")), "merged.dat");
}

TEST(DlgMerging, RowsMoveAndTakeTypedShifts) {
  CTempDir dir;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CDlgMerging dialog(loop, shell);
  dialog.SetParallel();
  for (const char* name : {"0.map", "1.map", "2.map", "3.map"}) dialog.AddMergeRow(SaveRecording(dir.File(name), 0.0));
  auto order = [&] {
    std::string names;
    for (const SDataFileInfo& row : dialog.GetRows()) names += std::filesystem::path(row.m_sPath).stem().string();
    return names;
  };
  EXPECT_EQ(dialog.MoveUp({0, 2}), (std::vector<int>{0, 2}));  // row 0 is at the top: nothing moves
  EXPECT_EQ(order(), "0123");
  EXPECT_EQ(dialog.MoveUp({1, 3}), (std::vector<int>{0, 2}));
  EXPECT_EQ(order(), "1032");
  EXPECT_EQ(dialog.MoveDown({0, 1}), (std::vector<int>{1, 2}));
  EXPECT_EQ(order(), "3102");
  EXPECT_EQ(dialog.MoveDown({3}), (std::vector<int>{3}));
  EXPECT_EQ(order(), "3102");

  dialog.OnCellEdited({1, 2}, "-1.5");  // side by side: a negative shift is fine
  EXPECT_DOUBLE_EQ(dialog.GetRows()[1].m_dShift, -1.5);
  EXPECT_DOUBLE_EQ(dialog.GetRows()[2].m_dEnteredShift, -1.5);
  EXPECT_DOUBLE_EQ(dialog.GetRows()[0].m_dShift, 0.0);
  dialog.SetConsecutive();
  dialog.OnCellEdited({0}, "-1");
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, "Illegal value. Only zero and positive value are valid for the gap.");
  EXPECT_DOUBLE_EQ(dialog.GetRows()[0].m_dShift, 0.0);
  dialog.OnCellEdited({0}, "0.125");
  EXPECT_DOUBLE_EQ(dialog.GetRows()[0].m_dEnteredShift, 0.125);
}
