// The display options dialog: counts read from the workspace file (80 when
// absent), written back for the five legend units on OK only, and values
// outside 1...100 refused with nothing written.

#include <gtest/gtest.h>

#include "display/DlgSpikeshowParams.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/FakeControls.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

constexpr char kSection[] = "Post Processing Defaults";

struct SParamsFixture {
  CTempDir dir;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scoped{shell};
  std::string file = dir.File("work.ini");
  CFakeControls controls;

  // The dialog shown: its counts loaded into the edits.
  std::unique_ptr<CDlgSpikeshowParams> Show() {
    auto dialog = std::make_unique<CDlgSpikeshowParams>(loop, file);
    for (uint32_t id : CDlgSpikeshowParams::kEdits) controls.texts[id] = "";
    dialog->SetExchangeControls(&controls);
    dialog->UpdateData(false);
    return dialog;
  }
  std::string Key(int unit) const {
    return GetPrivateProfileString(kSection, "DisplaySpikesCount" + std::to_string(unit), "absent", file);
  }
};

TEST(DlgSpikeshowParams, ShowsStoredCountsAnd80ForAbsentKeysAndWritesAllFiveOnOk) {
  SParamsFixture f;
  WriteFileText(f.file,
                "[Post Processing Defaults]\nDisplaySpikesCount2=15\nDisplaySpikesCount0=3\n"
                "DisplaySpikesCount7=44\nDead Time=0.5\n");
  auto dialog = f.Show();
  // Edits in the order T1, T2, T3, L, Unsorted (units 1, 2, 3, 4, 0).
  const std::vector<std::string> shown = {"80", "15", "80", "80", "3"};
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(f.controls.texts[CDlgSpikeshowParams::kEdits[i]], shown[i]) << i;

  f.controls.texts[1075] = "1";
  f.controls.texts[1078] = "100";
  dialog->ExecuteCommand(IDOK);
  EXPECT_EQ(dialog->GetResult(), IDOK);
  EXPECT_TRUE(f.shell.prompts.empty());
  const std::vector<std::string> stored = {"3", "1", "15", "80", "100"};
  for (int unit = 0; unit <= 4; ++unit) EXPECT_EQ(f.Key(unit), stored[unit]) << unit;
  // Units 5 to 8 have no edit: their keys stay as they were; other keys too.
  EXPECT_EQ(f.Key(7), "44");
  EXPECT_EQ(f.Key(5), "absent");
  EXPECT_EQ(GetPrivateProfileString(kSection, "Dead Time", "", f.file), "0.5");
  // Keys 0 to 4 are appended in that order.
  const std::string text = ReadFileText(f.file);
  EXPECT_LT(text.find("DisplaySpikesCount1=1\n"), text.find("DisplaySpikesCount3=80\n"));
  EXPECT_LT(text.find("DisplaySpikesCount3=80\n"), text.find("DisplaySpikesCount4=100\n"));

  // The values come back in a new dialog.
  auto again = f.Show();
  EXPECT_EQ(f.controls.texts[1075], "1");
  EXPECT_EQ(f.controls.texts[1078], "100");
}

TEST(DlgSpikeshowParams, RefusesCountsOutside1To100AndWritesNothing) {
  struct SCase {
    uint32_t edit;
    const char* text;
    const char* message;
  };
  for (const SCase& c : {SCase{1075, "0", "Please enter an integer between 1 and 100."},
                         SCase{1079, "101", "Please enter an integer between 1 and 100."},
                         SCase{1077, "-5", "Please enter an integer between 1 and 100."},
                         SCase{1076, "ten", "Please enter an integer."}}) {
    SCOPED_TRACE(c.text);
    SParamsFixture f;
    auto dialog = f.Show();
    f.controls.texts[c.edit] = c.text;
    dialog->ExecuteCommand(IDOK);
    EXPECT_EQ(dialog->GetResult(), 0);  // stays open
    ASSERT_EQ(f.shell.prompts.size(), 1u);
    EXPECT_EQ(f.shell.prompts[0].text, c.message);
    EXPECT_EQ(f.controls.focused, c.edit);
    EXPECT_FALSE(FileExists(f.file));
  }
}

TEST(DlgSpikeshowParams, CancelWritesNothingAndAnUnwritableFileKeepsTheDialogOpen) {
  SParamsFixture f;
  auto dialog = f.Show();
  f.controls.texts[1075] = "7";
  dialog->ExecuteCommand(IDCANCEL);
  EXPECT_EQ(dialog->GetResult(), IDCANCEL);
  EXPECT_FALSE(FileExists(f.file));

  f.file = f.dir.File("no-such-folder/work.ini");
  auto blocked = f.Show();
  blocked->ExecuteCommand(IDOK);
  EXPECT_EQ(blocked->GetResult(), 0);
  ASSERT_EQ(f.shell.prompts.size(), 1u);
  EXPECT_NE(f.shell.prompts[0].text.find("could not be written"), std::string::npos);
}

}  // namespace
