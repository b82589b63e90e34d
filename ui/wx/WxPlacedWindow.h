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

// Places a window that is not shown yet beside its owner's window, whole on
// the owner's screen, clear of inSight (a control of the owner) when it must
// go inside (PlaceBesideOwner), and keeps it there when it shows; without an
// owner, in the middle of the screen.
void PlaceWindowBesideOwner(wxWindow& window, wxWindow* owner, wxWindow* inSight = nullptr);

// Keeps a window that is not shown yet at the place: the manager is asked
// for it when the window maps, and as a window manager may place a window
// where it likes all the same, the place is set again when the window shows,
// and whenever the manager moves it elsewhere before it was first drawn.
void KeepPlaceWhenShown(wxWindow& window, wxPoint place);
