// Merges recordings as the Merging dialog does when its Start is pressed
// (its default limits: 150 MB and 3 minutes per file), headless, its timer
// ticks run back to back, and prints the time, the CPU time and the peak
// memory of the process. bench/merge_bench.sh drives it.
//   sorvale_merge_bench OUT_FOLDER parallel|consecutive REC.map...
// Exit status 1 when the merge does not end "Done" (its messages on stderr).

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/CpuTime.h"
#include "merging/DlgMerging.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"

namespace {

// Peak resident memory of the process so far, in MB; -1 when unknown.
double PeakResidentMB() {
  double mb = -1;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) mb = double(kb) / 1024.0;
    std::fclose(status);
  }
  return mb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[2], "parallel") != 0 && std::strcmp(argv[2], "consecutive") != 0)) {
    std::fprintf(stderr, "usage: %s OUT_FOLDER parallel|consecutive REC.map...\n", argv[0]);
    return 2;
  }
  CScriptedShell shell;  // answers every question with its unattended answer
  CScopedShell scope(shell);
  CHeadlessEventLoop loop;
  CDlgMerging dialog(loop, shell);
  dialog.LoadOptions(JoinPath(argv[1], "bench-options.ini"));  // the defaults of a new user
  dialog.m_sOutputFolder = argv[1];
  dialog.m_sOutputFile = "merged";
  if (std::strcmp(argv[2], "consecutive") == 0)
    dialog.SetConsecutive();
  else
    dialog.SetParallel();
  for (int i = 3; i < argc; ++i) {
    dialog.m_sInputFolder = FolderOfPath(argv[i]);
    if (dialog.AddMergeRow(argv[i]) != 1) {
      std::fprintf(stderr, "%s: not a recording\n", argv[i]);
      return 1;
    }
  }

  const double wall = bench::WallSeconds(), cpu = bench::CpuSeconds();
  dialog.OnCommand(CDlgMerging::kStartStop);
  long ticks = 0;
  while (dialog.Run().IsRunning()) {
    dialog.OnTimer(CDlgMerging::kMergeTimer);
    ++ticks;
  }
  const double seconds = bench::WallSeconds() - wall, cpuSeconds = bench::CpuSeconds() - cpu;

  for (const CScriptedShell::SPrompt& prompt : shell.prompts)
    std::fprintf(stderr, "%s: %s\n", prompt.caption.c_str(), prompt.text.c_str());
  std::printf("%s: %zu files made, %.3f s, %.3f s CPU, %ld ticks, peak %.1f MB\n", dialog.Run().GetStatusText().c_str(),
              dialog.Run().GetMadeOutputs().size(), seconds, cpuSeconds, ticks, PeakResidentMB());
  return dialog.Run().GetStatusText() == "Done" ? 0 : 1;
}
