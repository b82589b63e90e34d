#include "display/wx/DisplayResources.h"

#include <map>

namespace {

// Values are 0x00BBGGRR, as in the shared resource table.
wxColour FromColorRef(uint32_t value) { return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

struct SDisplayPool {
  std::map<uint32_t, wxColour> colors;
  std::map<uint32_t, wxPen> pens;
  std::map<uint32_t, wxFont> fonts;

  SDisplayPool() {
    for (auto [id, value] :
         {std::pair<uint32_t, uint32_t>{257, 0xFFFFFF}, {259, 0x5C00B9}, {514, 0xDC0000}, {770, 0xDC0000}}) {
      colors[id] = FromColorRef(value);
    }
    for (auto [id, value] : {std::pair<uint32_t, uint32_t>{518, 0x000000},
                             {774, 0x000000},
                             {1537, 0x0000FF},
                             {1538, 0x8F0000},
                             {1539, 0xFF3000},
                             {1540, 0xFFCF00},
                             {1541, 0x9FFF70},
                             {1552, 0xFFFFFF},
                             {1553, 0x5C00B9}}) {
      pens[id] = wxPen(FromColorRef(value), 1, wxPENSTYLE_SOLID);
    }
    // "Aharoni" 10 px: the closest installed bold sans; "MS Sans Serif" 6 px: sans.
    for (uint32_t id : {515u, 516u, 771u, 772u}) {
      fonts[id] = wxFont(wxFontInfo(wxSize(0, 10)).Family(wxFONTFAMILY_SWISS).Bold());
    }
    fonts[258] = wxFont(wxFontInfo(wxSize(0, 6)).Family(wxFONTFAMILY_SWISS));
  }
};

SDisplayPool& Pool() {
  static SDisplayPool pool;  // made on first use, after the toolkit started
  return pool;
}

template <class T>
const T* Find(const std::map<uint32_t, T>& map, uint32_t id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

const wxPen* DisplayPen(uint32_t id) { return Find(Pool().pens, id); }
const wxFont* DisplayFont(uint32_t id) { return Find(Pool().fonts, id); }
const wxColour* DisplayColor(uint32_t id) { return Find(Pool().colors, id); }
