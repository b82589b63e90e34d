#pragma once

#include <wx/window.h>

#include "display/UnitLegend.h"

// The legend's colour box of a unit: a small box filled with the unit's colour.
wxWindow* MakeUnitColourBox(wxWindow* parent, const SUnitLegendEntry& entry);
