// Groups and board lists of the recording model.
#include <gtest/gtest.h>

#include "platform/window/HeadlessEventLoop.h"
#include "platform/window/Window.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ContinAnalog.h"
#include "tests/recording/ModelFixture.h"

namespace {

TEST(GroupManagement, UngroupedChannelsGoEightToAGroupAndEmptyGroupsGo) {
  std::unique_ptr<CSetBoards> model = MakeTestModel({3, 60});
  // The fixture grouped its 8 channels into group 1; group 2 holds a pair.
  ASSERT_EQ(model->GetGroupCount(), 2);
  EXPECT_EQ(model->GetGroup(0)->GetSubGroupCount(), 8);
  EXPECT_FALSE(model->HasUngroupedChannels());
  CBoard* b2 = model->GetBoard(1);
  // Channels 20002 to 20010, nine in all, go to the second board without a group.
  for (int i = 2; i <= 10; ++i) b2->AddChannel(std::make_unique<CContinAnalog>(int16_t(20000 + i), b2));
  EXPECT_TRUE(model->HasUngroupedChannels());
  model->GroupUngroupedChannels();
  // Nine ungrouped channels make one group of eight and one of one, numbered after the existing
  // two, so the last is named "4".
  ASSERT_EQ(model->GetGroupCount(), 4);
  EXPECT_EQ(model->GetGroup(2)->GetSubGroupCount(), 8);
  EXPECT_EQ(model->GetGroup(3)->GetSubGroupCount(), 1);
  EXPECT_EQ(model->GetGroup(3)->m_sName, "4");
  EXPECT_EQ(model->GetHighestGroupNumber(), 4);
  AChannel* last = model->FindChannel(20010);
  EXPECT_EQ(model->FindSubGroupOf(last), model->GetGroup(3)->GetSubGroup(0));
  EXPECT_EQ(last->m_pGroup, model->GetGroup(3));
  EXPECT_TRUE(model->GetGroup(2)->HasAllSubGroupIds());
  EXPECT_TRUE(model->HasAllGroupValues());

  // A removed channel leaves its sub-group; emptied sub-groups and groups go.
  b2->RemoveChannel(b2->IndexOfChannel(20010));
  // The removed channel's sub-group stays, now empty.
  EXPECT_EQ(model->GetGroup(3)->GetSubGroup(0)->GetChannelCount(), 0);
  model->AddEmptyGroup();
  // Both the added empty group and the group whose only sub-group emptied are removed, leaving
  // three.
  model->RemoveEmptyGroups();
  EXPECT_EQ(model->GetGroupCount(), 3);
  EXPECT_EQ(model->FindChannel(20010), nullptr);
}

TEST(GroupManagement, NextGroupDisplayOptionWindowsAndEquality) {
  std::unique_ptr<CSetBoards> model = MakeTestModel({3, 60});
  CGroupChannel* second = model->GetGroup(1);
  // Values 1 and 2 are there: the counter counts down from the last value.
  EXPECT_EQ(model->NextGroup(), second);
  EXPECT_EQ(model->NextGroup(), model->GetGroup(0));
  EXPECT_EQ(model->NextGroup(), nullptr);
  second->m_bInUse = 0;
  second->m_nOption = 1;
  // A group that is out of use with option 1 is returned again, and its option is cleared to 0.
  EXPECT_EQ(model->NextGroup(), second);
  EXPECT_EQ(second->m_nOption, 0);
  EXPECT_EQ(model->IndexOfGroupValue(2), 1);
  EXPECT_FALSE(model->IsAnyGroupMarked());
  second->m_nMark = 1;
  EXPECT_TRUE(model->IsAnyGroupMarked());

  EXPECT_EQ(second->m_nCurrentSubGroup, 1);
  // Display option 1 resets the current sub-group to 0 and clears the sub-group's current flag.
  second->SetDisplayOption(1);
  EXPECT_EQ(second->m_nCurrentSubGroup, 0);
  EXPECT_EQ(second->GetSubGroup(0)->m_bCurrent, 0);

  struct CClosing : CWindow {
    explicit CClosing(IEventLoop& loop) : CWindow(loop) {}
    int closes = 0;
    void OnClose() override { ++closes; }
  };
  CHeadlessEventLoop loop;
  CClosing window(loop);
  second->m_pWindow = &window;
  // Closing calls OnClose once and clears the group's window pointer.
  model->CloseGroupWindows();
  EXPECT_EQ(window.closes, 1);
  EXPECT_EQ(second->m_pWindow, nullptr);

  EXPECT_TRUE(*model->GetGroup(0) == *model->GetGroup(0));
  EXPECT_FALSE(*model->GetGroup(0) == *second);
  EXPECT_TRUE(*model->GetBoard(0) == *model->GetBoard(0));
  EXPECT_FALSE(*model->GetBoard(0) == *model->GetBoard(1));
  EXPECT_TRUE(*model->FindChannel(10001) == *model->FindChannel(10001));
  EXPECT_FALSE(*model->FindChannel(10001) == *model->FindChannel(10002));
}

TEST(BoardManagement, LookupsOverChannelsAndTriggers) {
  std::unique_ptr<CSetBoards> model = MakeTestModel({3, 60});
  CBoard* b1 = model->GetBoard(0);
  // Board number 2 is at index 1.
  EXPECT_EQ(model->IndexOfBoard(2), 1);
  EXPECT_EQ(model->GetHighestBoardNumber(), 2);
  EXPECT_EQ(b1->GetHighestIndex(CBoard::eAnalogInput), 5);
  EXPECT_EQ(b1->GetHighestIndex(CBoard::eDigitalInput), 17);
  EXPECT_EQ(b1->GetHighestIndex(CBoard::eAnalogOutput), 0);
  EXPECT_EQ(b1->GetHighestTriggerId(), 10001);
  EXPECT_EQ(b1->FindFirstDigitalInput()->m_nNumber, 11001);
  CTrigger* trigger = b1->GetTrigger(0);
  EXPECT_EQ(b1->FindExtTriggerChannel(trigger)->m_nNumber, 10004);
  EXPECT_EQ(b1->FindTriggerWithMember(b1->FindChannel(11001)), trigger);
  EXPECT_EQ(b1->IndexOfTrigger(trigger), 0);

  // Inserting keeps the lookup by number; removing a trigger unhooks its
  // external-trigger channel and a removed member channel its trigger entry.
  b1->InsertChannel(0, std::make_unique<CContinAnalog>(int16_t(10009), b1));
  // Inserting at position 0 moves 10001 to index 1, and lookup by number follows the move.
  EXPECT_EQ(b1->IndexOfChannel(10009), 0);
  EXPECT_EQ(b1->IndexOfChannel(10001), 1);
  // Removing member channel 11001 empties entry 1 of its trigger.
  b1->RemoveChannel(b1->IndexOfChannel(11001));
  EXPECT_EQ(trigger->GetChannel(1)->m_pChannel, nullptr);
  // Removing the trigger clears the back pointer of external-trigger channel 10004.
  b1->RemoveTrigger(0);
  EXPECT_EQ(static_cast<CChanAnalExtTrigger*>(b1->FindChannel(10004))->m_pTrigger, nullptr);

  CSubGroupChannel* pair = model->GetGroup(1)->GetSubGroup(0);
  EXPECT_EQ(pair->m_sName, "Carrier,Digital 17");
  EXPECT_TRUE(pair->IsFirstAnalog());
  EXPECT_EQ(pair->GetFirstAmplitudeBy5(), 1.0f);
  pair->SetAmplitudeTimes5(2.0f);
  // SetAmplitudeTimes5(2.0) gives the first channel an amplitude of 2.0 × 5 = 10.
  EXPECT_EQ(static_cast<AChanAnalog*>(b1->FindChannel(10001))->m_fAmplitude, 10.0f);
  pair->SetCont(250.0f);
  // SetCont sets the continuous channel's segment length to 250 ms.
  EXPECT_EQ(static_cast<CContinAnalog*>(b1->FindChannel(10001))->m_fSegmentMs, 250.0f);
}

}  // namespace
