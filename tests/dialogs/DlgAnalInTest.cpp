/*
 * Builds a one-board recording with continuous, level, externally triggered and digital channels
 * and loads it. It then drives the analog-input dialog on a headless event loop, checking which
 * controls each channel kind shows and the text of its settings. A second test checks how a raw
 * level is turned into volts text.
 */
#include <gtest/gtest.h>

#include "dialogs/DlgAnalIn.h"
#include "recording/Board.h"
#include "recording/ChanAnalExtTrigger.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

TEST(DlgAnalIn, ShowsEachChannelKindWithItsSettings) {
  CTempDir dir;
  CMapFileBuilder b;
  b.Header({});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 4, .analogIn = 4, .digitalIn = 16, .triggerRecords = 1});
  SChannelFields cont = Continuous(10001, "Cont");
  cont.rateKHz = 24.0f;
  cont.amplitude = 2.5f;
  cont.cont = 250.0f;
  b.Channel(cont);
  SChannelFields level = Level(10002, "Lev", 1.5f, 2.0f);
  level.level1 = 6553;
  level.level2 = 1;  // down
  b.Channel(level);
  SChannelFields trig = Level(10003, "Trig", 0.5f, 3.0f);
  trig.kind = EChannelKind::eExternalTrigger;
  trig.triggerId = 1;
  b.Channel(trig);
  b.Channel(Digital(11001, "D1"));
  b.Trigger({.id = 1, .members = {{11001, 1}}, .name = "Stim"});
  b.EndMark();
  b.Save(dir.File("rec.map"));
  SLoadedRecording recording = LoadRecording(dir.File("rec.map"));
  ASSERT_TRUE(recording.opened);
  // The reader links a triggered channel only to a trigger read before it;
  // the dialog shows whatever trigger the channel has.
  CBoard* board = recording.boards->GetBoard(0);
  auto* triggered = dynamic_cast<CChanAnalExtTrigger*>(board->FindChannel(10003));
  ASSERT_NE(triggered, nullptr);
  if (!triggered->m_pTrigger) triggered->m_pTrigger = board->FindTriggerById(1);
  ASSERT_NE(triggered->m_pTrigger, nullptr);

  CHeadlessEventLoop loop;
  CDlgAnalIn dialog(loop, recording.boards.get());
  EXPECT_EQ(dialog.GetBoardTexts(), std::vector<std::string>{"Board 1"});
  // Only the three analog channels are listed, so the digital D1 is absent.
  EXPECT_EQ(dialog.GetChannelNames(), (std::vector<std::string>{"Cont", "Lev", "Trig"}));

  // The first channel is shown at once.
  EXPECT_EQ(dialog.GetText(CDlgAnalIn::IDC_RATE), "24.000");
  EXPECT_EQ(dialog.GetText(CDlgAnalIn::IDC_AMPLITUDE), "2.500");
  EXPECT_EQ(dialog.GetText(CDlgAnalIn::IDC_VIEW), "250.000");
  // Only controls for the selected kind are shown: 109 stays hidden until a level channel is
  // selected.
  EXPECT_TRUE(dialog.IsShown(123));
  EXPECT_FALSE(dialog.IsShown(109));

  dialog.SelectChannel(1);
  EXPECT_TRUE(dialog.IsShown(109) && dialog.IsShown(120));
  EXPECT_FALSE(dialog.IsShown(121));
  EXPECT_EQ(dialog.GetCheckedDirection(), 118u);  // "&Down"
  EXPECT_EQ(dialog.GetText(CDlgAnalIn::IDC_PRE_TRIGGER), "1.500");
  EXPECT_EQ(dialog.GetText(CDlgAnalIn::IDC_POST_TRIGGER), "2.000");
  EXPECT_EQ(dialog.GetText(CDlgAnalIn::IDC_LEVEL), "1.000");  // 6553 / 6553.4

  dialog.SelectChannel(2);
  EXPECT_TRUE(dialog.IsShown(124) && dialog.IsShown(131));
  EXPECT_EQ(dialog.GetText(CDlgAnalIn::IDC_TRIG_PRE), "0.500");
  EXPECT_EQ(dialog.GetText(CDlgAnalIn::IDC_TRIGGER_NAME), "Stim");
  // A trigger member is listed as its channel name with its direction; the value 1 reads as Down
  // here, as it does for the level channel.
  EXPECT_EQ(dialog.GetTriggerMembers(), std::vector<std::string>{"D1(Down)"});
}

// Levels are divided by 6553.4 and printed to three decimals. For example, 3277 gives 0.50005,
// printed as "0.500", and -3277 prints as "-0.500"; 1 gives 0.00015, printed as "0.000".
TEST(DlgAnalIn, LevelVoltsAreRoundedAwayFromZero) {
  const std::pair<int, const char*> cases[] = {
      {6553, "1.000"}, {0, "0.000"}, {-6553, "-1.000"}, {3277, "0.500"}, {-3277, "-0.500"}, {1, "0.000"}};
  for (const auto& [level, text] : cases) EXPECT_EQ(CDlgAnalIn::LevelVolts(level), text) << level;
}
