#pragma once

#include <cstdint>

class wxFrame;

// Whether the frame's menu item of a command is there and enabled, after
// the frame has asked its handlers for their states.
bool MenuEnabled(wxFrame& frame, uint32_t id);
