// The merging dialog's model: options, rows, the checks before a run and a
// run started from its Start command.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "merging/DlgMerging.h"
#include "merging/DlgMergingSelectChannels.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "ui/DialogRunner.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/ScopedTmpfs.h"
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

// A recording of blocks of 300 samples of channel 10001 at 20 kHz, long
// enough for a merge to be stopped while it writes.
std::string SaveLongRecording(const std::string& path, int blocks) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = (300.0 * blocks - 1) / 20000.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
  mapbuild::SChannelFields channel = mapbuild::Continuous(10001, "A", 302);
  channel.rateKHz = 20.0f;
  b.Channel(channel);
  for (int i = 0; i < blocks; ++i)
    b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(300, int16_t(i)), uint32_t(300 * i)));
  b.EndMark();
  b.Save(path);
  return path;
}

// A message box runs the event loop while it waits for the user: this one
// runs it for a while before it answers.
class CModalShell : public CScriptedShell {
 public:
  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override {
    if (whileShown) whileShown();
    return CScriptedShell::Prompt(caption, text, kind, unattended);
  }
  std::function<void()> whileShown;
};

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return {names.begin(), names.end()};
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

// A FIFO among the recordings (here named by a list) is refused
// without being opened, as a file that is no recording is: each is named
// with its cause (a list's line with its number), and the other recordings
// are added.
TEST(DlgMerging, FilesThatAreNoRecordingAreNamedWithoutWaiting) {
  CTempDir dir;
  SaveRecording(dir.File("b.map"), 0.25);
  ASSERT_EQ(mkfifo(dir.File("fifo.map").c_str(), 0600), 0);
  std::ofstream(dir.File("l.lsm")) << "fifo.map\nb.map\n";
  std::ofstream(dir.File("bad.map")) << std::string(60, '\0');
  std::ofstream(dir.File("short.map")) << "h";
  // A writer's open without waiting succeeds only while a reader holds the
  // FIFO open: it tells whether the dialog opened it, and lets it on if so.
  std::atomic<bool> done = false;
  std::atomic<bool> opened = false;
  std::thread writer([&] {
    while (!done) {
      const int fd = ::open(dir.File("fifo.map").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        opened = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CDlgMerging dialog(loop, shell);
  EXPECT_EQ(dialog.AddMergeRow(dir.File("l.lsm")), 1);
  done = true;
  writer.join();
  EXPECT_FALSE(opened);
  for (const char* name : {"bad.map", "short.map"}) EXPECT_EQ(dialog.AddMergeRow(dir.File(name)), 0);
  ASSERT_EQ(dialog.GetRows().size(), 1u);
  EXPECT_EQ(dialog.GetRows()[0].m_sPath, dir.File("b.map"));
  auto notOpened = [&](const char* name, const char* why) {
    return "(" + dir.File(name) + ")The file is not opened: " + why;
  };
  const std::vector<std::string> texts = {"Lines of " + dir.File("l.lsm") + " that were not added:\nline 1 (" +
                                              dir.File("fifo.map") + "): it is not a regular file",
                                          notOpened("bad.map", "it is not a recording"),
                                          notOpened("short.map", "it is too short to be a recording")};
  ASSERT_EQ(shell.prompts.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(shell.prompts[i].caption, "Merging");
    EXPECT_EQ(shell.prompts[i].text, texts[i]);
  }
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
  // merged*.map exists: the question comes, and its default, No (given
  // when nothing is answered), keeps the run from starting.
  std::ofstream(dir.File("MERGED_1.MAP")) << "x";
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

namespace {

// Rows by their file stems, in order.
std::string Order(const CDlgMerging& dialog) {
  std::string names;
  for (const SDataFileInfo& row : dialog.GetRows()) names += std::filesystem::path(row.m_sPath).stem().string();
  return names;
}

void Select(CListCtrlModel& list, std::initializer_list<int> rows) {
  for (int i = 0; i < list.GetItemCount(); ++i) list.StoreSelected(i, false);
  for (int i : rows) list.StoreSelected(i, true);
}

std::vector<std::string> Items(const CListCtrlModel& list, int column = 0) {
  std::vector<std::string> items;
  for (int i = 0; i < list.GetItemCount(); ++i) items.push_back(list.GetItemText(i, column));
  return items;
}

}  // namespace

TEST(DlgMerging, RowsMoveAndTakeTypedShifts) {
  CTempDir dir;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CDlgMerging dialog(loop, shell);
  dialog.SetParallel();
  EXPECT_EQ(dialog.m_mergeList.GetColumn(CDlgMerging::eShift).title, "Shift");
  for (const char* name : {"0.map", "1.map", "2.map", "3.map"}) dialog.AddMergeRow(SaveRecording(dir.File(name), 0.0));
  struct SMove {
    uint32_t command;
    std::initializer_list<int> selected;
    const char* order;
    std::vector<int> selectedAfter;
  };
  // Row 0 selected: nothing moves up; rows 1 and 3 go up together and stay selected.
  const SMove moves[] = {{CDlgMerging::kMoveUp, {0, 2}, "0123", {0, 2}},
                         {CDlgMerging::kMoveUp, {1, 3}, "1032", {0, 2}},
                         {CDlgMerging::kMoveDown, {0, 1}, "3102", {1, 2}},
                         {CDlgMerging::kMoveDown, {3}, "3102", {3}}};
  for (const SMove& m : moves) {
    Select(dialog.m_mergeList, m.selected);
    dialog.OnCommand(m.command);
    EXPECT_EQ(Order(dialog), m.order);
    EXPECT_EQ(CDlgMerging::GetSelectedRows(dialog.m_mergeList), m.selectedAfter) << m.order;
    EXPECT_EQ(Items(dialog.m_mergeList), (std::vector<std::string>{std::string(1, m.order[0]) + ".map",
                                                                    std::string(1, m.order[1]) + ".map",
                                                                    std::string(1, m.order[2]) + ".map",
                                                                    std::string(1, m.order[3]) + ".map"}));
  }

  // The list tells of an edited cell; its text goes to every selected row.
  auto edit = [&](int item, const std::string& text) {
    dialog.m_mergeList.SetItemText(item, CDlgMerging::eShift, text);
    dialog.SendMessage(WM_LISTEDIT_CELL_CHANGED, uintptr_t(item), CDlgMerging::eShift);
  };
  Select(dialog.m_mergeList, {1, 2});
  edit(1, "-1.5");  // side by side: a negative shift is fine
  EXPECT_DOUBLE_EQ(dialog.GetRows()[1].m_dShift, -1.5);
  EXPECT_DOUBLE_EQ(dialog.GetRows()[2].m_dEnteredShift, -1.5);
  EXPECT_DOUBLE_EQ(dialog.GetRows()[0].m_dShift, 0.0);
  EXPECT_EQ(dialog.m_mergeList.GetItemText(2, CDlgMerging::eShift), "-1.500000");
  edit(1, "");  // empty: the old value comes back
  EXPECT_EQ(dialog.m_mergeList.GetItemText(1, CDlgMerging::eShift), "-1.500000");
  dialog.SetConsecutive();
  EXPECT_EQ(dialog.m_mergeList.GetColumn(CDlgMerging::eShift).title, "Gap");
  EXPECT_EQ(dialog.m_mergeList.GetItemText(1, CDlgMerging::eShift), "0.000000");
  Select(dialog.m_mergeList, {0});
  edit(0, "-1");
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, "Illegal value. Only zero and positive value are valid for the gap.");
  EXPECT_DOUBLE_EQ(dialog.GetRows()[0].m_dShift, 0.0);
  EXPECT_EQ(dialog.m_mergeList.GetItemText(0, CDlgMerging::eShift), "0.000000");
  edit(0, "0.125");
  EXPECT_DOUBLE_EQ(dialog.GetRows()[0].m_dEnteredShift, 0.125);
  EXPECT_EQ(dialog.m_mergeList.GetItemText(0, CDlgMerging::eShift), "0.125000");
  // A text that is no number is refused, as other number fields refuse one;
  // the rows keep their values.
  for (const char* text : {"abc", "1.5x", "nan", "--1", "1,5"}) {
    edit(0, text);
    EXPECT_EQ(shell.prompts.back().text, "Please enter a valid real number for [Gap].") << text;
    EXPECT_DOUBLE_EQ(dialog.GetRows()[0].m_dEnteredShift, 0.125) << text;
    EXPECT_EQ(dialog.m_mergeList.GetItemText(0, CDlgMerging::eShift), "0.125000") << text;
  }
  EXPECT_EQ(shell.prompts.size(), 6u);
  edit(0, " 2.5 ");  // blanks around the number are no part of it
  EXPECT_DOUBLE_EQ(dialog.GetRows()[0].m_dEnteredShift, 2.5);
  dialog.SetParallel();  // one click on "Parallel"
  EXPECT_EQ(dialog.m_mergeList.GetColumn(CDlgMerging::eShift).title, "Shift");
}

// A folder of every kind of entry the source list meets: recordings of both
// extensions, list files of both kinds naming them, an unreadable map file, a
// text file and a folder named like a map file.
class MergingSources : public ::testing::Test {
 protected:
  MergingSources() {
    SaveRecording(dir.File("b.map"), 0.5);
    SaveRecording(dir.File("c.map"), 0.25);
    SaveRecording(dir.File("e.mpx"), 0.0);
    std::ofstream(dir.File("a.lsm")) << "b.map\n";
    std::ofstream(dir.File("d.lsx")) << "c.map\n";
    std::ofstream(dir.File("bad.map")) << std::string(60, '\0');
    std::ofstream(dir.File("notes.txt")) << "x";
    std::filesystem::create_directory(dir.File("sub.map"));
    dialog.LoadOptions(dir.File("Sorvale.ini"));
    dialog.m_sInputFolder = dir.Path();
    dialog.OnInitDialog();
  }
  CTempDir dir;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgMerging dialog{loop, shell};
};

TEST_F(MergingSources, SourceListOffersTheFilesOfTheInputType) {
  struct SCase {
    uint32_t radio;
    std::vector<std::string> names;
  };
  const SCase cases[] = {{CDlgMerging::kListFilesOnly, {"a.lsm", "d.lsx"}},
                         {CDlgMerging::kMapFilesOnly, {"b.map", "bad.map", "c.map", "e.mpx"}},
                         // b.map is named by a.lsm; list files other than .lsm are not offered.
                         {CDlgMerging::kListAndMapFiles, {"a.lsm", "bad.map", "c.map"}}};
  for (const SCase& c : cases) {
    dialog.OnCommand(c.radio);
    EXPECT_EQ(Items(dialog.m_sourceList), c.names) << c.radio;
  }
  // A merge row is not offered again.
  dialog.OnCommand(CDlgMerging::kMapFilesOnly);
  ASSERT_EQ(dialog.AddMergeRow(dir.File("c.map")), 1);
  dialog.RefreshSourceList();
  EXPECT_EQ(Items(dialog.m_sourceList), (std::vector<std::string>{"b.map", "bad.map", "e.mpx"}));
}

TEST_F(MergingSources, FilesMoveBetweenTheLists) {
  dialog.OnCommand(CDlgMerging::kListAndMapFiles);  // a.lsm bad.map c.map
  Select(dialog.m_sourceList, {0, 1});
  dialog.OnCommand(CDlgMerging::kToMerge);
  // The list file gives its recording; the unreadable map stays, deselected.
  EXPECT_EQ(Order(dialog), "b");
  EXPECT_EQ(Items(dialog.m_sourceList), (std::vector<std::string>{"bad.map", "c.map"}));
  EXPECT_TRUE(CDlgMerging::GetSelectedRows(dialog.m_sourceList).empty());
  EXPECT_EQ(Items(dialog.m_mergeList, CDlgMerging::eFolder), (std::vector<std::string>{dir.Path() + "/"}));
  EXPECT_EQ(dialog.m_mergeList.GetItemText(0, CDlgMerging::eStartTime), "0.500000");
  EXPECT_EQ(dialog.m_mergeList.GetItemText(0, CDlgMerging::eShift), "-0.500000");

  dialog.OnCommand(CDlgMerging::kAllToMerge);
  EXPECT_EQ(Order(dialog), "bc");
  EXPECT_EQ(Items(dialog.m_sourceList), (std::vector<std::string>{"bad.map"}));

  // A row of another folder leaves the merge list without joining the source list.
  CTempDir other;
  ASSERT_EQ(dialog.AddMergeRow(SaveRecording(other.File("z.map"), 0.0)), 1);
  Select(dialog.m_mergeList, {1, 2});
  dialog.OnCommand(CDlgMerging::kToSource);
  EXPECT_EQ(Order(dialog), "b");
  EXPECT_EQ(Items(dialog.m_sourceList), (std::vector<std::string>{"bad.map", "c.map"}));
  EXPECT_TRUE(dialog.CanSelectChannels());
  dialog.OnCommand(CDlgMerging::kAllToSource);
  EXPECT_TRUE(dialog.GetRows().empty());
  EXPECT_EQ(dialog.m_mergeList.GetItemCount(), 0);
  // b.map is a map file: the list-and-map type offers it again.
  EXPECT_EQ(Items(dialog.m_sourceList), (std::vector<std::string>{"bad.map", "c.map", "b.map"}));
  EXPECT_FALSE(dialog.CanSelectChannels());

  // Ctrl+A selects every item of the list it was pressed in.
  dialog.SelectAll(CDlgMerging::kSourceList);
  EXPECT_EQ(CDlgMerging::GetSelectedRows(dialog.m_sourceList), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(CDlgMerging::GetSelectedRows(dialog.m_mergeList).empty());
}

TEST_F(MergingSources, HeaderClicksSortTheRowsAscending) {
  SaveRecording(dir.File("B2.map"), 0.75);
  for (const char* name : {"c.map", "B2.map", "b.map", "e.mpx"}) ASSERT_EQ(dialog.AddMergeRow(dir.File(name)), 1);
  struct SCase {
    int column;
    const char* order;
  };
  // Start times: c 0.25, B2 0.75, b 0.5, e 0; parallel shifts are their negatives.
  const SCase cases[] = {{CDlgMerging::eName, "bB2ce"},        {CDlgMerging::eStartTime, "ecbB2"},
                         {CDlgMerging::eStartTime, "ecbB2"},   {CDlgMerging::eShift, "B2bce"},
                         {CDlgMerging::eFolder, "bB2ce"},      {CDlgMerging::eEndTime, "bB2ce"},
                         {6, "bB2ce"}};
  for (const SCase& c : cases) {
    dialog.SortMergeRows(c.column);
    EXPECT_EQ(Order(dialog), c.order) << c.column;
    std::string shown;
    for (const std::string& name : Items(dialog.m_mergeList)) shown += std::filesystem::path(name).stem().string();
    EXPECT_EQ(shown, c.order);
  }
}

TEST_F(MergingSources, FolderButtonsTakeTheChosenFolder) {
  CTempDir other;
  SaveRecording(other.File("x.map"), 0.0);
  dialog.OnCommand(CDlgMerging::kMapFilesOnly);
  shell.QueueChoice(other.Path());
  dialog.OnCommand(CDlgMerging::kBrowseInput);
  EXPECT_EQ(dialog.m_sInputFolder, other.Path());
  EXPECT_EQ(Items(dialog.m_sourceList), (std::vector<std::string>{"x.map"}));
  shell.QueueChoice(std::nullopt);  // cancelled: nothing changes
  dialog.OnCommand(CDlgMerging::kBrowseOutput);
  EXPECT_EQ(dialog.m_sOutputFolder, "");
  shell.QueueChoice(dir.Path());
  dialog.OnCommand(CDlgMerging::kBrowseOutput);
  EXPECT_EQ(dialog.m_sOutputFolder, dir.Path());
  EXPECT_EQ(dialog.m_sInputFolder, other.Path());
}

TEST_F(MergingSources, RowsStayAsTheyAreWhileARunReadsThem) {
  dialog.m_sOutputFolder = dir.Path();
  dialog.m_sOutputFile = "merged";
  dialog.m_nMaxSize = 150;
  ASSERT_EQ(dialog.AddMergeRow(dir.File("b.map")), 1);
  ASSERT_EQ(dialog.AddMergeRow(dir.File("c.map")), 1);
  dialog.OnCommand(CDlgMerging::kStartStop);
  ASSERT_TRUE(dialog.Run().IsRunning());
  dialog.OnCommand(CDlgMerging::kAllToSource);
  dialog.SortMergeRows(CDlgMerging::eStartTime);
  EXPECT_EQ(dialog.AddMergeRow(dir.File("e.mpx")), 0);
  EXPECT_EQ(Order(dialog), "bc");
  for (int tick = 0; tick < 5000 && dialog.Run().IsRunning(); ++tick) dialog.OnTimer(CDlgMerging::kMergeTimer);
  EXPECT_EQ(dialog.Run().GetStatusText(), "Done");
}

// Only what was left unchecked is left out: a recording added after the
// choice keeps every channel.
TEST_F(MergingSources, SelectChannelsLeavesOutTheUncheckedChannels) {
  dialog.m_sOutputFolder = dir.Path();
  dialog.m_sOutputFile = "merged";
  dialog.m_nMaxSize = dialog.m_nMaxTime = 0;
  ASSERT_EQ(dialog.AddMergeRow(dir.File("b.map")), 1);
  ASSERT_EQ(dialog.AddMergeRow(dir.File("c.map")), 1);
  int shown = 0;
  RegisterDialogRunner(typeid(CDlgMergingSelectChannels), [&](CDialog& model) {
    auto& channels = static_cast<CDlgMergingSelectChannels&>(model);
    channels.OnInitDialog();
    ++shown;
    ASSERT_EQ(channels.m_channelList.GetItemCount(), 1);  // b.map's 10001
    channels.m_channelList.SetCheck(0, true);
    loop.RunPending();
    model.ExecuteCommand(IDOK);
  });
  dialog.OnCommand(CDlgMerging::kSelectChannels);
  UnregisterDialogRunner(typeid(CDlgMergingSelectChannels));
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(dialog.Run().Selection().size(), 2u);  // c.map's 10001 stays unchecked
  ASSERT_EQ(dialog.AddMergeRow(dir.File("e.mpx")), 1);
  dialog.OnCommand(CDlgMerging::kStartStop);
  for (int tick = 0; tick < 5000 && dialog.Run().IsRunning(); ++tick) dialog.OnTimer(CDlgMerging::kMergeTimer);
  EXPECT_EQ(dialog.Run().GetStatusText(), "Done");
  EXPECT_TRUE(shell.prompts.empty());
  std::set<uint16_t> ids;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(dir.File("merged.map"))) ids.insert(b.id);
  EXPECT_EQ(ids, (std::set<uint16_t>{10001, 10001 + 2 * 64}));
}

// Every channel left unchecked: the run writes nothing and says so.
TEST_F(MergingSources, NothingCheckedWritesNoFileAndFails) {
  dialog.m_sOutputFolder = dir.Path();
  dialog.m_sOutputFile = "merged";
  dialog.m_nMaxSize = dialog.m_nMaxTime = 0;
  ASSERT_EQ(dialog.AddMergeRow(dir.File("b.map")), 1);
  RegisterDialogRunner(typeid(CDlgMergingSelectChannels), [](CDialog& model) {
    model.OnInitDialog();
    model.ExecuteCommand(IDOK);
  });
  dialog.OnCommand(CDlgMerging::kSelectChannels);
  UnregisterDialogRunner(typeid(CDlgMergingSelectChannels));
  dialog.OnCommand(CDlgMerging::kStartStop);
  for (int tick = 0; tick < 5000 && dialog.Run().IsRunning(); ++tick) dialog.OnTimer(CDlgMerging::kMergeTimer);
  EXPECT_EQ(dialog.Run().GetStatusText(), "Failed");
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, "No data of the chosen channels to merge: no file was written.");
  EXPECT_TRUE(dialog.Run().GetMadeOutputs().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("merged.map")));
}

// Stop pauses the run while it asks whether to keep the merged files: no step
// runs from the press until the answer. Cancel goes on with the run; No then
// removes everything the run wrote, the list of the merged files too.
TEST(DlgMerging, StopPausesTheRunWhileAskingAndNoRemovesWhatItWrote) {
  CTempDir dir;
  CHeadlessEventLoop loop;
  CModalShell shell;
  CDlgMerging dialog(loop, shell);
  dialog.LoadOptions(dir.File("Sorvale.ini"));
  dialog.m_sInputFolder = dir.Path();
  dialog.m_sOutputFile = "merged";
  dialog.m_nMaxSize = 150;
  dialog.m_nMaxTime = 0;
  ASSERT_EQ(dialog.AddMergeRow(SaveLongRecording(dir.File("a.map"), 3000)), 1);
  ASSERT_EQ(dialog.AddMergeRow(SaveLongRecording(dir.File("b.map"), 3000)), 1);
  for (int answer : {eAnswerCancel, eAnswerNo}) {
    SCOPED_TRACE(answer);
    CTempDir out;
    dialog.m_sOutputFolder = out.Path();
    dialog.OnCommand(CDlgMerging::kStartStop);
    ASSERT_TRUE(dialog.Run().IsRunning());
    // Steps one at a time until the merged file is being written.
    for (int i = 0; i < 100000 && dialog.Run().GetCurrentOutput().empty() && dialog.Run().IsRunning(); ++i)
      dialog.Run().MergeStep();
    ASSERT_FALSE(dialog.Run().GetCurrentOutput().empty());
    ASSERT_FALSE(FolderFiles(out.Path()).empty());

    const int atStop = dialog.Run().GetStepCount();
    int atQuestion = -1, atAnswer = -1;
    shell.whileShown = [&] {
      atQuestion = dialog.Run().GetStepCount();
      loop.RunFor(300);
      atAnswer = dialog.Run().GetStepCount();
    };
    shell.QueueAnswer(answer);
    dialog.OnCommand(CDlgMerging::kStartStop);
    shell.whileShown = nullptr;
    EXPECT_EQ(shell.prompts.back().caption, "Canceling Merge");
    EXPECT_EQ(atQuestion, atStop);
    EXPECT_EQ(atAnswer, atStop);
    if (answer == eAnswerCancel) {
      // The run goes on to its end.
      for (int i = 0; i < 3000 && dialog.Run().IsRunning(); ++i) loop.RunFor(CMergeRun::kTimerMs);
      EXPECT_GT(dialog.Run().GetStepCount(), atStop);
      EXPECT_EQ(dialog.Run().GetStatusText(), "Done");
    } else {
      EXPECT_FALSE(dialog.Run().IsRunning());
      EXPECT_EQ(dialog.Run().GetStatusText(), "Cancelled");
      EXPECT_EQ(FolderFiles(out.Path()), std::vector<std::string>{});
    }
  }
}

namespace {

// A dialog over two recordings of the input folder, merging into out as
// "merged" in 1 MB files.
struct SReplaceFixture {
  CTempDir in, out;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scoped{shell};
  CDlgMerging dialog{loop, shell};

  explicit SReplaceFixture(int blocks) {
    dialog.LoadOptions(in.File("Sorvale.ini"));
    dialog.m_sInputFolder = in.Path();
    dialog.m_sOutputFolder = out.Path();
    dialog.m_sOutputFile = "merged";
    dialog.m_nMaxSize = 1;
    dialog.m_nMaxTime = 0;
    for (const char* name : {"a.map", "b.map"}) {
      const std::string path = in.File(name);
      if (blocks > 1)
        SaveLongRecording(path, blocks);
      else
        SaveRecording(path, 0.0);
      EXPECT_EQ(dialog.AddMergeRow(path), 1);
    }
  }
  void RunToEnd() {
    for (int tick = 0; tick < 20000 && dialog.Run().IsRunning(); ++tick) dialog.OnTimer(CDlgMerging::kMergeTimer);
  }
};

}  // namespace

// A run whose output set holds a recording to merge is refused before the
// question, naming it, and the recording stays byte for byte; otherwise the
// question is asked as it always was.
TEST(DlgMerging, ARecordingToMergeAmongTheFilesReplacedIsRefused) {
  CScopedProgramHome home;
  for (const bool input : {true, false}) {
    SCOPED_TRACE(input ? "an input under the output name" : "an earlier output only");
    SReplaceFixture f(1);
    const std::string inside = f.out.File("merged0001.map");
    SaveRecording(inside, 0.0);
    const std::string bytes = ReadFileText(inside);
    if (input) {
      ASSERT_EQ(f.dialog.AddMergeRow(inside), 1);
    }
    f.shell.QueueAnswer(eAnswerNo);
    f.dialog.OnCommand(CDlgMerging::kStartStop);
    EXPECT_FALSE(f.dialog.Run().IsRunning());
    ASSERT_EQ(f.shell.prompts.size(), 1u);
    if (input) {
      EXPECT_EQ(f.shell.prompts[0].caption, "Invalid Output File");
      EXPECT_EQ(f.shell.prompts[0].text, "The merged files cannot replace " + inside + ": it is the same file as " +
                                             inside + ", which the run reads.");
      // Yes to a question would not make it write over the recording either.
      f.shell.QueueAnswer(eAnswerYes);
      f.dialog.OnCommand(CDlgMerging::kStartStop);
      EXPECT_FALSE(f.dialog.Run().IsRunning());
    } else {
      EXPECT_EQ(f.shell.prompts[0].caption, "Warning");
      EXPECT_EQ(f.shell.prompts[0].text, "Files under this name already exist.\nDo you want to replace exist files?");
    }
    EXPECT_EQ(ReadFileText(inside), bytes);
  }
}

// The run itself refuses such a set too, whoever starts it.
TEST(DlgMerging, AMergeRunNeverReplacesARecordingItReads) {
  CScopedProgramHome home;
  CTempDir dir;
  std::vector<SDataFileInfo> rows(2);
  rows[0].m_sPath = dir.File("merged.map");
  rows[1].m_sPath = dir.File("b.map");
  SaveRecording(rows[0].m_sPath, 0.0);
  SaveRecording(rows[1].m_sPath, 0.0);
  std::filesystem::create_symlink(rows[1].m_sPath, dir.File("merged.plx"));
  const std::string bytes = ReadFileText(rows[1].m_sPath);
  CScriptedShell shell;
  CMergeRun run(rows, shell);
  SMergeSettings settings;
  settings.m_sOutputFolder = dir.Path();
  settings.m_sOutputFile = "merged";
  EXPECT_FALSE(run.Start(settings));
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Invalid Output File");
  EXPECT_NE(shell.prompts[0].text.find("it is the same file as " + rows[0].m_sPath), std::string::npos)
      << shell.prompts[0].text;
  EXPECT_EQ(ReadFileText(rows[1].m_sPath), bytes);
  EXPECT_FALSE(run.IsRunning());
}

// Answering Yes to "replace exist files?" replaces the earlier merged set
// whole once the new files are kept (the run completes, or Stop is answered
// Yes): no file of the earlier set stays beside the new one, Plexon files
// included. A run stopped with No, or before it wrote anything, leaves the
// earlier set byte for byte; a file under the name that no run made stays.
TEST(DlgMerging, ReplacingAnEarlierSetLeavesNoMixedSet) {
  enum class EEnd { eCompletes, eStopKeep, eStopDelete, eStopWhileScanning };
  struct SCase {
    EEnd end;
    std::vector<std::string> left;  // besides notes.map; empty: the earlier set as it was
    bool earlierPlx = false;  // "Plx=1" in merge.ini for the earlier set
    bool plx = false;         // and for the new run
  };
  const SCase cases[] = {
      {EEnd::eCompletes, {"ierged0001.lsm", "merged0001.map"}},
      {EEnd::eStopKeep, {"ierged0001.lsm", "merged0001.map"}},
      {EEnd::eStopDelete, {}},
      {EEnd::eStopWhileScanning, {}},
      {EEnd::eCompletes, {"ierged0001.lsm", "merged0001.map", "merged0001.plx"}, true, true},
      {EEnd::eStopKeep, {"ierged0001.lsm", "merged0001.map", "merged0001.plx"}, true, true},
      {EEnd::eStopKeep, {"ierged0001.lsm", "merged0001.map"}, true, false},
      {EEnd::eStopDelete, {}, false, true},
  };
  CScopedProgramHome home;
  const auto savePlx = [&](bool plx) {
    WriteFileText(home.File("merge.ini"), std::string("[SaveOptions]\nPlx=") + (plx ? "1" : "0") + "\n");
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.end)) + " plx " + std::to_string(c.earlierPlx) + std::to_string(c.plx));
    // The earlier set: two long recordings merged in 1 MB files.
    savePlx(c.earlierPlx);
    SReplaceFixture earlier(3000);
    earlier.dialog.OnCommand(CDlgMerging::kStartStop);
    earlier.RunToEnd();
    ASSERT_EQ(earlier.dialog.Run().GetStatusText(), "Done");
    ASSERT_GE(earlier.dialog.Run().GetMadeOutputs().size(), 3u);
    ASSERT_EQ(std::filesystem::exists(earlier.out.File("merged0003.plx")), c.earlierPlx);
    WriteFileText(earlier.out.File("merged_notes.map"), "notes");
    savePlx(c.plx);

    // The new run into the same folder: short recordings for the run that
    // completes (one file), long ones for those that are stopped.
    SReplaceFixture again(c.end == EEnd::eCompletes ? 1 : 3000);
    again.dialog.m_sOutputFolder = earlier.out.Path();
    const std::map<std::string, std::string> before = FolderContents(earlier.out.Path());
    again.shell.QueueAnswer(eAnswerYes);  // replace exist files
    again.dialog.OnCommand(CDlgMerging::kStartStop);
    ASSERT_TRUE(again.dialog.Run().IsRunning());
    ASSERT_EQ(again.shell.prompts.size(), 1u);
    EXPECT_EQ(again.shell.prompts[0].caption, "Warning");
    if (c.end == EEnd::eCompletes) {
      again.RunToEnd();
      EXPECT_EQ(again.dialog.Run().GetStatusText(), "Done");
    } else {
      if (c.end != EEnd::eStopWhileScanning) {
        for (int i = 0; i < 100000 && again.dialog.Run().GetCurrentOutput().empty(); ++i)
          again.dialog.Run().MergeStep();
        ASSERT_EQ(FileNameOfPath(again.dialog.Run().GetCurrentOutput()), "merged0001.map");
        again.dialog.Run().MergeStep();  // some data in it
      }
      again.shell.QueueAnswer(c.end == EEnd::eStopKeep ? eAnswerYes : eAnswerNo);
      again.dialog.OnCommand(CDlgMerging::kStartStop);
      EXPECT_EQ(again.dialog.Run().GetStatusText(), "Cancelled");
    }

    const std::map<std::string, std::string> after = FolderContents(earlier.out.Path());
    if (c.left.empty()) {
      EXPECT_EQ(after, before);
      continue;
    }
    std::vector<std::string> expected = c.left;
    expected.push_back("merged_notes.map");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderFiles(earlier.out.Path()), expected);
    // What is left is the new run's: its list names its one file, which
    // holds the new recordings' samples.
    EXPECT_EQ(ReadFileText(earlier.out.File("ierged0001.lsm")), earlier.out.File("merged0001.map") + "\n");
    std::map<uint16_t, size_t> samples;
    for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(earlier.out.File("merged0001.map"))) {
      samples[b.id] += b.samples.size();
      for (size_t i = 0; i < b.samples.size(); ++i) {
        // The short recordings hold 7 throughout; block k of the long ones holds k.
        const int16_t expectedValue = c.end == EEnd::eCompletes ? 7 : int16_t((b.timeStamp + i) / 300);
        ASSERT_EQ(b.samples[i], expectedValue) << b.id << " at " << b.timeStamp + i;
      }
    }
    ASSERT_EQ(samples.size(), 2u);
    if (c.end == EEnd::eCompletes) {
      EXPECT_EQ(samples, (std::map<uint16_t, size_t>{{10001, 300}, {10065, 300}}));
    }
  }
}

// A replacing run that fails because the disk fills up leaves the earlier
// set byte for byte, with nothing of its own beside it. (The writer stops
// when less than 30 MB would be left.)
TEST(DlgMerging, AReplacementThatFailsKeepsTheEarlierSetWhole) {
  CScopedTmpfs disk(32 * 1024 * 1024, false);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
  CScopedProgramHome home;
  // The earlier set: 2 x 120 KB of samples in one file.
  SReplaceFixture earlier(200);
  earlier.dialog.m_sOutputFolder = disk.Path();
  earlier.dialog.OnCommand(CDlgMerging::kStartStop);
  earlier.RunToEnd();
  ASSERT_EQ(earlier.dialog.Run().GetStatusText(), "Done");
  const std::map<std::string, std::string> before = FolderContents(disk.Path());
  ASSERT_EQ(before.size(), 2u);  // merged0001.map and its list

  // The new run: 2 x 1.8 MB, more than the disk has room for.
  SReplaceFixture again(3000);
  again.dialog.m_sOutputFolder = disk.Path();
  again.shell.QueueAnswer(eAnswerYes);  // replace exist files
  again.dialog.OnCommand(CDlgMerging::kStartStop);
  ASSERT_TRUE(again.dialog.Run().IsRunning());
  again.RunToEnd();
  EXPECT_EQ(again.dialog.Run().GetStatusText(), "Failed");
  ASSERT_EQ(again.shell.prompts.size(), 2u);
  EXPECT_NE(again.shell.prompts[1].text.find("Less than the 30 MB the writer keeps free is left on the disk"),
            std::string::npos)
      << again.shell.prompts[1].text;
  EXPECT_EQ(FolderContents(disk.Path()), before);
}
