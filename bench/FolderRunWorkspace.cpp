// Writes the workspace of bench/durability_bench.sh's folder run: RMS
// detection on every channel of a recording made by sorvale_make_recording,
// map and Plexon files into OUT, the most recent workspace of HOME's settings.
//   sorvale_folder_run_workspace HOME OUT CHANNELS

#include <cstdio>
#include <cstdlib>

#include "bench/RmsWorkspace.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[3]) < 1) {
    std::fprintf(stderr, "usage: %s HOME OUT CHANNELS\n", argv[0]);
    return 2;
  }
  bench::WriteRmsWorkspace(argv[1], argv[2], std::atoi(argv[3]), 0, true);
  return 0;
}
