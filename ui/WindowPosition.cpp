/*
 * Saves and restores a window's top-left corner as "%d,%d" in a profile file and judges whether a
 * rectangle is usable on given screens. RestoreWindowPosition reads the stored text, defaulting to
 * the current corner, and parses it with overflow checks. It moves the window only when its title
 * bar would be reachable on some screen; otherwise a window that is itself unreachable is centred
 * on the primary screen. PlaceBesideOwner separately picks a spot next to an owner window, kept on
 * one screen.
 */
#include "ui/WindowPosition.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/Profile.h"

namespace {

// With no screens this is false.
bool IsOnAnyScreen(const SRect& rect, const std::vector<SRect>& screens) {
  for (const SRect& screen : screens) {
    if (IsTitleBarReachable(rect, screen)) return true;
  }
  return false;
}

// eNone means no digit was found; eOutOfRange means digits were consumed but do not fit an int.
enum class ENumber { eNone, eRead, eOutOfRange };

// Reads a decimal number as "%d" does (blanks, a sign, digits) from pos on.
ENumber ReadCoordinate(const std::string& text, size_t& pos, int& value) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  // pos is moved past the digits only when there are any, so on eNone it stays just after the
  // blanks.
  size_t at = pos;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return ENumber::eNone;
  int64_t magnitude = 0;
  bool tooLarge = false;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    if (!tooLarge) magnitude = magnitude * 10 + (text[at] - '0');
    // Accumulation stops once the value exceeds 2^32, so the int64 never overflows however many
    // digits follow; such a value is out of range anyway.
    tooLarge = tooLarge || magnitude > int64_t{1} << 32;
  }
  pos = at;
  // "-2147483648" negates to INT_MIN and is read, while "2147483648" is out of range.
  const int64_t number = negative ? -magnitude : magnitude;
  if (tooLarge || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
    return ENumber::eOutOfRange;
  value = static_cast<int>(number);
  return ENumber::eRead;
}

}  // namespace

std::string FormatWindowPosition(int left, int top) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", left, top);
  return text;
}

std::optional<SPoint> ParseWindowPosition(const std::string& text, SPoint current) {
  size_t pos = 0;
  // x is written straight into current, so a parsed x survives even when y is missing.
  switch (ReadCoordinate(text, pos, current.x)) {
    case ENumber::eOutOfRange: return std::nullopt;
    // No number at all (empty text, "abc") keeps the current corner unchanged.
    case ENumber::eNone: return current;
    case ENumber::eRead: break;
  }
  // "10" or "10 20" change only x.
  if (pos >= text.size() || text[pos] != ',') return current;
  ++pos;
  // On eNone y keeps its current value, so "10," gives (10, current.y).
  if (ReadCoordinate(text, pos, current.y) == ENumber::eOutOfRange) return std::nullopt;
  return current;
}

bool IsRectOnScreen(const SRect& rect, const SRect& screen) {
  // E.g. the screen 0,0,1920,1080 shrinks to 100,100,1820,980.
  SRect inner{screen.left + 100, screen.top + 100, screen.right - 100, screen.bottom - 100};
  return rect.Intersects(inner);
}

bool IsTitleBarReachable(const SRect& rect, const SRect& screen) {
  const int64_t top = rect.top;
  // The arithmetic is done in int64, so adding the bar height to a top near INT_MAX cannot
  // overflow.
  if (top < screen.top || top + kTitleBarHeight > screen.bottom) return false;
  const int64_t left = rect.left;
  // E.g. left 1900 and width 10 on a screen ending at 1920: right becomes 1940, the overlap is 20
  // < 40, so the bar is not reachable.
  const int64_t right = left + std::max(rect.Width(), kTitleBarGrip);
  return std::min<int64_t>(right, screen.right) - std::max<int64_t>(left, screen.left) >= kTitleBarGrip;
}

void SaveWindowPosition(const std::string& section, const std::string& key, const IPlacedWindow& window,
                        const std::string& iniFile) {
  SRect rect = window.GetWindowRect();
  WritePrivateProfileString(section, key, FormatWindowPosition(rect.left, rect.top), iniFile);
}

std::optional<SPoint> RestoreWindowPosition(const std::string& section, const std::string& key, IPlacedWindow& window,
                                            const std::string& iniFile) {
  SRect current = window.GetWindowRect();
  // The default is the current corner, so with nothing stored the parse yields where the window
  // already is.
  std::string text = GetPrivateProfileString(section, key, FormatWindowPosition(current.left, current.top), iniFile);
  const std::optional<SPoint> position = ParseWindowPosition(text, {current.left, current.top});
  std::vector<SRect> screens = window.GetScreens();
  // A far corner beyond the coordinates' range lies off every screen.
  const int64_t right = int64_t{position ? position->x : 0} + current.Width();
  // When the parse failed, 0 stands in only to keep the sums defined; the results are not used
  // then.
  const int64_t bottom = int64_t{position ? position->y : 0} + current.Height();
  const bool representable = right <= std::numeric_limits<int>::max() && bottom <= std::numeric_limits<int>::max();
  if (position && representable) {
    const SRect target{position->x, position->y, static_cast<int>(right), static_cast<int>(bottom)};
    if (IsOnAnyScreen(target, screens)) {
      // An already placed window is not moved, but the position is still returned.
      if (target != current) window.MoveWindow(target);
      return position;
    }
  }
  // A window already on some screen stays put; with no screens there is nothing to centre on.
  if (IsOnAnyScreen(current, screens) || screens.empty()) return std::nullopt;
  // Neither the stored nor the current place is on a screen: centre it on the primary one.
  const SRect& primary = screens.front();
  // A window wider than the primary screen gets a negative offset and starts left of the screen.
  int left = primary.left + (primary.Width() - current.Width()) / 2;
  int top = primary.top + (primary.Height() - current.Height()) / 2;
  window.MoveWindow({left, top, left + current.Width(), top + current.Height()});
  return std::nullopt;
}

SPoint PlaceBesideOwner(const SRect& owner, int width, int height, const SRect& screen,
                        const std::optional<SRect>& inSight) {
  constexpr int kGap = 8;
  // Capping the size to the screen keeps each clamp range non-empty, as std::clamp requires low <=
  // high.
  width = std::min(width, screen.Width());
  height = std::min(height, screen.Height());
  const auto clampX = [&](int x) { return std::clamp(x, screen.left, screen.right - width); };
  const auto clampY = [&](int y) { return std::clamp(y, screen.top, screen.bottom - height); };
  // Each side is tried only when the whole window fits there with kGap between it and the owner.
  if (owner.right + kGap + width <= screen.right) return {owner.right + kGap, clampY(owner.top)};
  if (owner.bottom + kGap + height <= screen.bottom) return {clampX(owner.left), owner.bottom + kGap};
  if (owner.left - kGap - width >= screen.left) return {owner.left - kGap - width, clampY(owner.top)};
  if (owner.top - kGap - height >= screen.top) return {clampX(owner.left), owner.top - kGap - height};
  if (inSight && inSight->top - kGap - height >= screen.top)
    return {clampX(owner.left + 40), inSight->top - kGap - height};
  if (inSight && inSight->bottom + kGap + height <= screen.bottom)
    return {clampX(owner.left + 40), inSight->bottom + kGap};
  // E.g. owner bottom 700 and height 200 give y = 460 before clamping.
  return {clampX(owner.left + 40), clampY(owner.bottom - height - 40)};
}
