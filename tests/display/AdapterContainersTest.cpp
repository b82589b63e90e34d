/*
 * Checks how CWindowAdapterContainer links to the adapters it holds and routes mouse input to
 * them. CFakeAdapterHost stands in for the window, so the tests can read its capture state and its
 * capture and release counts. Adding and removing must update both sides, and each side must drop
 * its link when the other is destroyed. Mouse capture goes to the adapter that takes a button
 * press, and it ends on release, on removal, or when that adapter declines. The host's capture
 * rules decide whether the real capture is taken.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/Adapter.h"
#include "display/WindowAdapterContainer.h"
#include "tests/display/FakeAdapterHost.h"

namespace {

// An adapter that takes the mouse as told and counts what reaches it.
class CScriptedAdapter : public CAdapter {
 public:
  // The comma expression counts the call first and then returns the scripted answer. A nonzero
  // answer takes the event and a zero answer declines it.
  int OnLButtonDown(IAdapterHost*, unsigned, SPoint) override { return ++downs, takeDown; }
  int OnMouseMove(IAdapterHost*, unsigned, SPoint) override { return ++moves, takeMove; }
  int OnLButtonUp(IAdapterHost*, unsigned, SPoint) override { return ++ups, takeUp; }
  // Capture and routing do not depend on this answer, so no count is kept for it.
  int OnSetCursor(IAdapterHost* window, unsigned, SPoint) override { return takeCursor; }
  int takeDown = 1, takeMove = 1, takeUp = 1, takeCursor = 0;
  int downs = 0, moves = 0, ups = 0;
};

}  // namespace

TEST(WindowAdapterContainer, AddAndRemoveKeepBothSidesLinkedAndRejectWhatDoesNotFit) {
  CFakeAdapterHost host;
  CWindowAdapterContainer window(&host);
  std::vector<std::unique_ptr<CAdapter>> adapters;
  // One adapter more than the container can hold, so the last one tests the overflow case.
  for (int i = 0; i < CWindowAdapterContainer::kMaxAdapters + 1; ++i) adapters.push_back(std::make_unique<CAdapter>());

  EXPECT_EQ(window.Add(nullptr), -2);
  for (int i = 0; i < CWindowAdapterContainer::kMaxAdapters; ++i) ASSERT_EQ(window.Add(adapters[i].get()), 0);
  // The extra adapter is refused with 57, and it is left with no link back to the container.
  EXPECT_EQ(window.Add(adapters.back().get()), 57);
  EXPECT_EQ(adapters.back()->GetWindowCount(), 0);
  // This also pins kMaxAdapters at 512.
  EXPECT_EQ(window.GetCount(), 512);
  EXPECT_EQ(adapters[3]->GetWindowAt(0), &window);
  // An adapter added without a rectangle starts with an empty one, so hit tests cannot reach it.
  EXPECT_TRUE(window.GetRectAt(3).IsEmpty());

  // Both indexes lie outside 0..511, so each is refused with 57 and the count stays the same.
  EXPECT_EQ(window.RemoveAt(512), 57);
  EXPECT_EQ(window.RemoveAt(-1), 57);
  EXPECT_EQ(window.GetCount(), 512);
  // Removing an adapter that was never added gives 64, which is a different code from an index out
  // of range.
  EXPECT_EQ(window.Remove(adapters.back().get()), 64);

  // Removing closes the gap and unlinks the adapter.
  window.SetRectAt(4, {1, 2, 3, 4});
  // Removing index 3 shifts every later adapter down by one. Each rectangle moves with its
  // adapter, so the rectangle set on index 4 is now found at index 3.
  EXPECT_EQ(window.RemoveAt(3), 0);
  EXPECT_EQ(adapters[3]->GetWindowCount(), 0);
  EXPECT_EQ(window.GetAt(3), adapters[4].get());
  EXPECT_EQ(window.GetRectAt(3), (SRect{1, 2, 3, 4}));
  EXPECT_EQ(window.Remove(adapters[4].get()), 0);
  EXPECT_EQ(window.IndexOf(adapters[4].get()), -1);
  // After two removals 510 adapters remain, so index 510 is one past the end and gives null
  // instead of failing.
  EXPECT_EQ(window.GetAt(510), nullptr);

  window.RemoveAll();
  EXPECT_EQ(window.GetCount(), 0);
  EXPECT_EQ(adapters[0]->GetWindowCount(), 0);
}

// The link ends from either side. Destroying the container unlinks its adapters, and destroying an
// adapter removes it from the container, clears its capture and releases the host.
TEST(WindowAdapterContainer, NeitherSideKeepsALinkToTheOtherOnceItIsGone) {
  CFakeAdapterHost host;
  auto adapter = std::make_unique<CScriptedAdapter>();
  {
    CWindowAdapterContainer window(&host);
    window.Add(adapter.get());
  }
  EXPECT_EQ(adapter->GetWindowCount(), 0);

  CWindowAdapterContainer window(&host);
  window.Add(adapter.get());
  window.SetRectAt(0, {0, 0, 100, 100});
  window.RouteLButtonDown(0, {5, 5});
  ASSERT_EQ(window.GetCapturedAdapter(), adapter.get());
  adapter.reset();
  EXPECT_EQ(window.GetCount(), 0);
  EXPECT_EQ(window.GetCapturedAdapter(), nullptr);
  EXPECT_FALSE(host.hasCapture);
  // With no adapters left, a move lands on nothing and returns 0.
  EXPECT_EQ(window.RouteMouseMove(0, {5, 5}), 0);
}

TEST(WindowAdapterContainer, TheAdapterWithTheMouseHoldsTheCaptureUntilItIsDroppedOrRemoved) {
  CFakeAdapterHost host;
  CWindowAdapterContainer window(&host);
  CScriptedAdapter left, right;
  window.Add(&left);
  window.Add(&right);
  window.SetRectAt(0, {0, 0, 100, 100});
  window.SetRectAt(1, {100, 0, 200, 100});
  // The point x=100 on the shared edge belongs to the right cell, and x=200 hits neither cell. So
  // a cell's right edge is exclusive.
  EXPECT_EQ(window.HitTest({100, 50}), &right);
  EXPECT_EQ(window.HitTest({200, 50}), nullptr);

  // The press is taken, which makes the left adapter the captured one and takes the host's
  // capture.
  EXPECT_EQ(window.RouteLButtonDown(0, {50, 50}), 1);
  EXPECT_EQ(window.GetCapturedAdapter(), &left);
  EXPECT_TRUE(host.hasCapture);
  // While it has the mouse, moves over the other cell still reach it.
  EXPECT_EQ(window.RouteMouseMove(0, {150, 50}), 1);
  EXPECT_EQ(left.moves, 1);
  EXPECT_EQ(right.moves, 0);
  EXPECT_EQ(window.RouteLButtonUp(0, {150, 50}), 1);
  EXPECT_EQ(left.ups, 1);
  // A taken release ends the capture on both the container and the host.
  EXPECT_EQ(window.GetCapturedAdapter(), nullptr);
  EXPECT_FALSE(host.hasCapture);

  // A target that declines forgets the capture.
  right.takeDown = 0;
  // With the capture set by hand, the press goes to the captured adapter whatever its cell.
  // Declining then clears the capture.
  window.SetCapturedAdapter(&right);
  EXPECT_EQ(window.RouteLButtonDown(0, {150, 50}), 0);
  EXPECT_EQ(window.GetCapturedAdapter(), nullptr);
  EXPECT_FALSE(host.hasCapture);

  // Removing the adapter with the mouse lets the capture go.
  window.RouteLButtonDown(0, {50, 50});
  ASSERT_TRUE(host.hasCapture);
  window.Remove(&left);
  EXPECT_EQ(window.GetCapturedAdapter(), nullptr);
  EXPECT_FALSE(host.hasCapture);

  // A release outside every cell lets a held capture go.
  host.hasCapture = true;
  // The left adapter was removed, so (50, 50) lies in no cell. The release returns 0 but still
  // lets the host's capture go.
  EXPECT_EQ(window.RouteLButtonUp(0, {50, 50}), 0);
  EXPECT_FALSE(host.hasCapture);
}

// The host decides when a real capture can be taken. Setting the same adapter again, or clearing
// twice, must not repeat the host calls.
TEST(WindowAdapterContainer, CaptureFollowsTheWindowRules) {
  CFakeAdapterHost host;
  CWindowAdapterContainer window(&host);
  CScriptedAdapter adapter;
  window.Add(&adapter);

  host.otherWindowHasCapture = true;
  // Another window holds the capture, so the container only records the adapter and does not call
  // the host.
  window.SetCapturedAdapter(&adapter);
  EXPECT_EQ(host.captures, 0);
  EXPECT_EQ(window.GetCapturedAdapter(), &adapter);

  host.otherWindowHasCapture = false;
  window.SetCapturedAdapter(&adapter);
  window.SetCapturedAdapter(&adapter);
  // The second identical set is a no-op, so only one capture is counted.
  EXPECT_EQ(host.captures, 1);
  window.SetCapturedAdapter(nullptr);
  window.SetCapturedAdapter(nullptr);
  EXPECT_EQ(host.releases, 1);

  // Once the host is not alive, the container makes no capture call and no invalidation reaches
  // it.
  host.alive = false;
  window.SetCapturedAdapter(&adapter);
  EXPECT_EQ(host.captures, 1);
  window.InvalidateHostRect({0, 0, 1, 1});
  EXPECT_TRUE(host.invalidatedRects.empty());
}
