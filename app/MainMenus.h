#pragma once

// The menus of the main window (without a document, and with a .map or .mpx
// document open), and which of their commands this build can run.

#include <cstdint>
#include <string>
#include <vector>

struct SMenuItem {
  uint32_t id;  // 0: separator
  const char* text;
};

struct SMenu {
  const char* title;
  std::vector<SMenuItem> items;
};

inline constexpr int kMenuNoDocument = 2;
inline constexpr int kMenuMapDocument = 3;
inline constexpr int kMenuMpxDocument = 11;

// Frame commands handled by the window itself.
inline constexpr uint32_t ID_OPEN_CONTINUE = 1;
inline constexpr uint32_t ID_FILE_OPEN = 57601;
inline constexpr uint32_t ID_FILE_CLOSE = 57602;
inline constexpr uint32_t ID_FILE_MRU_FILE1 = 57616;
inline constexpr uint32_t ID_APP_ABOUT = 57664;
inline constexpr uint32_t kShowMerging = 32831;         // "Merging..."
inline constexpr uint32_t kShowPostProcessing = 32825;  // "Post Processing..."
inline constexpr uint32_t ID_APP_EXIT = 57665;
inline constexpr uint32_t ID_VIEW_TOOLBAR = 59392;
inline constexpr uint32_t ID_VIEW_STATUS_BAR = 59393;
inline constexpr uint32_t ID_VIEW_REPORT = 32807;
inline constexpr uint32_t ID_CLOSE_ALL = 32779;
inline constexpr uint32_t ID_CREATE_OPTIONS = 32781;
inline constexpr uint32_t ID_STREAM_FORMAT_DEFINITION = 32833;
inline constexpr uint32_t ID_WINDOW_ARRANGE = 57649;
inline constexpr uint32_t ID_WINDOW_CASCADE = 57650;
inline constexpr uint32_t ID_WINDOW_TILE = 57651;
// Convert all open documents: text, text matrix, MATLAB.
inline constexpr uint32_t ID_CONVERT_ALL_TEXT = 32773;
inline constexpr uint32_t ID_CONVERT_ALL_MATRIX = 32785;
inline constexpr uint32_t ID_CONVERT_ALL_MATLAB = 32787;
// Convert the documents chosen from a list: text, text matrix, MATLAB.
inline constexpr uint32_t ID_CONVERT_LIST_TEXT = 32774;
inline constexpr uint32_t ID_CONVERT_LIST_MATRIX = 32786;
inline constexpr uint32_t ID_CONVERT_LIST_MATLAB = 32788;
// Map file to Plexon file without opening it (no menu item or button).
inline constexpr uint32_t ID_CONVERT_MAP_TO_PLEXON = 32809;
// The menu batch: its options, its run and its check.
inline constexpr uint32_t ID_SHOW_BATCH_OPTIONS = 32798;
inline constexpr uint32_t ID_RUN_BATCH = 32799;
inline constexpr uint32_t ID_VALIDATE_BATCH = 32802;
// The multi-format converter: its options and its run.
inline constexpr uint32_t ID_SHOW_MULTI_CONVERTER = 32829;
inline constexpr uint32_t ID_RUN_MULTI_CONVERTER = 32830;

// The menu of a resource number (2, 3 or 11); menu 2 for any other.
const std::vector<SMenu>& MainMenu(int resource);

// The buttons of the toolbar of a resource number (2, 3 or 11; 0 a
// separator); empty for any other.
const std::vector<uint32_t>& MainToolBar(int resource);

// The status-bar prompt and the tool tip of a command ("" when it has none).
struct SCommandHelp {
  std::string prompt;
  std::string toolTip;
};
SCommandHelp CommandHelp(uint32_t id);

// False for commands the program does not carry out ("Convert to CED data
// file": no CED file is ever written); the window shows them disabled.
bool IsCommandAvailable(uint32_t id);

// Menu item ids of the toolkit stay below 0x7FFF: commands from 30000 up
// are shifted down by 30000 (none lands in the toolkit's stock range).
int MenuIdOfCommand(uint32_t id);
uint32_t CommandOfMenuId(int menuId);
