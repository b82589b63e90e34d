/*
 * Sends a button event to the window's child with the given id, as a click would; a missing id
 * fails the running test.
 */
#include "tests/gui/support/GuiClick.h"

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/window.h>

void ClickButton(wxWindow& window, int id) {
  wxWindow* button = window.FindWindow(id);
  if (!button) {
    ADD_FAILURE() << "no button " << id;
    return;
  }
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}
