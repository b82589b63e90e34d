#pragma once

#include <cstdint>
#include <map>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/pen.h>

#include "common/DebugInfo.h"

// The program's one pool of colours, pens, brushes, fonts and cursors,
// looked up by id (ui/KVResourceTable), so every window draws with the same
// objects. Callers use what they get and never free it. Needs the toolkit
// started.
class CKVResources : public CDebugInfo {
 public:
  CKVResources();
  ~CKVResources() override;

  // Makes every object of the table; 0.
  virtual int Create();
  // Frees the pens, brushes and fonts; colours and cursors stay; 0.
  virtual int Destroy();

  // Null when the kind has no such id (or it is not made).
  const wxPen* GetPenObject(uint32_t id) const;
  const wxBrush* GetBrushObject(uint32_t id) const;
  const wxFont* GetFontObject(uint32_t id) const;
  const wxColour* GetColorObject(uint32_t id) const;
  const wxCursor* GetCursorObject(uint32_t id) const;

 private:
  std::map<uint32_t, wxColour> m_colors;
  std::map<uint32_t, wxPen> m_pens;
  std::map<uint32_t, wxBrush> m_brushes;
  std::map<uint32_t, wxFont> m_fonts;
  std::map<uint32_t, wxCursor> m_cursors;
};

// The program-wide pool: 0 when made, 50 (already created) when it exists.
int CreateGlobalResources();
CKVResources* GetGlobalResources();
// Destroys and frees the pool; 0.
int ReleaseGlobalResources();
// Null without a pool.
const wxPen* GetGlobalPen(uint32_t id);
const wxBrush* GetGlobalBrush(uint32_t id);
const wxFont* GetGlobalFont(uint32_t id);
const wxColour* GetGlobalColor(uint32_t id);
const wxCursor* GetGlobalCursor(uint32_t id);
