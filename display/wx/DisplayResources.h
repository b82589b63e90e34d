#pragma once

#include <cstdint>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/pen.h>

// The drawing resources of the spike display, by the ids of the program's
// shared pool (ui/wx/KVResources), which is made on first use. This is the
// one place the display's faces get pens, fonts and colours from. Null when
// the id is unknown; callers never free what they get.
const wxPen* DisplayPen(uint32_t id);
const wxFont* DisplayFont(uint32_t id);
const wxColour* DisplayColor(uint32_t id);
const wxBrush* DisplayBrush(uint32_t id);
