// Entry point of the sorvale program.

#include <dlfcn.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/CommandLine.h"
#include "app/SorvaleApp.h"
#include "app/wx/GuiStart.h"
#include "dialogs/MatImportHelper.h"
#include "platform/ProgramVersion.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/FolderPostProcessing.h"
#include "recording/TraceFile.h"

namespace {

// The usage text, also printed when an interactive start has no windows to show.
void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "%s %s - converter for multichannel neurophysiology recordings\n"
               "\n"
               "Usage:\n"
               "  sorvale FILE                   print the summary of a map (.map, .mpx) file\n"
               "  sorvale '=FILES=FORMAT=OUTDIR=CHANNELS='\n"
               "                                 batch conversion without a window; FILES are\n"
               "                                 separated by '#' (.map, .mpx, .lsm lists), FORMAT\n"
               "                                 is Text, BinMatrix, TxtMatrix, Matlab or TxtMatlab,\n"
               "                                 CHANNELS a list such as 10001-10004,20001 (may be\n"
               "                                 left out); '|' may stand for '='\n"
               "  sorvale 'FILE\\OUTPUT.mat\\ANALOG_PINS\\DIGITAL_PINS'\n"
               "                                 one MATLAB conversion without a window; pins are\n"
               "                                 lists such as 0-3,5 (empty: all)\n"
               "  sorvale FOLDER/                post-processing on a folder\n"
               "  sorvale --help | --version\n"
               "\n"
               "Exit status: 0 when every file gave all its outputs complete, 1 when any failed\n"
               "(each failure is reported with its file and cause), 2 for a bad command line.\n",
               kSorvaleName, kSorvaleVersion);
}

// A display exists when either the X11 or the Wayland variable is set and non-empty; an empty
// value counts as none.
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Loads the window module from the program's folder and runs it on the
// command line; -1 when it cannot be loaded (the run goes on without windows).
int RunWindowModule(const SCommandLine& commandLine, char* programName) {
  std::error_code error;
  // The module is looked for beside the executable, found through /proc/self/exe; if that link
  // cannot be read, the current directory is searched instead.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string module = (error ? std::filesystem::path(".") : self.parent_path()) / kWindowModuleName;
  // RTLD_NOW resolves every symbol at load, so an incomplete module fails here and the run falls
  // back to the headless path rather than failing later.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "sorvale: the windows are not available (%s)\n", dlerror());
    return -1;
  }
  // A module without the entry symbol is treated like one that does not load.
  auto entry = reinterpret_cast<FRunWithDisplay>(dlsym(handle, kWindowModuleEntry));
  if (!entry) {
    std::fprintf(stderr, "sorvale: the windows are not available (%s)\n", dlerror());
    return -1;
  }
  // The module stays loaded until the process ends.
  return entry(commandLine, programName);
}

}  // namespace

int main(int argc, char** argv) {
  // The MATLAB import's reader, started by the program itself.
  if (const int helper = RunMatImportHelperIfAsked(argc, argv); helper >= 0) _exit(helper);
  // Only the first argument is tested for --version and --help, and both answer before the locale
  // and tracing are set up.
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", kSorvaleName, kSorvaleVersion);
    return 0;
  }
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  // Numbers are read and written with a '.' decimal point whatever the user's locale is.
  std::setlocale(LC_NUMERIC, "C");
  SetTraceNotice(ShowOnShell);
  TraceReset();

  const SCommandLine commandLine = ParseCommandLine(JoinArguments(argc, argv));
  // With a display, the program, a file to open and a folder to post-process get their windows.
  if ((commandLine.mode == EStartMode::eInteractive || commandLine.mode == EStartMode::eOpenFile ||
       commandLine.mode == EStartMode::ePostProcessingFolder) &&
      HasDisplay()) {
    const int status = RunWindowModule(commandLine, argv[0]);
    // A status of -1 means the module could not be used, so the same mode runs headless in the
    // switch below.
    if (status >= 0) return status;
  }
  switch (commandLine.mode) {
    // Without windows, the interactive start only prints the usage and succeeds.
    case EStartMode::eInteractive:
      PrintUsage(stdout);
      return 0;
    case EStartMode::eOpenFile:
      return PrintRecordingSummary(commandLine.fileToOpen);
    case EStartMode::ePostProcessingFolder: {
      CHeadlessShell shell;
      return RunFolderPostProcessing(commandLine.postProcessingFolder, shell);
    }
    case EStartMode::eBatch:
      // A malformed batch line stops with exit status 2 before any file is opened, as the usage
      // text states.
      if (const std::string problem = BatchLineProblem(commandLine); !problem.empty()) {
        std::fprintf(stderr, "Error: %s\n", problem.c_str());
        return 2;
      }
      break;
    case EStartMode::eSlashJob:
      break;
  }
  // Batch and slash jobs both reach this point and run inside the headless event loop; the app's
  // Run gives the exit status.
  CHeadlessEventLoop loop;
  CSorvaleApp app(loop);
  app.InitInstance(commandLine);
  return app.Run();
}
