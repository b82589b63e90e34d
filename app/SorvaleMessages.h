#pragma once

#include <cstdint>

#include "platform/window/Messages.h"

// Private messages between the application, the main frame, the views and
// the documents.
inline constexpr uint32_t WM_CONVERT_NEXT_MATLAB = 0x502;
inline constexpr uint32_t WM_REPORT_LINE = 0x503;       // text: the report line
inline constexpr uint32_t WM_BATCH_NEXT_FILE = 0x504;
inline constexpr uint32_t WM_BATCH_STEP_DONE = 0x505;   // to the main frame; wParam: EBatchStepResult, lParam: the document's serial
inline constexpr uint32_t WM_COMMAND_LINE_SLASH = 0x506;
inline constexpr uint32_t WM_MULTI_CONVERTER_NEXT = 0x507;

// Report text of a recording whose data section has no end mark.
inline constexpr char kInputNotClosed[] = "Error in the input file (the file is not closed)";

// wParam of WM_BATCH_STEP_DONE.
enum EBatchStepResult : int {
  eBatchScanDone = 1,
  eBatchTextDone = 2,
  eBatchMatrixDone = 3,
  eBatchMatlabDone = 4,
  eBatchError = 5,
};

// Document commands.
inline constexpr uint32_t ID_CONVERT_TO_TEXT = 57604;
inline constexpr uint32_t ID_ANALOG_INPUT = 32771;
inline constexpr uint32_t ID_INPUT_DEFINITION = 32772;
inline constexpr uint32_t ID_SAVE_BINARY_MATRIX = 32776;
inline constexpr uint32_t ID_MATRIX_TO_TEXT = 32777;
inline constexpr uint32_t ID_MAP_TO_TEXT_MATRIX = 32780;
inline constexpr uint32_t ID_CONVERT_TO_MATLAB = 32782;
inline constexpr uint32_t ID_MATLAB_OPTIONS = 32783;
inline constexpr uint32_t ID_SCANNING = 32796;
inline constexpr uint32_t ID_SAVE_AS_SOUND = 32808;
inline constexpr uint32_t ID_CONVERT_TO_PLEXON = 32817;
inline constexpr uint32_t ID_CONVERT_TO_CED = 32818;
inline constexpr uint32_t ID_SPLIT_CONVERT = 32821;
inline constexpr uint32_t ID_CONVERT_TO_WAVE = 32827;
// Commands of the writer engine's conversions that nothing sends (no menu item
// or button): the document takes them and does nothing.
inline constexpr uint32_t kEmptyEngineCommands[] = {32813, 32816, 32819, 32820};
inline constexpr uint32_t ID_BATCH_CONVERT_TEXT = 40000;
inline constexpr uint32_t ID_BATCH_CONVERT_MATRIX = 40001;
inline constexpr uint32_t ID_BATCH_CONVERT_MATLAB = 40002;
