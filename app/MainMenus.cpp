#include "app/MainMenus.h"

#include <algorithm>
#include <array>

namespace {

const std::vector<SMenuItem> kViewItems = {
    {ID_VIEW_TOOLBAR, "&Toolbar"}, {ID_VIEW_STATUS_BAR, "&Status Bar"}, {ID_VIEW_REPORT, "&File creating report"}};
const std::vector<SMenuItem> kWindowItems = {
    {57650, "&Cascade"}, {57651, "&Tile"}, {57649, "&Arrange Icons"}, {ID_CLOSE_ALL, "Close Al&l"}};
const std::vector<SMenuItem> kHelpItems = {{ID_APP_ABOUT, "&About Sorvale..."}};

const std::vector<SMenu> kMenu2 = {
    {"&File",
     {{ID_FILE_OPEN, "&Open...\tCtrl+O"}, {0, "-"}, {32825, "Post Processing..."}, {32831, "Merging..."}, {0, "-"},
      {ID_FILE_MRU_FILE1, "Recent File"}, {0, "-"}, {ID_APP_EXIT, "E&xit"}}},
    {"&View", kViewItems},
    {"Options", {{32798, "Batch mode options ..."}, {32829, "Multi Format Converter ..."}, {0, "-"},
                 {32781, "Create Options ..."}}},
    {"&Help", kHelpItems},
};

const std::vector<SMenu> kMenu3 = {
    {"&File",
     {{ID_FILE_OPEN, "&Open...\tCtrl+O"}, {32799, "&Run conversion in the batch mode"},
      {32830, "&Run multi format converter"}, {32802, "&Validate conversion in the batch mode"},
      {ID_FILE_CLOSE, "&Close"}, {0, "-"}, {57604, "Convert to text and Save &As..."}, {32773, "Convert All"},
      {32774, "Convert (list)"}, {0, "-"}, {32776, "Save to binary matrix..."}, {32777, "Matrix to text ..."},
      {32780, "From Map to Matrix text..."}, {32785, "Convert All"}, {32786, "Convert (list)"}, {0, "-"},
      {32782, "Convert to MatLab format..."}, {32787, "Convert All"}, {32788, "Convert (list)"}, {0, "-"},
      {32817, "Convert to plexon data file"}, {32818, "Convert to CED data file"}, {32827, "Convert to Wave files"},
      {32821, "Split/Convert data file"}, {0, "-"}, {32825, "Post Processing..."}, {32831, "Merging..."}, {0, "-"},
      {32808, "Save As Sound"}, {0, "-"}, {ID_FILE_MRU_FILE1, "Recent File"}, {0, "-"}, {ID_APP_EXIT, "E&xit"}}},
    {"&View", kViewItems},
    {"Continue", {{1, "Open Cont&inue"}}},
    {"Options", {{32798, "Batch mode options ..."}, {32829, "Multi Format Converter ..."}, {0, "-"},
                 {32772, "Input &definition..."}, {32833, "Stream Format Definition ..."}, {0, "-"},
                 {32781, "Create Options ..."}, {32783, "Convert to MatLab format Options ..."}}},
    {"&Information", {{32771, "&Analog Input"}, {32796, "&Scanning"}}},
    {"&Window", kWindowItems},
    {"&Help", kHelpItems},
};

const std::vector<SMenu> kMenu11 = {
    {"&File",
     {{ID_FILE_OPEN, "&Open...\tCtrl+O"}, {ID_FILE_CLOSE, "&Close"}, {0, "-"}, {32831, "Merging..."},
      {32808, "Save As Sound"}, {0, "-"}, {ID_FILE_MRU_FILE1, "Recent File"}, {0, "-"}, {ID_APP_EXIT, "E&xit"}}},
    {"&View", kViewItems},
    {"Options", {{32798, "Batch mode options ..."}, {0, "-"}, {32772, "Input &definition..."},
                 {32833, "Stream Format Definition ..."}, {0, "-"}, {32783, "Convert to MatLab format Options ..."}}},
    {"&Information", {{32796, "&Scanning"}}},
    {"&Window", kWindowItems},
    {"&Help", kHelpItems},
};

// Commands with a working handler: the window's own, and the document's
// conversions that need no dialog of their own.
constexpr std::array<uint32_t, 21> kAvailable = {
    ID_FILE_OPEN, ID_FILE_CLOSE, ID_APP_ABOUT, ID_APP_EXIT, ID_VIEW_STATUS_BAR, ID_VIEW_REPORT, 57650, 57651,
    57604,         // text
    32776, 32777,  // binary matrix, matrix to text
    32780,         // text matrix
    32782,         // MATLAB
    32817,         // Plexon
    32827,         // WAVE
    32821,         // split
    32808,         // sound
    ID_CREATE_OPTIONS, ID_STREAM_FORMAT_DEFINITION,
    32783,  // MATLAB options
    32796,  // scan result
};

}  // namespace

const std::vector<SMenu>& MainMenu(int resource) {
  if (resource == kMenuMapDocument) return kMenu3;
  if (resource == kMenuMpxDocument) return kMenu11;
  return kMenu2;
}

bool IsCommandAvailable(uint32_t id) {
  return std::find(kAvailable.begin(), kAvailable.end(), id) != kAvailable.end();
}

namespace {
constexpr uint32_t kMenuIdShift = 30000;
}

int MenuIdOfCommand(uint32_t id) { return static_cast<int>(id >= kMenuIdShift ? id - kMenuIdShift : id); }

uint32_t CommandOfMenuId(int menuId) {
  const auto id = static_cast<uint32_t>(menuId);
  return id >= 1000 ? id + kMenuIdShift : id;
}
