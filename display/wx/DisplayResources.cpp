#include "display/wx/DisplayResources.h"

#include "ui/wx/KVResources.h"

namespace {

// The program-wide pool, made on first use (after the toolkit started).
void EnsurePool() {
  if (!GetGlobalResources()) CreateGlobalResources();
}

}  // namespace

const wxPen* DisplayPen(uint32_t id) {
  EnsurePool();
  return GetGlobalPen(id);
}

const wxFont* DisplayFont(uint32_t id) {
  EnsurePool();
  return GetGlobalFont(id);
}

const wxColour* DisplayColor(uint32_t id) {
  EnsurePool();
  return GetGlobalColor(id);
}

const wxBrush* DisplayBrush(uint32_t id) {
  EnsurePool();
  return GetGlobalBrush(id);
}
