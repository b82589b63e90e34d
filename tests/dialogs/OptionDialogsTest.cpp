// The options, splitter and MATLAB options dialogs: values in and out, and
// bad entries refused with the toolkit's message while the old value stays.

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/MainMenus.h"
#include "dialogs/DlgMatlab.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/DlgSplitter.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "recording/SetBoards.h"
#include "tests/support/FakeControls.h"
#include "ui/DialogRunner.h"

namespace {

// A dialog shown over fake controls: the face's loading, edits typed, OK.
template <class TDialog>
struct SShown {
  // The face is loaded before the fake controls are attached; every exchange after that reads and
  // writes the `controls` maps.
  template <class... Args>
  explicit SShown(Args&&... args) : dialog(std::forward<Args>(args)...) {
    dialog.OnInitDialog();
    dialog.SetExchangeControls(&controls);
  }
  // Each listed edit starts as an empty text and each listed box as unchecked, so every control
  // has an entry. Then `UpdateData(false)` copies the dialog's values into them, which lets the
  // tests read what the dialog shows.
  void Load(std::initializer_list<uint32_t> edits, std::initializer_list<uint32_t> boxes) {
    for (uint32_t id : edits) controls.texts[id] = "";
    for (uint32_t id : boxes) controls.checks[id] = false;
    dialog.UpdateData(false);
  }
  // `dialog` is declared before `controls`, so it is constructed first. Both exist by the time the
  // constructor body hands the dialog a pointer to `controls`.
  TDialog dialog;
  CFakeControls controls;
};

// Members are built in declaration order, and that order matters: `documents` needs `loop`, and
// `frame` needs both. `scoped` installs `shell` for the test's lifetime, and the tests read
// `shell.prompts` to see each message a dialog shows.
class DialogTest : public ::testing::Test {
 protected:
  CHeadlessEventLoop loop;
  CDocManager documents{loop};
  CMainFrame frame{loop, documents};
  CScriptedShell shell;
  CScopedShell scoped{shell};
};

// The options dialog's check boxes. `Load` seeds each one unchecked before the dialog fills them.
constexpr std::initializer_list<uint32_t> kOptionBoxes = {
    CDlgOptions::IDC_DATE,          CDlgOptions::IDC_FIRST_TIMESTAMP, CDlgOptions::IDC_CHANNEL_NUMBER,
    CDlgOptions::IDC_CHANNEL_MODE,  CDlgOptions::IDC_SAMPLING_RATE,   CDlgOptions::IDC_DELETE_BINARY,
    CDlgOptions::IDC_MATLAB_COMPATIBLE};

// Each case fits strobe = board*10000 + 2000 + port. For example, 32005 gives board 3 and port 5,
// and 12000 gives board 1 and port 0. The dialog must split the number this way when showing it
// and join it the same way on OK.
TEST_F(DialogTest, OptionsShowTheStrobePortAsBoardAndPortAndWriteItBack) {
  struct SCase {
    int strobe;
    int board, port;
  };
  for (const SCase& c : {SCase{32005, 3, 5}, SCase{12000, 1, 0}, SCase{22015, 2, 15}}) {
    SProgramSettings options;
    options.m_nStrobeEvent = c.strobe;
    SShown<CDlgOptions> shown(frame, options);
    shown.Load({CDlgOptions::IDC_BOARD, CDlgOptions::IDC_PORT}, kOptionBoxes);
    EXPECT_EQ(shown.controls.texts[CDlgOptions::IDC_BOARD], std::to_string(c.board)) << c.strobe;
    EXPECT_EQ(shown.controls.texts[CDlgOptions::IDC_PORT], std::to_string(c.port)) << c.strobe;
    // The same board and port typed into a dialog that showed another port.
    options.m_nStrobeEvent = 0;
    // The second dialog starts from strobe 0. If OK gives back `c.strobe`, it came from the typed
    // board and port, not from the value it was opened with.
    SShown<CDlgOptions> typed(frame, options);
    typed.Load({CDlgOptions::IDC_BOARD, CDlgOptions::IDC_PORT}, kOptionBoxes);
    // Replacing the whole text map puts the first dialog's board and port into the second dialog's
    // edits.
    typed.controls.texts = shown.controls.texts;
    typed.dialog.ExecuteCommand(IDOK);
    EXPECT_EQ(typed.dialog.GetResult(), static_cast<int>(IDOK));
    EXPECT_EQ(typed.dialog.GetSettings().m_nStrobeEvent, c.strobe);
  }
}

TEST_F(DialogTest, OptionsCopyTheCheckBoxesToTheFrameOnOkOnly) {
  // Each starting value is the opposite of what the runner types, so a copy on OK shows up as a
  // change.
  frame.m_settings.exports.matlabCompatibleText = 0;
  frame.m_settings.m_bMatrixDate = 1;
  frame.m_settings.m_bDeleteBinaryMatrix = 0;
  // The same edits through the frame's menu command, ended with Cancel and then with OK.
  for (uint32_t end : {IDCANCEL, IDOK}) {
    // The frame's command shows `CDlgOptions` through this runner, which does the edits and ends
    // with `end`. The frame itself then decides whether to copy the results.
    RegisterDialogRunner(typeid(CDlgOptions), [end](CDialog& dialog) {
      CFakeControls controls;
      dialog.SetExchangeControls(&controls);
      for (uint32_t id : {CDlgOptions::IDC_BOARD, CDlgOptions::IDC_PORT}) controls.texts[id] = "";
      for (uint32_t id : kOptionBoxes) controls.checks[id] = false;
      dialog.UpdateData(false);
      // The frame's `m_bMatrixDate` of 1 reaches the dialog as a checked date box.
      EXPECT_TRUE(controls.checks[CDlgOptions::IDC_DATE]);
      controls.checks[CDlgOptions::IDC_DATE] = false;
      controls.checks[CDlgOptions::IDC_DELETE_BINARY] = true;
      controls.checks[CDlgOptions::IDC_MATLAB_COMPATIBLE] = true;
      controls.texts[CDlgOptions::IDC_BOARD] = "2";
      controls.texts[CDlgOptions::IDC_PORT] = "7";
      dialog.ExecuteCommand(end);
      // The controls are detached before the local `CFakeControls` goes out of scope at the end of
      // the runner.
      dialog.SetExchangeControls(nullptr);
    });
    EXPECT_TRUE(frame.ExecuteCommand(ID_CREATE_OPTIONS));
    // The runner is unregistered so the next pass can register one with the other `end`.
    UnregisterDialogRunner(typeid(CDlgOptions));
  }
  // Only OK changed the frame's settings.
  EXPECT_EQ(frame.m_settings.m_bMatrixDate, 0);
  EXPECT_FALSE(frame.GetMatrixTextOptions().m_bMatrixDate);
  EXPECT_TRUE(frame.IsDeleteBinaryMatrix());
  EXPECT_EQ(frame.m_settings.exports.matlabCompatibleText, 1);
  // The typed board 2 and port 7 join to 2*10000 + 2000 + 7 = 22007.
  EXPECT_EQ(frame.GetStrobeEvent(), 22007);
}

TEST_F(DialogTest, OptionsCancelChangesNothing) {
  SShown<CDlgOptions> shown(frame, SProgramSettings{});
  shown.Load({CDlgOptions::IDC_BOARD, CDlgOptions::IDC_PORT}, kOptionBoxes);
  shown.controls.checks[CDlgOptions::IDC_DATE] = false;
  shown.controls.texts[CDlgOptions::IDC_PORT] = "7";
  shown.dialog.ExecuteCommand(IDCANCEL);
  EXPECT_TRUE(shown.dialog.GetSettings().m_bMatrixDate);
  // Cancel leaves the dialog's settings at their defaults: date on, and strobe 12000, which is
  // board 1 and port 0.
  EXPECT_EQ(shown.dialog.GetSettings().m_nStrobeEvent, 12000);
}

// Each row: the dialog, the edit, what is typed, the message (empty:
// accepted) and the member's value afterwards.
struct SEditCase {
  // An empty `message` marks a row whose entry is accepted.
  const char* typed;
  const char* message;
  long long after;
};

TEST_F(DialogTest, SplitterLimitsAreCheckedAndARefusedValueIsKept) {
  const std::pair<uint32_t, SEditCase> cases[] = {
      {CDlgSplitter::IDC_SIZE, {"4001", "Please enter an integer between 0 and 4000.", 4}},
      {CDlgSplitter::IDC_SIZE, {"-1", "Please enter a positive integer.", 4}},
      {CDlgSplitter::IDC_SIZE, {"12MB", "Please enter a positive integer.", 4}},
      {CDlgSplitter::IDC_SIZE, {"0", "", 0}},
      {CDlgSplitter::IDC_SIZE, {"4000", "", 4000}},
      {CDlgSplitter::IDC_TIME, {"601", "Please enter an integer between 0 and 600.", 4}},
      {CDlgSplitter::IDC_TIME, {"0", "", 0}},
      {CDlgSplitter::IDC_TIME, {"99999999999", "Please enter a positive integer.", 4}},
  };
  for (const auto& [id, c] : cases) {
    SCOPED_TRACE(std::string(c.typed));
    shell.prompts.clear();
    CDlgSplitterData data;
    // The dialog's initialisation replaces this 99: the size edit shows "4", and a refused entry
    // leaves 4 behind.
    data.m_uSizeMB = 99;  // initialisation sets the defaults
    SShown<CDlgSplitter> shown(frame, data);
    shown.Load({CDlgSplitter::IDC_SIZE, CDlgSplitter::IDC_TIME},
               {CDlgSplitter::IDC_MAP_FILES, CDlgSplitter::IDC_PLEXON_FILES, CDlgSplitter::IDC_CED_FILES});
    EXPECT_EQ(shown.controls.texts[CDlgSplitter::IDC_SIZE], "4");
    EXPECT_TRUE(shown.controls.checks[CDlgSplitter::IDC_MAP_FILES]);
    EXPECT_FALSE(shown.controls.checks[CDlgSplitter::IDC_PLEXON_FILES]);
    shown.controls.texts[id] = c.typed;
    // Checking Plexon files is part of every attempt, but it is asserted to reach `data` only when
    // OK is accepted.
    shown.controls.checks[CDlgSplitter::IDC_PLEXON_FILES] = true;
    shown.dialog.ExecuteCommand(IDOK);
    // `data` is read after OK, so the dialog writes through to the caller's object.
    const uint32_t value = id == CDlgSplitter::IDC_SIZE ? data.m_uSizeMB : data.m_uTimeMinutes;
    EXPECT_EQ(value, c.after);
    // A refused entry shows exactly one prompt captioned "Splitter", keeps the dialog open and
    // moves focus to that edit. "12MB" and an 11-digit number get the non-number message rather
    // than the range message.
    if (*c.message) {
      ASSERT_EQ(shell.prompts.size(), 1u);
      EXPECT_EQ(shell.prompts[0].text, c.message);
      EXPECT_EQ(shell.prompts[0].caption, "Splitter");
      EXPECT_TRUE(shown.dialog.IsWindow());
      EXPECT_EQ(shown.controls.focused, id);
    } else {
      EXPECT_TRUE(shell.prompts.empty());
      EXPECT_EQ(shown.dialog.GetResult(), static_cast<int>(IDOK));
      EXPECT_EQ(data.m_bPlexonFiles, 1);
    }
  }
}

// Both ends, 100 and 2000000, are accepted. Anything outside them, or anything that is not a
// number, leaves `minGapSize` at 5000.
TEST_F(DialogTest, MatlabOptionsMinimalGapRangeAndRoundTrip) {
  CSetBoards boards;
  const SEditCase cases[] = {
      {"99", "Please enter an integer between 100 and 2000000.", 5000},
      {"2000001", "Please enter an integer between 100 and 2000000.", 5000},
      {"abc", "Please enter an integer.", 5000},
      {"100", "", 100},
      {"2000000", "", 2000000},
  };
  for (const SEditCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed));
    shell.prompts.clear();
    SExportOptions options;
    options.minGapSize = 5000;
    SShown<CDlgMatlab> shown(frame, &boards, options);
    shown.Load({CDlgMatlab::IDC_MIN_GAP}, {CDlgMatlab::IDC_ALIGN, CDlgMatlab::IDC_AS_IS, CDlgMatlab::IDC_SEQUENTIAL,
                                            CDlgMatlab::IDC_TOGETHER, CDlgMatlab::IDC_PAD_SEGMENTS,
                                            CDlgMatlab::IDC_GAP_TABLE, CDlgMatlab::IDC_STRUCT});
    shown.controls.texts[CDlgMatlab::IDC_MIN_GAP] = c.typed;
    shown.dialog.ExecuteCommand(IDOK);
    // `options` is changed in place, so the dialog writes into the caller's object.
    EXPECT_EQ(options.minGapSize, c.after);
    if (*c.message) {
      ASSERT_EQ(shell.prompts.size(), 1u);
      EXPECT_EQ(shell.prompts[0].text, c.message);
      EXPECT_TRUE(shown.dialog.IsWindow());
    } else {
      EXPECT_EQ(shown.dialog.GetResult(), static_cast<int>(IDOK));
    }
  }
}

TEST_F(DialogTest, MatlabOptionsReachTheBoardSetAndTheProgramsOptions) {
  CSetBoards boards;
  boards.m_bPerChannelExportWindow = 1;
  boards.m_bSecondOption = 0;
  SExportOptions options;
  options.padSegmentsWithoutZero = 1;
  options.spkWithGapsList = 0;
  options.minGapSize = 10000;
  options.variablesInStruct = 1;
  auto show = [&] {
    // The dialog holds a pointer to its own `controls`, so each `SShown` stays on the heap and is
    // never moved.
    auto shown = std::make_unique<SShown<CDlgMatlab>>(frame, &boards, options);
    shown->Load({CDlgMatlab::IDC_MIN_GAP}, {CDlgMatlab::IDC_ALIGN, CDlgMatlab::IDC_AS_IS, CDlgMatlab::IDC_SEQUENTIAL,
                                             CDlgMatlab::IDC_TOGETHER, CDlgMatlab::IDC_PAD_SEGMENTS,
                                             CDlgMatlab::IDC_GAP_TABLE, CDlgMatlab::IDC_STRUCT});
    return shown;
  };
  // Unchanged: the same values come back.
  auto same = show();
  // Per-channel export 1 shows as "as is" checked, and second option 0 shows as "sequential"
  // checked.
  EXPECT_TRUE(same->controls.checks[CDlgMatlab::IDC_AS_IS]);
  EXPECT_TRUE(same->controls.checks[CDlgMatlab::IDC_SEQUENTIAL]);
  EXPECT_EQ(same->controls.texts[CDlgMatlab::IDC_MIN_GAP], "10000");
  same->dialog.ExecuteCommand(IDOK);
  EXPECT_EQ(boards.m_bPerChannelExportWindow, 1);
  EXPECT_EQ(boards.m_bSecondOption, 0);
  EXPECT_EQ(std::tuple(options.padSegmentsWithoutZero, options.spkWithGapsList, options.minGapSize,
                       options.variablesInStruct),
            std::tuple(1, 0, 10000, 1));
  // Changed: "Align" and "together", the gap table, no struct.
  auto changed = show();
  changed->controls.checks[CDlgMatlab::IDC_AS_IS] = false;
  changed->controls.checks[CDlgMatlab::IDC_ALIGN] = true;
  changed->controls.checks[CDlgMatlab::IDC_SEQUENTIAL] = false;
  changed->controls.checks[CDlgMatlab::IDC_TOGETHER] = true;
  changed->controls.checks[CDlgMatlab::IDC_GAP_TABLE] = true;
  changed->controls.checks[CDlgMatlab::IDC_STRUCT] = false;
  changed->controls.texts[CDlgMatlab::IDC_MIN_GAP] = "250";
  changed->dialog.ExecuteCommand(IDOK);
  // "Align" turns the per-channel flag to 0 and "together" turns the second option to 1. The gap
  // table box sets `spkWithGapsList`, and clearing the struct box clears `variablesInStruct`.
  EXPECT_EQ(boards.m_bPerChannelExportWindow, 0);
  EXPECT_EQ(boards.m_bSecondOption, 1);
  EXPECT_EQ(std::tuple(options.padSegmentsWithoutZero, options.spkWithGapsList, options.minGapSize,
                       options.variablesInStruct),
            std::tuple(1, 1, 250, 0));
  // Closing without OK changes nothing.
  auto closed = show();
  closed->controls.texts[CDlgMatlab::IDC_MIN_GAP] = "777";
  // `WM_CLOSE` ends the dialog without the OK exchange. `minGapSize` keeps the 250 stored by the
  // previous dialog, since all three dialogs share `options`.
  closed->dialog.SendMessage(WM_CLOSE);
  EXPECT_EQ(options.minGapSize, 250);
}

}  // namespace
