#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/Rect.h"

// A window whose position is kept in a profile file (its face, in screen
// coordinates).
class IPlacedWindow {
 public:
  virtual ~IPlacedWindow() = default;
  virtual SRect GetWindowRect() const = 0;
  virtual void MoveWindow(const SRect& rect) = 0;
  // The screens, the primary one first.
  virtual std::vector<SRect> GetScreens() const = 0;
};

// "%d,%d" of the left and top.
std::string FormatWindowPosition(int left, int top);
// Parses "%d,%d"; a number missing from the text keeps the current coordinate.
// Nothing when a number does not fit a coordinate.
std::optional<SPoint> ParseWindowPosition(const std::string& text, SPoint current);
// True when the rectangle reaches into the screen shrunk by 100 pixels on every side.
bool IsRectOnScreen(const SRect& rect, const SRect& screen);
// True when the title bar of a window at the rectangle can be reached on the
// screen: the window's top edge lies on it with room for the bar below, and
// at least kTitleBarGrip pixels of the bar's width (taken as at least that
// wide, as a window not yet laid out may report less) lie across it.
inline constexpr int kTitleBarGrip = 40;
inline constexpr int kTitleBarHeight = 24;
bool IsTitleBarReachable(const SRect& rect, const SRect& screen);

// Writes the window's left and top under the section and key.
void SaveWindowPosition(const std::string& section, const std::string& key, const IPlacedWindow& window,
                        const std::string& iniFile);
// Moves the window, keeping its size, to the stored position when the title
// bar can be reached there on one of the screens; a window whose own title
// bar is off every screen is moved onto the primary one. Without a stored
// value, or with one off every screen or out of range, the window stays
// where it was placed. The stored position when the window was put there.
std::optional<SPoint> RestoreWindowPosition(const std::string& section, const std::string& key, IPlacedWindow& window,
                                            const std::string& iniFile);

// Where a window of the size goes beside its owner's window, whole on the
// screen: right of it, else below it, else left of it, else above it; with
// no room around the owner, inside it: above the part of it that must stay
// in sight, else below that part, else (or with no such part) low inside it.
SPoint PlaceBesideOwner(const SRect& owner, int width, int height, const SRect& screen,
                        const std::optional<SRect>& inSight = std::nullopt);
