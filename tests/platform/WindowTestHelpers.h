/*
 * Defines a test window that appends each message, timer and destruction it receives to a log
 * owned by the caller, tagged with its name. It then calls the optional onMessage or onTimer hook
 * so a test can act in the middle of dispatch.
 */
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/Window.h"

// A window that writes what it receives into a shared log:
// "name msg=0x503 w=1 text" for messages, "name timer 7" for timers.
class CLogWindow : public CWindow {
 public:
  CLogWindow(IEventLoop& loop, std::vector<std::string>& log, std::string name)
      : CWindow(loop), m_log(log), m_name(std::move(name)) {}
  CLogWindow(CWindow& parent, std::vector<std::string>& log, std::string name)
      : CWindow(parent), m_log(log), m_name(std::move(name)) {}

  std::function<void(uint32_t message, uintptr_t wParam)> onMessage;
  std::function<void(uint32_t id)> onTimer;

 protected:
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) override {
    char head[64];
    // With WM_USER at 0x400, a post of WM_USER + 0x104 logs as " msg=0x504 w=0".
    std::snprintf(head, sizeof head, " msg=0x%x w=%zu", static_cast<unsigned>(message), static_cast<size_t>(wParam));
    m_log.push_back(m_name + head + (text.empty() ? "" : " " + text));
    if (onMessage) onMessage(message, wParam);
    // Returns wParam plus one, so a test can tell that a sent message got its answer from this
    // handler.
    return static_cast<intptr_t>(wParam) + 1;
  }
  void OnTimer(uint32_t id) override {
    m_log.push_back(m_name + " timer " + std::to_string(id));
    if (onTimer) onTimer(id);
  }
  void OnDestroy() override { m_log.push_back(m_name + " destroyed"); }

 private:
  // Only a reference is held, so the log must outlive the window, whose destruction also writes to
  // it.
  std::vector<std::string>& m_log;
  std::string m_name;
};
