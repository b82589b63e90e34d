#include "ui/WindowPosition.h"

#include <cstdio>

#include "platform/Profile.h"

namespace {

bool IsOnAnyScreen(const SRect& rect, const std::vector<SRect>& screens) {
  for (const SRect& screen : screens) {
    if (IsRectOnScreen(rect, screen)) return true;
  }
  return false;
}

}  // namespace

std::string FormatWindowPosition(int left, int top) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", left, top);
  return text;
}

SPoint ParseWindowPosition(const std::string& text, SPoint current) {
  std::sscanf(text.c_str(), "%d,%d", &current.x, &current.y);
  return current;
}

bool IsRectOnScreen(const SRect& rect, const SRect& screen) {
  SRect inner{screen.left + 100, screen.top + 100, screen.right - 100, screen.bottom - 100};
  return rect.Intersects(inner);
}

void SaveWindowPosition(const std::string& section, const std::string& key, const IPlacedWindow& window,
                        const std::string& iniFile) {
  SRect rect = window.GetWindowRect();
  WritePrivateProfileString(section, key, FormatWindowPosition(rect.left, rect.top), iniFile);
}

void RestoreWindowPosition(const std::string& section, const std::string& key, IPlacedWindow& window,
                           const std::string& iniFile) {
  SRect current = window.GetWindowRect();
  std::string text = GetPrivateProfileString(section, key, FormatWindowPosition(current.left, current.top), iniFile);
  SPoint position = ParseWindowPosition(text, {current.left, current.top});
  SRect target{position.x, position.y, position.x + current.Width(), position.y + current.Height()};
  std::vector<SRect> screens = window.GetScreens();
  if (IsOnAnyScreen(target, screens)) {
    if (target != current) window.MoveWindow(target);
    return;
  }
  if (IsOnAnyScreen(current, screens) || screens.empty()) return;
  // Neither the stored nor the current place is on a screen: centre it on the primary one.
  const SRect& primary = screens.front();
  int left = primary.left + (primary.Width() - current.Width()) / 2;
  int top = primary.top + (primary.Height() - current.Height()) / 2;
  window.MoveWindow({left, top, left + current.Width(), top + current.Height()});
}
