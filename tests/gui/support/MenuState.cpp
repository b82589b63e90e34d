/*
 * Refreshes the frame's update-UI states, then reports whether the command's menu item exists and
 * is enabled.
 */
#include "tests/gui/support/MenuState.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include "app/MainMenus.h"

bool MenuEnabled(wxFrame& frame, uint32_t id) {
  frame.UpdateWindowUI(wxUPDATE_UI_RECURSE);
  wxMenuItem* item = frame.GetMenuBar()->FindItem(MenuIdOfCommand(id));
  return item && item->IsEnabled();
}
