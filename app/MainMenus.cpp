#include "app/MainMenus.h"

#include <algorithm>
#include <iterator>
#include <string>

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

const std::vector<uint32_t> kToolBar2 = {ID_FILE_OPEN, 32798, 32802, 32799};
const std::vector<uint32_t> kToolBar3 = {ID_FILE_OPEN, 57604, 32773, 32774, 0,     32780, 32785, 32786,
                                         0,            32782, 32787, 32788, 0,     32798, 32802, 32799,
                                         0,            32817, 32818, 32827, 0,     32821};
const std::vector<uint32_t> kToolBar11 = {ID_FILE_OPEN, 57604, 32773, 32774, 0,     32782,
                                          32787,        32788, 0,     32798, 32802, 32799};
const std::vector<uint32_t> kNoToolBar;

// Commands the program carries out: every command of the menus and toolbars
// but "Convert to CED data file".
constexpr uint32_t kAvailable[] = {
    ID_FILE_OPEN, ID_OPEN_CONTINUE, ID_FILE_CLOSE, ID_APP_ABOUT, ID_APP_EXIT, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
    ID_VIEW_REPORT, ID_WINDOW_ARRANGE, ID_WINDOW_CASCADE, ID_WINDOW_TILE, ID_CLOSE_ALL,
    ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 1, ID_FILE_MRU_FILE1 + 2, ID_FILE_MRU_FILE1 + 3,
    ID_CONVERT_ALL_TEXT, ID_CONVERT_ALL_MATRIX, ID_CONVERT_ALL_MATLAB, ID_CONVERT_MAP_TO_PLEXON,
    57604,         // text
    32776, 32777,  // binary matrix, matrix to text
    32780,         // text matrix
    32782,         // MATLAB
    32817,         // Plexon
    32827,         // WAVE
    32821,         // split
    32808,         // sound
    32798,         // batch mode options
    32799, 32802,  // run and validate the menu batch
    32829, 32830,  // multi-format converter
    32774, 32786, 32788,  // list conversions
    ID_CREATE_OPTIONS, ID_STREAM_FORMAT_DEFINITION,
    32783,  // MATLAB options
    32796,  // scan result
    32771, 32772,  // analog input view, input definition
    32825,         // post processing
    kShowMerging,
};

}  // namespace

namespace {

struct SHelpEntry {
  uint32_t id;
  const char* text;  // prompt '\n' tool tip
};

const SHelpEntry kHelp[] = {
    {ID_FILE_OPEN, "Open an Ostrel's map-file(source)\nOpen Source File"},
    {32773, "Convert all map-files to text matrix format and save the distination text files with default "
            "names\nConvert all source files to text"},
    {32774, "Convert all from list map-files to text format and save the distination text files with default "
            "names\nConvert list map-files to text  files"},
    {32785, "Convert from all Ostrel binary files to text Matrix files\nFrom all Map-files  to Matrix text"},
    {32786, "Convert all from list map-files to text matrix format and save the distination text files with default "
            "names\nConvert list map-files to text matrix files"},
    {32787, "Convert all opened map files to MatLab format\nAll files to Matlab"},
    {32788, "Convert all from list map-files to tMatLab format and save the distination text files with default "
            "names\nConvert list map-files to MatLab files"},
    {ID_CLOSE_ALL, "Close all windows"},
    {32798, "Batch mode options \nBatch mode options "},
    {32799, "Run conversion in the batch mode\nRun conversion in the batch mode"},
    {32802, "Validate conversion in the batch mode\nValidate conversion in the batch mode"},
    {32829, "Multi format converter options\nMulti format converter options"},
    {32830, "Run multi format converter\nRun multi format converter"},
};

// The menu text without its mnemonic, accelerator and trailing dots.
std::string PlainMenuText(uint32_t id) {
  for (int resource : {kMenuMapDocument, kMenuNoDocument, kMenuMpxDocument}) {
    for (const SMenu& menu : MainMenu(resource)) {
      for (const SMenuItem& item : menu.items) {
        if (item.id != id) continue;
        std::string text;
        for (const char* c = item.text; *c && *c != '\t'; ++c)
          if (*c != '&') text += *c;
        while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
        return text;
      }
    }
  }
  return {};
}

}  // namespace

SCommandHelp CommandHelp(uint32_t id) {
  for (const SHelpEntry& entry : kHelp) {
    if (entry.id != id) continue;
    const std::string text = entry.text;
    const size_t cut = text.find('\n');
    if (cut == std::string::npos) return {text, {}};
    return {text.substr(0, cut), text.substr(cut + 1)};
  }
  const std::string plain = PlainMenuText(id);
  return {plain, plain};
}

const std::vector<uint32_t>& MainToolBar(int resource) {
  switch (resource) {
    case kMenuNoDocument: return kToolBar2;
    case kMenuMapDocument: return kToolBar3;
    case kMenuMpxDocument: return kToolBar11;
    default: return kNoToolBar;
  }
}

const std::vector<SMenu>& MainMenu(int resource) {
  if (resource == kMenuMapDocument) return kMenu3;
  if (resource == kMenuMpxDocument) return kMenu11;
  return kMenu2;
}

bool IsCommandAvailable(uint32_t id) {
  return std::find(std::begin(kAvailable), std::end(kAvailable), id) != std::end(kAvailable);
}

namespace {
constexpr uint32_t kMenuIdShift = 30000;
}

int MenuIdOfCommand(uint32_t id) { return static_cast<int>(id >= kMenuIdShift ? id - kMenuIdShift : id); }

uint32_t CommandOfMenuId(int menuId) {
  const auto id = static_cast<uint32_t>(menuId);
  return id >= 1000 ? id + kMenuIdShift : id;
}
