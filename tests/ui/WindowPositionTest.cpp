#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "platform/Profile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "ui/WindowPosition.h"

namespace {

class CFakeWindow : public IPlacedWindow {
 public:
  SRect rect{300, 200, 700, 500};
  std::vector<SRect> screens = std::vector<SRect>(1, SRect{0, 0, 1920, 1080});
  int moves = 0;
  SRect GetWindowRect() const override { return rect; }
  void MoveWindow(const SRect& r) override {
    rect = r;
    ++moves;
  }
  std::vector<SRect> GetScreens() const override { return screens; }
};

TEST(WindowPosition, FormatsParsesAndTestsTheShrunkScreen) {
  EXPECT_EQ(FormatWindowPosition(-8, 20), "-8,20");
  const struct {
    const char* text;
    std::optional<std::pair<int, int>> point;  // nothing: refused
  } cases[] = {
      {"-8,20", {{-8, 20}}},
      {"5", {{5, 2}}},
      {"junk", {{1, 2}}},
      {" +7, -9", {{7, -9}}},
      {"2147483647,-2147483648", {{2147483647, -2147483647 - 1}}},
      {"2147483648,5", std::nullopt},
      {"5,-2147483649", std::nullopt},
      {"4294967596,200", std::nullopt},  // not 300 after a cut to 32 bits
      {"99999999999999999999999,1", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<SPoint> p = ParseWindowPosition(c.text, {1, 2});
    ASSERT_EQ(p.has_value(), c.point.has_value()) << c.text;
    if (p) {
      EXPECT_EQ(std::make_pair(p->x, p->y), *c.point) << c.text;
    }
  }

  const SRect screen{0, 0, 1920, 1080};
  EXPECT_TRUE(IsRectOnScreen({-8, 20, 392, 320}, screen));
  EXPECT_FALSE(IsRectOnScreen({0, 0, 100, 100}, screen));  // wholly in the border
  EXPECT_FALSE(IsRectOnScreen({1830, 990, 1920, 1080}, screen));
  EXPECT_FALSE(IsRectOnScreen({3000, 100, 3400, 400}, screen));  // off the screen
}

TEST(WindowPosition, SurvivesARestartAndIsNeverPutOffScreen) {
  CTempDir dir;
  std::string ini = dir.File("registry.ini");
  CFakeWindow window;
  window.rect = {-8, 20, 392, 320};
  SaveWindowPosition("WINDOWS", "DlgSpikesShow", window, ini);
  EXPECT_EQ(GetPrivateProfileString("WINDOWS", "DlgSpikesShow", "", ini), "-8,20");

  CFakeWindow restarted;  // a new window at its default place
  RestoreWindowPosition("WINDOWS", "DlgSpikesShow", restarted, ini);
  EXPECT_EQ(restarted.rect, (SRect{-8, 20, 392, 320}));

  // A stored place on a screen that is gone is not applied.
  WritePrivateProfileString("WINDOWS", "DlgSpikesShow", "2500,300", ini);
  CFakeWindow second;
  RestoreWindowPosition("WINDOWS", "DlgSpikesShow", second, ini);
  EXPECT_EQ(second.rect, (SRect{300, 200, 700, 500}));
  // ... but is on a second screen beside the first.
  second.screens.push_back({1920, 0, 3840, 1080});
  RestoreWindowPosition("WINDOWS", "DlgSpikesShow", second, ini);
  EXPECT_EQ(second.rect.left, 2500);

  // A window that is off every screen itself goes onto the primary one.
  CFakeWindow lost;
  lost.rect = {5000, 5000, 5400, 5300};
  RestoreWindowPosition("WINDOWS", "DlgSpikesShow", lost, ini);
  EXPECT_EQ(lost.rect, (SRect{760, 390, 1160, 690}));

  // Without a stored value the window stays.
  CFakeWindow fresh;
  RestoreWindowPosition("WINDOWS", "Other", fresh, ini);
  EXPECT_EQ(fresh.moves, 0);
}

// Any stored place whose title bar can be reached comes back, near the
// screen's edges too; a place whose title bar lies above the screen, below
// its bottom or beside it is refused.
TEST(WindowPosition, EveryPlaceWhoseTitleBarCanBeReachedComesBack) {
  CTempDir dir;
  const std::string ini = dir.File("registry.ini");
  const struct {
    const char* stored;
    bool taken;
  } cases[] = {
      {"100,50", true},    {"20,20", true},     {"0,0", true},       {"90,500", true},
      {"1800,1000", true}, {"-300,900", true},  {"300,-1", false},   {"300,-200", false},
      {"1890,300", false}, {"300,1070", false}, {"-380,300", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WritePrivateProfileString("Main Frame", "Position", c.stored, ini);
    CFakeWindow window;
    const std::optional<SPoint> taken = RestoreWindowPosition("Main Frame", "Position", window, ini);
    const std::optional<SPoint> stored = ParseWindowPosition(c.stored, {});
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(taken.has_value(), c.taken);
    EXPECT_EQ(window.rect.left == stored->x && window.rect.top == stored->y, c.taken);
    EXPECT_EQ(window.rect.Width(), 400);
    EXPECT_EQ(window.rect.Height(), 300);
  }
}

// Stored places whose window would reach past the coordinates' range, or
// that do not fit a coordinate, are refused: the window keeps the place it
// was given.
TEST(WindowPosition, PlacesBeyondTheCoordinatesAreRefused) {
  CTempDir dir;
  const std::string ini = dir.File("registry.ini");
  WriteFileBytes(ini, ReadFileBytes(ReproFixturePath("registry-position-overflow.ini")));
  for (const char* stored : {"", "4294967596,200", "300,4294967496", "2147483647,2147483647", "-2147483648,0"}) {
    SCOPED_TRACE(stored);
    if (*stored) WritePrivateProfileString("Main Frame", "Position", stored, ini);
    CFakeWindow window;
    RestoreWindowPosition("Main Frame", "Position", window, ini);
    EXPECT_EQ(window.moves, 0);
    EXPECT_EQ(window.rect, (SRect{300, 200, 700, 500}));
  }
}

// A window placed beside its owner lies beside it where the screen has room,
// never over it, and is whole on the screen.
TEST(WindowPosition, AWindowGoesBesideItsOwner) {
  const SRect screen{0, 0, 1280, 1024};
  const struct {
    const char* where;
    SRect owner;
    SPoint place;
  } cases[] = {
      {"right", {0, 0, 600, 500}, {608, 0}},       {"right, kept on the screen", {0, 900, 600, 1000}, {608, 764}},
      {"below", {100, 50, 1000, 690}, {100, 698}}, {"left", {600, 100, 1280, 900}, {32, 100}},
      {"above", {0, 400, 1280, 900}, {0, 132}},    {"no room around: low inside", {0, 0, 1280, 1024}, {40, 724}},
  };
  for (const auto& c : cases) {
    const SPoint place = PlaceBesideOwner(c.owner, 560, 260, screen);
    EXPECT_EQ(place.x, c.place.x) << c.where;
    EXPECT_EQ(place.y, c.place.y) << c.where;
  }
  // With no room around the owner, a part of it that must stay in sight (a
  // run's button row) is left clear: above it, else below it.
  const struct {
    const char* where;
    SRect inSight;
    SPoint place;
  } inside[] = {
      {"above the part", {600, 900, 700, 930}, {40, 632}},
      {"below the part, no room above", {600, 100, 700, 130}, {40, 138}},
      {"no room either side: low inside", {0, 200, 1280, 800}, {40, 724}},
  };
  for (const auto& c : inside) {
    const SPoint place = PlaceBesideOwner({0, 0, 1280, 1024}, 560, 260, screen, c.inSight);
    EXPECT_EQ(place.x, c.place.x) << c.where;
    EXPECT_EQ(place.y, c.place.y) << c.where;
  }
}

}  // namespace
