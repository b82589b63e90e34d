/*
 * Defines the shell-wide flags and the job's output path, all starting at zero or empty.
 */
#include "platform/ShellGlobals.h"

int g_bBatchRunning = 0;
int g_bValidateBatch = 0;
int g_bSuspendIdle = 0;
int g_bSlashCommandLine = 0;
std::string g_sMatlabOutputName;
