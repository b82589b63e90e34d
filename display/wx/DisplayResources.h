#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/pen.h>

// The drawing resources of the spike display, by the pool's ids. This is
// the one place the display's faces get pens, fonts and colours from; it
// hands out the program-wide pool's objects when that pool is in the build
// and a small table of the same ids and values until then. Null when the
// id is unknown; callers never free what they get.
const wxPen* DisplayPen(uint32_t id);
const wxFont* DisplayFont(uint32_t id);
const wxColour* DisplayColor(uint32_t id);
