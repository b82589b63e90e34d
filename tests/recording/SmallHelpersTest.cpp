// Small helpers of the recording code: the quotient search, log and error
// lines, the workspace notice, screen fitting, placements, float rectangles,
// the channel number index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/ScreenSize.h"
#include "platform/ShellServices.h"
#include "recording/ChannelNumberIndex.h"
#include "recording/NumericHelpers.h"
#include "recording/ReportHelpers.h"
#include "recording/WindowGeometry.h"

namespace {

TEST(ChannelNumberIndex, FindsTheFirstIndexOfEveryNumberAndNothingElse) {
  CChannelNumberIndex index;
  EXPECT_EQ(index.Find(0), -1);
  // Added out of order, below and above the first, negative, repeated.
  const std::pair<int16_t, size_t> added[] = {{10, 0}, {3, 1}, {25, 2}, {10, 3}, {-4, 4}, {32767, 5}, {-32768, 6}};
  for (const auto& [number, at] : added) index.Add(number, at);
  const std::pair<int16_t, int> found[] = {{10, 0}, {3, 1}, {25, 2}, {-4, 4}, {32767, 5}, {-32768, 6},
                                           {4, -1}, {0, -1}, {-5, -1}, {32766, -1}, {26, -1}};
  for (const auto& [number, expected] : found) EXPECT_EQ(index.Find(number), expected) << number;
  index.Clear();
  EXPECT_EQ(index.Find(10), -1);
  index.Add(7, 0);
  EXPECT_EQ(index.Find(7), 0);
  EXPECT_EQ(index.Find(-32768), -1);  // below the first number
  EXPECT_EQ(index.Find(32767), -1);   // above the last
}

TEST(CountForQuotient, FindsTheCountOrEndsOnceThereIsNone) {
  struct SCase {
    float a, b;
    int expected;
  };
  const SCase cases[] = {
      {2.5f, 4.0f, 10},   {1.0f / 3.0f, 3.0f, 1}, {0.1f, 3.0f, -1},  // 0/3 is below, 1/3 above: no count gives 0.1
      {-2.0f, 8.0f, -16}, {1.0f, 0.0f, -1},       {1.0f, -2.0f, -1},
      {NAN, 2.0f, -1},    {3e9f, 10.0f, -1},  // beyond 32 bits
  };
  for (const SCase& c : cases) EXPECT_EQ(CountForQuotient(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(ReportHelpers, LogLinesErrorLinesAndTheWorkspaceNotice) {
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(LogToFile(f, "%s=%d\n", "count", 7), 0);
  EXPECT_EQ(LogToFile(f, "%s", std::string(600, 'x').c_str()), 0);
  std::rewind(f);
  char text[1024] = {};
  const size_t n = std::fread(text, 1, sizeof text, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, n), "count=7\n" + std::string(512, 'x'));

  std::string line;
  EXPECT_EQ(FormatErrorLine("open", 5, 120, "a.map", &line), 1);
  EXPECT_EQ(line, "Error \topen \tErr=5 \tLine=120 \ta.map\n");

  EXPECT_FALSE(WorkspaceMismatchMessage(0));
  EXPECT_EQ(WorkspaceMismatchMessage(1),
            (SUserMessage{"Ostrel", "Current Workspace is not matching to the stream file(.str)", EPromptKind::eInfo}));
}

TEST(WindowGeometry, FitsScreenPlacementsAndFloatRectangles) {
  EXPECT_EQ(FitsScreen(0, 0, 800, 600), 1);  // no screen
  SetScreenSizeSource([] { return SScreenSize{1920, 1080}; });
  EXPECT_EQ(FitsScreen(0, 0, 800, 600), 0);
  EXPECT_EQ(FitsScreen(100, 100, 2020, 1180), 0);
  EXPECT_EQ(FitsScreen(800, 600, 0, 0), 0);
  EXPECT_EQ(FitsScreen(0, 0, 0, 600), 1);
  EXPECT_EQ(FitsScreen(0, 0, 1921, 10), 1);
  EXPECT_EQ(FitsScreen(0, 0, 10, 1081), 1);
  SetScreenSizeSource(nullptr);

  const int16_t values[10] = {2, 3, -1, -32768, 4, 5, 10, 20, 600, 32767};
  SPlacement placement;
  placement.length = 0;
  PlacementFromShorts(values, placement);
  EXPECT_EQ(placement.length, 44);
  EXPECT_EQ(placement.values.flags, 2);
  EXPECT_EQ(placement.values.minX, -1);
  EXPECT_EQ(placement.values.minY, -32768);
  EXPECT_EQ(placement.values.bottom, 32767);

  SFloatRect rect(0.25f, 0.0f, 0.75f, 0.5f);
  EXPECT_FALSE(rect.IsNull());
  SFloatRect copy = rect;
  EXPECT_EQ(copy.ToArray(), (std::array<float, 4>{0.25f, 0.0f, 0.75f, 0.5f}));
  copy.SetZero();
  EXPECT_TRUE(copy.IsNull());
  EXPECT_FALSE(SFloatRect(0.0f, 0.0f, 0.0f, -0.5f).IsNull());
}

}  // namespace
