#pragma once

#include <cstdint>

#include "ui/Rect.h"

// What a display adapter needs of the window that shows it: repainting,
// the mouse capture and the cursor. The window's face provides it; tests
// use a recording fake.
class IAdapterHost {
 public:
  static constexpr uint32_t kCursorHand = 80;
  static constexpr uint32_t kCursorSizeNS = 81;
  static constexpr uint32_t kCursorSizeWE = 82;

  virtual ~IAdapterHost() = default;

  // False once the window is gone.
  virtual bool IsAlive() const { return true; }
  // Repaint a part of the window, or all of it (with erase: the background first).
  virtual void InvalidateRect(const SRect& rect, bool erase) = 0;
  virtual void InvalidateAll(bool erase) = 0;
  // The mouse capture: taken and released by this window; whether this
  // window holds it, and whether any window of the program does.
  virtual void TakeCapture() = 0;
  virtual void ReleaseCapture() = 0;
  virtual bool HasCapture() const = 0;
  virtual bool AnyWindowHasCapture() const { return HasCapture(); }
  // Shows the cursor of the resource id while the mouse is where it is.
  virtual void SetCursor(uint32_t cursorId) = 0;
};
