// The main frame's commands without a window: File Open of lists and Open
// Continue, convert all, close all, map to Plexon, the toolbar of the active
// document, and the view's status panes and summary layout.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleView.h"
#include "app/outputs/MatlabOutput.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/DocumentOutputs.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/PlxReader.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

void WriteRecording(const std::string& path, int boards = 1) {
  CMapFileBuilder b;
  b.Header({.appVersion = 65, .mapFormat = 4});
  b.System({.boards = static_cast<uint16_t>(boards), .groups = 0});
  for (int i = 0; i < boards; ++i) {
    b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
    b.Channel(Continuous(static_cast<uint16_t>(10001 + 10000 * i), "A1", 5));
    b.Channel(Digital(static_cast<uint16_t>(11001 + 10000 * i), "D1"));
  }
  b.BoardData(1, CBoardItems().Analog(10001, {11, -22, 33}, 100).Digital(11001, 104, 1));
  b.EndMark();
  b.Save(path);
}

class MainFrameCommands : public ::testing::Test {
 protected:
  CScopedProgramHome home;
  CTempDir dir;
  CScriptedShell shell;
  CScopedShell useShell{shell};
  CManualClock clock;
  CHeadlessEventLoop loop{clock};
  CSorvaleApp app{loop};

  // Work started outside the loop (as a window's command does) wakes its idle stepping.
  void Run(uint64_t ms) {
    loop.PostCall([] {});
    loop.RunFor(ms);
  }
  size_t Open() { return app.Documents().GetDocumentCount(); }
  bool IsOpen(const std::string& name) { return app.Documents().FindDocument(dir.File(name)) != nullptr; }
  // Prompts whose caption is the path (the list question).
  int Questions(const std::string& name) const {
    int n = 0;
    for (const auto& prompt : shell.prompts) n += prompt.caption == dir.File(name);
    return n;
  }
};

}  // namespace

TEST_F(MainFrameCommands, ListEntriesOpenInTurnAndAFailedEntryCanBeContinued) {
  app.InitInstance(SCommandLine{});
  WriteRecording(dir.File("a.map"));
  WriteRecording(dir.File("b.map"));
  WriteFileText(dir.File("bad.map"), "not a recording");
  // Entries as a Windows list names them: the file name counts, in the list's folder.
  WriteFileText(dir.File("runs.lsm"), "c:\\rec\\a.map\r\nbad.map\r\nmissing.map\r\nb.map\r\n");

  // bad.map fails: Yes keeps the rest of the list pending.
  shell.QueueChoice(dir.File("runs.lsm"));
  shell.QueueAnswer(eAnswerYes);
  ASSERT_TRUE(app.MainFrame().ExecuteCommand(ID_FILE_OPEN));
  EXPECT_TRUE(IsOpen("a.map"));
  EXPECT_FALSE(IsOpen("b.map"));
  ASSERT_EQ(Questions("bad.map"), 1);
  // The question says why the entry did not open.
  EXPECT_EQ(shell.prompts.back().text,
            "The file is not opened: it is not a map file (no header record)\nYou can to continue opening this and "
            "next files from the list \nafter closing any files ,which was opened.\nDo you want to continue?");
  EXPECT_TRUE(app.IsListPending());
  EXPECT_TRUE(app.MainFrame().QueryCommand(ID_OPEN_CONTINUE).enabled);

  // Still damaged: asked again, Yes keeps it pending.
  shell.QueueAnswer(eAnswerYes);
  app.MainFrame().ExecuteCommand(ID_OPEN_CONTINUE);
  EXPECT_EQ(Questions("bad.map"), 2);
  EXPECT_TRUE(app.IsListPending());

  // Mended: it opens, File Open resumes the same list after it; the missing
  // entry is skipped without a word.
  WriteRecording(dir.File("bad.map"));
  shell.QueueChoice(dir.File("runs.lsm"));
  app.MainFrame().ExecuteCommand(ID_OPEN_CONTINUE);
  EXPECT_TRUE(IsOpen("bad.map"));
  EXPECT_TRUE(IsOpen("b.map"));
  EXPECT_EQ(Open(), 3u);
  EXPECT_EQ(Questions("missing.map"), 0);
  EXPECT_FALSE(app.IsListPending());
  EXPECT_FALSE(app.MainFrame().QueryCommand(ID_OPEN_CONTINUE).enabled);
}

TEST_F(MainFrameCommands, NoAbandonsTheListAndAnotherListStartsAtItsTop) {
  app.InitInstance(SCommandLine{});
  WriteRecording(dir.File("a.map"));
  WriteRecording(dir.File("b.map"));
  WriteFileText(dir.File("bad.map"), "not a recording");
  WriteFileText(dir.File("one.lsx"), "bad.map\na.map\n");
  WriteFileText(dir.File("two.lsm"), "b.map\n");

  shell.QueueChoice(dir.File("one.lsx"));  // .lsx lists are read as .lsm lists
  shell.QueueAnswer(eAnswerNo);
  app.OnFileOpen();
  EXPECT_EQ(Open(), 0u);
  EXPECT_FALSE(app.IsListPending());

  shell.QueueChoice(dir.File("one.lsx"));
  shell.QueueAnswer(eAnswerYes);
  app.OnFileOpen();
  EXPECT_TRUE(app.IsListPending());
  shell.QueueChoice(dir.File("two.lsm"));
  app.OnFileOpen();
  EXPECT_TRUE(IsOpen("b.map"));
  EXPECT_FALSE(IsOpen("a.map"));  // the pending list's place is not carried over
}

// A list that leads back to itself, directly or through another list: the
// entry is refused in a message naming the list, the other entries open, and
// no question keeps the list pending (opening it again would only loop).
TEST_F(MainFrameCommands, ListThatLeadsBackToItselfIsRefusedByName) {
  app.InitInstance(SCommandLine{});
  WriteRecording(dir.File("a.map"));
  WriteRecording(dir.File("b.map"));
  WriteFileText(dir.File("self.lsm"), "a.map\nself.lsm\n");
  WriteFileText(dir.File("one.lsm"), "a.map\ntwo.lsm\n");
  WriteFileText(dir.File("two.lsm"), "one.lsm\nb.map\n");
  // A loop below the list opened: inner closes it, back to mid.
  WriteFileText(dir.File("deep.lsm"), "a.map\nmid.lsm\n");
  WriteFileText(dir.File("mid.lsm"), "inner.lsm\n");
  WriteFileText(dir.File("inner.lsm"), "mid.lsm\nb.map\n");
  struct SCase {
    const char* list;
    const char* refusedEntry;
    const char* closingList;
    const char* namedList;
    size_t open;
  };
  for (const SCase& c : {SCase{"self.lsm", "self.lsm", "self.lsm", "self.lsm", 1},
                         SCase{"one.lsm", "two.lsm", "two.lsm", "one.lsm", 2},
                         SCase{"deep.lsm", "mid.lsm", "inner.lsm", "mid.lsm", 2}}) {
    SCOPED_TRACE(c.list);
    app.Documents().CloseAllDocuments();
    Run(10);
    shell.prompts.clear();
    shell.QueueChoice(dir.File(c.list));
    app.OnFileOpen();
    EXPECT_EQ(Open(), c.open);
    EXPECT_TRUE(IsOpen("a.map"));
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(shell.prompts[0].text, "(" + dir.File(c.refusedEntry) +
                                         ")The file is not opened: the list " + dir.File(c.closingList) +
                                         " leads back to the list " + dir.File(c.namedList) +
                                         ", which is already being opened");
    EXPECT_FALSE(app.IsListPending());
  }
}

TEST_F(MainFrameCommands, OpenedFilesGoToTheRecentListAndOpenFromIt) {
  app.InitInstance(SCommandLine{});
  WriteRecording(dir.File("a.map"));
  WriteRecording(dir.File("b.map"));
  for (const char* name : {"a.map", "b.map"}) {
    shell.QueueChoice(dir.File(name));
    app.OnFileOpen();
  }
  const CRecentFileList& recent = app.Documents().RecentFiles();
  ASSERT_EQ(recent.GetCount(), 2u);
  EXPECT_EQ(recent.Get(0), dir.File("b.map"));
  EXPECT_TRUE(app.MainFrame().QueryCommand(ID_FILE_MRU_FILE1 + 1).enabled);
  EXPECT_FALSE(app.MainFrame().QueryCommand(ID_FILE_MRU_FILE1 + 2).enabled);

  app.Documents().CloseAllDocuments();
  loop.RunPending();
  ASSERT_TRUE(app.MainFrame().ExecuteCommand(ID_FILE_MRU_FILE1 + 1));
  EXPECT_TRUE(IsOpen("a.map"));

  // The next run of the program finds the list again.
  CHeadlessEventLoop nextLoop{clock};
  CSorvaleApp next(nextLoop);
  EXPECT_EQ(next.Documents().RecentFiles().Entries(), (std::vector<std::string>{dir.File("a.map"), dir.File("b.map")}));
}

// A recent file that no longer opens (replaced by another kind of file, or
// gone) is named with its cause, as File Open names it, and leaves the list.
TEST_F(MainFrameCommands, RecentFileThatNoLongerOpensIsNamedWithItsCause) {
  app.InitInstance(SCommandLine{});
  struct SCase {
    const char* name;
    bool remove;  // else replaced by words
    const char* cause;
  };
  for (const SCase& c : {SCase{"replaced.map", false, "it is not a map file (no header record)"},
                         SCase{"gone.map", true, "the file does not exist"}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    WriteRecording(path);
    shell.QueueChoice(path);
    app.OnFileOpen();
    ASSERT_TRUE(IsOpen(c.name));
    app.Documents().CloseAllDocuments();
    loop.RunPending();
    if (c.remove)
      std::filesystem::remove(path);
    else
      WriteFileText(path, "some words, no recording");
    shell.prompts.clear();
    ASSERT_EQ(app.Documents().RecentFiles().Get(0), path);
    ASSERT_TRUE(app.MainFrame().ExecuteCommand(ID_FILE_MRU_FILE1));
    EXPECT_EQ(Open(), 0u);
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(shell.prompts[0].text, "(" + path + ")The file is not opened: " + c.cause);
    EXPECT_NE(app.Documents().RecentFiles().Get(0), path);
  }
}

// A list dropped on the window opens its entries and is no failure itself;
// a dropped file that is no recording is named with its cause.
TEST_F(MainFrameCommands, DroppedListOpensItsEntriesWithoutAWord) {
  app.InitInstance(SCommandLine{});
  WriteRecording(dir.File("a.map"));
  WriteRecording(dir.File("b.map"));
  WriteFileText(dir.File("runs.lsm"), "a.map\nb.map\n");
  WriteFileText(dir.File("notes.map"), "some words, no recording");
  app.OpenDroppedFiles({dir.File("runs.lsm"), dir.File("notes.map")});
  EXPECT_TRUE(IsOpen("a.map"));
  EXPECT_TRUE(IsOpen("b.map"));
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text,
            "(" + dir.File("notes.map") + ")The file is not opened: it is not a map file (no header record)");
}

// File Open of a recording that is already open opens no second one and
// makes its window the active one.
TEST_F(MainFrameCommands, OpeningAnOpenRecordingAgainMakesItsWindowActive) {
  app.InitInstance(SCommandLine{});
  WriteRecording(dir.File("a.map"));
  WriteRecording(dir.File("b.map"));
  for (const char* name : {"a.map", "b.map"}) {
    shell.QueueChoice(dir.File(name));
    app.OnFileOpen();
  }
  CDocument* a = app.Documents().FindDocument(dir.File("a.map"));
  CDocument* b = app.Documents().FindDocument(dir.File("b.map"));
  ASSERT_TRUE(a && b);
  ASSERT_EQ(app.MainFrame().GetActiveChild(), b->GetFrame());
  shell.QueueChoice(dir.File("a.map"));
  app.OnFileOpen();
  EXPECT_EQ(Open(), 2u);
  EXPECT_EQ(app.MainFrame().GetActiveChild(), a->GetFrame());
  EXPECT_TRUE(shell.prompts.empty());
}

TEST_F(MainFrameCommands, ConvertAllWaitsForEveryScanAndCloseAllAsksFirst) {
  app.InitInstance(SCommandLine{});
  EXPECT_FALSE(app.MainFrame().IsConvertAllAvailable());  // nothing open
  WriteRecording(dir.File("a.map"));
  WriteRecording(dir.File("b.map"));
  auto* a = dynamic_cast<CSorvaleDoc*>(app.Documents().OpenDocumentFile(dir.File("a.map")));
  ASSERT_NE(a, nullptr);
  Run(1000);
  auto* b = dynamic_cast<CSorvaleDoc*>(app.Documents().OpenDocumentFile(dir.File("b.map")));
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(a->IsScanDone());
  ASSERT_TRUE(b->Run().IsScanning() || !b->IsScanDone());
  EXPECT_FALSE(app.MainFrame().QueryCommand(ID_CONVERT_ALL_TEXT).enabled);
  Run(1000);
  EXPECT_TRUE(app.MainFrame().QueryCommand(ID_CONVERT_ALL_TEXT).enabled);
  EXPECT_TRUE(app.MainFrame().QueryCommand(ID_CONVERT_ALL_MATLAB).enabled);

  // Convert all to text: one folder for all, a text file per recording.
  shell.QueueChoice(dir.Path());
  ASSERT_TRUE(app.MainFrame().ExecuteCommand(ID_CONVERT_ALL_TEXT));
  Run(2000);
  EXPECT_NE(ReadFileText(dir.File("a.txt")).find("-22"), std::string::npos);
  EXPECT_NE(ReadFileText(dir.File("b.txt")).find("-22"), std::string::npos);

  shell.QueueAnswer(eAnswerNo);
  app.MainFrame().CloseAllWindows();
  EXPECT_EQ(Open(), 2u);
  ASSERT_FALSE(shell.prompts.empty());
  EXPECT_EQ(shell.prompts.back().caption, "Initialize");
  EXPECT_EQ(shell.prompts.back().text, "Do you sure you want to close all windows?");
  shell.QueueAnswer(eAnswerYes);
  app.MainFrame().CloseAllWindows();
  EXPECT_EQ(Open(), 0u);
}

TEST_F(MainFrameCommands, ToolbarFollowsTheActiveDocumentsType) {
  app.InitInstance(SCommandLine{});
  EXPECT_EQ(app.MainFrame().ActiveDocumentResource(), kMenuNoDocument);
  WriteRecording(dir.File("a.map"));
  ASSERT_NE(app.Documents().OpenDocumentFile(dir.File("a.map")), nullptr);
  EXPECT_EQ(app.MainFrame().ActiveDocumentResource(), kMenuMapDocument);
  EXPECT_EQ(app.MainFrame().SelectToolBar(kMenuMapDocument), 1);
  EXPECT_EQ(app.MainFrame().GetToolBar(), kMenuMapDocument);
  EXPECT_EQ(app.MainFrame().SelectToolBar(10), 0);  // a list's resource: not a toolbar
  EXPECT_EQ(app.MainFrame().GetToolBar(), kMenuMapDocument);
  // Every toolbar starts with Open; the .map toolbar carries the Plexon button.
  for (int resource : {kMenuNoDocument, kMenuMapDocument, kMenuMpxDocument})
    EXPECT_EQ(MainToolBar(resource).front(), ID_FILE_OPEN) << resource;
  EXPECT_EQ(MainToolBar(kMenuMapDocument).size(), 22u);
  EXPECT_EQ(MainToolBar(kMenuMpxDocument).size(), 12u);
}

TEST_F(MainFrameCommands, MapToPlexonWritesTheChosenFileOnly) {
  app.InitInstance(SCommandLine{});
  WriteRecording(dir.File("rec.map"));
  std::filesystem::create_directory(dir.File("out"));
  WriteFileText(dir.File("out/keep.txt"), "untouched");
  shell.QueueChoice(dir.File("rec.map"));
  shell.QueueChoice(dir.File("out/chosen"));  // no extension: .plx is added
  ASSERT_TRUE(app.MainFrame().ExecuteCommand(ID_CONVERT_MAP_TO_PLEXON));

  const SPlxFile f = ReadPlx(ReadFileBytes(dir.File("out/chosen.plx")));
  ASSERT_TRUE(f.wellFormed);
  ASSERT_EQ(f.slows.size(), 1u);
  EXPECT_EQ(f.slows[0].name, "A1");
  std::vector<int16_t> samples;
  for (const auto& block : f.blocks)
    if (block.type == 5 && block.channel == f.slows[0].channel)
      samples.insert(samples.end(), block.words.begin(), block.words.end());
  // The file keeps the upper 14 of the 16 bits.
  EXPECT_EQ(samples, (std::vector<int16_t>{11 >> 2, -22 >> 2, 33 >> 2}));
  // Only the chosen file and what was there before.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File("out"))) ++entries;
  EXPECT_EQ(entries, 2u);
  ASSERT_FALSE(shell.reportLines.empty());
  EXPECT_EQ(shell.reportLines.back().rfind("(" + dir.File("out/chosen.plx") + ")Plexon data file", 0), 0u)
      << shell.reportLines.back();

  // A damaged source: the user is told, nothing is left behind.
  WriteFileText(dir.File("bad.map"), "not a recording");
  shell.QueueChoice(dir.File("bad.map"));
  shell.QueueChoice(dir.File("out/bad.plx"));
  app.MainFrame().ConvertMapToPlexon();
  EXPECT_FALSE(FileExists(dir.File("out/bad.plx")));
  ASSERT_FALSE(shell.prompts.empty());
  EXPECT_NE(shell.prompts.back().text.find("Plexon data file is not created"), std::string::npos);
}

TEST_F(MainFrameCommands, MapToPlexonOfADamagedRecordingSaysTheFileIsIncomplete) {
  app.InitInstance(SCommandLine{});
  CMapFileBuilder b;
  b.Header({.appVersion = 65, .mapFormat = 4});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  b.Channel(Continuous(10001, "A1", 5));
  int64_t damaged = 0;
  for (uint32_t t : {100u, 103u, 106u}) {
    const int64_t at = b.BoardData(1, CBoardItems().Analog(10001, {11, -22, 33}, t));
    if (t == 103) damaged = at;
  }
  b.EndMark();
  b.PatchU16(damaged, 15);  // odd, and no type: no record has that length
  b.PatchU8(damaged + 2, 0);
  b.Save(dir.File("rec.map"));
  shell.QueueChoice(dir.File("rec.map"));
  shell.QueueChoice(dir.File("out.plx"));
  app.MainFrame().ConvertMapToPlexon();

  const std::string text = "Plexon data file - incomplete: the input file is corrupted, damaged records were skipped";
  ASSERT_FALSE(shell.reportLines.empty());
  EXPECT_EQ(shell.reportLines.back().rfind("(" + dir.File("out.plx") + ")" + text, 0), 0u) << shell.reportLines.back();
  ASSERT_FALSE(shell.prompts.empty());
  EXPECT_EQ(shell.prompts.back().text, text);
  // The blocks before and after the damaged one.
  const SPlxFile f = ReadPlx(ReadFileBytes(dir.File("out.plx")));
  ASSERT_TRUE(f.wellFormed);
  size_t samples = 0;
  for (const auto& block : f.blocks)
    if (block.type == 5) samples += block.words.size();
  EXPECT_EQ(samples, 6u);
}

TEST_F(MainFrameCommands, ViewPanesAndSummaryLayout) {
  app.InitInstance(SCommandLine{});
  WriteRecording(dir.File("two.map"), 2);
  auto* doc = dynamic_cast<CSorvaleDoc*>(app.Documents().OpenDocumentFile(dir.File("two.map")));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(CSorvaleView::IsDocumentBusy(*doc));  // scanning
  EXPECT_EQ(CSorvaleView::PaneText(*doc, CSorvaleView::kPaneState), "Scanning input file for matrix");
  loop.RunFor(1000);
  EXPECT_FALSE(CSorvaleView::IsDocumentBusy(*doc));
  doc->Run().ReportProgress(57);
  EXPECT_EQ(CSorvaleView::PaneText(*doc, CSorvaleView::kPaneProgress), "57  %");
  EXPECT_EQ(CSorvaleView::PaneText(*doc, CSorvaleView::kPaneState), "Ready");
  EXPECT_EQ(CSorvaleView::PaneText(*doc, CSorvaleView::kPaneChannel), "All channels");
  // A MATLAB export: its two stages, and the channel of a sequential pass.
  OutputAs<CMatlabOutput>(*doc).SetState(CMatlabOutput::EState::eCollecting);
  EXPECT_EQ(CSorvaleView::PaneText(*doc, CSorvaleView::kPaneState), "Creating MatLab file");
  EXPECT_EQ(CSorvaleView::PaneText(*doc, CSorvaleView::kPaneChannel), "All channels");
  doc->Run().PassOverChannel(0, doc->Boards()->GetBoard(0)->GetChannel(0));
  EXPECT_EQ(CSorvaleView::PaneText(*doc, CSorvaleView::kPaneChannel), "A1");
  OutputAs<CMatlabOutput>(*doc).SetState(CMatlabOutput::EState::eWriting);
  EXPECT_EQ(CSorvaleView::PaneText(*doc, CSorvaleView::kPaneState), "Please wait...Writing MatLab file ");
  EXPECT_TRUE(CSorvaleView::IsDocumentBusy(*doc));
  OutputAs<CMatlabOutput>(*doc).SetState(CMatlabOutput::EState::eNone);
  doc->Run().PassOverChannel(-1, nullptr);

  // Text height 10: header at 2 and 14, board line at 30, boards from 46 in
  // steps of 6 lines of 12.
  const auto layout = CSorvaleView::HeaderSummaryLayout(*doc, 10);
  ASSERT_EQ(layout.size(), 3u + 2 * 6);
  EXPECT_EQ(layout[0].y, 2);
  EXPECT_NE(layout[0].text.find("Application Version 6.5 ; MapFormat Version 4"), std::string::npos) << layout[0].text;
  EXPECT_EQ(layout[1].y, 14);
  EXPECT_EQ(layout[2].y, 30);
  EXPECT_EQ(layout[2].text.rfind("Total number of boards - 2", 0), 0u);
  EXPECT_EQ(layout[3].y, 46);
  EXPECT_EQ(layout[3].text, "Board 1");
  EXPECT_EQ(layout[8].y, 46 + 5 * 12);
  EXPECT_EQ(layout[9].y, 46 + 6 * 12);
  EXPECT_EQ(layout[9].text, "Board 2");
  // Scroll size: (10 x 2 boards + 3) lines of the header, and the sample line's width.
  const CSorvaleView::SScrollSize size = CSorvaleView::ScrollSize(*doc, 700, 10);
  EXPECT_EQ(size.cx, 710);
  EXPECT_EQ(size.cy, 230);
}

TEST_F(MainFrameCommands, ComposedListLinePathTakesTheNameOfOneAndTheFolderOfTheOther) {
  struct SCase {
    const char* name;
    const char* folder;
    const char* path;
  };
  const SCase cases[] = {
      {"c:\\rec\\a.map", "/data/runs.lsm", "/data/a.map"},
      {"/old/b.mpx", "/data/sub/", "/data/sub/b.mpx"},
      {"c.map", "runs.lsm", "c.map"},  // no folder to take
  };
  for (const SCase& c : cases) {
    app.ComposeLinePath(c.name, c.folder);
    EXPECT_EQ(app.GetListLine(), c.path) << c.name;
  }
}

TEST_F(MainFrameCommands, ClosingTheProgramAsksADocumentAtWork) {
  app.InitInstance(SCommandLine{});
  WriteRecording(dir.File("a.map"));
  ASSERT_NE(app.Documents().OpenDocumentFile(dir.File("a.map")), nullptr);  // scanning now
  shell.QueueAnswer(eAnswerNo);                                             // go on scanning
  app.MainFrame().SendMessage(WM_CLOSE);
  ASSERT_FALSE(shell.prompts.empty());
  EXPECT_NE(shell.prompts.back().text.find("Do you wish to quit?"), std::string::npos);
  EXPECT_EQ(Open(), 1u);
  Run(1000);  // the scan ends; nothing asks any more
  const size_t asked = shell.prompts.size();
  app.MainFrame().SendMessage(WM_CLOSE);
  EXPECT_EQ(shell.prompts.size(), asked);
  EXPECT_EQ(Open(), 0u);
}
