#include <gtest/gtest.h>

#include "platform/Profile.h"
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
  SPoint p = ParseWindowPosition("-8,20", {1, 2});
  EXPECT_EQ(p.x, -8);
  EXPECT_EQ(p.y, 20);
  p = ParseWindowPosition("5", {1, 2});
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 2);
  p = ParseWindowPosition("junk", {1, 2});
  EXPECT_EQ(p.x, 1);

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

}  // namespace
