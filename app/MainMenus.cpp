/*
 * Holds the three main-window menus and toolbars as constant tables and answers questions about
 * the commands in them. MainMenu and MainToolBar pick a table by resource number. CommandHelp
 * reads a help table and falls back to PlainMenuText, which searches the menus. IsCommandAvailable
 * checks an id against every menu and toolbar and a short list of commands that have no item.
 * MenuIdOfCommand and CommandOfMenuId move command ids into and out of the toolkit's menu-id
 * range.
 */
#include "app/MainMenus.h"

#include "app/SorvaleMessages.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// All three menus use these items, so a change to View, Window or Help shows in every menu that
// has it; a '&' in an item's text marks its mnemonic.
const std::vector<SMenuItem> kViewItems = {
    {ID_VIEW_TOOLBAR, "&Toolbar"}, {ID_VIEW_STATUS_BAR, "&Status Bar"}, {ID_VIEW_REPORT, "&File creating report"}};
const std::vector<SMenuItem> kWindowItems = {{ID_WINDOW_CASCADE, "&Cascade"},
                                             {ID_WINDOW_TILE, "&Tile"},
                                             {ID_WINDOW_ARRANGE, "&Arrange Icons"},
                                             {ID_CLOSE_ALL, "Close Al&l"}};
const std::vector<SMenuItem> kHelpItems = {{ID_APP_ABOUT, "&About Sorvale..."}};

// Menu 2, also returned for any unknown resource. An item with id 0 and text "-" is a separator.
// ID_FILE_MRU_FILE1 is the first recent file; the others (ID_FILE_MRU_FILE1 + 1 to + 3) have no
// item of their own.
const std::vector<SMenu> kMenu2 = {
    {"&File",
     {{ID_FILE_OPEN, "&Open...\tCtrl+O"},
      {0, "-"},
      {kShowPostProcessing, "Post Processing..."},
      {kShowMerging, "Merging..."},
      {0, "-"},
      {ID_FILE_MRU_FILE1, "Recent File"},
      {0, "-"},
      {ID_APP_EXIT, "E&xit"}}},
    {"&View", kViewItems},
    {"Options",
     {{ID_SHOW_BATCH_OPTIONS, "Batch mode options ..."},
      {ID_SHOW_MULTI_CONVERTER, "Multi Format Converter ..."},
      {0, "-"},
      {ID_CREATE_OPTIONS, "Create Options ..."}}},
    {"&Help", kHelpItems},
};

// Menu 3, for a .map document, is the only menu holding ID_CONVERT_TO_CED, and IsCommandAvailable
// still reports that command as unavailable. Several items share the text "Convert All" or
// "Convert (list)" under different ids, so lookups go by id and never by text.
const std::vector<SMenu> kMenu3 = {
    {"&File",
     {{ID_FILE_OPEN, "&Open...\tCtrl+O"},
      {ID_RUN_BATCH, "&Run conversion in the batch mode"},
      {ID_RUN_MULTI_CONVERTER, "&Run multi format converter"},
      {ID_VALIDATE_BATCH, "&Validate conversion in the batch mode"},
      {ID_FILE_CLOSE, "&Close"},
      {0, "-"},
      {ID_CONVERT_TO_TEXT, "Convert to text and Save &As..."},
      {ID_CONVERT_ALL_TEXT, "Convert All"},
      {ID_CONVERT_LIST_TEXT, "Convert (list)"},
      {0, "-"},
      {ID_SAVE_BINARY_MATRIX, "Save to binary matrix..."},
      {ID_MATRIX_TO_TEXT, "Matrix to text ..."},
      {ID_MAP_TO_TEXT_MATRIX, "From Map to Matrix text..."},
      {ID_CONVERT_ALL_MATRIX, "Convert All"},
      {ID_CONVERT_LIST_MATRIX, "Convert (list)"},
      {0, "-"},
      {ID_CONVERT_TO_MATLAB, "Convert to MatLab format..."},
      {ID_CONVERT_ALL_MATLAB, "Convert All"},
      {ID_CONVERT_LIST_MATLAB, "Convert (list)"},
      {0, "-"},
      {ID_CONVERT_TO_PLEXON, "Convert to plexon data file"},
      {ID_CONVERT_TO_CED, "Convert to CED data file"},
      {ID_CONVERT_TO_WAVE, "Convert to Wave files"},
      {ID_SPLIT_CONVERT, "Split/Convert data file"},
      {0, "-"},
      {kShowPostProcessing, "Post Processing..."},
      {kShowMerging, "Merging..."},
      {0, "-"},
      {ID_SAVE_AS_SOUND, "Save As Sound"},
      {0, "-"},
      {ID_FILE_MRU_FILE1, "Recent File"},
      {0, "-"},
      {ID_APP_EXIT, "E&xit"}}},
    {"&View", kViewItems},
    {"Continue", {{ID_OPEN_CONTINUE, "Open Cont&inue"}}},
    {"Options",
     {{ID_SHOW_BATCH_OPTIONS, "Batch mode options ..."},
      {ID_SHOW_MULTI_CONVERTER, "Multi Format Converter ..."},
      {0, "-"},
      {ID_INPUT_DEFINITION, "Input &definition..."},
      {ID_STREAM_FORMAT_DEFINITION, "Stream Format Definition ..."},
      {0, "-"},
      {ID_CREATE_OPTIONS, "Create Options ..."},
      {ID_MATLAB_OPTIONS, "Convert to MatLab format Options ..."}}},
    {"&Information", {{ID_ANALOG_INPUT, "&Analog Input"}, {ID_SCANNING, "&Scanning"}}},
    {"&Window", kWindowItems},
    {"&Help", kHelpItems},
};

// Menu 11, for a .mpx document: its File menu holds no conversion command, while kToolBar11 still
// offers the text, MATLAB and batch conversions.
const std::vector<SMenu> kMenu11 = {
    {"&File",
     {{ID_FILE_OPEN, "&Open...\tCtrl+O"},
      {ID_FILE_CLOSE, "&Close"},
      {0, "-"},
      {kShowMerging, "Merging..."},
      {ID_SAVE_AS_SOUND, "Save As Sound"},
      {0, "-"},
      {ID_FILE_MRU_FILE1, "Recent File"},
      {0, "-"},
      {ID_APP_EXIT, "E&xit"}}},
    {"&View", kViewItems},
    {"Options",
     {{ID_SHOW_BATCH_OPTIONS, "Batch mode options ..."},
      {0, "-"},
      {ID_INPUT_DEFINITION, "Input &definition..."},
      {ID_STREAM_FORMAT_DEFINITION, "Stream Format Definition ..."},
      {0, "-"},
      {ID_MATLAB_OPTIONS, "Convert to MatLab format Options ..."}}},
    {"&Information", {{ID_SCANNING, "&Scanning"}}},
    {"&Window", kWindowItems},
    {"&Help", kHelpItems},
};

// Buttons in groups, each group's separator after it.
// clang-format off
const std::vector<uint32_t> kToolBar2 = {ID_FILE_OPEN, ID_SHOW_BATCH_OPTIONS, ID_VALIDATE_BATCH, ID_RUN_BATCH};
// Each 0 ends a group of buttons; kToolBar2 is a single group, so it holds no 0.
const std::vector<uint32_t> kToolBar3 = {
    ID_FILE_OPEN, ID_CONVERT_TO_TEXT, ID_CONVERT_ALL_TEXT, ID_CONVERT_LIST_TEXT, 0,
    ID_MAP_TO_TEXT_MATRIX, ID_CONVERT_ALL_MATRIX, ID_CONVERT_LIST_MATRIX, 0,
    ID_CONVERT_TO_MATLAB, ID_CONVERT_ALL_MATLAB, ID_CONVERT_LIST_MATLAB, 0,
    ID_SHOW_BATCH_OPTIONS, ID_VALIDATE_BATCH, ID_RUN_BATCH, 0,
    ID_CONVERT_TO_PLEXON, ID_CONVERT_TO_CED, ID_CONVERT_TO_WAVE, 0,
    ID_SPLIT_CONVERT};
const std::vector<uint32_t> kToolBar11 = {
    ID_FILE_OPEN, ID_CONVERT_TO_TEXT, ID_CONVERT_ALL_TEXT, ID_CONVERT_LIST_TEXT, 0,
    ID_CONVERT_TO_MATLAB, ID_CONVERT_ALL_MATLAB, ID_CONVERT_LIST_MATLAB, 0,
    ID_SHOW_BATCH_OPTIONS, ID_VALIDATE_BATCH, ID_RUN_BATCH};
// clang-format on
const std::vector<uint32_t> kNoToolBar;

// Commands the program carries out without a menu item or button of their
// own: the recent files after the first, and the map file to Plexon.
constexpr uint32_t kAvailableUnlisted[] = {ID_FILE_MRU_FILE1 + 1, ID_FILE_MRU_FILE1 + 2, ID_FILE_MRU_FILE1 + 3,
                                           ID_CONVERT_MAP_TO_PLEXON};

}  // namespace

namespace {

struct SHelpEntry {
  uint32_t id;
  const char* text;  // prompt '\n' tool tip
};

// Lists the commands whose help differs from their menu text; every other id falls back to
// PlainMenuText in CommandHelp. ID_CLOSE_ALL has no '\n', so its tool tip comes out empty.
const SHelpEntry kHelp[] = {
    {ID_FILE_OPEN, "Open an Ostrel's map-file(source)\nOpen Source File"},
    {ID_CONVERT_ALL_TEXT,
     "Convert all map-files to text matrix format and save the distination text files with default "
     "names\nConvert all source files to text"},
    {ID_CONVERT_LIST_TEXT,
     "Convert all from list map-files to text format and save the distination text files with default "
     "names\nConvert list map-files to text  files"},
    {ID_CONVERT_ALL_MATRIX,
     "Convert from all Ostrel binary files to text Matrix files\nFrom all Map-files  to Matrix text"},
    {ID_CONVERT_LIST_MATRIX,
     "Convert all from list map-files to text matrix format and save the distination text files with default "
     "names\nConvert list map-files to text matrix files"},
    {ID_CONVERT_ALL_MATLAB, "Convert all opened map files to MatLab format\nAll files to Matlab"},
    {ID_CONVERT_LIST_MATLAB,
     "Convert all from list map-files to tMatLab format and save the distination text files with default "
     "names\nConvert list map-files to MatLab files"},
    {ID_CLOSE_ALL, "Close all windows"},
    {ID_SHOW_BATCH_OPTIONS, "Batch mode options \nBatch mode options "},
    {ID_RUN_BATCH, "Run conversion in the batch mode\nRun conversion in the batch mode"},
    {ID_VALIDATE_BATCH, "Validate conversion in the batch mode\nValidate conversion in the batch mode"},
    {ID_SHOW_MULTI_CONVERTER, "Multi format converter options\nMulti format converter options"},
    {ID_RUN_MULTI_CONVERTER, "Run multi format converter\nRun multi format converter"},
};

// The menu text without its mnemonic, accelerator and trailing dots.
std::string PlainMenuText(uint32_t id) {
  // Searches the map-document menu first and returns the first item with the id, so a command
  // found in several menus takes its text from menu 3.
  for (int resource : {kMenuMapDocument, kMenuNoDocument, kMenuMpxDocument}) {
    for (const SMenu& menu : MainMenu(resource)) {
      for (const SMenuItem& item : menu.items) {
        if (item.id != id) continue;
        std::string text;
        // Copies up to the tab that starts the accelerator and drops every '&', then strips
        // trailing dots and spaces. "&Open...\tCtrl+O" becomes "Open..." and then "Open".
        for (const char* c = item.text; *c && *c != '\t'; ++c)
          if (*c != '&') text += *c;
        while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
        return text;
      }
    }
  }
  // No menu has the id, as with the kAvailableUnlisted commands, so the caller gets an empty
  // prompt and an empty tool tip.
  return {};
}

}  // namespace

// A kHelp row wins over the menu text, and its text is split at the first '\n'. ID_RUN_BATCH gives
// the same sentence as both prompt and tool tip. Without a row, the cleaned menu text serves as
// both, e.g. "Convert to plexon data file" for ID_CONVERT_TO_PLEXON.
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

// A resource other than 2, 3 or 11 gets the empty kNoToolBar, so the returned reference is always
// to a live vector.
const std::vector<uint32_t>& MainToolBar(int resource) {
  switch (resource) {
    case kMenuNoDocument:
      return kToolBar2;
    case kMenuMapDocument:
      return kToolBar3;
    case kMenuMpxDocument:
      return kToolBar11;
    default:
      return kNoToolBar;
  }
}

const std::vector<SMenu>& MainMenu(int resource) {
  if (resource == kMenuMapDocument) return kMenu3;
  if (resource == kMenuMpxDocument) return kMenu11;
  return kMenu2;
}

bool IsCommandAvailable(uint32_t id) {
  // Every command of the menus and toolbars but "Convert to CED data file".
  if (id == 0 || id == ID_CONVERT_TO_CED) return false;
  // The later recent files and the map-to-Plexon command have no menu item or button, so they are
  // accepted from this list before the table search.
  if (std::find(std::begin(kAvailableUnlisted), std::end(kAvailableUnlisted), id) != std::end(kAvailableUnlisted))
    return true;
  // Any id found in none of the three menus, none of the toolbars and not in the list above falls
  // through to false.
  for (int resource : {kMenuNoDocument, kMenuMapDocument, kMenuMpxDocument}) {
    for (const SMenu& menu : MainMenu(resource))
      for (const SMenuItem& item : menu.items)
        if (item.id == id) return true;
    const std::vector<uint32_t>& bar = MainToolBar(resource);
    if (std::find(bar.begin(), bar.end(), id) != bar.end()) return true;
  }
  return false;
}

namespace {
constexpr uint32_t kMenuIdShift = 30000;
}

// Commands from 30000 up lose 30000 and all others pass unchanged: ID_FILE_OPEN 57601 becomes menu
// id 27601, and ID_OPEN_CONTINUE 1 stays 1. CommandOfMenuId undoes this only for ids below 1000 or
// from 31000 up, which covers every command in the header.
int MenuIdOfCommand(uint32_t id) { return static_cast<int>(id >= kMenuIdShift ? id - kMenuIdShift : id); }

// A menu id from 1000 up is taken as a shifted command, so 27601 gives back 57601, while 1 stays
// the Continue command.
uint32_t CommandOfMenuId(int menuId) {
  const auto id = static_cast<uint32_t>(menuId);
  return id >= 1000 ? id + kMenuIdShift : id;
}
