#include <gtest/gtest.h>

#include <filesystem>

#include <wx/dirdlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "platform/Profile.h"
#include "platform/wx/WxShellServices.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/support/TempDir.h"
#include "ui/FolderDialog.h"
#include "ui/wx/KVResources.h"
#include "ui/wx/WxPlacedWindow.h"

namespace {

TEST(KVResources, OnePoolWithTheTablesObjects) {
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

TEST(WindowPosition, ASavedPlaceSurvivesARestart) {
  CTempDir dir;
  const std::string ini = dir.File("registry.ini");
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Segmentation results", wxPoint(60, 60), wxSize(400, 300));
  frame->Show();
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

}  // namespace
