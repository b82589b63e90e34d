// Imports a .mat file into a map file as the "Matlab file" dialog does,
// headless, and prints the wall time, the peak memory of this process (the
// writer) and of the reader process it started, in MB:
//   build/bench/sorvale_mat_import_bench IN.mat OUT.map
// bench/mat_import_bench.sh makes the file and measures its floor.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "bench/CpuTime.h"
#include "dialogs/DlgMatlabFile.h"
#include "dialogs/MatImportHelper.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"

int main(int argc, char** argv) {
  if (const int helper = RunMatImportHelperIfAsked(argc, argv); helper >= 0) _exit(helper);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.mat OUT.map\n", argv[0]);
    return 2;
  }
  CHeadlessShell shell;
  CScopedShell scoped(shell);
  CHeadlessEventLoop loop;
  const double began = bench::WallSeconds();
  CDlgMatlabFile dialog(loop, argv[1], argv[2]);
  dialog.ShowWindow(SW_SHOW);
  dialog.OnInitDialog();
  while (dialog.IsWindow()) loop.RunFor(10);
  const double seconds = bench::WallSeconds() - began;
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf("%.3f %.1f %.1f\n", seconds, self.ru_maxrss / 1024.0, children.ru_maxrss / 1024.0);
  return dialog.GetResult() == IDOK ? 0 : 1;
}
