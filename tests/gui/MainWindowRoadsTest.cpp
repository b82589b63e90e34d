// The main window on a user's ordinary roads around the conversions:
// closing a recording while it converts and opening it again, leaving the
// program during a conversion, opens that ask a question, the recording's
// own status bar, and a program with nothing to do.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/wx/MainWindowFace.h"
#include "app/wx/SorvaleViewFace.h"
#include "app/wx/ToolkitAsserts.h"
#include "dialogs/DlgBatchMode.h"
#include "platform/wx/WxEventLoop.h"
#include "recording/TraceFile.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/gui/support/MainWindowRun.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"
#include "ui/wx/ProgressBar.h"

using namespace mapbuild;

namespace {

// What the process writes to its standard error meanwhile (where the
// toolkit's warnings go).
class CStderrCapture {
 public:
  CStderrCapture() : m_file(std::tmpfile()) {
    std::fflush(stderr);
    m_saved = ::dup(2);
    if (m_file) ::dup2(::fileno(m_file), 2);
  }
  ~CStderrCapture() { Stop(); }
  std::string Stop() {
    if (m_saved < 0) return m_text;
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    m_saved = -1;
    if (m_file) {
      std::rewind(m_file);
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;) m_text.append(buffer, n);
      std::fclose(m_file);
      m_file = nullptr;
    }
    return m_text;
  }

 private:
  std::FILE* m_file;
  int m_saved = -1;
  std::string m_text;
};

// Counts the toolkit's failed assertions while it lives (none may reach a user).
class CAssertCounter {
 public:
  CAssertCounter() : m_previous(wxSetAssertHandler(&CAssertCounter::Count)) { s_messages.clear(); }
  ~CAssertCounter() { wxSetAssertHandler(m_previous); }
  static const std::vector<std::string>& Messages() { return s_messages; }

 private:
  static void Count(const wxString& file, int line, const wxString&, const wxString& condition,
                    const wxString& message) {
    s_messages.push_back(std::string(file.utf8_str()) + ":" + std::to_string(line) + " " +
                         std::string(condition.utf8_str()) + " " + std::string(message.utf8_str()));
  }
  static inline std::vector<std::string> s_messages;
  wxAssertHandler_t m_previous;
};

using CRoadRun = CMainWindowRun;

}  // namespace

TEST(MainWindowRoads, ClosingARecordingStopsItsConversionAndTheFileOpensAgain) {
  CTempDir dir;
  const std::string source = dir.File("long.map");
  const std::string output = dir.File("long.txt");
  WriteRoadRecording(source, kLongRecording);
  CRoadRun run;

  CSorvaleDoc* doc = StartConversion(run, source, output, ID_CONVERT_TO_TEXT);
  ASSERT_NE(doc, nullptr) << "the conversion was not caught under way";
  // The output is written beside its name, which it takes only when whole.
  ASSERT_FALSE(std::filesystem::exists(output));
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2)
      << "the recording and the file being written";
  const int progress = doc->Run().Progress();
  EXPECT_LT(progress, 100);

  // File > Close asks, the answer Yes stops the conversion: the document
  // goes with its window, and the partial output with it.
  run.Menu(*run.ActiveView(), ID_FILE_CLOSE);
  ASSERT_TRUE(run.PumpUntil([&] { return run.app.Documents().GetDocumentCount() == 0 && run.ChildCount() == 0; }));
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Creating txt file from " + source);
  EXPECT_EQ(run.boxes[0].text, "Do you wish to quit?");
  EXPECT_FALSE(std::filesystem::exists(output));
  // Nothing writes on out of sight.
  run.PumpUntil([] { return false; }, 1);
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "only the recording is left";
  // The main status bar no longer shows the stopped conversion's percent.
  EXPECT_EQ(run.MainPane(), "Ready");

  // The same file opens again, with its window.
  doc = run.Open(source);
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle() && run.ActiveView(); }));
  EXPECT_EQ(run.ChildCount(), 1u);
  SaveScreenshot(*run.face.Frame(), "RecordingOpenedAgain");

  // Idle, the close box closes it without a question; the recent list opens it again.
  run.ActiveView()->Close();
  ASSERT_TRUE(run.PumpUntil([&] { return run.app.Documents().GetDocumentCount() == 0 && run.ChildCount() == 0; }));
  EXPECT_EQ(run.boxes.size(), 1u);
  run.Menu(*run.face.Frame(), ID_FILE_MRU_FILE1);
  doc = run.Document();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetSourcePath(), source);
  EXPECT_TRUE(run.PumpUntil([&] { return run.ChildCount() == 1u && run.ActiveView(); }));
}

TEST(MainWindowRoads, NoKeepsTheConversionGoingToAWholeOutput) {
  CTempDir dir;
  const std::string source = dir.File("long.map");
  const std::string output = dir.File("long.txt");
  WriteRoadRecording(source, kLongRecording);
  CRoadRun run;
  CSorvaleDoc* doc = StartConversion(run, source, output, ID_CONVERT_TO_TEXT);
  ASSERT_NE(doc, nullptr);
  run.answer = wxID_NO;
  run.Menu(*run.ActiveView(), ID_FILE_CLOSE);
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsIdle(); }));
  EXPECT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.app.Documents().GetDocumentCount(), 1u);
  EXPECT_EQ(run.ChildCount(), 1u);
  // The last block made its line.
  const std::string text = ReadFileText(output);
  EXPECT_NE(text.find(std::to_string(static_cast<int16_t>(kLongRecording - 1))), std::string::npos);
}

TEST(MainWindowRoads, ExitDuringAConversionRemovesItsPartialOutputAndEnds) {
  CTempDir dir;
  const std::string source = dir.File("long.map");
  // Steps slow enough that every slice takes its whole time budget.
  WriteRoadRecording(source, 2000, true, 200);
  struct SCase {
    uint32_t command;
    std::string output;
  };
  // The binary matrix lets the window handle events inside its steps: the
  // answer then takes effect at the document's next step.
  const SCase cases[] = {{ID_CONVERT_TO_TEXT, dir.File("long.txt")}, {ID_SAVE_BINARY_MATRIX, dir.File("long.mtc")}};
  for (const SCase& c : cases) {
    CRoadRun run;
    ASSERT_NE(StartConversion(run, source, c.output, c.command), nullptr) << c.output;
    // The frame's stepping timer runs, as it does during a conversion.
    run.app.MainFrame().KeepStepping();
    ASSERT_TRUE(run.app.MainFrame().IsStepping());

    // File > Exit in the running program; a stuck program is ended by the timer.
    wxTimer stuck;
    stuck.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { run.loop.Quit(-99); });
    stuck.StartOnce(15000);
    run.loop.PostCall([&] { run.Menu(*run.face.Frame(), ID_APP_EXIT); });
    const int status = run.loop.Run();
    stuck.Stop();

    EXPECT_NE(status, -99) << c.output << ": the program did not end";
    ASSERT_EQ(run.boxes.size(), 1u) << c.output;
    EXPECT_EQ(run.boxes[0].text, "Do you wish to quit?");
    EXPECT_FALSE(std::filesystem::exists(c.output)) << c.output;
    EXPECT_EQ(run.app.Documents().GetDocumentCount(), 0u) << c.output;
  }
}

// A converter job of two files whose first is closed while it converts:
// its window asks, Yes stops it, the job reports the file as not finished
// and converts the second; nothing stays open or waiting. (The converter
// dialog's face has its own tests: its model is filled here.)
TEST(MainWindowRoads, ClosingAConverterFileMidRunLetsTheJobGoOn) {
  CTempDir dir;
  CTempDir target;
  const std::string first = dir.File("long.map");
  const std::string second = dir.File("short.map");
  WriteRoadRecording(first, kLongRecording);
  WriteRoadRecording(second, 50);
  CRoadRun run;
  RegisterDialogRunner(typeid(CDlgBatchMode), [&](CDialog& dialog) {
    auto& converter = static_cast<CDlgBatchMode&>(dialog);
    converter.AddConverterSource(first);
    converter.AddConverterSource(second);
    converter.SetChannelChecked(0, true);
    converter.ExecuteCommand(CDlgBatchMode::IDC_TEXT);
    converter.m_sOutputFolder = target.Path();
    converter.ExecuteCommand(CDlgBatchMode::IDC_START);
  });
  run.Menu(*run.face.Frame(), ID_SHOW_MULTI_CONVERTER);
  UnregisterDialogRunner(typeid(CDlgBatchMode));
  CSorvaleDoc* doc = run.Document();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->GetSourcePath(), first);
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsWriting(EOutputFamily::eText) && run.ActiveView(); }));
  ASSERT_LT(doc->Run().Progress(), 100) << "the conversion was not caught under way";

  CSorvaleViewFace* view = run.ActiveView();
  ASSERT_NE(view, nullptr);
  run.Menu(*view, ID_FILE_CLOSE);
  ASSERT_TRUE(run.PumpUntil([&] {
    return !run.app.MainFrame().GetBatchJob() && run.app.Documents().GetDocumentCount() == 0 && run.ChildCount() == 0;
  })) << "the job did not end";
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, "Do you wish to quit?");
  EXPECT_FALSE(std::filesystem::exists(target.File("long.txt")));
  EXPECT_TRUE(std::filesystem::exists(target.File("short.txt")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.Path()), {}), 1) << "only the second's text";
  const std::vector<std::string> lines = run.face.Report().Model().GetLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) {
                            return line.find("(" + first + ")The conversion was stopped: the file is not finished") !=
                                   std::string::npos;
                          }),
            1)
      << ::testing::PrintToString(lines);
  // The main window draws again once the second file's window, gone before
  // it was placed, no longer holds it.
  ASSERT_TRUE(run.PumpUntil([&] { return !run.face.Frame()->IsFrozen(); }));
  run.Pump();
  SaveScreenshot(*run.face.Frame(), "ConverterGoesOnAfterAClosedFile");
  SaveScreenshot(*run.face.Report().Widget(), "ConverterReportsTheClosedFile");
  EXPECT_EQ(run.MainPane(), "Ready");
}

TEST(MainWindowRoads, OpensThatAskAQuestionRaiseNoToolkitAssertion) {
  CTempDir dir;
  const std::string first = dir.File("first.map");
  const std::string unclosed = dir.File("unclosed.map");
  const std::string truncated = dir.File("truncated.map");
  const std::string empty = dir.File("empty.map");
  const std::string text = dir.File("notes.map");
  WriteRoadRecording(first, 3);
  WriteRoadRecording(unclosed, 3, false);
  WriteRoadRecording(truncated, 3);
  std::filesystem::resize_file(truncated, std::filesystem::file_size(truncated) - 9);
  WriteFileText(empty, "");
  WriteFileText(text, "not a recording at all, only some words");
  CAssertCounter asserts;
  CRoadRun run;
  ASSERT_NE(run.Open(first), nullptr);
  ASSERT_TRUE(run.PumpUntil([&] { return run.ChildCount() == 1 && run.ActiveView(); }));

  struct SCase {
    std::string path;
    int answer;
    size_t childrenAfter;
  };
  const SCase cases[] = {
      {unclosed, wxID_NO, 1},   // not opened
      {truncated, wxID_NO, 1},  // not opened
      {unclosed, wxID_YES, 2},  // opened after the question
      {empty, wxID_OK, 2},      // refused with a message
      {text, wxID_OK, 2},       // refused with a message
  };
  for (const SCase& c : cases) {
    const size_t boxes = run.boxes.size();
    run.answer = c.answer;
    run.Open(c.path);
    EXPECT_TRUE(run.PumpUntil([&] { return run.ChildCount() == c.childrenAfter; }, 5)) << c.path;
    run.Pump();
    EXPECT_GT(run.boxes.size(), boxes) << c.path << ": no question was asked";
    EXPECT_TRUE(asserts.Messages().empty()) << c.path << ": " << asserts.Messages().front();
  }
  // The window of the unclosed file is the active one, with its menus.
  ASSERT_NE(run.ActiveView(), nullptr);
  EXPECT_NE(run.ActiveView()->GetMenuBar(), nullptr);
  run.Pump();
  SaveScreenshot(*run.face.Frame(), "SecondRecordingAfterQuestion");
  EXPECT_TRUE(asserts.Messages().empty()) << asserts.Messages().front();
}

TEST(MainWindowRoads, ToolkitAssertionsGoToTheLogInsteadOfADialog) {
  CTempDir home;
  const std::string oldHome = std::getenv("SORVALE_HOME") ? std::getenv("SORVALE_HOME") : "";
  setenv("SORVALE_HOME", home.Path().c_str(), 1);
  TraceReset();
  const wxAssertHandler_t previous = RouteToolkitAssertsToLog();
  wxFAIL_MSG("menubar already attached!");
  wxSetAssertHandler(previous);
  const std::string trace = ReadFileText(TraceFilePath());
  if (oldHome.empty())
    unsetenv("SORVALE_HOME");
  else
    setenv("SORVALE_HOME", oldHome.c_str(), 1);
  EXPECT_NE(trace.find("menubar already attached!"), std::string::npos) << trace;
}

TEST(MainWindowRoads, TheRecordingStatusBarShowsTheConversionUnderWay) {
  CTempDir dir;
  const std::string source = dir.File("long.map");
  const std::string output = dir.File("long.txt");
  WriteRoadRecording(source, kLongRecording);
  CRoadRun run;
  CSorvaleDoc* doc = run.Open(source);
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle(); }));
  CSorvaleViewFace* view = run.ActiveView();
  ASSERT_NE(view, nullptr);
  // The conversion is held after half of its records (the scan before it ended at 100 %).
  run.app.MainFrame().SuspendIdle(true);
  run.shell.choices.push_back(output);
  run.Menu(*view, ID_CONVERT_TO_TEXT);
  for (int i = 0; i < kLongRecording / 2; ++i) doc->ConvertNextRecord();
  doc->OnStepsEnd();
  run.Pump();
  const int percent = doc->Run().Progress();
  ASSERT_GT(percent, 40);
  ASSERT_LT(percent, 60);
  EXPECT_EQ(view->PaneText(0), std::to_string(percent) + "  %");
  EXPECT_EQ(view->PaneText(2), "long.txt");
  EXPECT_EQ(view->ProgressBar()->GetValue(), percent);
  EXPECT_EQ(run.MainPane(), std::to_string(percent) + " %");
  ASSERT_TRUE(SaveScreenshot(*view->StatusBar(), "RecordingStatusBarHalfDone"));
  run.app.MainFrame().SuspendIdle(false);

  // The bar's pixels: its filled part reaches about the percent of its width.
  wxImage image;
  ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(ScreenshotPath("RecordingStatusBarHalfDone")), wxBITMAP_TYPE_PNG));
  const wxRect bar = view->ProgressBar()->GetRect();
  const int y = bar.y + bar.height / 2;
  auto pixel = [&](int x) { return (image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y); };
  const int filledX = bar.x + bar.width * percent / 200;         // half-way into the filled part
  const int emptyX = bar.x + bar.width * (100 + percent) / 200;  // half-way into the rest
  EXPECT_NE(pixel(filledX), pixel(emptyX)) << "the bar shows no fill at " << percent << " %";
  EXPECT_NE(pixel(filledX), pixel(bar.x - 2 > 0 ? bar.x - 2 : 0)) << "the fill is the status bar's own colour";

  // Done: 100 %, a full bar, and both status bars say so.
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsIdle(); }));
  run.Pump();
  EXPECT_EQ(view->PaneText(0), "100  %");
  EXPECT_EQ(view->ProgressBar()->GetValue(), 100);
  EXPECT_EQ(run.MainPane(), "Ready");
}

TEST(MainWindowRoads, NothingToDoMeansNoWakeUpsButTheStatusClock) {
  CTempDir dir;
  const std::string source = dir.File("rec.map");
  WriteRoadRecording(source, 3);
  CRoadRun run;
  CSorvaleDoc* doc = run.Open(source);
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle() && run.ActiveView(); }));

  // A second in the program's own loop with nothing to do: the toolkit runs
  // its idle work after every wake-up; only the status panes' clock (three
  // ticks a second) may wake it.
  int idleRounds = 0;
  auto countIdle = [&](wxIdleEvent& event) {
    ++idleRounds;
    event.Skip();
  };
  wxTimer end;
  end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { run.loop.Quit(0); });
  run.PumpUntil([] { return false; }, 1);
  wxTheApp->Bind(wxEVT_IDLE, countIdle);
  end.StartOnce(1000);
  run.loop.Run();
  wxTheApp->Unbind(wxEVT_IDLE, countIdle);
  EXPECT_LT(idleRounds, 40);
  EXPECT_FALSE(run.app.MainFrame().IsStepping());

  // Work wakes the stepping again: a conversion from the menu runs to its end.
  run.shell.choices.push_back(dir.File("rec.txt"));
  run.face.Frame()->CallAfter([&] { run.Menu(*run.ActiveView(), ID_CONVERT_TO_TEXT); });
  wxTimer poll;
  int polls = 0;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (++polls < 300 && (!doc->IsIdle() || !std::filesystem::exists(dir.File("rec.txt")))) return;
    poll.Stop();
    run.loop.Quit(0);
  });
  poll.Start(50);
  run.loop.Run();
  EXPECT_NE(ReadFileText(dir.File("rec.txt")).find("-22"), std::string::npos);
}

// Opening a recording that is already open shows its tab; a recent file that
// no longer opens is named with its cause, as File Open names it, and leaves
// the list; put right, it opens again from File Open.
TEST(MainWindowRoads, AnOpenFileComesToTheFrontAndARecentFileThatFailsSaysWhy) {
  CTempDir dir;
  const std::string first = dir.File("first.map");
  const std::string second = dir.File("second.map");
  WriteRoadRecording(first, 3);
  WriteRoadRecording(second, 3);
  CRoadRun run;
  CSorvaleDoc* a = run.Open(first);
  CSorvaleDoc* b = run.Open(second);
  ASSERT_TRUE(a && b && a != b);
  ASSERT_TRUE(run.PumpUntil([&] { return run.ChildCount() == 2 && run.ActiveView(); }));
  ASSERT_TRUE(run.PumpUntil([&] { return &run.ActiveView()->Document() == b; }, 5));

  run.Open(first);
  EXPECT_TRUE(run.PumpUntil([&] { return run.ActiveView() && &run.ActiveView()->Document() == a; }, 5))
      << "the tab of the file opened again is not the current one";
  run.Pump();
  EXPECT_EQ(run.ChildCount(), 2u);
  EXPECT_EQ(run.app.MainFrame().GetActiveChild(), a->GetFrame());
  EXPECT_TRUE(run.boxes.empty());
  SaveScreenshot(*run.face.Frame(), "OpenFileBroughtToTheFront");

  // File > Close, without a word from the toolkit; then replaced by words,
  // its recent entry says why it does not open.
  {
    CStderrCapture err;
    run.Menu(*run.ActiveView(), ID_FILE_CLOSE);
    ASSERT_TRUE(run.PumpUntil([&] { return run.ChildCount() == 1; }));
    run.Pump();
    EXPECT_EQ(err.Stop().find("Gtk-"), std::string::npos) << err.Stop();
  }
  WriteFileText(first, "not a recording at all, only some words");
  const CRecentFileList& recent = run.app.Documents().RecentFiles();
  auto listed = [&recent](const std::string& path) {
    return std::find(recent.Entries().begin(), recent.Entries().end(), path) != recent.Entries().end();
  };
  ASSERT_EQ(recent.Get(1), first);
  run.Menu(*run.face.Frame(), ID_FILE_MRU_FILE1 + 1);
  run.Pump();
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, "(" + first + ")The file is not opened: it is not a map file (no header record)");
  EXPECT_FALSE(listed(first));
  EXPECT_EQ(run.ChildCount(), 1u);

  // Gone altogether: the same, with that cause.
  std::filesystem::remove(second);
  run.ActiveView()->Close();
  ASSERT_TRUE(run.PumpUntil([&] { return run.ChildCount() == 0; }));
  ASSERT_EQ(recent.Get(0), second);
  run.Menu(*run.face.Frame(), ID_FILE_MRU_FILE1);
  run.Pump();
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(run.boxes[1].text, "(" + second + ")The file is not opened: the file does not exist");
  EXPECT_FALSE(listed(second));

  // Put right, the file opens again.
  WriteRoadRecording(second, 3);
  ASSERT_NE(run.Open(second), nullptr);
  EXPECT_TRUE(run.PumpUntil([&] { return run.ChildCount() == 1 && run.ActiveView(); }));
}

// A second tab, and a first one again after the last was closed, come into
// the strip without a word from the toolkit (drawn before they were laid
// out, tabs and arrows had negative sizes).
TEST(MainWindowRoads, TabsComeIntoTheStripWithoutToolkitWarnings) {
  CTempDir dir;
  const std::string first = dir.File("first.map");
  const std::string second = dir.File("a recording with a rather long name of its own.map");
  WriteRoadRecording(first, 3);
  WriteRoadRecording(second, 3);
  CRoadRun run;
  CStderrCapture err;
  // Opened, the second while the first is shown, then again after both were closed.
  for (const std::string& path : {first, second, std::string(), second}) {
    if (path.empty()) {
      while (run.ChildCount() > 0) {
        const size_t before = run.ChildCount();
        run.Menu(*run.ActiveView(), ID_FILE_CLOSE);
        ASSERT_TRUE(run.PumpUntil([&] { return run.ChildCount() < before; }));
        run.Pump();
      }
      continue;
    }
    CSorvaleDoc* doc = run.Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle() && run.ActiveView(); }));
    run.Pump();
  }
  const std::string text = err.Stop();
  EXPECT_EQ(text.find("Gtk-"), std::string::npos) << text;
  SaveScreenshot(*run.face.Frame(), "RecordingOpenedAfterTheLastClosed");
}

// More tabs than the strip holds: it shows its arrows, still without a word
// from the toolkit.
TEST(MainWindowRoads, TabsOverflowingTheStripComeWithoutToolkitWarnings) {
  CTempDir dir;
  CRoadRun run;
  CStderrCapture err;
  for (int i = 0; i < 8; ++i) {
    const std::string path = dir.File("recording number " + std::to_string(i) + " with a long name of its own.map");
    WriteRoadRecording(path, 3);
    CSorvaleDoc* doc = run.Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle() && run.ActiveView(); }));
    run.Pump();
  }
  const std::string text = err.Stop();
  EXPECT_EQ(text.find("Gtk-"), std::string::npos) << text;
  SaveScreenshot(*run.face.Frame(), "TabStripOverflowing");
}
