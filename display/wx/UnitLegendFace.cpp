/*
 * Makes a borderless 12 by 12 DIP panel with the entry's box id, filled with the entry's display
 * colour when DisplayColor finds one.
 */
#include "display/wx/UnitLegendFace.h"

#include <wx/panel.h>

#include "display/wx/DisplayResources.h"

wxWindow* MakeUnitColourBox(wxWindow* parent, const SUnitLegendEntry& entry) {
  auto* box = new wxPanel(parent, static_cast<int>(entry.boxId), wxDefaultPosition, parent->FromDIP(wxSize(12, 12)),
                          wxBORDER_NONE);
  if (const wxColour* colour = DisplayColor(entry.colourId)) box->SetBackgroundColour(*colour);
  return box;
}
