#include "ui/wx/WxPlacedWindow.h"

#include <memory>

#include <wx/display.h>

SRect CWxPlacedWindow::GetWindowRect() const {
  wxRect rect = m_window.GetScreenRect();
  return {rect.x, rect.y, rect.GetRight() + 1, rect.GetBottom() + 1};
}

void CWxPlacedWindow::MoveWindow(const SRect& rect) {
  m_window.SetSize(rect.left, rect.top, rect.Width(), rect.Height());
}

std::vector<SRect> CWxPlacedWindow::GetScreens() const {
  std::vector<SRect> screens;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    wxDisplay display(i);
    wxRect area = display.GetGeometry();
    SRect screen{area.x, area.y, area.GetRight() + 1, area.GetBottom() + 1};
    if (display.IsPrimary()) {
      screens.insert(screens.begin(), screen);
    } else {
      screens.push_back(screen);
    }
  }
  return screens;
}

void SaveWindowPosition(const std::string& section, const std::string& key, wxWindow& window,
                        const std::string& iniFile) {
  SaveWindowPosition(section, key, CWxPlacedWindow(window), iniFile);
}

void RestoreWindowPosition(const std::string& section, const std::string& key, wxWindow& window,
                           const std::string& iniFile) {
  CWxPlacedWindow placed(window);
  RestoreWindowPosition(section, key, placed, iniFile);
  if (window.IsShown()) return;
  // A window manager places a window where it likes when it is mapped: the
  // position is set again once the window is up.
  auto pending = std::make_shared<bool>(true);
  window.Bind(wxEVT_SHOW, [section, key, iniFile, &window, pending](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown() || !*pending) return;
    *pending = false;
    CWxPlacedWindow shown(window);
    RestoreWindowPosition(section, key, shown, iniFile);
  });
}
