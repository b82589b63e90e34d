#pragma once

#include <string>

#include <wx/window.h>

#include "ui/WindowPosition.h"

// A top-level wx window as a window whose position is kept; the screens
// are the displays, the primary one first.
class CWxPlacedWindow : public IPlacedWindow {
 public:
  explicit CWxPlacedWindow(wxWindow& window) : m_window(window) {}
  SRect GetWindowRect() const override;
  void MoveWindow(const SRect& rect) override;
  std::vector<SRect> GetScreens() const override;

 private:
  wxWindow& m_window;
};

void SaveWindowPosition(const std::string& section, const std::string& key, wxWindow& window,
                        const std::string& iniFile);
void RestoreWindowPosition(const std::string& section, const std::string& key, wxWindow& window,
                           const std::string& iniFile);
