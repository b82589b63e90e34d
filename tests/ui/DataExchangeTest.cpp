/*
 * Tests the dialog data exchange. CheckIntText and CheckRealText turn an edit's text into a number
 * or into the message of the first failed check. A CDialog's UpdateData runs DoDataExchange to
 * fill the edits from the members or to read them back, reporting only the first failure in a
 * prompt captioned with the dialog's title. CFakeControls keeps the edit texts in a map keyed by
 * control id, so a dialog can exchange without a window system.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "ui/DataExchange.h"
#include "ui/Dialog.h"

namespace {

constexpr uint32_t kSizeEdit = 1010;
constexpr uint32_t kRateEdit = 1011;

// Edits of a dialog without a window system.
class CFakeControls : public IDataExchangeControls {
 public:
  std::map<uint32_t, std::string> texts;
  uint32_t focused = 0;
  // A control exists only if the test gave it a text.
  bool HasControl(uint32_t id) const override { return texts.count(id) != 0; }
  std::string GetControlText(uint32_t id) const override { return texts.at(id); }
  void SetControlText(uint32_t id, const std::string& text) override { texts[id] = text; }
  void FocusAndSelect(uint32_t id) override { focused = id; }
};

class CSizeDialog : public CDialog {
 public:
  explicit CSizeDialog(IEventLoop& loop) : CDialog(loop, 100) { SetWindowText("Merge"); }
  int m_nSize = 150;
  double m_dRate = 24.0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    // The size must be an integer of at least 1, and the rate a real from 0.5 to 50.
    DDX_TextPositiveIntMin(pDX, kSizeEdit, "File limit by: Size (MB)", m_nSize, 1);
    DDX_TextRealRange(pDX, kRateEdit, "Rate", m_dRate, 0.5, 50.0);
  }
};

TEST(CheckIntText, FirstFailingCheckGivesItsMessage) {
  struct SCase {
    const char* text;
    // Lower bound, upper bound, and whether the positive family applies; {} leaves a bound out.
    SIntRule rule;
    const char* message;  // "" passes
  };
  // The sign check comes before the bounds: "-3" fails as not positive even though the minimum is
  // -5, and 0 counts as positive.
  const SCase cases[] = {
      {"0", {1, {}, true}, "Please enter an integer number bigger or equal to 1 for [F]."},
      {"abc", {1, {}, true}, "Please enter a valid integer number for [F]."},
      {"-3", {-5, {}, true}, "Please enter a positive integer number for [F]."},
      {"0", {-5, {}, true}, ""},
      {"9", {{}, 8, false}, "Please enter an integer number less or equal to 8 for [F]."},
      {"9", {1, 8, false}, "Please enter an integer number between 1 and 8 for [F]."},
      {"-1", {{}, {}, true}, "Please enter a positive integer number for [F]."},
  };
  for (const SCase& c : cases) {
    int value = 42;
    auto message = CheckIntText(c.text, c.rule, "F", value);
    EXPECT_EQ(message.value_or(""), c.message) << c.text;
  }
  // The plain families parse into the member before the bound fails; the positive ones keep it.
  int value = 42;
  CheckIntText("0", {1, {}, false}, "F", value);
  EXPECT_EQ(value, 0);
  value = 42;
  CheckIntText("0", {1, {}, true}, "F", value);
  EXPECT_EQ(value, 42);
}

TEST(CheckRealText, BoundsInThreeDecimals) {
  // Bounds print with three decimals, and an exponent such as 1e3 is not a valid real.
  double value = 0;
  EXPECT_EQ(CheckRealText("0.25", {0.5, {}}, "R", value).value_or(""),
            "Please enter an real number bigger or equal to 0.500 for [R].");
  EXPECT_EQ(CheckRealText("60", {0.5, 50.0}, "R", value).value_or(""),
            "Please enter an real number between 0.500 and 50.000 for [R].");
  EXPECT_EQ(CheckRealText("1e3", {}, "R", value).value_or(""), "Please enter a valid real number for [R].");
  // A passing check returns no message and writes the value.
  EXPECT_FALSE(CheckRealText("12.5", {{}, 20.0}, "R", value));
  EXPECT_DOUBLE_EQ(value, 12.5);
}

TEST(DataExchange, RoundTripsAndReportsBadInputInTheDialogsCaption) {
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CSizeDialog dialog(loop);
  CFakeControls controls;
  controls.texts = {{kSizeEdit, ""}, {kRateEdit, ""}};
  dialog.SetExchangeControls(&controls);

  // Filling the edits from the members shows 24.0 as "24".
  ASSERT_TRUE(dialog.UpdateData(false));
  EXPECT_EQ(controls.texts[kSizeEdit], "150");
  EXPECT_EQ(controls.texts[kRateEdit], "24");

  controls.texts[kSizeEdit] = "0";
  controls.texts[kRateEdit] = "99";
  // Both edits fail, but the prompt names only the size, focuses its edit and leaves m_nSize at
  // 150.
  EXPECT_FALSE(dialog.UpdateData(true));
  ASSERT_EQ(shell.prompts.size(), 1u);  // only the first failure reports
  EXPECT_EQ(shell.prompts[0].caption, "Merge");
  EXPECT_EQ(shell.prompts[0].text,
            "Please enter an integer number bigger or equal to 1 for [File limit by: Size (MB)].");
  EXPECT_EQ(shell.prompts[0].kind, EPromptKind::eError);
  EXPECT_EQ(controls.focused, kSizeEdit);
  EXPECT_EQ(dialog.m_nSize, 150);

  controls.texts[kSizeEdit] = "200";
  controls.texts[kRateEdit] = "32.5";
  EXPECT_TRUE(dialog.UpdateData(true));
  EXPECT_EQ(dialog.m_nSize, 200);
  EXPECT_DOUBLE_EQ(dialog.m_dRate, 32.5);

  // OK keeps the dialog when the exchange fails and ends it when it passes.
  controls.texts[kSizeEdit] = "abc";
  // OK runs the exchange first and keeps the dialog open when it fails.
  dialog.ExecuteCommand(IDOK);
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_EQ(shell.prompts.back().text, "Please enter a valid integer number for [File limit by: Size (MB)].");
  controls.texts[kSizeEdit] = "3";
  dialog.ExecuteCommand(IDOK);
  EXPECT_FALSE(dialog.IsWindow());
  EXPECT_EQ(dialog.GetResult(), static_cast<int>(IDOK));
}

TEST(DataExchange, MissingControlsLeaveTheMembers) {
  CHeadlessEventLoop loop;
  CSizeDialog dialog(loop);
  // With no controls set, the exchange passes and leaves every member as it was.
  EXPECT_TRUE(dialog.UpdateData(true));
  EXPECT_EQ(dialog.m_nSize, 150);
}

}  // namespace
