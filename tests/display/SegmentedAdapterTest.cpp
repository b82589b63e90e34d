#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "display/AdapterSortedSegments.h"
#include "display/GraphObjectLevelLine.h"
#include "filters/FilterDisplay.h"
#include "tests/display/AdapterFixtures.h"
#include "tests/display/RecordingPainter.h"
#include "tests/filters/support/StageRun.h"

using pipebuild::Bytes;

namespace {

// Stands where the segmentation-results window stands behind the display
// tap: 'd' records to the adapter of their channel, and on an 'L' record
// the adapter takes the definition's window and the per-unit counts.
class CAdapterFeeder : public CFilterDisplayListener {
 public:
  void OnStatistics(const char*) override {}
  int OnDisplayRecord(const uint8_t* record) override {
    const int channel = static_cast<int16_t>(record[4] | record[5] << 8);
    auto found = adapters.find(channel);
    if (found == adapters.end()) return 0;
    CAdapterSortedSegments& adapter = *found->second;
    if (record[2] == 'd') adapter.AddData(record);
    if (record[2] == 'L') {
      CAdapterSegmentedParams& own = *adapter.GetSegmentedParams();
      float pre = 0, post = 0;
      std::memcpy(&own.Samplingrate, record + 18, 8);
      std::memcpy(&pre, record + 72, 4);
      std::memcpy(&post, record + 76, 4);
      own.DurationMinTime = -pre;
      own.DurationMaxTime = post;
      for (int u = 0; u < 9; ++u) own.DisplaySpikesCount[u] = counts[u];
      adapter.CopyParams(own);
    }
    return 0;
  }
  std::map<int, CAdapterSortedSegments*> adapters;
  std::vector<int> counts = std::vector<int>(9, 8);
};

Bytes SpikeChannel(uint16_t number, float preMs, float postMs) {
  pipebuild::SHead head;
  head.number = number;
  head.flags = 0x22;
  head.rate = 24000.0;
  head.name = "Sp";
  return pipebuild::Level(head, 40, 1, 7, preMs, postMs, 100);
}

void Tap(const Bytes& stream, CAdapterFeeder& feeder) {
  CFilterDisplay tap;
  CFilterDisplayParams params;
  params.SetListener(&feeder);
  ASSERT_EQ(tap.Init(&params), eOK);
  RunStage(tap, stream, 4096);
}

void Paint(CAdapterSegmented& adapter, CRecordingPainter& painter) {
  painter.Clear();
  adapter.PrepareDraw();
  adapter.Draw(nullptr, painter);
}

}  // namespace

TEST(SegmentedAdapter, KeepsOnlyRecordsOfItsChannelAndOfShownUnits) {
  auto adapter = MakeSortedAdapter({.channel = -3, .counts = std::vector<int>(9, 50)});
  adapter->SetUnitShown(2, false);
  Bytes notData = Segment(-3, 0, 1);
  notData[2] = 'D';
  Bytes headerCut = Segment(-3, 0, 2);
  headerCut[0] = 4;  // the size word leaves out channel and unit
  headerCut[1] = 0;
  const struct {
    Bytes record;
    int unit;  // where it is kept, -1 nowhere
  } cases[] = {
      {Segment(0xFFFD, 0, 10), 0},  // channel -3 as the record carries it
      {Segment(0xFFFD, 8, 11), 8}, {Segment(3, 0, 12), -1},  {notData, -1}, {headerCut, -1}, {Segment(-3, 9, 13), -1},
      {Segment(-3, 0xFF, 14), -1}, {Segment(-3, 2, 15), -1},
  };
  for (const auto& c : cases) {
    int before[9];
    for (int u = 0; u < 9; ++u) before[u] = adapter->UnitSegmentCount(u);
    adapter->AddData(c.record.data());
    for (int u = 0; u < 9; ++u) EXPECT_EQ(adapter->UnitSegmentCount(u), before[u] + (u == c.unit ? 1 : 0)) << u;
  }
  EXPECT_EQ(KeptTimes(*adapter, 0), (std::vector<uint32_t>{10}));
  EXPECT_EQ(KeptTimes(*adapter, 8), (std::vector<uint32_t>{11}));
}

TEST(SegmentedAdapter, AStreamThroughTheDisplayTapLeavesTheNewestCountOfEachUnit) {
  auto first = MakeSortedAdapter({.channel = 10001});
  auto second = MakeSortedAdapter({.channel = 10002});
  CAdapterFeeder feeder;
  feeder.adapters = {{10001, first.get()}, {10002, second.get()}};
  feeder.counts = {5, 3, 0, 8, 8, 8, 8, 8, 8};

  // Before any definition each unit keeps its newest segment only.
  Bytes stream;
  for (uint32_t t = 1; t <= 6; ++t) pipebuild::Append(stream, Segment(10001, static_cast<uint8_t>(t % 3), t));
  Tap(stream, feeder);
  EXPECT_EQ(KeptTimes(*first, 0), (std::vector<uint32_t>{6}));
  EXPECT_EQ(KeptTimes(*first, 1), (std::vector<uint32_t>{4}));
  EXPECT_EQ(KeptTimes(*first, 2), (std::vector<uint32_t>{5}));

  // Definitions, then 30 segments a channel, units 0, 1, 2 in turn.
  stream = pipebuild::Concat({SpikeChannel(10001, 0.3f, 1.2f), SpikeChannel(10002, 0.5f, 1.0f)});
  for (uint32_t t = 100; t < 130; ++t) {
    pipebuild::Append(stream, Segment(10001, static_cast<uint8_t>(t % 3), t));
    pipebuild::Append(stream, Segment(10002, static_cast<uint8_t>(t % 3), t + 1000));
  }
  Tap(stream, feeder);
  // Units: 0 at t = 102, 105, ..., 129, 1 at 100, 103, ..., 127, 2 at 101, 104, ...
  EXPECT_EQ(KeptTimes(*first, 0), Range(117, 129, 3));
  EXPECT_EQ(KeptTimes(*first, 1), Range(121, 127, 3));
  EXPECT_TRUE(KeptTimes(*first, 2).empty());
  EXPECT_EQ(KeptTimes(*second, 0), Range(1117, 1129, 3));
  // The definition's window: 1.5 ms at 24 kHz.
  EXPECT_EQ(first->PointsPerSegment(), 36);
  EXPECT_DOUBLE_EQ(first->GetSegmentedParams()->DurationMinTime, -0.3f);
  EXPECT_EQ(second->PointsPerSegment(), 36);

  // Unit 2 went at once, to be overdrawn; nothing of it is drawn.
  EXPECT_GT(first->EraseQueueCount(), 0);
  CRecordingPainter painter;
  first->SetRect(nullptr, {0, 0, 200, 113});
  Paint(*first, painter);
  for (const auto& line : painter.polylines) EXPECT_NE(line.pen, 1539u);
  EXPECT_EQ(first->EraseQueueCount(), 0);
}

TEST(SegmentedAdapter, ACountOfZeroRetiresEverySegmentToTheEraseQueueOrThePool) {
  for (uint8_t erase : {1, 0}) {
    SAdapterSpec spec;
    spec.counts = {0, 1, 1, 1, 1, 1, 1, 1, 1};
    spec.eraseOldSpikes = erase;
    auto adapter = MakeSortedAdapter(spec);
    const int pool = adapter->PoolCount();
    adapter->AddData(Segment(spec.channel, 0, 1).data());
    adapter->AddData(Segment(spec.channel, 0, 2).data());
    EXPECT_EQ(adapter->UnitSegmentCount(0), 0);
    EXPECT_EQ(adapter->EraseQueueCount(), erase ? 2 : 0);
    EXPECT_EQ(adapter->PoolCount(), erase ? pool - 2 : pool);
  }
}

TEST(SegmentedAdapter, CountsAddingUpPastTheBlockCountStillShowTheNewestSegmentsFromTheirOwnRecords) {
  // Three units of 80 each keep 240 segments, twice the 120 blocks the
  // adapter is made for: every unit goes on showing its newest 80.
  SAdapterSpec spec;
  spec.counts = {80, 80, 80, 1, 1, 1, 1, 1, 1};
  auto adapter = MakeSortedAdapter(spec);
  for (uint32_t t = 0; t < 400; ++t) {
    const auto value = static_cast<int16_t>(t % 100);
    adapter->AddData(Segment(spec.channel, static_cast<uint8_t>(t % 3), t, value).data());
  }
  adapter->SetRect(nullptr, {0, 0, 201, 113});  // plot 1..100: sample s at y = 50 - s / 2
  CRecordingPainter painter;
  Paint(*adapter, painter);
  for (int u = 0; u < 3; ++u) {
    SCOPED_TRACE(u);
    const std::vector<uint32_t> times = KeptTimes(*adapter, u);
    ASSERT_EQ(times.size(), 80u);
    const uint32_t newest[] = {399, 397, 398};
    EXPECT_EQ(times.back(), newest[u]);
    EXPECT_EQ(times.front(), times.back() - 79 * 3);
    for (int j = 0; j < 80; ++j) {
      const auto value = static_cast<int>(times[static_cast<size_t>(j)] % 100);
      const CAdapterSegmented::SPointItem* item = adapter->UnitItem(u, j);
      EXPECT_EQ(item->points[0].y, static_cast<int>(50.5 - value * 0.5)) << j;
    }
  }
  EXPECT_EQ(painter.polylines.size(), 240u);
}

TEST(SegmentedAdapter, SegmentsAreDrawnWithTheirOwnSamplesNoFurtherThanThePointsPerSegment) {
  auto adapter = MakeSortedAdapter({.counts = std::vector<int>(9, 8)});  // 36 points
  std::vector<int16_t> rising(60);
  for (size_t k = 0; k < rising.size(); ++k) rising[k] = static_cast<int16_t>(2 * k);
  adapter->AddData(pipebuild::Data(10001, rising, 1, 0).data());
  adapter->AddData(pipebuild::Data(10001, {40, -40, 300}, 2, 1).data());
  // Longer than a record slot (123 samples): kept cut to the slot.
  adapter->AddData(Segment(10001, 3, 3, 0, 400).data());
  EXPECT_EQ(pipebuild::SplitRecords(Bytes(adapter->UnitRecord(3, 0), adapter->UnitRecord(3, 0) + 260)).size(), 1u);

  adapter->SetRect(nullptr, {0, 0, 218, 113});  // plot 1..217 wide 216 (6 per point), 1..100 high
  CRecordingPainter painter;
  Paint(*adapter, painter);
  ASSERT_EQ(painter.polylines.size(), 3u);
  const auto& longer = painter.polylines[0].points;
  ASSERT_EQ(longer.size(), 36u);
  for (int k = 0; k < 36; ++k) {
    EXPECT_EQ(longer[static_cast<size_t>(k)].x, 1 + 6 * k);
    EXPECT_EQ(longer[static_cast<size_t>(k)].y, static_cast<int>(50.5 - k));
  }
  // Three samples, the last beyond full scale held at the plot's top.
  const auto& shorter = painter.polylines[1].points;
  ASSERT_EQ(shorter.size(), 3u);
  EXPECT_EQ(shorter[0].y, 30);
  EXPECT_EQ(shorter[1].y, 70);
  EXPECT_EQ(shorter[2].y, 1);
  EXPECT_EQ(painter.polylines[2].points.size(), 36u);
}

TEST(SegmentedAdapter, EveryRefreshDrawsTheKeptSegmentsOnlyEachUnitInItsPen) {
  auto adapter = MakeSortedAdapter({.counts = std::vector<int>(9, 8)});
  for (uint32_t t = 0; t < 5000; ++t) adapter->AddData(Segment(10001, static_cast<uint8_t>(t % 9), t).data());
  adapter->SetRect(nullptr, {0, 0, 200, 113});
  CRecordingPainter painter;
  for (int refresh = 0; refresh < 3; ++refresh) {
    Paint(*adapter, painter);
    ASSERT_EQ(painter.polylines.size(), 72u);
    std::map<uint32_t, int> byPen;
    for (const auto& line : painter.polylines) ++byPen[line.pen];
    // Units 0..7 in pens 1537..1544; unit 8 has no pen of its own and keeps 1544.
    for (uint32_t pen = 1537; pen <= 1543; ++pen) EXPECT_EQ(byPen[pen], 8) << pen;
    EXPECT_EQ(byPen[1544], 16);
    EXPECT_EQ(painter.pen, 0u);  // the pen before is back
  }
  // The frame is filled white once after a reset.
  adapter->Reset();
  Paint(*adapter, painter);
  ASSERT_EQ(painter.fills.size(), 1u);
  EXPECT_EQ(painter.fills[0].brush, 1545u);
  EXPECT_EQ(painter.fills[0].rect, (SRect{0, 0, 200, 113}));
  EXPECT_TRUE(painter.polylines.empty());
  Paint(*adapter, painter);
  EXPECT_TRUE(painter.fills.empty());
}

TEST(SegmentedAdapter, ALaterDefinitionWithLongerSegmentsGetsRoomForThem) {
  auto adapter = MakeSortedAdapter({.counts = std::vector<int>(9, 8)});  // 36 points
  adapter->AddData(Segment(10001, 0, 1).data());
  CAdapterSegmentedParams& own = *adapter->GetSegmentedParams();
  own.DurationMaxTime = 10.0;  // 240 points
  adapter->CopyParams(own);
  EXPECT_EQ(adapter->PointCapacity(), 240);
  adapter->AddData(Segment(10001, 0, 2, 0, 240).data());
  adapter->SetRect(nullptr, {0, 0, 200, 113});
  CRecordingPainter painter;
  Paint(*adapter, painter);
  ASSERT_EQ(painter.polylines.size(), 1u);
  EXPECT_EQ(painter.polylines[0].points.size(), 240u);
}

TEST(SegmentedAdapter, WithTheLevelShownItMakesTheLevelLineAndFourButtonsAtTheTopRight) {
  CAdapterSegmented adapter;
  CAdapterSegmentedParams params;  // shows the level line
  params.AmplitudeMinValue = -1.0;
  params.AmplitudeMaxValue = 1.0;
  params.LevelValue = 0.5;
  params.LevelDirection = 2;
  params.MaxBlocksToHandle = 10;
  // Without images the buttons cannot be made.
  EXPECT_EQ(adapter.SetParams(&params), 61);

  CAdapterSegmented withImages;
  withImages.SetImageSizer([](const std::string& file, int& width, int& height) {
    width = file.find("UpDown") != std::string::npos ? 20 : 12;
    height = 8;
    return true;
  });
  ASSERT_EQ(withImages.SetParams(&params), 0);
  ASSERT_NE(withImages.LevelLine(), nullptr);
  EXPECT_DOUBLE_EQ(withImages.LevelLine()->RelativeY(), 0.25);
  EXPECT_EQ(withImages.LevelLine()->Mode(), 2);
  EXPECT_EQ(withImages.LevelButton(2)->Look(), CKVToolButton::eSelected);
  EXPECT_EQ(withImages.LevelButton(0)->Look(), CKVToolButton::eNormal);

  // Right to left from the cell's right edge: Up, Down, UpDown (wider), Change.
  withImages.SetRect(nullptr, {0, 0, 200, 100});
  const SRect expected[] = {{188, 0, 200, 8}, {176, 0, 188, 8}, {156, 0, 176, 8}, {144, 0, 156, 8}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(withImages.LevelButton(i)->ImageRect(), expected[i]) << i;

  // A drag of the line ending at the plot's top sets the level to full scale.
  withImages.LevelLine()->SetRelative(0, 0);
  withImages.OnObjectNotify(CGraphObjectLevelLine::kOwnerId);
  EXPECT_DOUBLE_EQ(withImages.GetSegmentedParams()->GetLevelValue(), 1.0);
}

TEST(SegmentedAdapter, AVeryLongSegmentIsDrawnThroughEveryFewSamplesAcrossTheWholePlot) {
  // 100 ms at 24 kHz: 2400 samples a segment, drawn with 1024 points.
  auto adapter = MakeSortedAdapter({.postMs = 100.0, .counts = std::vector<int>(9, 8)});
  ASSERT_EQ(adapter->PointsPerSegment(), 2400);
  EXPECT_EQ(adapter->PointCapacity(), CAdapterSegmented::kMaxDrawnPoints);
  std::vector<int16_t> ramp(2400);
  for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<int16_t>(k % 200 - 100);
  adapter->AddData(pipebuild::Data(10001, ramp, 1, 0).data());
  adapter->AddData(pipebuild::Data(10001, std::vector<int16_t>(ramp.begin(), ramp.begin() + 1200), 2, 1).data());
  adapter->SetRect(nullptr, {0, 0, 242, 213});  // plot 1..241 (240 wide: 10 samples a pixel), 1..200
  CRecordingPainter painter;
  Paint(*adapter, painter);
  ASSERT_EQ(painter.polylines.size(), 2u);
  const auto& whole = painter.polylines[0].points;
  ASSERT_EQ(whole.size(), 1024u);
  for (size_t k : {size_t{0}, size_t{1}, size_t{512}, size_t{1023}}) {
    const size_t sample = k * 2400 / 1024;
    EXPECT_EQ(whole[k].x, 1 + static_cast<int>(sample / 10)) << k;
    EXPECT_EQ(whole[k].y, static_cast<int>(100.5 - ramp[sample] * 0.995)) << k;
  }
  // Half the samples: the points that show them.
  EXPECT_EQ(painter.polylines[1].points.size(), 512u);
}
