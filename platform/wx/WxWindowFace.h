#pragma once

#include "platform/window/Window.h"

class wxWindow;
class wxCommandEvent;
class wxUpdateUIEvent;
class wxCloseEvent;
class wxWindowDestroyEvent;

// Joins a wx widget to a window object: the widget is shown, titled, enabled
// and redrawn as the object says; its menu commands go to the object and take
// their enabled and check states from it; a request to close the widget
// becomes WM_CLOSE to the object, which decides. Destroying the object
// destroys the widget.
class CWxWindowFace : public IWindowFace {
 public:
  CWxWindowFace(CWindow& window, wxWindow* widget);
  ~CWxWindowFace() override;
  CWxWindowFace(const CWxWindowFace&) = delete;
  CWxWindowFace& operator=(const CWxWindowFace&) = delete;

  // Null once gone.
  wxWindow* Widget() const { return m_widget; }

  void ShowFace(int showCommand) override;
  void TitleChanged(const std::string& title) override;
  void EnabledChanged(bool enabled) override;
  void Invalidate() override;
  void Activate() override;
  void WindowDestroyed() override;

 private:
  void OnMenu(wxCommandEvent& event);
  void OnUpdateUI(wxUpdateUIEvent& event);
  void OnCloseRequest(wxCloseEvent& event);
  void OnWidgetDestroyed(wxWindowDestroyEvent& event);
  void Unbind();

  CWindow* m_window;
  wxWindow* m_widget;
};
