// Runs one writer-engine conversion of a recording headless, the way the
// document does it for the menu commands, for the conversion benchmark:
//   sorvale_engine_convert map|split|plexon SOURCE.map OUTPUT_FOLDER [SPLIT_MB]
// "map" rewrites the recording as one new map file, "split" cuts it into map
// files of SPLIT_MB (default 50), "plexon" writes a .plx. Exit status 0 when
// the document reported the output as made and no error. With
// SORVALE_BENCH_PHASES set, the wall and converting-thread CPU seconds of the
// open (with its scan) and of the conversion go to stderr.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "bench/CpuTime.h"
#include "dialogs/CreateOptions.h"
#include "dialogs/SplitterOptions.h"
#include "platform/ShellServices.h"

namespace {

class CBenchHost : public ISorvaleDocHost {
 public:
  bool RunSplitterDialog(CDlgSplitterData& data) override {
    data = splitter;
    return true;
  }
  CDlgSplitterData splitter;
};

bool StepUntilIdle(CSorvaleDoc& doc) {
  for (long i = 0; i < 1000000000L; ++i) {
    if (doc.IsIdle()) return true;
    doc.ConvertNextRecord();
  }
  return doc.IsIdle();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s map|split|plexon SOURCE.map OUTPUT_FOLDER [SPLIT_MB]\n", argv[0]);
    return 2;
  }
  const std::string job = argv[1];
  CScriptedShell shell;
  CScopedShell scope(shell);
  CBenchHost host;
  host.splitter.m_uTimeMinutes = 0;
  host.splitter.m_uSizeMB = job == "split" ? static_cast<uint32_t>(argc > 4 ? std::atoi(argv[4]) : 50) : 0;
  const double wall0 = bench::WallSeconds(), cpu0 = bench::ThreadCpuSeconds();
  const SProgramSettings options;  // the main frame's defaults
  CSorvaleDoc doc;
  doc.SetHost(&host);
  doc.SetProgramSettings(&options);
  if (!doc.OnOpenDocument(argv[2]) || !StepUntilIdle(doc)) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  const double wall1 = bench::WallSeconds(), cpu1 = bench::ThreadCpuSeconds();
  shell.QueueChoice(std::string(argv[3]));
  const uint32_t command = job == "plexon" ? ID_CONVERT_TO_PLEXON : ID_SPLIT_CONVERT;
  if (!doc.OnCommand(command) || !StepUntilIdle(doc)) {
    std::fprintf(stderr, "the conversion did not run\n");
    return 1;
  }
  const double wall2 = bench::WallSeconds(), cpu2 = bench::ThreadCpuSeconds();
  if (std::getenv("SORVALE_BENCH_PHASES"))
    std::fprintf(stderr, "open+scan %.4f s (thread cpu %.4f s)  conversion %.4f s (thread cpu %.4f s)\n", wall1 - wall0,
                 cpu1 - cpu0, wall2 - wall1, cpu2 - cpu1);
  bool made = !shell.reportLines.empty();
  for (const std::string& line : shell.reportLines) {
    std::printf("%s\n", line.c_str());
    if (line.find("data file") == std::string::npos || line.find("Error") != std::string::npos) made = false;
  }
  return made ? 0 : 1;
}
