/*
 * Maps logging command values to names for trace output. The array is indexed by the enum value,
 * so its order must follow ELoggingCommand from StopClose to ChangeDirectory.
 */
#include "engine/LoggingCommand.h"

const char* GetLoggingCommandName(int32_t command) {
  static const char* const kNames[] = {"StopClose",        "StartOpen",       "Overwrite",    "Start",
                                       "Stop",             "Open",            "Close",        "StartAcquisition",
                                       "StopAcquisition",  "EnableSaving",    "DisableSaving", "ChangeDirectory"};
  if (command == NoCommand) return "NoCommand";
  if (command >= StopClose && command <= ChangeDirectory) return kNames[command];
  return "Unknown";
}
