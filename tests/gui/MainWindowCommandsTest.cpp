// The main window's commands with real windows: every conversion of a
// recording run from its menu command, its questions answered in the real
// message boxes; dropped files, menus and toolbars by document type, the
// recent-file list and the About box.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <unistd.h>

#include "app/AboutDlg.h"
#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/SorvaleView.h"
#include "app/wx/AppFaces.h"
#include "app/wx/MainWindowFace.h"
#include "app/wx/SorvaleViewFace.h"
#include "app/wx/SorvaleViewPrintout.h"
#include "app/wx/ToolIcons.h"
#include "platform/BoxText.h"
#include "platform/Profile.h"
#include "platform/wx/WxEventLoop.h"
#include "tests/gui/support/GuiClick.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/gui/support/XClientWindows.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/PlxReader.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SoxRead.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"
#include "ui/wx/ProgressBar.h"

using namespace mapbuild;

namespace {

// One board, A1 continuous with the samples 11, -22, 33, and D1. Without
// its end mark the conversions ask whether to go on.
void WriteRecording(const std::string& path, bool closed, uint8_t mapFormat = 3) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = mapFormat});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  b.Channel(Continuous(10001, "A1", 5));
  b.Channel(Digital(11001, "D1"));
  b.BoardData(1, CBoardItems().Analog(10001, {11, -22, 33}, 100).Digital(11001, 104, 1));
  if (closed) b.EndMark();
  b.Save(path);
}

// Choosers answer from a queue; prompts are the toolkit's message boxes,
// answered by the runner: Yes to questions, OK to the rest.
class CGuiRun {
 public:
  class CShell : public CMainShell {
   public:
    using CMainShell::CMainShell;
    std::optional<std::string> ChooseFile(const std::string&, const std::string&, bool) override { return Next(); }
    std::optional<std::string> ChooseFolder(const std::string&) override { return Next(); }
    std::optional<std::string> ChooseFileFrom(const std::string&, const std::string&, bool,
                                              const std::string& initial) override {
      starts.push_back(initial);
      return Next();
    }
    std::optional<std::string> ChooseFolderFrom(const std::string&, const std::string& initial) override {
      starts.push_back(initial);
      return Next();
    }
    std::deque<std::string> choices;
    std::vector<std::string> starts;  // what each chooser proposed

   private:
    std::optional<std::string> Next() {
      if (choices.empty()) return std::nullopt;
      std::string next = choices.front();
      choices.pop_front();
      return next;
    }
  };

  CGuiRun() : app(loop), face(app), shell(face), scoped(shell) {
    shell.SetModalRunner([this](wxDialog& dialog) {
      auto* box = dynamic_cast<wxMessageDialog*>(&dialog);
      if (!box) return static_cast<int>(wxID_CANCEL);
      const bool question = (box->GetMessageDialogStyle() & wxYES_NO) != 0;
      boxes.push_back(std::string(question ? "? " : "! ") + box->GetMessage().utf8_string());
      titles.push_back(box->GetTitle().utf8_string() + "|" + box->GetExtendedMessage().utf8_string());
      return static_cast<int>(question ? wxID_YES : wxID_OK);
    });
    face.Frame()->Show();
  }

  template <typename Done>
  bool PumpUntil(Done done, int seconds = 10) {
    return ::PumpUntil(loop, done, seconds);
  }

  // The active child's view face.
  CSorvaleViewFace* ActiveView() const { return dynamic_cast<CSorvaleViewFace*>(face.Frame()->GetActiveChild()); }

  void Menu(wxWindow& window, uint32_t id) {
    wxCommandEvent command(wxEVT_MENU, MenuIdOfCommand(id));
    command.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(command);
  }

  // The windows an earlier run destroyed go before this run makes its own
  // (the toolkit deletes them when idle, and would then take their children
  // with them in the middle of this run).
  struct SEarlierWindowsGone {
    SEarlierWindowsGone() { wxTheApp->ProcessIdle(); }
  } earlierWindowsGone;
  std::vector<std::string> titles;  // "title|extended message" of each box

  // The report lines as written (the window shows a long one in rows).
  size_t ReportCount() const { return face.HasReport() ? face.Report().Model().GetLines().size() : 0; }

  CWxEventLoop loop;
  CSorvaleApp app;
  mutable CMainFrameFace face;
  CShell shell;
  CScopedShell scoped;
  std::vector<std::string> boxes;
};

std::string MatVariable(const std::string& path, const std::string& name) {
  const SProgramRun run =
      RunProgram("/usr/bin/python3", {"-c",
                                      "import sys\nfrom scipy.io import loadmat\nm = loadmat(sys.argv[1])\n"
                                      "print(' '.join(str(int(x)) for x in m[sys.argv[2]].flatten()))",
                                      path, name});
  return run.exitCode == 0 ? run.out : "python failed: " + run.err;
}

std::vector<int16_t> PlexonSlowSamples(const std::string& path) {
  const SPlxFile f = ReadPlx(ReadFileBytes(path));
  std::vector<int16_t> samples;
  if (!f.wellFormed || f.slows.empty()) return samples;
  for (const auto& block : f.blocks)
    if (block.type == 5 && block.channel == f.slows[0].channel)
      samples.insert(samples.end(), block.words.begin(), block.words.end());
  return samples;
}

}  // namespace

TEST(MainWindowCommands, EveryConversionRunsFromTheMenuAndAsksInMessageBoxes) {
  CTempDir dir;
  const std::string source = dir.File("rec.map");
  WriteRecording(source, false);
  CGuiRun run;
  run.app.InitInstance(SCommandLine{});
  run.boxes.clear();
  auto* doc = dynamic_cast<CSorvaleDoc*>(run.app.Documents().OpenDocumentFile(source));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle(); }));
  CSorvaleViewFace* view = run.ActiveView();
  ASSERT_NE(view, nullptr);

  struct SCase {
    const char* name;
    uint32_t command;
    std::vector<std::string> choices;  // files and folders, in the order asked
    std::function<void()> check;
  };
  for (const char* folder : {"wav", "plx", "split"}) std::filesystem::create_directory(dir.File(folder));
  const SCase cases[] = {
      {"text matrix",
       ID_MAP_TO_TEXT_MATRIX,
       {dir.File("m.bin"), dir.File("m.txt")},
       [&] {
         const std::string text = ReadFileText(dir.File("m.txt"));
         EXPECT_NE(text.find("-22"), std::string::npos) << text;
         EXPECT_NE(text.find("33"), std::string::npos) << text;
       }},
      {"MATLAB",
       ID_CONVERT_TO_MATLAB,
       {dir.File("rec.mat")},
       [&] { EXPECT_EQ(MatVariable(dir.File("rec.mat"), "CA1"), "11 -22 33\n"); }},
      {"WAVE",
       ID_CONVERT_TO_WAVE,
       {dir.File("wav")},
       [&] {
         EXPECT_EQ(SoxSamples(dir.File("wav/recA1.wav")), (std::vector<int16_t>{11, -22, 33}));
       }},
      // Plexon keeps the upper 14 of the 16 bits.
      {"Plexon",
       ID_CONVERT_TO_PLEXON,
       {dir.File("plx")},
       [&] {
         EXPECT_EQ(PlexonSlowSamples(dir.File("plx/rec.plx")), (std::vector<int16_t>{2, -6, 8}));
       }},
      {"split to map files",
       ID_SPLIT_CONVERT,
       {dir.File("split")},
       [&] {
         std::vector<std::string> maps;
         for (const auto& entry : std::filesystem::directory_iterator(dir.File("split")))
           if (entry.path().extension() == ".map") maps.push_back(entry.path().string());
         ASSERT_EQ(maps.size(), 1u);
         // The new map file reads back with the samples in place (closed this time).
         auto* part = dynamic_cast<CSorvaleDoc*>(run.app.Documents().OpenDocumentFile(maps[0]));
         ASSERT_NE(part, nullptr);
         ASSERT_TRUE(run.PumpUntil([&] { return part->IsScanDone() && part->IsIdle(); }));
         const std::vector<std::string> lines = CSorvaleView::HeaderSummaryLines(*part);
         ASSERT_GE(lines.size(), 4u);
         EXPECT_EQ(lines[2].rfind("Total number of boards - 1", 0), 0u) << lines[2];
         run.app.Documents().CloseDocument(*part);
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    run.boxes.clear();
    const size_t reports = run.ReportCount();
    for (const std::string& choice : c.choices) run.shell.choices.push_back(choice);
    EXPECT_TRUE(run.app.MainFrame().QueryCommand(c.command).enabled);
    run.Menu(*view, c.command);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ReportCount() > reports && doc->IsIdle(); }));
    EXPECT_TRUE(run.shell.choices.empty());
    // The unclosed recording: the question came as a message box, answered Yes.
    ASSERT_FALSE(run.boxes.empty());
    EXPECT_NE(run.boxes.front().find("? Error in the input file (the file is not closed)"), std::string::npos)
        << run.boxes.front();
    c.check();
    // The view follows the conversion to its end.
    EXPECT_EQ(view->ProgressBar()->GetValue(), 100);
    EXPECT_EQ(view->PaneText(0), "100  %");
    EXPECT_FALSE(view->ShowsWaitCursor());
  }
}

TEST(MainWindowCommands, DroppedFilesOpenWithTheMenusToolbarsAndRecentListOfTheirType) {
  CTempDir dir;
  const std::string map = dir.File("a.map");
  const std::string mpx = dir.File("b.mpx");
  WriteRecording(map, true);
  WriteRecording(mpx, true, 4);
  CGuiRun run;
  run.app.InitInstance(SCommandLine{});  // empty command line: drops are taken
  run.face.AcceptDroppedFiles();
  wxMDIParentFrame& frame = *run.face.Frame();

  // The event owns the array of names.
  wxDropFilesEvent drop(wxEVT_DROP_FILES, 2, new wxString[2]{wxString::FromUTF8(map), wxString::FromUTF8(mpx)});
  frame.GetEventHandler()->ProcessEvent(drop);
  ASSERT_EQ(run.app.Documents().GetDocumentCount(), 2u);
  ASSERT_TRUE(
      run.PumpUntil([&] { return run.face.ToolBar() && run.app.MainFrame().GetToolBar() == kMenuMpxDocument; }, 3));

  // The .mpx window carries menu 11: no text conversions, Save As Sound there.
  CSorvaleViewFace* view = run.ActiveView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->GetTitle().EndsWith("/b.mpx")) << view->GetTitle();
  EXPECT_TRUE(run.PumpUntil([&] { return frame.GetTitle() == "Sorvale Converter - " + wxString::FromUTF8(mpx); }, 3))
      << frame.GetTitle();
  EXPECT_EQ(view->GetMenuBar()->FindItem(MenuIdOfCommand(ID_CONVERT_TO_TEXT)), nullptr);
  EXPECT_NE(view->GetMenuBar()->FindItem(MenuIdOfCommand(ID_SAVE_AS_SOUND)), nullptr);
  // Its toolbar: Open, then the text command and the convert-all buttons.
  wxToolBar* bar = run.face.ToolBar();
  EXPECT_EQ(bar->GetToolsCount(), MainToolBar(kMenuMpxDocument).size());
  EXPECT_NE(bar->FindById(MenuIdOfCommand(ID_CONVERT_ALL_MATLAB)), nullptr);
  EXPECT_EQ(bar->FindById(MenuIdOfCommand(ID_CONVERT_TO_PLEXON)), nullptr);
  EXPECT_EQ(bar->GetToolShortHelp(MenuIdOfCommand(ID_FILE_OPEN)), "Open Source File");

  // The .map window brings toolbar 3 back when it becomes the active one.
  wxMDIChildFrame* mapView = nullptr;
  for (wxWindow* child : frame.GetClientWindow()->GetChildren())
    if (auto* v = dynamic_cast<CSorvaleViewFace*>(child); v && v->GetTitle().EndsWith("/a.map")) mapView = v;
  ASSERT_NE(mapView, nullptr);
  mapView->Activate();
  EXPECT_TRUE(run.PumpUntil([&] { return run.app.MainFrame().GetToolBar() == kMenuMapDocument; }, 3));
  EXPECT_NE(run.face.ToolBar()->FindById(MenuIdOfCommand(ID_CONVERT_TO_PLEXON)), nullptr);
  SaveScreenshot(frame, "MainFrameWithTwoRecordings");

  // Both files are in the File menus, newest first; the second reopens.
  ASSERT_TRUE(run.PumpUntil([&] { return frame.GetMenuBar()->FindItem(MenuIdOfCommand(ID_FILE_MRU_FILE1 + 1)); }, 3));
  EXPECT_EQ(frame.GetMenuBar()->GetLabel(MenuIdOfCommand(ID_FILE_MRU_FILE1)), "&1 " + wxString::FromUTF8(mpx));
  EXPECT_EQ(frame.GetMenuBar()->GetLabel(MenuIdOfCommand(ID_FILE_MRU_FILE1 + 1)), "&2 " + wxString::FromUTF8(map));
  EXPECT_NE(view->GetMenuBar()->FindItem(MenuIdOfCommand(ID_FILE_MRU_FILE1 + 1)), nullptr);

  run.boxes.clear();
  run.Menu(frame, ID_CLOSE_ALL);  // asks first, in a message box
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0], "? Do you sure you want to close all windows?");
  ASSERT_TRUE(run.PumpUntil([&] { return run.app.Documents().GetDocumentCount() == 0 && !frame.GetActiveChild(); }, 3));
  run.Menu(frame, ID_FILE_MRU_FILE1 + 1);
  ASSERT_EQ(run.app.Documents().GetDocumentCount(), 1u);
  EXPECT_NE(run.app.Documents().FindDocument(map), nullptr);
}

TEST(MainWindowCommands, RecordingsOfOneNameInTwoFoldersAreToldApart) {
  CTempDir dir;
  // Deep enough that the whole path does not fit on a tab.
  const std::string deep = dir.File("session-2026-12-14-left-hemisphere/probe-a");
  const std::string other = dir.File("session-2026-12-14-left-hemisphere/probe-b");
  std::filesystem::create_directories(deep);
  std::filesystem::create_directories(other);
  const std::string first = deep + "/big.map";
  const std::string second = other + "/big.map";
  WriteRecording(first, true);
  WriteRecording(second, true);
  CGuiRun run;
  run.app.InitInstance(SCommandLine{});
  wxMDIParentFrame& frame = *run.face.Frame();
  std::vector<wxString> titles;
  for (const std::string& path : {first, second}) {
    ASSERT_NE(run.app.Documents().OpenDocumentFile(path), nullptr);
    ASSERT_TRUE(run.PumpUntil([&] { return frame.GetTitle() == "Sorvale Converter - " + wxString::FromUTF8(path); }, 3))
        << frame.GetTitle();
    titles.push_back(run.ActiveView()->GetTitle());
  }
  EXPECT_NE(titles[0], titles[1]);
  EXPECT_TRUE(titles[0].StartsWith("...") && titles[0].EndsWith("/probe-a/big.map")) << titles[0];
  EXPECT_TRUE(titles[1].EndsWith("/probe-b/big.map")) << titles[1];
  EXPECT_LE(titles[0].length(), 48u);
  SaveScreenshot(frame, "MainFrameTwoRecordingsOfOneName");
}

// A box cuts nothing: the box wraps a long line at its blanks, a path longer
// than a row is broken after a '/', and a long caption (a path) leaves the
// file's name in the title and shows whole under the text.
TEST(MainWindowCommands, AMessageBoxWrapsLongLinesAndShowsALongCaptionWhole) {
  CGuiRun run;
  const std::string path = "/data/sessions/2026-12-14/left-hemisphere/probe-a/rec0001-corrupted.map";
  const std::string refusal =
      "(" + path +
      ")The file is not opened: the definitions of the recording are damaged: board 1 channel 10001 (A1) has a "
      "sampling rate of 1e-05 kHz; a sampling rate must be at least 0.1 kHz";
  run.shell.Prompt(path, refusal, EPromptKind::eError, eAnswerOk);
  run.shell.Prompt("Post Processing", "Done", EPromptKind::eInfo, eAnswerOk);
  ASSERT_EQ(run.titles.size(), 2u);
  ASSERT_EQ(run.boxes.size(), 2u);
  auto unwrapped = [](std::string text) {
    std::string joined;
    for (char c : text)
      if (c != '\n') joined += c;
    return joined;
  };
  auto widestRow = [](const std::string& text) {
    size_t widest = 0, row = 0;
    for (char c : text) row = c == '\n' ? (widest = std::max(widest, row), 0) : row + 1;
    return std::max(widest, row);
  };
  const std::string message = run.boxes[0].substr(2);
  EXPECT_EQ(unwrapped(message), refusal);
  EXPECT_EQ(message.find("..."), std::string::npos) << message;
  EXPECT_EQ(message.substr(0, message.find('\n')), "(/data/sessions/2026-12-14/left-hemisphere/probe-a/");
  const std::string pathRows = message.substr(0, message.find(')'));
  EXPECT_LE(widestRow(pathRows), 60u) << message;
  const std::string title = run.titles[0].substr(0, run.titles[0].find('|'));
  const std::string whole = run.titles[0].substr(run.titles[0].find('|') + 1);
  EXPECT_EQ(title, "rec0001-corrupted.map");
  EXPECT_EQ(unwrapped(whole), path);
  EXPECT_EQ(run.titles[1], "Post Processing|");
}

// What the toolkit logs while it lives (a log box would ask the user).
class CLogCatcher : public wxLog {
 public:
  CLogCatcher() : m_previous(wxLog::SetActiveTarget(this)) {}
  ~CLogCatcher() override { wxLog::SetActiveTarget(m_previous); }
  const std::string& Lines() const { return m_lines; }

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { m_lines += text.utf8_string() + "\n"; }

 private:
  wxLog* m_previous;
  std::string m_lines;
};

// File > Open first shows every file it opens, recordings of both kinds,
// lists of both kinds and MATLAB files: a folder of map files is not empty.
TEST(MainWindowCommands, FileOpenFirstShowsEveryFileItOpens) {
  CScopedProgramHome home;
  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  CMainShell shell(face);
  CScopedShell scoped(shell);
  wxString wildcard;
  int filterIndex = -1;
  shell.SetModalRunner([&](wxDialog& dialog) {
    if (auto* chooser = dynamic_cast<wxFileDialog*>(&dialog)) {
      wildcard = chooser->GetWildcard();
      filterIndex = chooser->GetFilterIndex();
    }
    return static_cast<int>(wxID_CANCEL);
  });
  app.InitInstance(SCommandLine{});
  // The folder chosen last (the program's current folder) is gone since:
  // the chooser opens elsewhere, without a word from the toolkit.
  std::error_code error;
  const std::filesystem::path before = std::filesystem::current_path(error);
  {
    CTempDir gone;
    std::filesystem::current_path(gone.Path());
  }
  CLogCatcher log;
  app.OnFileOpen();
  EXPECT_EQ(log.Lines(), "");
  if (!before.empty()) std::filesystem::current_path(before, error);
  EXPECT_EQ(filterIndex, 0);
  const wxString first = wildcard.AfterFirst('|').BeforeFirst('|');
  for (const char* extension : {"map", "mpx", "lsm", "lsx", "mat"})
    EXPECT_TRUE(first.Contains(wxString("*.") + extension)) << first << " lacks " << extension;
}

// The box itself, as the user sees it (its picture), closed by its close box.
TEST(MainWindowCommands, AMessageBoxWithALongPathAsTheUserSeesIt) {
  CWxShell shell;
  const std::string path = "/data/sessions/2026-12-14/left-hemisphere/probe-a/rec0001-corrupted.map";
  bool pictured = false;
  shell.SetModalRunner([&](wxDialog& dialog) {
    // Once the box shows: its picture, then its close box, again until it goes.
    wxTimer poll;
    int polls = 0;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      CXClientWindows windows;
      const std::optional<unsigned long> box = windows.WaitForWindow(getpid(), "rec0001-corrupted.map", 0);
      if (++polls > 100) poll.Stop();
      if (!box) return;
      if (!pictured) {
        wxMilliSleep(200);
        wxTheApp->Yield(true);
        const SXRect area = windows.ClientArea(*box);
        wxImage image;
        pictured = CaptureScreenArea(area.x, area.y, area.width, area.height, image) &&
                   SaveTestImage(image, "MessageBoxLongPath");
      }
      windows.RequestClose(*box);
    });
    poll.Start(100);
    return dialog.ShowModal();
  });
  const std::string refusal =
      "(" + path +
      ")The file is not opened: the definitions of the recording are damaged: board 1 channel 10001 (A1) has a "
      "sampling rate of 1e-05 kHz; a sampling rate must be at least 0.1 kHz";
  EXPECT_EQ(shell.Prompt(path, refusal, EPromptKind::eError, eAnswerOk), eAnswerOk);
  EXPECT_TRUE(pictured);
}

TEST(MainWindowCommands, EveryToolbarButtonHasAPictureOfItsOwn) {
  std::vector<uint32_t> commands;
  for (int resource : {kMenuNoDocument, kMenuMapDocument, kMenuMpxDocument})
    for (uint32_t id : MainToolBar(resource))
      if (id != 0 && std::find(commands.begin(), commands.end(), id) == commands.end()) commands.push_back(id);
  // A sheet of every picture, eight times as large, for a person to look at.
  const int cell = 16 * 8;
  wxImage sheet(cell * static_cast<int>(commands.size()), cell);
  sheet.SetRGB(wxRect(0, 0, sheet.GetWidth(), sheet.GetHeight()), 235, 235, 235);
  std::vector<wxImage> pictures;
  for (size_t i = 0; i < commands.size(); ++i) {
    wxImage picture = ToolIcon(commands[i]).GetBitmap(wxSize(16, 16)).ConvertToImage();
    ASSERT_EQ(picture.GetSize(), wxSize(16, 16)) << commands[i];
    for (size_t j = 0; j < pictures.size(); ++j)
      EXPECT_FALSE(std::equal(picture.GetData(), picture.GetData() + 16 * 16 * 3, pictures[j].GetData()) &&
                   std::equal(picture.GetAlpha(), picture.GetAlpha() + 16 * 16, pictures[j].GetAlpha()))
          << commands[i] << " looks like " << commands[j];
    pictures.push_back(picture);
    wxImage large = picture.Scale(cell, cell, wxIMAGE_QUALITY_NEAREST);
    large.ConvertAlphaToMask();
    sheet.Paste(large, cell * static_cast<int>(i), 0);
  }
  EXPECT_TRUE(SaveTestImage(sheet, "ToolbarPictures"));
}

TEST(MainWindowCommands, DropsAreRefusedAfterAFileOnTheCommandLine) {
  CTempDir dir;
  const std::string map = dir.File("a.map");
  const std::string other = dir.File("b.map");
  WriteRecording(map, true);
  WriteRecording(other, true);
  CGuiRun run;
  SCommandLine line;
  line.mode = EStartMode::eOpenFile;
  line.fileToOpen = map;
  run.app.InitInstance(line);
  run.face.AcceptDroppedFiles();
  wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, new wxString[1]{wxString::FromUTF8(other)});
  run.face.Frame()->GetEventHandler()->ProcessEvent(drop);
  EXPECT_EQ(run.app.Documents().GetDocumentCount(), 1u);
  EXPECT_EQ(run.app.Documents().FindDocument(other), nullptr);
}

// The About box runs as the program runs it: through the face its folder
// registers, modal over the main window until OK ends it.
TEST(MainWindowCommands, AboutBoxShowsTheVersion) {
  CGuiRun run;
  RegisterAppFaces();
  struct SUnregister {
    ~SUnregister() { UnregisterDialogRunner(typeid(CAboutDlg)); }
  } unregister;
  std::vector<std::string> texts;
  std::string title;
  bool frameWaited = false;
  int tries = 0;
  // Calls still queued when the test ends do nothing.
  auto live = std::make_shared<bool>(true);
  const std::set<wxWindow*> earlier(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
  std::function<void()> answer = [&, live] {
    if (!*live) return;
    for (wxWindow* window : wxTopLevelWindows) {
      // A dialog the command showed: a box an earlier test left may still be
      // on its way out.
      auto* dialog = dynamic_cast<wxDialog*>(window);
      if (!dialog || !dialog->IsShown() || earlier.count(window) || wxTheApp->IsScheduledForDestruction(dialog))
        continue;
      title = dialog->GetTitle().utf8_string();
      for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child)) texts.push_back(text->GetLabel().utf8_string());
      frameWaited = !run.face.Frame()->IsEnabled();
      EXPECT_TRUE(SaveScreenshot(*dialog, "AboutBox"));
      return ClickButton(*dialog, wxID_OK);
    }
    if (++tries < 100) return wxTheApp->CallAfter(answer);
    ADD_FAILURE() << "the About box did not show";
  };
  wxTheApp->CallAfter(answer);
  run.Menu(*run.face.Frame(), ID_APP_ABOUT);
  *live = false;
  EXPECT_EQ(title, "About Sorvale");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Sorvale Application Version 5.1.10");
  EXPECT_TRUE(frameWaited);
  EXPECT_TRUE(run.face.Frame()->IsEnabled());
}

// The view prints one empty page; the preview shows it in a frame of its
// own. No print job is sent.
TEST(MainWindowCommands, PrintPreviewOfARecordingShowsOneEmptyPage) {
  CTempDir dir;
  const std::string source = dir.File("rec.map");
  WriteRecording(source, true);
  CGuiRun run;
  wxMDIParentFrame& frame = *run.face.Frame();
  const auto enabled = [&](uint32_t id) {
    wxUpdateUIEvent update(MenuIdOfCommand(id));
    update.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(update);
    return update.GetEnabled();
  };
  EXPECT_FALSE(enabled(CSorvaleView::ID_FILE_PRINT_PREVIEW));  // no recording open
  EXPECT_FALSE(enabled(CSorvaleView::ID_FILE_PRINT));
  run.app.InitInstance(SCommandLine{});
  auto* doc = dynamic_cast<CSorvaleDoc*>(run.app.Documents().OpenDocumentFile(source));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle(); }));
  EXPECT_TRUE(enabled(CSorvaleView::ID_FILE_PRINT_PREVIEW));
  EXPECT_TRUE(enabled(CSorvaleView::ID_FILE_PRINT));

  // The pages the view gives a print job: page 1 only.
  CFrameWindow* child = run.app.MainFrame().GetActiveChild();
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CSorvaleView*>(child->GetActiveView());
  ASSERT_NE(view, nullptr);
  CSorvaleViewPrintout printout(*view, false);
  printout.OnPreparePrinting();
  int minPage = 0, maxPage = 0, from = 0, to = 0;
  printout.GetPageInfo(&minPage, &maxPage, &from, &to);
  EXPECT_EQ(std::vector<int>({minPage, maxPage, from, to}), std::vector<int>({1, 1, 1, 1}));
  EXPECT_TRUE(printout.HasPage(1));
  EXPECT_FALSE(printout.HasPage(2));

  run.Menu(frame, CSorvaleView::ID_FILE_PRINT_PREVIEW);
  wxPreviewFrame* preview = nullptr;
  ASSERT_TRUE(run.PumpUntil(
      [&] {
        for (wxWindow* window : wxTopLevelWindows)
          if (auto* p = dynamic_cast<wxPreviewFrame*>(window); p && p->IsShown()) preview = p;
        return preview != nullptr;
      },
      5));
  EXPECT_EQ(preview->GetTitle(), "Print Preview");
  EXPECT_TRUE(run.boxes.empty());
  SaveScreenshot(*preview, "PrintPreview");
  preview->Close(true);
  SettleGui();
}

TEST(MainWindowCommands, MainWindowComesBackWhereItWasLeft) {
  {
    CGuiRun run;
    SettleGui();  // moved as a user would: once the window is up
    run.face.Frame()->Move(140, 90);
    SettleGui();
  }
  CGuiRun run;
  SettleGui();
  EXPECT_EQ(run.face.Frame()->GetPosition(), wxPoint(140, 90));
}

TEST(MainWindowStart, TheProgramWithADisplayOpensItsWindowOnTheRecording) {
  CTempDir dir;
  CTempDir home;
  const std::string source = dir.File("rec.map");
  WriteRecording(source, true);
  // It stays up with its window until it is closed (here: killed after 3 s);
  // the summary a run without a display prints is not printed.
  std::map<std::string, std::string> env = DisplayEnvironment();
  env["SORVALE_HOME"] = home.Path();
  const SProgramRun run = RunProgram(SorvaleBinary(), {source}, env, 3);
  EXPECT_TRUE(run.timedOut) << run.err;
  EXPECT_EQ(run.out.find("Total number of boards"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("could not"), std::string::npos) << run.err;
}

// The program started with a display, as a user starts it: the main window
// comes up where the last run left it (also when a window manager places
// new windows itself), near the screen's edges too, at its own size and
// without a word from the toolkit, and the close box ends the program with
// status 0. A stored place beyond any screen is refused and the window takes
// its usual place.
TEST(MainWindowStart, TheWindowComesBackWhereItWasAndClosingEndsWell) {
  CTempDir dir;
  const std::string registry = dir.File("registry.ini");
  // A place whose title bar stays on the screen, though most of the window
  // lies past its right and bottom edges.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const SXPoint nearTheFarCorner{screen.GetRight() + 1 - 180, screen.GetBottom() + 1 - 124};
  const struct {
    const char* name;
    std::string stored;               // the registry's [Main Frame] section
    std::optional<SXPoint> expected;  // nothing: somewhere on the screen
  } cases[] = {
      {"a stored place", "[Main Frame]\nPosition=333,222\n", SXPoint{333, 222}},
      {"near the top", "[Main Frame]\nPosition=100,50\n", SXPoint{100, 50}},
      {"near the corner", "[Main Frame]\nPosition=20,20\n", SXPoint{20, 20}},
      {"the corner", "[Main Frame]\nPosition=0,0\n", SXPoint{0, 0}},
      {"near the left, low", "[Main Frame]\nPosition=90,500\n", SXPoint{90, 500}},
      {"partly past the right and the bottom",
       "[Main Frame]\nPosition=" + std::to_string(nearTheFarCorner.x) + "," + std::to_string(nearTheFarCorner.y) + "\n",
       nearTheFarCorner},
      {"a place past the coordinates", ReadFileText(ReproFixturePath("registry-position-overflow.ini")),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(registry, c.stored);
    std::map<std::string, std::string> env = DisplayEnvironment();
    env["SORVALE_HOME"] = dir.Path();
    std::optional<SXPoint> shown;
    SXRect area;
    const SProgramRun run = RunProgram(SorvaleBinary(), {}, env, 30, [&](int pid) {
      CXClientWindows windows;
      const std::optional<unsigned long> window = windows.WaitForWindow(pid, "Sorvale Converter", 20);
      if (!window) return;
      // A manager may place the window elsewhere when it maps it, and the
      // program then moves it back; on a busy machine that takes a while.
      SettleUntil(
          [&] {
            shown = windows.FramePosition(*window);
            area = windows.ClientArea(*window);
            const bool placed = c.expected ? *shown == *c.expected : screen.Contains(wxPoint(shown->x, shown->y));
            return placed && area.width >= 900 && area.height >= 600;
          },
          20);
      windows.RequestClose(*window);
    });
    ASSERT_TRUE(shown.has_value()) << run.err;
    if (c.expected) {
      EXPECT_EQ(*shown, *c.expected) << shown->x << "," << shown->y;
    } else {
      EXPECT_TRUE(screen.Contains(wxPoint(shown->x, shown->y)))
          << shown->x << "," << shown->y;
    }
    EXPECT_GE(area.width, 900);
    EXPECT_GE(area.height, 600);
    EXPECT_EQ(run.err.find("Gtk-"), std::string::npos) << run.err;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The place it had is kept for the next run.
    EXPECT_EQ(GetPrivateProfileString("Main Frame", "Position", "", registry),
              std::to_string(shown->x) + "," + std::to_string(shown->y));
  }
}

// File > Exit ends the program with status 0 when nothing was converted.
TEST(MainWindowStart, FileExitEndsWithStatusZero) {
  CGuiRun run;
  run.app.InitInstance(SCommandLine{});
  SettleGui();
  wxMDIParentFrame* frame = run.face.Frame();
  frame->CallAfter([&run, frame] { run.Menu(*frame, ID_APP_EXIT); });
  EXPECT_EQ(run.app.Run(), 0);
}
