#include "ui/wx/WxPlacedWindow.h"

#include <algorithm>
#include <memory>

#include <wx/display.h>

SRect CWxPlacedWindow::GetWindowRect() const {
  wxRect rect = m_window.GetScreenRect();
  return {rect.x, rect.y, rect.GetRight() + 1, rect.GetBottom() + 1};
}

// Only the place changes: a window not yet laid out reports a size of a few
// pixels, which must never become its size.
void CWxPlacedWindow::MoveWindow(const SRect& rect) { m_window.Move(rect.left, rect.top, wxSIZE_ALLOW_MINUS_ONE); }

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
  const std::optional<SPoint> stored = RestoreWindowPosition(section, key, placed, iniFile);
  // Decided on the window's real size: while the toolkit maps the window it
  // reports a few pixels.
  if (stored && !window.IsShown()) KeepPlaceWhenShown(window, wxPoint(stored->x, stored->y));
}

void PlaceWindowBesideOwner(wxWindow& window, wxWindow* owner, wxWindow* inSight) {
  const int index = wxDisplay::GetFromWindow(owner ? owner : &window);
  const wxRect screen = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  wxSize size = window.GetSize();
  size.x = std::min(size.x, screen.width);
  size.y = std::min(size.y, screen.height);
  wxPoint place(screen.x + (screen.width - size.x) / 2, screen.y + (screen.height - size.y) / 2);
  if (owner) {
    const auto rectOf = [](const wxRect& r) { return SRect{r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1}; };
    std::optional<SRect> clear;
    if (inSight) clear = rectOf(inSight->GetScreenRect());
    const SPoint beside = PlaceBesideOwner(rectOf(owner->GetScreenRect()), size.x, size.y, rectOf(screen), clear);
    place = wxPoint(beside.x, beside.y);
  }
  window.SetSize(wxRect(place, size));
  KeepPlaceWhenShown(window, place);
}

void KeepPlaceWhenShown(wxWindow& window, wxPoint place) {
  struct SWatch {
    bool shown = false;
    bool placed = false;
    int moves = 0;  // a manager that insists wins after a few
  };
  // The place is asked of the manager when the window maps. The toolkit
  // takes a move to where it thinks the window is (where it was made, 0,0
  // when it was given no place) as no move and asks for no place at all.
  if (!window.IsShown()) {
    if (window.GetPosition() == place) window.Move(place.x + 1, place.y, wxSIZE_ALLOW_MINUS_ONE);
    window.Move(place.x, place.y, wxSIZE_ALLOW_MINUS_ONE);
  }
  auto watch = std::make_shared<SWatch>();
  // While the manager maps the window the toolkit reports a size of a few
  // pixels: a move then would let the window take the least size its
  // contents allow. It is put back once it has its size again, or more: the
  // manager's frame is counted in once the toolkit knows it.
  const wxSize size = window.GetSize();
  const auto sized = [&window, size] {
    const wxSize now = window.GetSize();
    return now.x >= size.x && now.y >= size.y;
  };
  auto putBack = [&window, place, sized, watch] {
    if (!sized()) return;
    if (window.GetScreenRect().GetPosition() == place || ++watch->moves > 4) return;
    window.Move(place.x, place.y, wxSIZE_ALLOW_MINUS_ONE);
  };
  window.Bind(wxEVT_SHOW, [watch, putBack](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown() || watch->shown) return;
    watch->shown = true;
    putBack();
  });
  window.Bind(wxEVT_MOVE, [watch, putBack](wxMoveEvent& event) {
    event.Skip();
    if (watch->shown && !watch->placed) putBack();
  });
  window.Bind(wxEVT_SIZE, [watch, putBack](wxSizeEvent& event) {
    event.Skip();
    if (watch->shown && !watch->placed) putBack();
  });
  // Drawn at its size, the window is the user's to move.
  window.Bind(wxEVT_PAINT, [sized, watch](wxPaintEvent& event) {
    event.Skip();
    if (watch->shown && sized()) watch->placed = true;
  });
}
