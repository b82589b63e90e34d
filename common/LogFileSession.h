#pragma once

// Switches the program-wide "LogFile.txt" (common/DebugInfo.h) on and off;
// its end reports the allocations still live (common/MemoryManager.h).

// Logs into folder (created when missing; null: the working folder).
bool EnableLogFile(const char* folder);
// Writes the live allocations to the log, then disables it.
bool EndLogFile();
