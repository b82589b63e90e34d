/*
 * Checks channel classes built on a CBoard. It covers how continuous analog channels split a
 * segment into blocks from its length and rate, and how spike-triggered channels turn pre- and
 * post-trigger windows into sample counts and item lengths. It also covers bit resolution,
 * old-file blocks stepping over erased samples, exact kind names, the extent kept by
 * CDataInfoHandler, and the two-way link between a sub-group and its channels. Most tests set
 * public fields such as m_fRate directly, then call the setter or getter that depends on them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "recording/Board.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/Group.h"
#include "recording/WindowDisc.h"

// The cases show the layout: up to 800 samples stay one block (0.8 kHz x 1000 ms), 801 samples
// already give 4 blocks of 201, and 40000 give 51 of 785; segments that are too short, negative or
// NaN fall back to one block of 3 samples.
TEST(ChannelClasses, OldFileBlockLayout) {
  struct Case {
    float segmentMs, rateKHz;
    int blocks, samples;
  } cases[] = {
      {1000.0f, 40.0f, 51, 785},
      {1000.0f, 1.0f, 4, 251},
      {1000.0f, 0.5f, 1, 500},
      {0.05f, 40.0f, 1, 3},
      {1000.0f, 0.8f, 1, 800},
      {1000.0f, 0.801f, 4, 201},
      // Damaged definitions stay inside the 16-bit counts.
      {1e38f, 40.0f, 32767, 800},
      {std::numeric_limits<float>::quiet_NaN(), 40.0f, 1, 3},
      {-1000.0f, 40.0f, 1, 3},
  };
  CBoard board("", 1, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.segmentMs << " ms at " << c.rateKHz << " kHz");
    CContinAnalog channel(10001, &board);
    // The rate is set first because SetSegmentMs computes the block fields from it.
    channel.m_fRate = c.rateKHz;
    channel.SetSegmentMs(c.segmentMs);
    EXPECT_EQ(channel.m_nOldBlockCount, c.blocks);
    EXPECT_EQ(channel.m_nOldBlockSamples, c.samples);
  }
}

// Version 10 at MapFormat 3, and MapFormat 1, keep the 251 samples that 1 kHz x 1000 ms gives in
// the old layout; version 11 or MapFormat 4 use the item length of 66, and GetItemLength follows
// the same choice.
TEST(ChannelClasses, SamplesPerBlockOfContinuousChannelsFollowTheVersion) {
  struct Case {
    int16_t appVersion;
    int mapFormat;
    int expected;
  } cases[] = {{10, 3, 251}, {11, 3, 66}, {0, 4, 66}, {0, 1, 251}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.appVersion << " / " << c.mapFormat);
    CBoard board("", 1, 1.0f);
    board.Context().appVersion = c.appVersion;
    board.m_nMapFormat = c.mapFormat;
    CContinAnalog channel(10001, &board);
    channel.m_fRate = 1.0f;
    channel.m_uItemLength = 66;
    channel.SetSegmentMs(1000.0f);
    EXPECT_EQ(channel.GetSamplesPerBlock(), c.expected);
    EXPECT_EQ(channel.GetItemLength(), c.expected);
  }
}

TEST(ChannelClasses, NonExactWindowsCountLikeTheRecordingSystem) {
  // Counts are the single-precision product window x rate, truncated: 0.35 ms
  // x 40 kHz rounds to exactly 14.0f (13.99999976 in double precision).
  struct Case {
    float preMs, postMs, rateKHz;
    int pre, post;
  } cases[] = {
      {0.35f, 1.0f, 40.0f, 14, 40}, {0.7f, 3.8f, 10.0f, 7, 38},  {1.15f, 2.8f, 20.0f, 23, 56},
      {0.45f, 0.35f, 20.0f, 9, 7},  {0.1f, 0.5f, 44.0f, 4, 22},  {0.5f, 1.2f, 40.0f, 20, 48},
  };
  CBoard board("", 1, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.preMs << "/" << c.postMs << " ms at " << c.rateKHz << " kHz");
    CChannelLevel level(10001, &board, c.preMs, c.postMs);
    CChanAnalExtTrigger ext(10002, &board, c.preMs, c.postMs);
    CWindowDisc window(10003, &board, c.preMs, c.postMs);
    for (AChannelSpike* spike : {static_cast<AChannelSpike*>(&level), static_cast<AChannelSpike*>(&ext),
                                 static_cast<AChannelSpike*>(&window)}) {
      spike->m_fRate = c.rateKHz;
      EXPECT_EQ(spike->GetPreTriggerCount(), c.pre);
      EXPECT_EQ(spike->GetPostTriggerCount(), c.post);
      EXPECT_EQ(int(spike->GetPreTriggerSamples()), c.pre);
      // An item holds both windows plus two words: for the first case 14 + 40 + 2 = 56.
      EXPECT_EQ(spike->GetItemLength(), c.pre + c.post + 2);
    }
  }
}

// At 40 kHz, 0.5 ms gives 20 pre-trigger samples and 1.2 ms gives 48, so an item takes 20 + 48 + 2
// = 70 words and a block holds one item.
TEST(ChannelClasses, SpikeWindowsGiveItemLengths) {
  CBoard board("", 1, 1.0f);
  CChannelLevel level(10001, &board, 0.5f, 1.2f);
  level.m_fRate = 40.0f;
  EXPECT_EQ(int(level.GetPreTriggerSamples()), 20);
  EXPECT_EQ(int(level.GetPostTriggerSamples()), 48);
  EXPECT_EQ(level.GetItemLength(), 70);
  EXPECT_EQ(level.GetSamplesPerBlock(), 70);

  CChanAnalExtTrigger ext(10002, &board, 0.0f, 0.0f);
  EXPECT_EQ(ext.GetItemLength(), 2);
  CChanDigital digital(11001, &board);
  EXPECT_EQ(digital.GetItemLength(), 3);
  EXPECT_EQ(digital.GetPreTriggerSamples(), 0.0f);

  // Window samples at the board's aggregate rate follow the setters.
  CBoard fast("", 1, 160.0f);
  // 0.5 ms and 0.25 ms at the board's 160 kHz give 80 and 40 samples; after SetPostWindow(1.0f)
  // the post window holds 160.
  CWindowDisc window(10003, &fast, 0.5f, 0.25f);
  EXPECT_EQ(window.m_nPreBoardSamples, 80);
  EXPECT_EQ(window.m_nPostBoardSamples, 40);
  window.SetPostWindow(1.0f);
  EXPECT_EQ(window.m_nPostBoardSamples, 160);
}

// Only the exact, case-sensitive name Ostra lets the amplitude count: 10 gives 10.0 and 5 gives
// 152.587890625, while other names give 38.14697265625 at both 5 and 0; all are exact binary
// fractions, so exact equality holds.
TEST(ChannelClasses, BitResolutionByAmplitudeAndRecordingProgram) {
  struct Case {
    float amplitude;
    const char* program;
    double expected;
  } cases[] = {
      {10.0f, "Ostra", 10.0},         {5.0f, "Ostra", 152.587890625},
      {5.0f, "ostra", 38.14697265625}, {5.0f, "Ostra5", 38.14697265625},
      {0.0f, "", 38.14697265625},      {5.0f, "OstraOstraOstra", 38.14697265625},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    CBoard board("", 1, 1.0f);
    board.Context().SetRecordingProgram(c.program);
    CContinAnalog channel(10001, &board);
    channel.m_fAmplitude = c.amplitude;
    EXPECT_EQ(channel.GetBitResolution(), c.expected);
  }
}

TEST(ChannelClasses, OldFileBlocksStepOverErasedSamples) {
  CBoard board("", 1, 1.0f);
  CContinAnalog channel(10001, &board);
  channel.m_fRate = 0.1f;
  channel.SetSegmentMs(1000.0f);  // blocks of 100 samples
  ASSERT_EQ(channel.m_nOldBlockSamples, 100);

  // At 0.1 kHz a 1000 ms segment is 100 samples; TakeNextBlock reports where the next block starts
  // without moving m_uRunningIndex, which the test later sets by hand.
  SNextBlock next = channel.TakeNextBlock();
  EXPECT_EQ(next.nextIndex, 100u);
  EXPECT_EQ(next.count, 100);

  channel.AddErase(150, 199);
  next = channel.TakeNextBlock();  // 0 + 100 lies before the erase
  EXPECT_EQ(next.nextIndex, 100u);
  channel.m_uRunningIndex = 100;
  next = channel.TakeNextBlock();  // 50 samples, then on after the erase
  EXPECT_EQ(next.count, 50);
  // Samples 100 to 149 are handed out and 150 to 199 skipped, so the next block starts at 200 and
  // the erase entry is used up.
  EXPECT_EQ(next.nextIndex, 200u);
  EXPECT_TRUE(channel.m_aEraseList.empty());
}

TEST(ChannelClasses, KindNamesAreExact) {
  CBoard board("", 1, 1.0f);
  CContinAnalog continuous(10001, &board);
  CChanDigital digital(11001, &board);
  // IsKind gives 1 only for the exact, case-sensitive name and 0 for a null name.
  EXPECT_EQ(continuous.IsKind("ContinAnalog"), 1);
  EXPECT_EQ(continuous.IsKind("continanalog"), 0);
  EXPECT_EQ(digital.IsKind("Digital Input"), 1);
  EXPECT_EQ(digital.IsKind(nullptr), 0);
}

TEST(ChannelClasses, DataExtentKeepsTheOuterTimes) {
  CDataInfoHandler info;
  info.UpdateLast(2.0, 200);  // the first update sets both ends
  EXPECT_EQ(info.GetFirstTime(), 2.0);
  EXPECT_EQ(info.GetFirstIndex(), 200);
  // Only an earlier first time or a later last time moves an end: 3.0 and 1.5 leave them, 1.0 and
  // 4.0 move them.
  info.UpdateFirst(3.0, 300);
  info.UpdateFirst(1.0, 100);
  info.UpdateLast(1.5, 150);
  info.UpdateLast(4.0, 400);
  EXPECT_EQ(info.GetFirstTime(), 1.0);
  EXPECT_EQ(info.GetLastTime(), 4.0);
  EXPECT_EQ(info.GetLastIndex(), 400);
  info.AddToTotal(5);
  info.AddToTotal(7);
  EXPECT_EQ(info.GetTotal(), 12);
}

TEST(ChannelClasses, SubGroupAndChannelForgetEachOther) {
  CBoard board("", 1, 1.0f);
  AChannel* a = board.AddChannel(std::make_unique<CContinAnalog>(10001, &board));
  auto subGroup = std::make_unique<CSubGroupChannel>(1, nullptr);
  // The channel is listed twice, yet destroying the sub-group still clears the channel's back
  // pointer.
  subGroup->m_aChannels = {a, a};
  a->m_pSubGroup = subGroup.get();
  subGroup.reset();
  EXPECT_EQ(a->m_pSubGroup, nullptr);

  // A channel that goes first leaves its sub-group.
  CSubGroupChannel holder(2, nullptr);
  {
    CContinAnalog temporary(10002, &board);
    holder.m_aChannels.push_back(&temporary);
    temporary.m_pSubGroup = &holder;
  }
  // The channel's destructor took itself out of holder's list, leaving it empty.
  EXPECT_EQ(holder.GetChannelCount(), 0);
}
