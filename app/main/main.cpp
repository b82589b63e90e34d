// Entry point of the sorvale program.

#include <cstdio>
#include <cstring>

#include "app/Version.h"
#include "recording/TraceFile.h"

namespace {

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "%s %s - converter for multichannel neurophysiology recordings\n"
               "\n"
               "Usage:\n"
               "  sorvale                        start the program with no file\n"
               "  sorvale FILE                   open a map (.map, .mpx) or list (.lsm, .lsx) file\n"
               "  sorvale FOLDER/                open post-processing on a folder\n"
               "  sorvale '=FILES=FORMAT=OUTDIR=CHANNELS='\n"
               "                                 batch conversion without a window; FILES are\n"
               "                                 separated by '#', FORMAT is Text, BinMatrix,\n"
               "                                 TxtMatrix, Matlab or TxtMatlab; '|' may stand\n"
               "                                 for '='\n"
               "  sorvale 'FILE\\OUTPUT.mat\\ANALOG_PINS\\DIGITAL_PINS'\n"
               "                                 one MATLAB conversion without a window\n"
               "  sorvale --help | --version\n",
               kSorvaleName, kSorvaleVersion);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--version") == 0)) {
    std::printf("%s %s\n", kSorvaleName, kSorvaleVersion);
    return 0;
  }
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  TraceReset();
  // Conversions are not wired to the command line yet.
  PrintUsage(stdout);
  return argc > 1 ? 2 : 0;
}
