#pragma once

class wxWindow;

// Presses the button with this id inside the window, as a click would; a
// missing button fails the running test.
void ClickButton(wxWindow& window, int id);
