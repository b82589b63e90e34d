/*
 * Exercises the 16-bit time series that channel export fills: contiguous series for continuous
 * channels, segmented series for level channels with spikes, and up and down index lists for
 * digital channels. BeginExport sizes a channel's series from the export window and the export
 * rate. AddExportBlock then decodes each recorded item and places its samples by time stamp. Other
 * tests drive CTimeSeriesInt16 directly, with offsets and periods given in sample units. Refused
 * lengths, memory messages, damaged items and absurd times or rates are checked to leave the
 * series as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ShellServices.h"
#include "recording/Board.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/SetBoards.h"
#include "recording/TimeSeries.h"
#include "tests/support/ItemWords.h"

namespace {

// A board set with one board of a recent file (its continuous blocks carry
// time stamps); channels are added to the board.
struct SRecording {
  CSetBoards set;
  CBoard* board;
  SRecording() {
    // Version 60 counts as a recent file, so continuous blocks carry time stamps. The board is
    // owned by the set's vector, and the raw pointer stays valid while the set lives because the
    // unique_ptr keeps the object in place.
    set.SetAppVersion(60);
    set.m_aBoards.push_back(std::make_unique<CBoard>("", 1, 1.0f));
    board = set.m_aBoards.back().get();
    board->SetOwner(&set);
  }
  template <typename T, typename... Args>
  T* Add(float rateKHz, Args... args) {
    // Gives the record rate and the export rate the same value in kHz and selects the channel,
    // since an unselected channel gets no series.
    auto channel = std::make_unique<T>(args...);
    channel->m_fRate = channel->m_fExportRate = rateKHz;
    channel->m_bSelected = 1;
    return static_cast<T*>(board->AddChannel(std::move(channel)));
  }
  // An interleaved carrier 10003 (1 kHz) whose odd words go to its partner 10005.
  std::pair<CContinAnalog*, CContinAnalog*> AddCarrierPair() {
    auto* carrier = Add<CContinAnalog>(1.0f, int16_t(10003), board);
    auto* partner = Add<CContinAnalog>(1.0f, int16_t(10005), board);
    // Interleave 1 with partner 10005 makes the carrier pass its odd words to 10005.
    carrier->m_nInterleave = 1;
    carrier->m_uPartner = 10005;
    return {carrier, partner};
  }
};

// Reads the series through GetSample position by position, so the tests compare whole series as
// vectors.
std::vector<int16_t> Contents(const CTimeSeriesInt16& series) {
  std::vector<int16_t> out;
  for (int64_t i = 0; i < series.GetLength(); ++i) out.push_back(series.GetSample(i));
  return out;
}

}  // namespace

TEST(TimeSeries, ContiguousLengthOfTheExportSpan) {
  struct Case {
    double end;
    float rateKHz;
    int64_t length;
  } cases[] = {{1.0, 1.0f, 1001}, {0.0105, 1.0f, 12}, {0.0, 1.0f, 1}, {-1.0, 1.0f, 0}, {1.0, 0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.end << " s at " << c.rateKHz << " kHz");
    SRecording rec;
    rec.set.m_bPerChannelExportWindow = 0;
    auto* channel = rec.Add<CContinAnalog>(c.rateKHz, int16_t(10001), rec.board);
    EXPECT_TRUE(channel->BeginExport(0.0, c.end, rec.set, ShowOnShell));
    ASSERT_NE(channel->m_pSeries, nullptr);
    EXPECT_EQ(channel->m_pSeries->GetLength(), c.length);
    // m_dExportBegin stays at -1 until a block has been placed.
    EXPECT_EQ(channel->m_dExportBegin, -1.0);
  }
}

TEST(TimeSeries, ASeriesTooLongForTheFileIsRefusedAndLeftEmpty) {
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CTimeSeriesInt16 series;
  // One sample over kMaxLength is refused and the series keeps length 0.
  EXPECT_FALSE(series.Init(0.0, 1.0, CTimeSeriesInt16::kMaxLength + 1, CTimeSeriesInt16::eContiguous, 0));
  EXPECT_EQ(series.GetLength(), 0);
  EXPECT_TRUE(shell.prompts.empty());  // its caller tells the user
  EXPECT_EQ(CTimeSeriesInt16::MemoryErrorMessage(),
            (SUserMessage{"Error!", "Memory allocation error!", EPromptKind::eInfo}));
  // Blocks given to it afterwards are dropped safely.
  const int16_t samples[] = {1, 2};
  // The uninitialised series takes the block without storing it, and GetSample(0) still answers 0.
  series.AddBlock(0.0, 1.0, 2, samples);
  EXPECT_EQ(series.GetSample(0), 0);
}

TEST(TimeSeries, AChannelWhoseSeriesCannotBeMadeShowsTheMemoryMessageOncePerSeries) {
  // 2e6 s at 1 kHz: more samples than a series may hold.
  constexpr double kTooLong = 2e6;
  std::vector<SUserMessage> shown;
  const FShowUserMessage show = [&](const SUserMessage& message) { shown.push_back(message); };
  const SUserMessage memory = CTimeSeriesInt16::MemoryErrorMessage();
  {
    SRecording rec;
    rec.set.m_bPerChannelExportWindow = 0;
    auto* channel = rec.Add<CContinAnalog>(1.0f, int16_t(10001), rec.board);
    // The message goes through the callback passed in, not the shell, and exactly once.
    EXPECT_FALSE(channel->BeginExport(0.0, kTooLong, rec.set, show));
    EXPECT_EQ(shown, std::vector<SUserMessage>{memory});
  }
  shown.clear();
  {
    // A carrier and its partner: each series says so; the carrier's result is its own.
    SRecording rec;
    rec.set.m_bPerChannelExportWindow = 0;
    auto [carrier, partner] = rec.AddCarrierPair();
    // At 0.001 kHz the partner needs only about 2000 samples, so only the carrier's series fails
    // and one message appears. The carrier's false result stands even though the partner
    // succeeded.
    partner->m_fExportRate = 0.001f;  // a short series: the partner's is made
    EXPECT_FALSE(carrier->BeginExport(0.0, kTooLong, rec.set, show));
    EXPECT_EQ(shown, std::vector<SUserMessage>{memory});
    shown.clear();
    // Swapped: the carrier's series is short and is made, so the result is true, while the
    // partner's failure still shows one message.
    partner->m_fExportRate = 1.0f;
    carrier->m_fExportRate = 0.001f;
    EXPECT_TRUE(carrier->BeginExport(0.0, kTooLong, rec.set, show));
    EXPECT_EQ(shown, std::vector<SUserMessage>{memory});
  }
}

TEST(TimeSeries, BlocksLandAtTheirTimeWhateverTheirOrder) {
  SRecording rec;
  rec.set.m_bPerChannelExportWindow = 0;
  auto* channel = rec.Add<CContinAnalog>(1.0f, int16_t(10001), rec.board);
  channel->BeginExport(0.0, 0.009, rec.set, ShowOnShell);  // 10 samples
  // CItem::Analog takes the samples and a time stamp in ticks of the 1 kHz rate: late goes to
  // 6..8, early to 1..2, and outside to 50..51, beyond position 9.
  CItem late = CItem::Analog({7, 8, 9}, 6), early = CItem::Analog({1, 2}, 1), outside = CItem::Analog({5, 5}, 50);
  channel->AddExportBlock(late.Words(), late.Length(), 0.0, 0.009, rec.set, -1);
  channel->AddExportBlock(early.Words(), early.Length(), 0.0, 0.009, rec.set, -1);
  channel->AddExportBlock(outside.Words(), outside.Length(), 0.0, 0.009, rec.set, -1);
  EXPECT_EQ(Contents(*channel->m_pSeries), (std::vector<int16_t>{0, 1, 2, 0, 0, 0, 7, 8, 9, 0}));
  EXPECT_DOUBLE_EQ(channel->m_dExportBegin, 0.001);
  EXPECT_DOUBLE_EQ(channel->m_dExportEnd, 0.009);  // the block outside the window does not widen it
  // The set's context still records time stamp 50 from the dropped block.
  EXPECT_EQ(rec.set.Context().lastTimeStamp, 50u);

  // A block straddling the start keeps its samples' own positions.
  CTimeSeriesInt16 series;
  series.Init(0.0, 1.0, 4, CTimeSeriesInt16::eContiguous, 0);
  const int16_t samples[] = {1, 2, 3};
  // The samples fall at -1.2, -0.2 and 0.8. Taking the nearest position puts 2 at 0 and 3 at 1,
  // and the sample at -1.2 is dropped.
  series.AddBlock(-1.2, 1.0, 3, samples);
  EXPECT_EQ(Contents(series), (std::vector<int16_t>{2, 3, 0, 0}));
}

TEST(TimeSeries, BlocksAtAnotherPeriodAreSpreadByOverlap) {
  struct Case {
    const char* what;
    double offset, period;
    std::vector<int16_t> source, before, after;
    bool reachedEnd;
  } cases[] = {
      {"1.5 periods per sample", 0.0, 1.5, {10, 20}, {0, 0, 0, 0}, {10, 15, 20, 0}, false},
      {"shares add to what is there", 0.0, 1.5, {10, 20}, {4, 4, 4, 4}, {14, 20, 20, 4}, false},
      {"ends on the last sample", 0.0, 1.5, {10, 20}, {0, 0, 0}, {10, 15, 20}, true},
      {"one off the source becomes the source", 0.0, 1.5, {3}, {0, 1}, {3, 3}, false},
      {"a share far off the source is kept", 0.0, 1.5, {3}, {0, 0}, {3, 1}, false},
      {"starts before the series", -1.0, 1.5, {10, 20}, {0, 0, 0}, {15, 20, 0}, false},
      {"half periods", 0.0, 0.5, {10, 20, 30}, {0, 0, 0}, {15, 15, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTimeSeriesInt16 series;
    // The before values are placed one sample at a time first, skipping zeros, and the source
    // block is then added over them.
    series.Init(0.0, 1.0, int64_t(c.before.size()), CTimeSeriesInt16::eContiguous, 0);
    for (size_t i = 0; i < c.before.size(); ++i)
      if (c.before[i]) series.AddBlock(double(i), 1.0, 1, &c.before[i]);
    // A position takes the source samples weighted by how much of its unit span they cover. At
    // period 1.5, 10 spans 0 to 1.5 and 20 spans 1.5 to 3, so position 1 gets half of each, 15,
    // and position 3 gets nothing. At period 0.5, position 1 gets only half of 30, also 15.
    // AddBlock returns true in the one case whose source reaches the last position.
    EXPECT_EQ(series.AddBlock(c.offset, c.period, int(c.source.size()), c.source.data()), c.reachedEnd);
    EXPECT_EQ(Contents(series), c.after);
  }
}

TEST(TimeSeries, InterleavedCarrierSplitsLongBlocksBetweenBothChannels) {
  SRecording rec;
  rec.set.m_bPerChannelExportWindow = 0;
  auto [carrier, partner] = rec.AddCarrierPair();
  carrier->BeginExport(0.0, 1.0, rec.set, ShowOnShell);  // prepares the partner as well
  ASSERT_NE(partner->m_pSeries, nullptr);
  std::vector<int16_t> words;
  // Even words go to the carrier as i/2 and odd words to the partner as -(i/2), so sample k of
  // each channel is k or -k, at positions 100 + k.
  for (int i = 0; i < 1200; ++i) words.push_back(int16_t(i % 2 ? -(i / 2) : i / 2));  // 600 per channel
  CItem item = CItem::Analog(words, 100);
  carrier->AddExportBlock(item.Words(), item.Length(), 0.0, 1.0, rec.set, -1);
  for (int k : {0, 1, 599}) {
    EXPECT_EQ(carrier->m_pSeries->GetSample(100 + k), k);
    EXPECT_EQ(partner->m_pSeries->GetSample(100 + k), -k);
  }
  // Position 700 stays 0, so the carrier took 600 samples, not all 1200 words.
  EXPECT_EQ(carrier->m_pSeries->GetSample(700), 0);
  EXPECT_DOUBLE_EQ(partner->m_dExportBegin, 0.1);
  // The partner's window runs from its first sample at 100 to 0.7, one period after its last
  // sample at 699.
  EXPECT_DOUBLE_EQ(partner->m_dExportEnd, 0.7);
}

TEST(TimeSeries, LevelChannelKeepsSpikesAsSegmentsAndUnitPositions) {
  SRecording rec;
  rec.set.m_bPerChannelExportWindow = 0;
  // The two extra floats are 2 ms before and 2 ms after the trigger, so each spike is 4 samples at
  // 1 kHz.
  auto* level = rec.Add<CChannelLevel>(1.0f, int16_t(10001), rec.board, 2.0f, 2.0f);  // 4 samples
  level->m_nBlockCount = 40;
  ASSERT_TRUE(level->BeginExport(0.0, 2.3, rec.set, ShowOnShell));
  EXPECT_EQ(level->m_pSeries->GetSegmentCapacity(), 340);
  EXPECT_EQ(level->m_pSeries->GetLength(), 2300 + 95);
  EXPECT_EQ(level->m_nUnitCapacity, 300);

  // The spike's samples 1 to 4 land at 10 to 13, which is why GetSample(11) returns 2 below, and
  // the unit records its first position, 10.
  CItem spike = CItem::Analog({1, 2, 3, 4}, 12);  // trigger at 12: first sample at 10
  // A spike of a board block (unit -1) belongs to the level unit.
  level->AddExportBlock(spike.Words(), spike.Length(), 0.0, 2.3, rec.set, -1);
  EXPECT_EQ(level->m_pSeries->GetSegmentCount(), 1);
  EXPECT_EQ(level->m_apUnitTimes[0], std::vector<int32_t>{10});
  for (int unit = 1; unit < 9; ++unit) EXPECT_TRUE(level->m_apUnitTimes[size_t(unit)].empty());
  EXPECT_EQ(level->m_pSeries->GetSample(11), 2);

  // The 301st spike of one unit doubles the capacity of every unit; the
  // segment table grows past its 340 entries instead of dropping spikes.
  for (uint32_t i = 0; i < 400; ++i) {
    // Unit 3's spikes are triggered at 20 + 5i, so their first samples start at 18 and each gets
    // its own segment, 401 with the first spike.
    CItem item = CItem::Analog({1, 1, 1, 1}, 20 + 5 * i);
    level->AddExportBlock(item.Words(), item.Length(), 0.0, 2.3, rec.set, 3);
    if (i == 299) { EXPECT_EQ(level->m_nUnitCapacity, 300); }
    if (i == 300) { EXPECT_EQ(level->m_nUnitCapacity, 600); }
  }
  EXPECT_EQ(level->m_anUnitCounts[3], 400);
  EXPECT_EQ(level->m_apUnitTimes[3][0], 18);
  EXPECT_EQ(level->m_apUnitTimes[3][399], 18 + 5 * 399);
  EXPECT_EQ(level->m_pSeries->GetSegmentCount(), 401);
}

TEST(TimeSeries, SpikesLongerThanASegmentAreKeptWhole) {
  SRecording rec;
  rec.set.m_bPerChannelExportWindow = 0;
  // At 40 kHz, 1 ms before plus 2 ms after the trigger is 120 samples, and the item holds two
  // words beyond them.
  auto* level = rec.Add<CChannelLevel>(40.0f, int16_t(10001), rec.board, 1.0f, 2.0f);  // 120 samples
  ASSERT_EQ(level->GetItemLength(), 122);
  level->BeginExport(0.0, 1.0, rec.set, ShowOnShell);
  std::vector<int16_t> first(120, 1), second(120, 2);
  // The 40-sample lead puts a's samples at 0 and b's at 200.
  CItem a = CItem::Analog(first, 40), b = CItem::Analog(second, 240);
  level->AddExportBlock(a.Words(), a.Length(), 0.0, 1.0, rec.set, 0);
  level->AddExportBlock(b.Words(), b.Length(), 0.0, 1.0, rec.set, 0);
  std::vector<int16_t> out(200, -1);
  // GetSegment returns the segment's 120 samples and copies no more, so out[120] keeps its -1.
  EXPECT_EQ(level->m_pSeries->GetSegment(0, out.data(), int64_t(out.size()), 0), 120);
  EXPECT_EQ(out[119], 1);
  EXPECT_EQ(out[120], -1);
  EXPECT_EQ(level->m_pSeries->GetSegment(200, out.data(), 10, 0), 120);  // copies no more than the room
  // out[10] still holds the 1 from the first copy, so only 10 of b's samples were written.
  EXPECT_EQ(out[10], 1);
}

TEST(TimeSeries, RunsOfSegmentsFormTheContinuousSignal) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, std::vector<int16_t>>> segments;  // start, samples (in table order)
    std::vector<int16_t> signal;
  } cases[] = {
      {"gaps are zeros", {{2, {1, 2}}, {6, {3}}}, {0, 0, 1, 2, 0, 0, 3, 0}},
      {"table out of order", {{6, {3}}, {2, {1, 2}}}, {0, 0, 1, 2, 0, 0, 3, 0}},
      {"overlap: the earlier keeps its samples", {{1, {1, 1, 1}}, {2, {2, 2, 2}}}, {0, 1, 1, 1, 2, 0, 0, 0}},
      {"one inside another", {{0, {1, 1, 1, 1, 1}}, {1, {2}}, {6, {3}}}, {1, 1, 1, 1, 1, 0, 3, 0}},
      {"before the start", {{-1, {1, 2, 3}}}, {2, 3, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTimeSeriesInt16 series;
    ASSERT_TRUE(series.Init(0.0, 1.0, 8, CTimeSeriesInt16::eSegmented, 1));
    for (const auto& [start, samples] : c.segments) series.AddBlock(start, 1.0, int(samples.size()), samples.data());
    std::vector<int16_t> signal(8, -1);
    int64_t index = 0;
    // GetRun fills from the current index and returns how far it got, and the index moves on by
    // that much. A zero or negative result ends the loop, and positions not reached are set to
    // zero, so trailing silence needs no run.
    while (index < 8) {
      const int64_t piece = series.GetRun(signal.data() + index, 8 - index, index);
      if (piece <= 0) break;
      index += piece;
    }
    std::fill(signal.begin() + std::min<int64_t>(index, 8), signal.end(), int16_t(0));
    EXPECT_EQ(signal, c.signal);
  }
}

TEST(TimeSeries, DigitalItemsInsideTheWindowBecomeUpAndDownIndexes) {
  SRecording rec;
  rec.set.m_bPerChannelExportWindow = 0;
  auto* digital = rec.Add<CChanDigital>(1.0f, int16_t(11001), rec.board);
  digital->BeginExport(0.1, 0.5, rec.set, ShowOnShell);
  // The window is 0.1 to 0.5 s, ticks 100 to 500. Items at 99 and 501 are dropped. A nonzero value
  // counts as up and zero as down, each stored relative to tick 100: up at 0 and 400, down at 150.
  const std::pair<uint32_t, uint16_t> items[] = {{99, 1}, {100, 1}, {250, 0}, {500, 4}, {501, 0}};
  for (const auto& [t, value] : items) {
    CItem item = CItem::Digital(t, value);
    digital->AddExportBlock(item.Words(), item.Length(), 0.1, 0.5, rec.set, -1);
  }
  EXPECT_EQ(digital->m_aUp, (std::vector<uint32_t>{0, 400}));  // the item at the end is taken
  EXPECT_EQ(digital->m_aDown, (std::vector<uint32_t>{150}));
  EXPECT_DOUBLE_EQ(digital->m_dExportBegin, 0.1);
  EXPECT_DOUBLE_EQ(digital->m_dExportEnd, 0.5);
}

TEST(TimeSeries, PerChannelWindowUsesTheChannelsOwnTimes) {
  SRecording rec;  // per-channel window is on by default
  auto* channel = rec.Add<CContinAnalog>(1.0f, int16_t(10001), rec.board);
  channel->m_dFirstTime = 0.5;
  channel->m_dLastTime = 0.6;
  channel->BeginExport(0.0, 10.0, rec.set, ShowOnShell);
  // The channel's own 0.5 to 0.6 s replaces the 0 to 10 s window: 100 periods plus one sample,
  // starting at tick 500, where the item's samples land.
  EXPECT_EQ(channel->m_pSeries->GetLength(), 101);
  CItem item = CItem::Analog({5, 6}, 500);
  channel->AddExportBlock(item.Words(), item.Length(), 0.0, 10.0, rec.set, -1);
  EXPECT_EQ(channel->m_pSeries->GetSample(0), 5);
  EXPECT_EQ(channel->m_pSeries->GetSample(1), 6);

  // An unselected channel keeps nothing.
  auto* other = rec.Add<CContinAnalog>(1.0f, int16_t(10002), rec.board);
  other->m_bSelected = 0;
  other->BeginExport(0.0, 1.0, rec.set, ShowOnShell);
  EXPECT_EQ(other->m_pSeries, nullptr);
}

TEST(TimeSeries, DamagedItemsAndValuesCollectNothingOutsideTheSeries) {
  SRecording rec;
  rec.set.m_bPerChannelExportWindow = 0;
  auto* channel = rec.Add<CContinAnalog>(1.0f, int16_t(10001), rec.board);
  channel->BeginExport(0.0, 0.004, rec.set, ShowOnShell);  // 5 samples
  CItem item = CItem::Analog({1, 2, 3}, 2);
  // An item length beyond the words, one too short for a time stamp.
  channel->AddExportBlock(item.Words(), 400, 0.0, 0.004, rec.set, -1);
  channel->AddExportBlock(item.Words(), 1, 0.0, 0.004, rec.set, -1);
  // Neither damaged call may write beyond the item's words: the series holds exactly its three
  // samples, at positions 2 to 4.
  EXPECT_EQ(Contents(*channel->m_pSeries), (std::vector<int16_t>{0, 0, 1, 2, 3}));

  // Blocks at absurd times or periods.
  const int16_t samples[] = {9, 9};
  // At 1e300, -1e300 and NaN the samples have no position in the series. At offset 4.6 the samples
  // fall at 4.6 and about 4.601, outside the five positions 0 to 4. None of these calls changes
  // the length.
  for (double offset : {1e300, -1e300, std::nan(""), 4.6}) channel->m_pSeries->AddBlock(offset, 0.001, 2, samples);
  for (double period : {1e300, -1.0, 0.0}) channel->m_pSeries->AddBlock(0.0, period, 2, samples);
  EXPECT_EQ(channel->m_pSeries->GetLength(), 5);

  // A channel without a usable rate keeps an empty series.
  auto* silent = rec.Add<CContinAnalog>(0.0f, int16_t(10002), rec.board);
  silent->BeginExport(0.0, 1.0, rec.set, ShowOnShell);
  silent->AddExportBlock(item.Words(), item.Length(), 0.0, 1.0, rec.set, -1);
  // A zero rate still makes a series, but of length 0, so the block has nowhere to go.
  EXPECT_EQ(silent->m_pSeries->GetLength(), 0);
  auto* level = rec.Add<CChannelLevel>(std::nanf(""), int16_t(10003), rec.board, 1.0f, 1.0f);
  level->BeginExport(0.0, 1.0, rec.set, ShowOnShell);
  level->AddExportBlock(item.Words(), item.Length(), 0.0, 1.0, rec.set, 0);
  EXPECT_EQ(level->m_pSeries->GetSegmentCount(), 0);
  // A NaN rate leaves the level channel with no segment and no spike time.
  EXPECT_TRUE(level->m_apUnitTimes[0].empty());
}

TEST(TimeSeries, SpikesWhollyOutsideTheSeriesAreNotKept) {
  CTimeSeriesInt16 series;
  ASSERT_TRUE(series.Init(0.0, 1.0, 10, CTimeSeriesInt16::eSegmented, 4));  // positions 0 .. 104
  const int16_t samples[] = {1, 2, 3};
  // AddBlock returns true only when at least one sample falls inside the series. Here the samples
  // fall at -2, -1 and 0, so only the last one shows.
  EXPECT_TRUE(series.AddBlock(-2.0, 1.0, 3, samples));  // its last sample at 0
  EXPECT_FALSE(series.AddBlock(-3.0, 1.0, 3, samples));
  EXPECT_FALSE(series.AddBlock(105.0, 1.0, 3, samples));
  EXPECT_FALSE(series.AddBlock(-1e300, 1.0, 3, samples));
  EXPECT_FALSE(series.AddBlock(1e300, 1.0, 3, samples));
  EXPECT_EQ(series.GetSegmentCount(), 1);
  EXPECT_EQ(series.GetSample(0), 3);
}
