/*
 * Builds the program-wide pool of drawing objects from the resource table and hands out pointers
 * to them by id. Create turns each table entry into a toolkit colour, one-pixel solid pen, brush,
 * font or cursor, kept in one map per kind. The Get functions return a pointer into that map, or
 * null. A single pool lives in g_pResources: CreateGlobalResources makes it,
 * ReleaseGlobalResources frees it, and the GetGlobal functions answer null while it does not
 * exist.
 */
#include "ui/wx/KVResources.h"

#include <cstring>
#include <memory>
#include <new>

#include <wx/settings.h>

#include "common/StatusCodes.h"
#include "ui/KVResourceTable.h"

namespace {

std::unique_ptr<CKVResources> g_pResources;

// The value holds red in its lowest byte, then green, then blue; higher bits are dropped. Example:
// 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
wxColour FromColorRef(uint32_t value) { return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

wxColour SystemColour(ESystemColor color) {
  switch (color) {
    case ESystemColor::eCaptionText:
      return wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT);
    case ESystemColor::eInactiveCaptionText:
      return wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVECAPTIONTEXT);
    case ESystemColor::eActiveCaption:
      return wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION);
    case ESystemColor::eInactiveCaption:
      return wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVECAPTION);
    case ESystemColor::eButtonText:
      return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    case ESystemColor::eButtonFace:
      return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    case ESystemColor::eNone:
      break;
  }
  return wxColour();
}

template <class TEntry>
wxColour ColourOf(const TEntry& entry) {
  // An entry naming a system colour takes the current system setting; only eNone entries use their
  // stored value.
  return entry.system == ESystemColor::eNone ? FromColorRef(entry.value) : SystemColour(entry.system);
}

// The smallest cell height of "MS Sans Serif", a bitmap face: its 8-point
// size, the dialogs' own. Asked for less, it gives that size.
constexpr int kSmallestSansSerifHeight = 13;

// The closest installed family: sans for "MS Sans Serif", serif for
// "Times New Roman", bold sans for "Aharoni". "MS Sans Serif" below its
// smallest size is the program's normal font.
wxFont MakeFont(const SFontResource& spec) {
  if (std::strcmp(spec.faceName, "MS Sans Serif") == 0 && spec.height < kSmallestSansSerifHeight)
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  bool serif = std::strcmp(spec.faceName, "Times New Roman") == 0;
  bool boldSans = std::strcmp(spec.faceName, "Aharoni") == 0;
  // The height is a pixel height, with the width left to the toolkit, and a weight of 700 or more
  // is bold. Example: an "Arial" entry of height 16 and weight 400 becomes a normal 16-pixel swiss
  // font, since unnamed faces fall to swiss.
  wxFontInfo info(wxSize(0, spec.height));
  info.Family(serif ? wxFONTFAMILY_ROMAN : wxFONTFAMILY_SWISS);
  if (spec.weight >= 700 || boldSans) info.Bold();
  return wxFont(info);
}

wxCursor MakeCursor(ECursorShape shape) {
  switch (shape) {
    case ECursorShape::eHand:
      return wxCursor(wxCURSOR_HAND);
    case ECursorShape::eSizeNS:
      return wxCursor(wxCURSOR_SIZENS);
    case ECursorShape::eSizeWE:
      return wxCursor(wxCURSOR_SIZEWE);
  }
  // A shape outside the enum gives an empty wxCursor.
  return wxCursor();
}

template <class T>
const T* Lookup(const std::map<uint32_t, T>& objects, uint32_t id) {
  auto it = objects.find(id);
  // The pointer points into the map and stays valid until that map is cleared or the pool is
  // freed.
  return it == objects.end() ? nullptr : &it->second;
}

}  // namespace

CKVResources::CKVResources() {
  SetLogName("CKVResources", "Global Resources");
  SetCategoryName(0, "Functions");
}

CKVResources::~CKVResources() { Destroy(); }

int CKVResources::Create() {
  // Entries are keyed by id, so an id repeated within one kind keeps its last entry.
  for (const SColorResource& entry : ResourceColors()) m_colors[entry.id] = ColourOf(entry);
  for (const SPaintResource& entry : ResourcePens()) m_pens[entry.id] = wxPen(ColourOf(entry), 1, wxPENSTYLE_SOLID);
  for (const SPaintResource& entry : ResourceBrushes()) m_brushes[entry.id] = wxBrush(ColourOf(entry));
  for (const SFontResource& entry : ResourceFonts()) m_fonts[entry.id] = MakeFont(entry);
  for (const SCursorResource& entry : ResourceCursors()) m_cursors[entry.id] = MakeCursor(entry.shape);
  return eOK;
}

int CKVResources::Destroy() {
  m_pens.clear();
  m_brushes.clear();
  m_fonts.clear();
  return eOK;
}

const wxPen* CKVResources::GetPenObject(uint32_t id) const { return Lookup(m_pens, id); }
const wxBrush* CKVResources::GetBrushObject(uint32_t id) const { return Lookup(m_brushes, id); }
const wxFont* CKVResources::GetFontObject(uint32_t id) const { return Lookup(m_fonts, id); }
const wxColour* CKVResources::GetColorObject(uint32_t id) const { return Lookup(m_colors, id); }
const wxCursor* CKVResources::GetCursorObject(uint32_t id) const { return Lookup(m_cursors, id); }

int CreateGlobalResources() {
  // A second call keeps the existing pool and makes nothing.
  if (g_pResources) return eAlreadyCreated;
  // The nothrow new turns an allocation failure into a null pointer, reported as
  // eCouldNotAllocateMemory, instead of an exception.
  auto resources = std::unique_ptr<CKVResources>(new (std::nothrow) CKVResources());
  if (!resources) return eCouldNotAllocateMemory;
  int result = resources->Create();
  if (result != eOK) return result;
  // Only a pool whose Create returned eOK is made global.
  g_pResources = std::move(resources);
  return eOK;
}

CKVResources* GetGlobalResources() { return g_pResources.get(); }

int ReleaseGlobalResources() {
  if (g_pResources) g_pResources->Destroy();
  g_pResources.reset();
  return eOK;
}

const wxPen* GetGlobalPen(uint32_t id) { return g_pResources ? g_pResources->GetPenObject(id) : nullptr; }
const wxBrush* GetGlobalBrush(uint32_t id) { return g_pResources ? g_pResources->GetBrushObject(id) : nullptr; }
const wxFont* GetGlobalFont(uint32_t id) { return g_pResources ? g_pResources->GetFontObject(id) : nullptr; }
const wxColour* GetGlobalColor(uint32_t id) { return g_pResources ? g_pResources->GetColorObject(id) : nullptr; }
const wxCursor* GetGlobalCursor(uint32_t id) { return g_pResources ? g_pResources->GetCursorObject(id) : nullptr; }
