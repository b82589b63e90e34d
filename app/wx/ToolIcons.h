#pragma once

// The pictures of the main window's toolbar buttons, drawn by the program:
// one per command, the output format told by colour and mark (text lines,
// matrix grid, MATLAB "M", Plexon spike, WAVE sine), the command by shape
// (one page, a stack for "Convert All", a list for "Convert (list)").

#include <cstdint>

#include <wx/bmpbndl.h>

wxBitmapBundle ToolIcon(uint32_t command);
