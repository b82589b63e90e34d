#pragma once

#include <cstdint>
#include <string>

// Window handles, message numbers and show states of the window layer.

// A handle names a window for as long as it exists; handles are never reused,
// so a message to a window that is gone is simply dropped.
using WindowHandle = uint32_t;
inline constexpr WindowHandle kNoWindow = 0;

// Standard message numbers.
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_USER = 0x0400;

// Show states.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// A message as a window receives it. The text takes the place of a global
// atom: a string that travels with the message and is owned by it.
struct SMessage {
  uint32_t id = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  std::string text;
};

// The command id carried by a WM_COMMAND wParam.
inline constexpr uint32_t CommandIdOf(uintptr_t wParam) { return static_cast<uint32_t>(wParam & 0xFFFF); }
