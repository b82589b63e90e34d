#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/PromptKind.h"
#include "platform/window/EventLoop.h"
#include "platform/window/Messages.h"

// State of a menu item or button, filled in by whoever handles the command.
struct SCommandState {
  bool enabled = true;
  std::optional<bool> checked;  // unset: the item has no check mark
  std::string text;             // empty: keep the item's own text
};

// Anything a command id can be routed to: windows, documents, the application.
class ICommandTarget {
 public:
  virtual ~ICommandTarget() = default;
  // Handles the command; false when it is not this target's.
  virtual bool OnCommand(uint32_t id) { return false; }
  // Fills in the state of the command; false when it is not this target's.
  virtual bool OnUpdateCommand(uint32_t id, SCommandState& state) { return false; }
};

// The widget that shows a window object (a wx face in the GUI; none headless).
// The window tells its face about changes; the face renders the window's state
// and sends commands back to the window.
class IWindowFace {
 public:
  virtual ~IWindowFace() = default;
  virtual void ShowFace(int showCommand) = 0;
  virtual void TitleChanged(const std::string& title) {}
  virtual void EnabledChanged(bool enabled) {}
  // The window's state changed: redraw.
  virtual void Invalidate() {}
  // Bring the window to the front (a tab: make it the current one).
  virtual void Activate() {}
  // The window is being destroyed: the face must forget it.
  virtual void WindowDestroyed() = 0;
};

// Base of every window object. The object is owned by C++ code (its parent
// object, the document manager, ...); destroying the window (DestroyWindow or
// the destructor) removes it from the loop, so later messages to its handle are
// dropped. Handlers never delete their own window: closes go through
// IEventLoop::CallWhenUnwound. The loop must outlive its windows.
class CWindow : public ICommandTarget {
 public:
  // A top-level window.
  explicit CWindow(IEventLoop& loop);
  // A child window, on its parent's loop.
  explicit CWindow(CWindow& parent);
  ~CWindow() override;
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  WindowHandle GetHandle() const { return m_handle; }
  // False once destroyed.
  bool IsWindow() const { return m_handle != kNoWindow; }
  IEventLoop& Loop() const { return m_loop; }
  // The parent while it exists, else null.
  CWindow* GetParent() const;

  bool PostMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0, std::string text = {});
  // Posts the message once every dispatch on the stack has returned (a
  // window gone meanwhile gets nothing).
  void PostWhenUnwound(uint32_t message, uintptr_t wParam = 0);
  intptr_t SendMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0, const std::string& text = {});

  bool SetTimer(uint32_t id, uint32_t periodMs);
  bool KillTimer(uint32_t id);

  // Returns whether the window was visible before.
  bool ShowWindow(int showCommand);
  bool IsWindowVisible() const { return m_showState != SW_HIDE; }
  int GetShowState() const { return m_showState; }
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const { return m_enabled; }
  void SetWindowText(const std::string& text);
  const std::string& GetWindowText() const { return m_title; }
  // Asks the face to redraw.
  void Invalidate();

  // A prompt through the shell services; an empty caption takes the
  // application's name.
  int MessageBox(const std::string& text, const std::string& caption = {}, EPromptKind kind = EPromptKind::eInfo,
                 int unattended = eAnswerOk);

  // Runs a command as a menu item or button would (WM_COMMAND sent to this window).
  bool ExecuteCommand(uint32_t id);
  // The state of a command along the same route (enabled when no target fills it in).
  SCommandState QueryCommand(uint32_t id);
  // The same, none when no target along the route fills it in.
  std::optional<SCommandState> FindCommandState(uint32_t id);

  void SetFace(IWindowFace* face) { m_face = face; }
  IWindowFace* GetFace() const { return m_face; }

  // Destroys the children first, then the window: OnDestroy runs, timers
  // stop, the face is told, the handle is released. The object stays until
  // its owner frees it.
  void DestroyWindow();

  // Called by the loop for every message to this window.
  intptr_t WindowProc(const SMessage& message);

  // Called when the document of a frame has opened; shows the window by default.
  virtual void InitialUpdateFrame() { ShowWindow(SW_SHOW); }
  // Shows the window and brings it to the front.
  virtual void ActivateFrame();

  // Where WM_COMMAND goes: this window's OnCommand; frames and views
  // override it to route through views and documents first.
  virtual bool RouteCommand(uint32_t id);
  virtual bool RouteUpdateCommand(uint32_t id, SCommandState& state);

 protected:
  // Every message other than WM_COMMAND, WM_TIMER and WM_CLOSE.
  virtual intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) {
    return 0;
  }
  virtual void OnTimer(uint32_t id) {}
  // Default: destroy the window.
  virtual void OnClose() { DestroyWindow(); }
  virtual void OnDestroy() {}

 private:
  void Release();

  IEventLoop& m_loop;
  WindowHandle m_handle = kNoWindow;
  WindowHandle m_parent = kNoWindow;
  std::vector<WindowHandle> m_children;
  IWindowFace* m_face = nullptr;
  int m_showState = SW_HIDE;
  bool m_enabled = true;
  bool m_destroying = false;
  std::string m_title;
};
