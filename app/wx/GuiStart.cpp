/*
 * Starts the toolkit with only the program name, registers every dialog face and builds the
 * application, main frame face and shell. It then applies the command line, runs the event loop
 * and returns its status, cleaning up the toolkit afterwards.
 */
#include "app/wx/GuiStart.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/mdi.h>

#include "app/SorvaleApp.h"
#include "app/wx/AppFaces.h"
#include "app/wx/MainWindowFace.h"
#include "app/wx/ToolkitAsserts.h"
#include "dialogs/wx/DialogsFaces.h"
#include "display/wx/DisplayFaces.h"
#include "merging/wx/MergingFaces.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "postprocessing/wx/PostProcessingFaces.h"
#include "ui/wx/WxToolkit.h"

namespace {

// Lets DoModal show every modal dialog through its face, one call per folder.
void RegisterAllFaces() {
  RegisterAppFaces();
  RegisterDialogsFaces();
  RegisterDisplayFaces();
  RegisterMergingFaces();
  RegisterPostProcessingFaces();
}

}  // namespace

int RunWithDisplay(const SCommandLine& commandLine, char* programName) {
  // The toolkit gets only the program name: the arguments are the program's own.
  int toolkitArgc = 1;
  char* toolkitArgv[] = {programName, nullptr};
  PrepareToolkitStart();
  // The instance must be set before wxEntryStart; if the start fails, 1 is returned without
  // cleanup.
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(toolkitArgc, toolkitArgv)) {
    std::fprintf(stderr, "sorvale: the display could not be opened\n");
    return 1;
  }
  RouteToolkitAssertsToLog();
  // Stays 1 when the toolkit's OnInit fails.
  int status = 1;
  if (wxTheApp->CallOnInit()) {
    CWxEventLoop loop;
    // Faces are registered before the application exists, so any dialog opened from InitInstance
    // has its face.
    RegisterAllFaces();
    CSorvaleApp app(loop);
    CMainFrameFace face(app);
    CMainShell shell(face);
    // These locals are destroyed in reverse order at the end of the block, the shell scope first
    // and the loop last, before OnExit runs.
    CScopedShell scoped(shell);
    face.Frame()->Show();
    app.InitInstance(commandLine);
    face.AcceptDroppedFiles();
    if (commandLine.mode == EStartMode::ePostProcessingFolder) face.ShowPostProcessing(commandLine.postProcessingFolder);
    status = app.Run();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
