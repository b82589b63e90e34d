// The main window with a recording open: menus, summary, report window and
// a conversion run from its menu command.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/wx/MainWindowFace.h"
#include "platform/wx/WxEventLoop.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/gui/support/MenuState.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/gui/support/XCoverWindow.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

void WriteRecording(const std::string& path) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  b.Channel(Continuous(10001, "A1", 5));
  b.Channel(Digital(11001, "D1"));
  b.BoardData(1, CBoardItems().Analog(10001, {11, -22, 33}, 100).Digital(11001, 104, 1));
  b.EndMark();
  b.Save(path);
}

// Answers the save chooser with a fixed path; prompts are recorded.
class CAnsweringShell : public CMainShell {
 public:
  CAnsweringShell(CMainFrameFace& face, std::string answer) : CMainShell(face), m_answer(std::move(answer)) {}
  std::optional<std::string> ChooseFile(const std::string&, const std::string&, bool) override { return m_answer; }
  std::optional<std::string> ChooseFileFrom(const std::string&, const std::string&, bool,
                                            const std::string&) override {
    return m_answer;
  }
  int Prompt(const std::string& caption, const std::string& text, EPromptKind, int unattended) override {
    prompts.push_back(caption + ": " + text);
    return unattended;
  }
  std::vector<std::string> prompts;

 private:
  std::string m_answer;
};

// The main window with the shell that shows report lines in its report window.
struct SMainWindowRun {
  CScopedProgramHome home;
  CWxEventLoop loop;
  CSorvaleApp app{loop};
  CMainFrameFace face{app};
  CMainShell shell{face};
  CScopedShell scoped{shell};
};

}  // namespace

TEST(MainWindow, OpensRecordingConvertsToTextFromMenuAndReports) {
  CTempDir dir;
  const std::string source = dir.File("rec.map");
  const std::string output = dir.File("out.txt");
  WriteRecording(source);

  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  CAnsweringShell shell(face, output);
  CScopedShell scoped(shell);
  face.Frame()->Show();

  // Without a document: the window's own commands run.
  EXPECT_TRUE(MenuEnabled(*face.Frame(), ID_FILE_OPEN));
  EXPECT_TRUE(MenuEnabled(*face.Frame(), ID_VIEW_REPORT));
  EXPECT_TRUE(MenuEnabled(*face.Frame(), 32798));   // batch options
  EXPECT_TRUE(MenuEnabled(*face.Frame(), kShowPostProcessing));

  auto* doc = dynamic_cast<CSorvaleDoc*>(app.Documents().OpenDocumentFile(source));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(PumpUntil(loop, [&] { return doc->IsScanDone(); }));
  wxMDIChildFrame* child = face.Frame()->GetActiveChild();
  ASSERT_NE(child, nullptr);
  // The summary follows the document (title, header lines); the main window
  // names the active recording.
  EXPECT_TRUE(PumpUntil(loop, [&] { return child->GetTitle().EndsWith("/rec.map"); }, 3));
  EXPECT_TRUE(PumpUntil(loop, [&] { return face.Frame()->GetTitle() == "Sorvale Converter - " + source; }, 3))
      << face.Frame()->GetTitle();
  // The child's menu bar holds the document's commands.
  EXPECT_TRUE(MenuEnabled(*child, ID_CONVERT_TO_TEXT));
  EXPECT_FALSE(MenuEnabled(*child, 32818));  // no CED file is ever written
  SaveScreenshot(*face.Frame(), "MainFrameWithRecording");

  wxCommandEvent command(wxEVT_MENU, MenuIdOfCommand(ID_CONVERT_TO_TEXT));
  command.SetEventObject(child);
  child->GetEventHandler()->ProcessEvent(command);
  ASSERT_TRUE(PumpUntil(loop, [&] { return face.HasReport() && face.Report().List()->GetCount() > 0; }));
  EXPECT_TRUE(face.Report().IsShown());
  EXPECT_EQ(face.Report().Widget()->GetTitle(), "File creating report");
  const std::string line = face.Report().Model().GetLines().at(0);
  EXPECT_NE(line.find("out.txt"), std::string::npos) << line;

  const std::string text = ReadFileText(output);
  EXPECT_NE(text.find("-22"), std::string::npos) << text;
  EXPECT_NE(text.find("33"), std::string::npos) << text;
  EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front();
  SaveScreenshot(*face.Report().Widget(), "ReportWindow");

  // The report command hides and shows the window.
  wxCommandEvent toggle(wxEVT_MENU, MenuIdOfCommand(ID_VIEW_REPORT));
  face.Frame()->GetEventHandler()->ProcessEvent(toggle);
  EXPECT_FALSE(face.Report().IsShown());
}

TEST(MainWindow, DamagedFileFromOpenShowsMessageAndStaysUsable) {
  CTempDir dir;
  const std::string bad = dir.File("bad.map");
  std::ofstream(bad) << "not a recording";

  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  CAnsweringShell shell(face, bad);
  CScopedShell scoped(shell);
  face.Frame()->Show();

  wxCommandEvent open(wxEVT_MENU, MenuIdOfCommand(ID_FILE_OPEN));
  face.Frame()->GetEventHandler()->ProcessEvent(open);
  PumpUntil(loop, [] { return false; }, 0);
  ASSERT_FALSE(shell.prompts.empty());
  EXPECT_NE(shell.prompts.back().find("bad.map"), std::string::npos) << shell.prompts.back();
  EXPECT_EQ(face.Frame()->GetActiveChild(), nullptr);
  EXPECT_TRUE(MenuEnabled(*face.Frame(), ID_FILE_OPEN));
}

TEST(MainWindow, EveryMenuCommandHasAToolkitIdThatMapsBack) {
  for (int resource : {kMenuNoDocument, kMenuMapDocument, kMenuMpxDocument}) {
    for (const SMenu& menu : MainMenu(resource)) {
      for (const SMenuItem& item : menu.items) {
        if (item.id == 0) continue;
        const int menuId = MenuIdOfCommand(item.id);
        EXPECT_TRUE(menuId > 0 && menuId < 0x7FFF) << item.id;
        EXPECT_FALSE(menuId >= wxID_LOWEST && menuId <= wxID_HIGHEST) << item.id << " is a stock id";
        EXPECT_EQ(CommandOfMenuId(menuId), item.id);
      }
    }
  }
}

// Report lines that come one after another, the last one wider than the
// window: the newest line is shown whole, in rows no wider than the list,
// which follow the window's width.
TEST(MainWindow, ReportWindowShowsItsNewestLineWhole) {
  SMainWindowRun run;
  run.face.Frame()->Show();
  SettleGui();
  for (int i = 1; i <= 12; ++i)
    run.shell.ReportLine("(/out/a" + std::to_string(i) + ".txt)Usual text: 12:00:" + std::to_string(i));
  run.shell.ReportLine("(/data/sessions/2026-12-14/left-hemisphere/probe-a/recording-with-a-long-name-0001.map)"
                   "Text data file incomplete: the input file is corrupted: 12:00:13");
  CReportList* list = run.face.Report().List();
  ASSERT_EQ(list->GetCount(), 13u);
  EXPECT_TRUE(SaveScreenshot(*run.face.Report().Widget(), "ReportWindowNewestLine"));
  // Nothing is left to scroll: bringing the newest line into view again,
  // now that the list is laid out, moves nothing.
  wxImage shown;
  ASSERT_TRUE(CaptureWindow(*list, shown));
  list->EnsureVisible(12);
  SettleGui(20);
  wxImage again;
  ASSERT_TRUE(CaptureWindow(*list, again));
  ASSERT_EQ(shown.GetSize(), again.GetSize());
  EXPECT_TRUE(std::equal(shown.GetData(), shown.GetData() + 3 * shown.GetWidth() * shown.GetHeight(), again.GetData()));

  // Its rows hold the whole line, each narrower than the list; a narrower
  // window shows it in more rows.
  const std::string line = run.face.Report().Model().GetLines().back();
  ASSERT_GT(list->GetTextExtent(wxString::FromUTF8(line)).GetWidth(), list->GetClientSize().GetWidth());
  const auto rows = [&] {
    const wxArrayString rows = wxSplit(list->GetString(12), '\n', 0);
    std::string joined;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_LT(list->GetTextExtent(rows[i]).GetWidth(), list->GetClientSize().GetWidth()) << rows[i];
      joined += rows[i].utf8_string().substr(i == 0 ? 0 : 4);  // rows after the first are indented
    }
    EXPECT_EQ(joined, line);
    return rows.size();
  };
  const size_t wide = rows();
  EXPECT_GE(wide, 2u);
  wxFrame* window = run.face.Report().Widget();
  window->SetSize(window->GetSize().GetWidth() * 2 / 3, window->GetSize().GetHeight());
  SettleGui(20);
  EXPECT_GT(rows(), wide);
  EXPECT_TRUE(SaveScreenshot(*window, "ReportWindowNarrower"));
}

// Lines come while another window (a Save As dialog, say) covers the report
// list where they go, and one more once it closed: the list shows what it
// draws afresh (as after minimising and restoring it), the newest line too.
TEST(MainWindow, ReportLinesAddedUnderAnotherWindowAreDrawn) {
  SMainWindowRun run;
  run.face.Frame()->Show();
  SettleGui();
  const auto line = [](int i) { return "(/out/a" + std::to_string(i) + ".txt)Usual text: 12:00:0" + std::to_string(i); };
  run.shell.ReportLine(line(1));
  ASSERT_TRUE(PumpUntil(run.loop, [&] { return run.face.HasReport() && run.face.Report().IsShown(); }));
  SettleGui(20);
  CReportList* list = run.face.Report().List();
  const wxRect shown = list->GetScreenRect();
  const auto screen = [&shown] {
    wxImage picture;
    EXPECT_TRUE(CaptureScreenArea(shown.x, shown.y, shown.width, shown.height, picture));
    return picture;
  };
  const auto colourAt = [](const wxImage& picture, wxPoint at) {
    return wxColour(picture.GetRed(at.x, at.y), picture.GetGreen(at.x, at.y), picture.GetBlue(at.x, at.y));
  };

  // The cover: over the list below its first line, from a third of its width on.
  const wxColour coverColour(255, 0, 255);
  const wxPoint underCover(shown.width / 3 + 5, list->GetItemRect(0).GetBottom() + 6);
  auto cover = std::make_unique<CXCoverWindow>(
      SXRect{shown.x + underCover.x - 5, shown.y + underCover.y - 5, shown.width, shown.height}, 0xFF00FF);
  ASSERT_TRUE(cover->Shown());
  ASSERT_TRUE(SettleUntil([&] { return colourAt(screen(), underCover) == coverColour; })) << "no cover";
  for (int i = 2; i <= 4; ++i) {
    run.shell.ReportLine(line(i));
    SettleGui(3);
  }
  cover.reset();
  ASSERT_TRUE(SettleUntil([&] { return colourAt(screen(), underCover) != coverColour; })) << "the cover stays";
  run.shell.ReportLine(line(5));

  // The newest line's row comes to hold the text's colour.
  const wxRect newest = list->GetItemRect(4);
  ASSERT_TRUE(wxRect(shown.GetSize()).Contains(newest));
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
  const auto newestDrawn = [&] {
    const wxImage picture = screen();
    int textPixels = 0;
    for (int y = newest.y; y < newest.GetBottom(); ++y)
      for (int x = newest.x; x < newest.GetRight(); ++x) textPixels += colourAt(picture, wxPoint(x, y)) == text;
    return textPixels > 50;
  };
  EXPECT_TRUE(SettleUntil(newestDrawn, 5));
  SettleGui(30);  // the list scrolls again a moment after a line
  ASSERT_EQ(list->GetScreenRect(), shown);
  const wxImage after = screen();
  SaveTestImage(after, "ReportWindowAfterACoverClosed");

  // Every line is drawn as the list draws it afresh.
  int paints = 0;
  list->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
    event.Skip();
    ++paints;
  });
  list->Refresh();
  ASSERT_TRUE(SettleUntil([&] { return paints > 0; }));
  SettleGui(10);
  EXPECT_EQ(DifferingPixels(after, screen()), 0);
}

// The report window comes up beside or below the main window, never over its
// menus, and whole on the screen (of 1280x900 or more: the main window
// leaves room beside it there).
TEST(MainWindow, ReportWindowComesUpBesideTheMainWindow) {
  SMainWindowRun run;
  run.face.Frame()->SetSize(60, 40, 640, 480);
  run.face.Frame()->Show();
  SettleGui(20);
  run.shell.ReportLine("(/out/a.txt)Usual text: 12:00:01");
  ASSERT_TRUE(PumpUntil(run.loop, [&] { return run.face.HasReport() && run.face.Report().IsShown(); }));
  SettleGui(20);
  const wxRect main = run.face.Frame()->GetScreenRect();
  const wxRect report = run.face.Report().Widget()->GetScreenRect();
  EXPECT_FALSE(main.Intersects(report)) << "main " << main.x << "," << main.y << " " << main.width << "x" << main.height
                                        << ", report " << report.x << "," << report.y;
  EXPECT_TRUE(report.x > main.GetRight() || report.y > main.GetBottom());
  const wxRect screen = wxDisplay(0u).GetClientArea();
  EXPECT_TRUE(screen.Contains(report)) << report.x << "," << report.y << " " << report.width << "x" << report.height;
  wxImage picture;
  ASSERT_TRUE(CaptureScreenArea(screen.x, screen.y, screen.width, screen.height, picture));
  SaveTestImage(picture, "ReportWindowBesideTheMainWindow");
}

// Every command of the menus and toolbars is carried out but "Convert to CED
// data file": no CED file is ever written.
TEST(MainWindow, OnlyTheCedConversionIsDisabled) {
  std::set<uint32_t> unavailable;
  for (int resource : {kMenuNoDocument, kMenuMapDocument, kMenuMpxDocument}) {
    for (const SMenu& menu : MainMenu(resource))
      for (const SMenuItem& item : menu.items)
        if (item.id != 0 && !IsCommandAvailable(item.id)) unavailable.insert(item.id);
    for (uint32_t id : MainToolBar(resource))
      if (id != 0 && !IsCommandAvailable(id)) unavailable.insert(id);
  }
  EXPECT_EQ(unavailable, std::set<uint32_t>{ID_CONVERT_TO_CED});
}

TEST(MainWindow, MergingOpensModelessWithTheMainFrameDisabledUntilItCloses) {
  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  face.Frame()->Show();
  EXPECT_TRUE(MenuEnabled(*face.Frame(), kShowMerging));
  wxCommandEvent command(wxEVT_MENU, MenuIdOfCommand(kShowMerging));
  face.Frame()->GetEventHandler()->ProcessEvent(command);
  ASSERT_TRUE(face.HasMerging());
  EXPECT_FALSE(face.Frame()->IsEnabled());
  wxWindow* cancel = wxWindow::FindWindowById(wxID_CANCEL, face.MergingDialog());
  ASSERT_NE(cancel, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
  click.SetEventObject(cancel);
  cancel->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(PumpUntil(loop, [&] { return !face.HasMerging(); }));
  EXPECT_TRUE(face.Frame()->IsEnabled());
}
