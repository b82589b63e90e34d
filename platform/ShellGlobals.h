#pragma once

#include <string>

// Program-wide state of the shell, set by the application and the main frame,
// read by the views and the documents.
extern int g_bBatchRunning;        // a menu batch or slash-form job runs
extern int g_bValidateBatch;       // the menu batch only validates
extern int g_bSuspendIdle;         // idle stepping pauses
extern int g_bSlashCommandLine;    // the command line is a slash-form job
extern std::string g_sMatlabOutputName;  // output path of the slash-form job
