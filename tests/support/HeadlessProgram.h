#pragma once

// The program without a display for tests that drive its dialogs' models: a
// scripted shell in use, a manual clock, the headless loop and the app after
// InitInstance with an empty command line.

#include "app/SorvaleApp.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"

struct SHeadlessProgram {
  SHeadlessProgram() { app.InitInstance(SCommandLine{}); }

  CScriptedShell shell;
  CScopedShell useShell{shell};
  CManualClock clock;
  CHeadlessEventLoop loop{clock};
  CSorvaleApp app{loop};
};
