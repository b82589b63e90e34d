#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "platform/FormatText.h"
#include "platform/Profile.h"
#include "platform/ScreenSize.h"
#include "platform/wx/WxShellServices.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/gui/support/XClientWindows.h"
#include "tests/support/TempDir.h"
#include "ui/FolderDialog.h"
#include "ui/wx/KVResources.h"
#include "ui/wx/WxPlacedWindow.h"

namespace {

TEST(KVResources, OnePoolWithTheTablesObjects) {
  ReleaseGlobalResources();  // the pool an earlier test's window made
  EXPECT_EQ(GetGlobalPen(1552), nullptr);
  ASSERT_EQ(CreateGlobalResources(), 0);
  CKVResources* first = GetGlobalResources();
  EXPECT_EQ(CreateGlobalResources(), 50);
  EXPECT_EQ(GetGlobalResources(), first);

  const wxPen* erase = GetGlobalPen(1552);
  ASSERT_NE(erase, nullptr);
  EXPECT_EQ(erase->GetColour(), *wxWHITE);
  EXPECT_EQ(erase->GetWidth(), 1);
  EXPECT_EQ(erase->GetStyle(), wxPENSTYLE_SOLID);
  EXPECT_EQ(GetGlobalPen(1545), nullptr);
  EXPECT_NE(GetGlobalBrush(1545), nullptr);
  EXPECT_EQ(GetGlobalBrush(1552), nullptr);
  EXPECT_EQ(*GetGlobalColor(1537), wxColour(255, 0, 0));
  EXPECT_EQ(GetGlobalPen(1537)->GetColour(), wxColour(255, 0, 0));
  EXPECT_EQ(GetGlobalBrush(1537)->GetColour(), wxColour(255, 0, 0));
  EXPECT_EQ(*GetGlobalColor(1539), wxColour(0, 48, 255));
  const wxFont* title = GetGlobalFont(1793);
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->IsOk());
  EXPECT_EQ(title->GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(title->GetFamily(), wxFONTFAMILY_ROMAN);
  EXPECT_EQ(GetGlobalFont(2), nullptr);
  // The 6-pixel "MS Sans Serif" of titles comes out at the normal size, as the bitmap face did.
  const wxFont* label = GetGlobalFont(258);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetFractionalPointSize(),
            wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize());
  EXPECT_EQ(GetGlobalFont(1)->GetPixelSize().y, 15);
  ASSERT_NE(GetGlobalCursor(80), nullptr);
  EXPECT_TRUE(GetGlobalCursor(80)->IsOk());
  EXPECT_EQ(GetGlobalCursor(83), nullptr);

  EXPECT_EQ(ReleaseGlobalResources(), 0);
  EXPECT_EQ(GetGlobalResources(), nullptr);
  EXPECT_EQ(GetGlobalBrush(1545), nullptr);
}

// The window program's screen is its display's.
TEST(ScreenSize, IsThePrimaryDisplays) {
  const SScreenSize screen = GetScreenSize();
  int width = 0, height = 0;
  wxDisplaySize(&width, &height);
  EXPECT_GT(width, 0);
  EXPECT_EQ(screen.width, width);
  EXPECT_EQ(screen.height, height);
}

TEST(WindowPosition, ASavedPlaceSurvivesARestart) {
  CTempDir dir;
  const std::string ini = dir.File("registry.ini");
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Segmentation results", wxPoint(60, 60), wxSize(400, 300));
  // The user moves the window once it is drawn on the screen: a move made
  // while a window manager maps it gives way to the manager's own placement.
  bool drawn = false;
  frame->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    event.Skip();
    drawn = drawn || frame->GetSize() == wxSize(400, 300);
  });
  frame->Show();
  for (int i = 0; i < 500 && !drawn; ++i) SettleGui(1);
  ASSERT_TRUE(drawn);
  SettleGui();
  frame->Move(230, 170);
  SettleGui();
  SaveWindowPosition("WINDOWS", "DlgSpikesShow", *frame, ini);
  EXPECT_EQ(GetPrivateProfileString("WINDOWS", "DlgSpikesShow", "", ini), "230,170");
  frame->Destroy();
  SettleGui(2);

  // The next run makes the window at its default place, then restores it.
  auto* again = new wxFrame(nullptr, wxID_ANY, "Segmentation results", wxPoint(60, 60), wxSize(400, 300));
  again->Show();
  SettleGui();
  RestoreWindowPosition("WINDOWS", "DlgSpikesShow", *again, ini);
  SettleGui();
  EXPECT_EQ(again->GetScreenRect().GetPosition(), wxPoint(230, 170));
  EXPECT_EQ(again->GetSize(), wxSize(400, 300));

  // A place on a screen that is gone is not taken.
  WritePrivateProfileString("WINDOWS", "DlgSpikesShow", "4000,3000", ini);
  RestoreWindowPosition("WINDOWS", "DlgSpikesShow", *again, ini);
  SettleGui();
  EXPECT_EQ(again->GetScreenRect().GetPosition(), wxPoint(230, 170));
  again->Destroy();
  SettleGui(2);
}

// A stored place is asked of the window manager before the window shows,
// also the corner where a window made without a place seems to be already:
// the manager then puts it there at once and does not place it elsewhere.
TEST(WindowPosition, AStoredPlaceIsAskedOfTheManagerBeforeTheWindowShows) {
  CTempDir dir;
  const std::string ini = dir.File("registry.ini");
  for (const wxPoint place : {wxPoint(0, 0), wxPoint(140, 90)}) {
    SCOPED_TRACE(std::to_string(place.x) + "," + std::to_string(place.y));
    WritePrivateProfileString("Main Frame", "Position", std::to_string(place.x) + "," + std::to_string(place.y), ini);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Placed frame", wxDefaultPosition, wxSize(400, 300));
    RestoreWindowPosition("Main Frame", "Position", *frame, ini);
    frame->Show();
    CXClientWindows windows;
    std::optional<unsigned long> window;
    ASSERT_TRUE(SettleUntil([&] { return (window = windows.WaitForWindow(getpid(), "Placed frame", 0)).has_value(); }));
    EXPECT_TRUE(windows.AsksForItsPlace(*window));
    EXPECT_TRUE(SettleUntil([&] { return windows.FramePosition(*window) == SXPoint{place.x, place.y}; }));
    frame->Destroy();
    SettleGui(2);
  }
}

// A window moved elsewhere before it is first drawn goes back to its place,
// also once the toolkit counts the manager's frame in its size.
TEST(WindowPosition, AWindowMovedBeforeItIsDrawnComesBackWithItsFrameCountedIn) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Kept frame", wxDefaultPosition, wxSize(400, 300));
  KeepPlaceWhenShown(*frame, wxPoint(140, 90));
  frame->Show();
  // What a manager does as it maps the window: its frame around it, and a
  // place of its own.
  frame->SetSize(90, 60, 402, 325);
  EXPECT_TRUE(SettleUntil([&] { return frame->GetScreenRect().GetPosition() == wxPoint(140, 90); }, 5))
      << frame->GetScreenRect().x << "," << frame->GetScreenRect().y;
  frame->Destroy();
  SettleGui(2);
}

TEST(WxShell, FolderChooserAndPromptsAreTheToolkitsDialogs) {
  CWxShell shell;
  CScopedShell scoped(shell);
  std::vector<std::string> seen;
  shell.SetModalRunner([&](wxDialog& dialog) {
    if (auto* chooser = dynamic_cast<wxDirDialog*>(&dialog)) {
      seen.push_back("folder " + std::string(chooser->GetMessage().utf8_str()));
      return static_cast<int>(wxID_CANCEL);
    }
    if (auto* box = dynamic_cast<wxMessageDialog*>(&dialog)) {
      seen.push_back("box " + std::string(box->GetMessage().utf8_str()));
      return static_cast<int>(wxID_NO);
    }
    return static_cast<int>(wxID_CANCEL);
  });
  CTempDir dir;
  CFolderDialog chooser(kNoWindow, "Select target folder", dir.Path());
  EXPECT_EQ(chooser.DoModal(), 2);
  EXPECT_EQ(chooser.GetFolderPath(), "");
  EXPECT_EQ(shell.Prompt("Warning", "Go on with the damaged file?", EPromptKind::eYesNo, eAnswerNo), eAnswerNo);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "folder Select target folder");
  EXPECT_EQ(seen[1], "box Go on with the damaged file?");
}

// A report of a thousand lines in a box: the box keeps to the screen (its
// rows, about 60 characters wide each, fit the screen's height) and its last
// line says how many lines it leaves out.
TEST(WxShell, ABoxWithALongReportKeepsToTheScreen) {
  CWxShell shell;
  CScopedShell scoped(shell);
  std::string report;
  for (int i = 0; i < 1000; ++i)
    report += FormatText(
        "%s(/data/session/rec%03d.map)Not processed: it cannot be read as a recording: it is not a "
        "map file (no header record).",
        i ? "\n" : "", i);
  std::string shown;
  shell.SetModalRunner([&](wxDialog& dialog) {
    if (auto* box = dynamic_cast<wxMessageDialog*>(&dialog)) shown = box->GetMessage().utf8_str();
    return static_cast<int>(wxID_OK);
  });
  shell.Prompt("Post Processing", report, EPromptKind::eError, eAnswerOk);
  ASSERT_FALSE(shown.empty());
  size_t rows = 0;
  std::vector<std::string> lines;
  for (size_t start = 0; start <= shown.size();) {
    const size_t end = std::min(shown.find('\n', start), shown.size());
    lines.push_back(shown.substr(start, end - start));
    rows += std::max<size_t>(1, (end - start + 59) / 60);
    start = end + 1;
  }
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  EXPECT_LT(static_cast<int>(rows) * dc.GetCharHeight() * 5 / 4, wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[0], report.substr(0, report.find('\n')));
  EXPECT_EQ(lines.back(), FormatText("... and %zu more lines", 1001 - lines.size()));
}

}  // namespace
