// Entry point of the sorvale program.

#include <clocale>
#include <cstdio>
#include <cstring>

#include "app/CommandLine.h"
#include "app/SorvaleApp.h"
#include "platform/ProgramVersion.h"
#include "platform/window/HeadlessEventLoop.h"
#include "recording/TraceFile.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", kSorvaleName, kSorvaleVersion);
    return 0;
  }
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  std::setlocale(LC_NUMERIC, "C");
  TraceReset();

  const SCommandLine commandLine = ParseCommandLine(JoinArguments(argc, argv));
  switch (commandLine.mode) {
    case EStartMode::eInteractive:
      PrintUsage(stdout);
      return 0;
    case EStartMode::eOpenFile:
      return PrintRecordingSummary(commandLine.fileToOpen);
    case EStartMode::ePostProcessingFolder:
      std::fprintf(stderr, "Post Processing: not available in this build\n");
      return 1;
    case EStartMode::eBatch:
      if (commandLine.batchFiles.empty() || commandLine.batchFolder.empty()) {
        std::fprintf(stderr, "Error: the batch line needs files, a format and an output folder\n");
        return 2;
      }
      break;
    case EStartMode::eSlashJob:
      break;
  }
  CHeadlessEventLoop loop;
  CSorvaleApp app(loop);
  app.InitInstance(commandLine);
  return app.Run();
}
