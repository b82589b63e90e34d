/*
 * Builds a fixed two-board model for recording tests and compares two such models field by field.
 * MakeTestModel fills board 1 with analog channels of several kinds, two digital channels, a
 * trigger and ports. Board 2 gets one analog channel, and the channels are then put into two
 * groups. Ports and one digital status depend on the given map format and app version.
 * ExpectSameModel walks the boards, then the groups. It checks that each reference in the actual
 * model, such as a trigger member, a trigger or a sub-group channel, points into that model rather
 * than the expected one.
 */
#include "tests/recording/ModelFixture.h"

#include <gtest/gtest.h>

#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/Group.h"
#include "recording/WindowDisc.h"

namespace {

// Sets every board field that ExpectSameBoard compares, gives ownership to set, and returns a
// pointer that stays valid while set holds the board.
CBoard* AddBoard(CSetBoards& set, int16_t number, int mapFormat) {
  auto board = std::make_unique<CBoard>("DAP5200a", number, 1.0f);
  board->SetOwner(&set);
  board->m_nMapFormat = mapFormat;
  board->m_fDapTime = 1.25f;
  board->m_nBoardValues = {number, 7, -3};
  board->m_fBoardValue4 = 800.0f;
  board->m_nBoardFlag = 1;
  board->m_fDefaultValues = {5.0f, 10.0f, 1000.0f, 1.5f, 2.0f};
  board->m_nDefaultInt1 = -4;
  board->m_nDefaultInt2 = static_cast<int16_t>(0xE667);
  board->m_nRms1 = 3;
  board->m_fRms2 = 1.25f;
  board->m_fRms4 = 2.5f;
  set.m_aBoards.push_back(std::move(board));
  return set.m_aBoards.back().get();
}

template <class T, class... A>
T* Add(CBoard* board, int16_t number, const std::string& name, float rate, A... args) {
  // Constructs T from number, board and any extra arguments, hands it to the board, and casts the
  // returned base pointer back to T. Rate and export rate are set equal. The spike colour is 100
  // plus the number's last two digits, so 10003 gives 103; d17 later overrides its own.
  auto* channel = static_cast<T*>(board->AddChannel(std::make_unique<T>(number, board, args...)));
  channel->m_sName = name;
  channel->m_fRate = channel->m_fExportRate = rate;
  channel->m_nSpikeColor = 100 + number % 100;
  return channel;
}

void SetAnalog(AChanAnalog* c, float amplitude, uint16_t itemLength) {
  c->m_fAmplitude = amplitude;
  c->m_uItemLength = itemLength;
}

void Ports(CBoard* board, const SModelVersion& v) {
  // Below MapFormat 4 a board has a port per 16 digital lines; from 4 the
  // ports and their codes come from the records.
  const int count = v.mapFormat >= 4 ? 3 : (board->m_nDigIn + 15) / 16;
  board->m_aPorts.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    CPort& port = board->m_aPorts[size_t(i)];
    port.SetIndex(board, i);
    port.m_sName = "Port " + std::string(1, char('A' + i));
    // Status is -1 at MapFormat 1 and 5 plus the index otherwise.
    port.m_nStatus = v.mapFormat == 1 ? -1 : 5 + i;
    if (v.mapFormat >= 4) {
      // Codes combine board and port: board 1, port 2 gives 10000 + 2000 + 20 = 12020.
      port.m_nCode = board->m_nBoardNumber * 10000 + 2000 + 10 * i;
      port.m_fRate = 1.0f + static_cast<float>(i);
    }
  }
}

}  // namespace

std::unique_ptr<CSetBoards> MakeTestModel(const SModelVersion& v) {
  auto set = std::make_unique<CSetBoards>();
  set->SetAppVersion(v.appVersion);
  set->m_placement.values = {2, 1, -1, -1, -4, -4, 10, 20, 600, 400};
  set->m_bPlacementInvalid = 0;

  CBoard* b1 = AddBoard(*set, 1, v.mapFormat);
  b1->SetChannelCounts(5, 0, 20, 0);
  // The external-trigger channel looks this trigger up by id 10001, and it later gets two members.
  b1->AddTrigger(std::make_unique<CTrigger>(b1, "Trg A", int16_t(10001)));

  auto* carrier = Add<CContinAnalog>(b1, 10001, "Carrier", 20.0f);
  SetAnalog(carrier, 5.0f, 42);
  carrier->m_fSegmentMs = 1000.0f;
  carrier->m_fGain = 2.5f;
  carrier->m_nInterleave = 1;
  carrier->m_uPartner = 10002;
  auto* partner = Add<CContinAnalog>(b1, 10002, "Partner", 20.0f);
  SetAnalog(partner, 10.0f, 22);
  partner->m_fSegmentMs = 500.0f;
  partner->m_nAutoScale = 1;
  partner->m_uPairing = 7;

  auto* level = Add<CChannelLevel>(b1, 10003, "Level", 40.0f);
  SetAnalog(level, 5.0f, 70);
  level->m_fPreWindow = 0.5f;
  level->m_fPostWindow = 1.2f;
  level->m_nLevel = -300;
  level->m_nLevelMode = 2;
  level->m_bRms = 1;
  level->m_fGain = 1.5f;

  auto* ext = Add<CChanAnalExtTrigger>(b1, 10004, "External", 40.0f);
  SetAnalog(ext, 7.5f, 42);
  ext->m_fPreWindow = 0.25f;
  ext->m_fPostWindow = 0.75f;
  ext->m_pTrigger = b1->FindTriggerById(10001);

  auto* disc = Add<CWindowDisc>(b1, 10005, "Discriminator", 20.0f);
  SetAnalog(disc, 5.0f, 30);
  disc->m_fPreWindow = 0.5f;
  disc->m_fPostWindow = 0.5f;
  disc->m_nLevel = 120;
  disc->m_nLevelMode = -1;
  disc->m_nAutoScale = 1;
  disc->m_nX0 = {3, -4};
  disc->m_nY1 = {10, 20, -30};
  disc->m_nY2 = {-1, -2, 3};
  disc->m_uWindowFlags = {1, 0, 65535};

  auto* d1 = Add<CChanDigital>(b1, 11001, "Digital 1", 1.0f);
  d1->m_fDuration = 1000.0f;
  d1->m_nSaveTrigger = -2;
  // d1's status depends on the version: 9 from app version 53 or MapFormat 4 on, 0 otherwise.
  d1->m_uStatus = v.appVersion >= 53 || v.mapFormat >= 4 ? 9 : 0;
  auto* d17 = Add<CChanDigital>(b1, 11017, "Digital 17", 2.0f);
  d17->m_fDuration = 250.5f;
  d17->m_nSpikeColor = 125;

  // ExpectSameBoard compares member modes 1 and 2 along with each member's channel number and
  // board.
  b1->GetTrigger(0)->AddMember(level, level->m_nNumber, 1);
  b1->GetTrigger(0)->AddMember(d1, d1->m_nNumber, 2);
  Ports(b1, v);
  // Below MapFormat 4 the ports get no rate in Ports, so board 1's first two ports take the
  // digital channels' rates. This needs m_nDigIn to give board 1 at least two ports.
  if (v.mapFormat < 4) {
    b1->m_aPorts[0].m_fRate = d1->m_fRate;
    b1->m_aPorts[1].m_fRate = d17->m_fRate;
  }

  CBoard* b2 = AddBoard(*set, 2, v.mapFormat);
  b2->m_sTypeName = "DAP5400";
  b2->SetChannelCounts(1, 0, 0, 0);
  // The channel number 20001 starts with board 2's number, which ExpectSameModel uses to find the
  // owning board.
  auto* other = Add<CContinAnalog>(b2, 20001, "Board 2", 25.0f);
  SetAnalog(other, 5.0f, 102);
  other->m_fSegmentMs = 1000.0f;
  Ports(b2, v);

  // m_fBoardRate, which ExpectSameBoard compares, is computed here after each board's channels and
  // ports are in place.
  for (const auto& board : set->m_aBoards) board->ComputeBoardRate();

  // Group 1: every channel in a sub-group of its own; group 2: one sub-group
  // of two channels, the current one.
  set->GroupUngroupedChannels();
  CGroupChannel* all = set->GetGroup(0);
  all->m_sName = "All_Channels";
  all->m_placement.values = {2, 3, 0, 0, -8, -8, 1, 2, 300, 200};
  all->m_location = {0.25f, 0.25f, 0.75f, 0.5f};
  CGroupChannel* pair = set->AddEmptyGroup();
  pair->m_nOption = 0;
  auto sub = std::make_unique<CSubGroupChannel>(int16_t(1), pair);
  sub->m_nValue = 4;
  sub->m_location = {0.125f, 0.0f, 1.0f, 0.5f};
  sub->m_bCurrent = 1;
  pair->m_nCurrentSubGroup = 1;
  // carrier and d17 are listed again here after the one-channel sub-groups of group 1. This
  // sub-group is the one that lists them last.
  sub->AddChannel(carrier);
  sub->AddChannel(d17);
  sub->BuildName();
  pair->AddSubGroup(std::move(sub));
  return set;
}

namespace {

// Compares the fields that every channel has, then the fields of each kind the expected channel
// has, found with dynamic_cast. A trigger is compared by id, and the actual trigger must belong to
// the actual channel's board.
void ExpectSameChannel(const AChannel& e, const AChannel& a) {
  SCOPED_TRACE("channel " + std::to_string(e.m_nNumber));
  EXPECT_STREQ(e.GetKindName(), a.GetKindName());
  EXPECT_EQ(e.m_nAnalog, a.m_nAnalog);
  EXPECT_EQ(e.m_nInput, a.m_nInput);
  EXPECT_EQ(e.m_sName, a.m_sName);
  EXPECT_EQ(e.m_fRate, a.m_fRate);
  EXPECT_EQ(e.m_fExportRate, a.m_fExportRate);
  EXPECT_EQ(e.m_nSpikeColor, a.m_nSpikeColor);
  EXPECT_EQ(e.GetItemLength(), a.GetItemLength());
  // The sub-group that listed the channel last.
  ASSERT_EQ(e.m_pSubGroup != nullptr, a.m_pSubGroup != nullptr);
  if (e.m_pSubGroup) {
    EXPECT_EQ(e.m_pSubGroup->m_nId, a.m_pSubGroup->m_nId);
    EXPECT_EQ(e.m_pGroup->m_nNumber, a.m_pGroup->m_nNumber);
  }
  if (const auto* ea = dynamic_cast<const AChanAnalog*>(&e)) {
    const auto* aa = dynamic_cast<const AChanAnalog*>(&a);
    ASSERT_TRUE(aa);
    EXPECT_EQ(ea->m_nMode, aa->m_nMode);
    EXPECT_EQ(ea->m_fAmplitude, aa->m_fAmplitude);
    EXPECT_EQ(ea->m_uItemLength, aa->m_uItemLength);
    EXPECT_EQ(ea->m_uPairing, aa->m_uPairing);
    EXPECT_EQ(ea->m_nAutoScale, aa->m_nAutoScale);
  }
  if (const auto* es = dynamic_cast<const AChannelSpike*>(&e)) {
    const auto* as = dynamic_cast<const AChannelSpike*>(&a);
    EXPECT_EQ(es->m_fPreWindow, as->m_fPreWindow);
    EXPECT_EQ(es->m_fPostWindow, as->m_fPostWindow);
  }
  if (const auto* ec = dynamic_cast<const CContinAnalog*>(&e)) {
    const auto* ac = dynamic_cast<const CContinAnalog*>(&a);
    EXPECT_EQ(ec->m_fGain, ac->m_fGain);
    EXPECT_EQ(ec->m_fSegmentMs, ac->m_fSegmentMs);
    EXPECT_EQ(ec->m_nInterleave, ac->m_nInterleave);
    EXPECT_EQ(ec->m_uPartner, ac->m_uPartner);
  }
  if (const auto* el = dynamic_cast<const CChannelLevel*>(&e)) {
    const auto* al = dynamic_cast<const CChannelLevel*>(&a);
    EXPECT_EQ(el->m_fGain, al->m_fGain);
    EXPECT_EQ(el->m_nLevel, al->m_nLevel);
    EXPECT_EQ(el->m_nLevelMode, al->m_nLevelMode);
    EXPECT_EQ(el->m_bRms, al->m_bRms);
  }
  if (const auto* ex = dynamic_cast<const CChanAnalExtTrigger*>(&e)) {
    const auto* ax = dynamic_cast<const CChanAnalExtTrigger*>(&a);
    ASSERT_EQ(ex->m_pTrigger != nullptr, ax->m_pTrigger != nullptr);
    if (ex->m_pTrigger) {
      EXPECT_EQ(ex->m_pTrigger->m_nId, ax->m_pTrigger->m_nId);
      EXPECT_EQ(ax->m_pTrigger->m_pBoard, a.GetBoard());
    }
  }
  if (const auto* ew = dynamic_cast<const CWindowDisc*>(&e)) {
    const auto* aw = dynamic_cast<const CWindowDisc*>(&a);
    EXPECT_EQ(ew->m_nLevel, aw->m_nLevel);
    EXPECT_EQ(ew->m_nLevelMode, aw->m_nLevelMode);
    EXPECT_EQ(ew->m_bRms, aw->m_bRms);
    EXPECT_EQ(ew->m_nX0, aw->m_nX0);
    EXPECT_EQ(ew->m_nY1, aw->m_nY1);
    EXPECT_EQ(ew->m_nY2, aw->m_nY2);
    EXPECT_EQ(ew->m_uWindowFlags, aw->m_uWindowFlags);
  }
  if (const auto* ed = dynamic_cast<const CChanDigital*>(&e)) {
    const auto* ad = dynamic_cast<const CChanDigital*>(&a);
    ASSERT_TRUE(ad);
    EXPECT_EQ(ed->m_fDuration, ad->m_fDuration);
    EXPECT_EQ(ed->m_nSaveTrigger, ad->m_nSaveTrigger);
    EXPECT_EQ(ed->m_uStatus, ad->m_uStatus);
  }
}

// Channels are matched by number through FindChannel, so their order in the two boards may differ.
// Triggers and their members are matched by index. Board flag, board values and ports are compared
// only for ECompare::eWhole.
void ExpectSameBoard(const CBoard& e, const CBoard& a, ECompare what) {
  SCOPED_TRACE("board " + std::to_string(e.m_nBoardNumber));
  EXPECT_EQ(e.m_nBoardNumber, a.m_nBoardNumber);
  EXPECT_EQ(e.m_sTypeName, a.m_sTypeName);
  EXPECT_EQ(e.m_nMapFormat, a.m_nMapFormat);
  EXPECT_EQ(e.m_nAnIn, a.m_nAnIn);
  EXPECT_EQ(e.m_nAnOut, a.m_nAnOut);
  EXPECT_EQ(e.m_nDigIn, a.m_nDigIn);
  EXPECT_EQ(e.m_nDigOut, a.m_nDigOut);
  EXPECT_EQ(e.m_fDefaultValues, a.m_fDefaultValues);
  EXPECT_EQ(e.m_nDefaultInt1, a.m_nDefaultInt1);
  EXPECT_EQ(e.m_nDefaultInt2, a.m_nDefaultInt2);
  EXPECT_EQ(e.m_nRms1, a.m_nRms1);
  EXPECT_EQ(e.m_fRms2, a.m_fRms2);
  EXPECT_EQ(e.m_fRms4, a.m_fRms4);
  EXPECT_EQ(e.m_fDapTime, a.m_fDapTime);
  EXPECT_EQ(e.m_fBoardRate, a.m_fBoardRate);
  if (what == ECompare::eWhole) {
    EXPECT_EQ(e.m_nBoardFlag, a.m_nBoardFlag);
    EXPECT_EQ(e.m_nBoardValues, a.m_nBoardValues);
    EXPECT_EQ(e.m_fBoardValue4, a.m_fBoardValue4);
    ASSERT_EQ(e.GetPortCount(), a.GetPortCount());
    for (int i = 0; i < e.GetPortCount(); ++i) {
      const CPort& ep = e.m_aPorts[size_t(i)];
      const CPort& ap = a.m_aPorts[size_t(i)];
      EXPECT_EQ(ep.m_nCode, ap.m_nCode) << "port " << i;
      EXPECT_EQ(ep.m_sName, ap.m_sName) << "port " << i;
      EXPECT_EQ(ep.m_fRate, ap.m_fRate) << "port " << i;
      EXPECT_EQ(ep.m_nStatus, ap.m_nStatus) << "port " << i;
    }
  }
  ASSERT_EQ(e.GetChannelCount(), a.GetChannelCount());
  for (const auto& channel : e.m_aChannels) {
    const AChannel* other = a.FindChannel(channel->m_nNumber);
    ASSERT_TRUE(other) << channel->m_nNumber;
    ExpectSameChannel(*channel, *other);
  }
  ASSERT_EQ(e.GetTriggerCount(), a.GetTriggerCount());
  for (int i = 0; i < e.GetTriggerCount(); ++i) {
    const CTrigger* et = e.GetTrigger(i);
    const CTrigger* at = a.GetTrigger(i);
    EXPECT_EQ(et->m_nId, at->m_nId);
    EXPECT_EQ(et->m_sName, at->m_sName);
    ASSERT_EQ(et->GetChannelCount(), at->GetChannelCount());
    for (int m = 0; m < et->GetChannelCount(); ++m) {
      EXPECT_EQ(et->GetChannel(m)->m_nMode, at->GetChannel(m)->m_nMode);
      ASSERT_TRUE(at->GetChannel(m)->m_pChannel);
      EXPECT_EQ(et->GetChannel(m)->m_pChannel->m_nNumber, at->GetChannel(m)->m_pChannel->m_nNumber);
      // The member must point to a channel of the actual board, not one from the expected model.
      EXPECT_EQ(at->GetChannel(m)->m_pChannel->GetBoard(), &a);
    }
  }
}

}  // namespace

// Only three placement values are compared, both for the set and for each group.
void ExpectSameModel(const CSetBoards& e, const CSetBoards& a, ECompare what) {
  EXPECT_EQ(e.GetAppVersion(), a.GetAppVersion());
  EXPECT_EQ(e.m_placement.values.flags, a.m_placement.values.flags);
  EXPECT_EQ(e.m_placement.values.minX, a.m_placement.values.minX);
  EXPECT_EQ(e.m_placement.values.bottom, a.m_placement.values.bottom);
  ASSERT_EQ(e.GetBoardCount(), a.GetBoardCount());
  for (int i = 0; i < e.GetBoardCount(); ++i) ExpectSameBoard(*e.GetBoard(i), *a.GetBoard(i), what);

  ASSERT_EQ(e.GetGroupCount(), a.GetGroupCount());
  // Groups, their sub-groups and the sub-groups' channels are all matched by index, so their order
  // must agree.
  for (int g = 0; g < e.GetGroupCount(); ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    const CGroupChannel* eg = e.GetGroup(g);
    const CGroupChannel* ag = a.GetGroup(g);
    EXPECT_EQ(eg->m_nNumber, ag->m_nNumber);
    EXPECT_EQ(eg->m_nValue, ag->m_nValue);
    EXPECT_EQ(eg->m_sName, ag->m_sName);
    EXPECT_EQ(eg->m_nOption, ag->m_nOption);
    EXPECT_EQ(eg->m_location, ag->m_location);
    EXPECT_EQ(eg->m_nCurrentSubGroup, ag->m_nCurrentSubGroup);
    EXPECT_EQ(eg->m_placement.values.showCommand, ag->m_placement.values.showCommand);
    EXPECT_EQ(eg->m_placement.values.maxY, ag->m_placement.values.maxY);
    EXPECT_EQ(eg->m_placement.values.right, ag->m_placement.values.right);
    ASSERT_EQ(eg->GetSubGroupCount(), ag->GetSubGroupCount());
    for (int s = 0; s < eg->GetSubGroupCount(); ++s) {
      const CSubGroupChannel* es = eg->GetSubGroup(s);
      const CSubGroupChannel* as = ag->GetSubGroup(s);
      EXPECT_EQ(es->m_nId, as->m_nId);
      EXPECT_EQ(es->m_nValue, as->m_nValue);
      EXPECT_EQ(es->m_nIndex, as->m_nIndex);
      EXPECT_EQ(es->m_sName, as->m_sName);
      EXPECT_EQ(es->m_location, as->m_location);
      EXPECT_EQ(es->m_bCurrent, as->m_bCurrent);
      ASSERT_EQ(es->GetChannelCount(), as->GetChannelCount());
      for (int c = 0; c < es->GetChannelCount(); ++c) {
        EXPECT_EQ(es->GetChannel(c)->m_nNumber, as->GetChannel(c)->m_nNumber);
        // The owning board is found from channel number / 10000 through IndexOfBoard, so 20001
        // must belong to board 2.
        EXPECT_EQ(as->GetChannel(c)->GetBoard(), a.GetBoard(a.IndexOfBoard(as->GetChannel(c)->m_nNumber / 10000)));
      }
    }
  }
}
