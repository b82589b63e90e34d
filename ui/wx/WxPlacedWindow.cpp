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
  // A window manager places a window where it likes when it maps it (the
  // first window of a program often at its own place): the position is set
  // again when the window shows, and once more when the manager moved it
  // before it was first drawn.
  struct SWatch {
    bool shown = false;
    bool placed = false;
    bool moving = false;  // our own move, not the manager's
  };
  auto watch = std::make_shared<SWatch>();
  auto restore = [section, key, iniFile, &window, watch] {
    CWxPlacedWindow shown(window);
    watch->moving = true;
    RestoreWindowPosition(section, key, shown, iniFile);
    watch->moving = false;
  };
  window.Bind(wxEVT_SHOW, [watch, restore](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown() || watch->shown) return;
    watch->shown = true;
    restore();
  });
  window.Bind(wxEVT_MOVE, [watch, restore](wxMoveEvent& event) {
    event.Skip();
    if (!watch->shown || watch->placed || watch->moving) return;
    watch->placed = true;
    restore();
  });
  window.Bind(wxEVT_PAINT, [watch](wxPaintEvent& event) {
    event.Skip();
    if (watch->shown) watch->placed = true;
  });
}
