// The span a recording without header times takes from its data: events
// stamped far ahead of every continuous block, among later blocks of a long
// recording, against events that only run ahead of short data.

#include <gtest/gtest.h>

#include "recording/DataSpan.h"

namespace {

constexpr double kBlock = 64 / 44000.0;  // a continuous block of 64 samples at 44 kHz
constexpr double kTick = 0.001;          // an event channel at 1 kHz

SItemTimes Block(double first) { return {first, first + kBlock - 1 / 44000.0, 1 / 44000.0, true}; }
SItemTimes Event(double at) { return {at, at, kTick, false}; }

// Ten seconds of blocks, one record each, with an event of channel 11001 and
// of port 12000 every 10 ms among them; damaged: which event (by its
// place) is stamped 0.8 s past the data's end instead.
CItemGroups TenSeconds(int damaged, bool port) {
  CItemGroups groups;
  int64_t record = 0, events = 0;
  for (double t = 0.0; t < 10.0; t += kBlock, ++record) {
    groups.Add(Block(t), record, 10001);
    if (int64_t(t / 0.01) < events) continue;
    const double at = events == damaged ? 10.8 : double(events) * 0.01;
    if (port) groups.AddPortItem(Event(at), record, 12000);
    else groups.Add(Event(at), record, 11001);
    ++events;
  }
  return groups;
}

}  // namespace

TEST(ItemGroups, AnEventStampedFarPastTheDataAmongLaterBlocksEndsTheSpanBeforeIt) {
  const double end = 10.0 - 10.0 / 44000.0;  // about: the last block's last sample
  for (const bool port : {false, true}) {
    SCOPED_TRACE(port ? "port" : "digital channel");
    // The channel's last event (number 999, at 9.99 s), damaged.
    const STrustedSpan damaged = TenSeconds(999, port).Span();
    ASSERT_TRUE(damaged.bounded);
    EXPECT_NEAR(damaged.end, end, kBlock);
    EXPECT_GE(damaged.after, 0.0);
    EXPECT_LT(damaged.end + damaged.after, 10.8);
    // One of the middle, its neighbours among the data: damaged too.
    const STrustedSpan middle = TenSeconds(500, port).Span();
    EXPECT_NEAR(middle.end, end, kBlock);
    EXPECT_LT(middle.end + middle.after, 10.8);
    // Sound: the span and its usual margin.
    const STrustedSpan sound = TenSeconds(-1, port).Span();
    EXPECT_NEAR(sound.end, end, kBlock);
    EXPECT_LT(sound.after, 0.0);
  }
}

TEST(ItemGroups, EventsAheadOfShortDataOrWrittenAfterItAreKept) {
  // Events that run ahead of short data (no neighbour among the data), and
  // one past the data written after the last block: every one is kept.
  CItemGroups ahead;
  for (int i = 0; i < 4; ++i) {
    ahead.Add(Block(0.05 + i * kBlock), i, 10001);
    ahead.Add(Event(0.1 + i * 0.01), i, 11001);
  }
  EXPECT_NEAR(ahead.Span().end, 0.13, 1e-9);
  EXPECT_LT(ahead.Span().after, 0.0);

  CItemGroups after;
  for (int i = 0; i < 100; ++i) {
    after.Add(Block(i * kBlock), i, 10001);
    after.Add(Event(i * kBlock), i, 11001);
  }
  after.Add(Event(0.9), 100, 11001);
  EXPECT_NEAR(after.Span().end, 0.9, 1e-9);
  EXPECT_LT(after.Span().after, 0.0);
}

TEST(ItemGroups, ManyEventsAheadOfTheDataAreJudgedInBoundedMemory) {
  // Events before the first block (every one ahead of the data when read),
  // then 1.47 s of blocks with the channel's last event stamped 2 s among
  // them. Up to the number kept to judge, that event is found damaged;
  // beyond, none is judged and the span is the groups' as it always was.
  for (const int before : {50000, 200000}) {
    SCOPED_TRACE(before);
    CItemGroups groups;
    int64_t record = 0;
    for (int i = 0; i < before; ++i) groups.Add(Event(i * 1e-6), record++, 11001);
    for (int i = 0; i < 1000; ++i) groups.Add(Block(i * kBlock), record++, 10001);
    groups.Add(Event(2.0), record++, 11001);
    for (int i = 1000; i < 1010; ++i) groups.Add(Block(i * kBlock), record++, 10001);
    const STrustedSpan span = groups.Span();
    ASSERT_TRUE(span.bounded);
    if (before < 65536) {
      EXPECT_NEAR(span.end, 1010 * kBlock, kBlock);
      EXPECT_LT(span.end + span.after, 2.0);
    } else {
      EXPECT_DOUBLE_EQ(span.end, 2.0);
      EXPECT_LT(span.after, 0.0);
    }
  }
}
