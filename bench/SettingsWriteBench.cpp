// Writing large settings files: a batch options file of ROWS rows saved over
// the file it was read from ("Save options to file"), and a workspace-shaped
// file of ROWS sections, against reading the file's lines and writing the
// same bytes in one go (the floor) in the same run. Goal: 12,000 rows well
// under a second, the time growing with the rows, not with their square
// (compare ROWS / 2 and ROWS; twice 12,000 rows is more than the 1 MB a
// settings file may hold).
//   build/bench/sorvale_settings_bench [ROWS] [REPEATS]   (12000, 3)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/CpuTime.h"
#include "dialogs/DlgBatch.h"
#include "platform/Profile.h"
#include "platform/StagedOutput.h"
#include "platform/TextLines.h"
#include "tests/support/TempDir.h"

namespace {

SBatchOptionsFile Options(int rows) {
  SBatchOptionsFile options;
  options.targetFolder = "/out";
  for (int i = 1; i <= rows; ++i)
    options.rows.push_back({"/d/recording" + std::to_string(i) + ".map", true, false, i % 2 == 0});
  return options;
}

// Sections of a few keys each, as a workspace of many channels has.
std::vector<SProfileEntry> Sections(int rows) {
  std::vector<SProfileEntry> entries;
  for (int i = 1; i <= rows; ++i) {
    const std::string section = "Channel " + std::to_string(i);
    for (const char* key : {"ID", "Rate", "Name"}) entries.push_back({section, key, std::to_string(i)});
  }
  return entries;
}

std::string FileText(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadTextLines(path, lines)) std::exit(1);
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// The floor: the file's lines read, the same bytes written whole.
bool Rewrite(const std::string& path, const std::string& text) {
  std::vector<std::string> lines;
  return ReadTextLines(path, lines) && WriteWholeTextFile(path, text) == eCauseNone;
}

template <typename F>
double Fastest(int repeats, F&& run) {
  double best = 1e9;
  for (int r = 0; r < repeats; ++r) {
    const double began = bench::WallSeconds();
    if (!run()) {
      std::fprintf(stderr, "a write failed\n");
      std::exit(1);
    }
    best = std::min(best, bench::WallSeconds() - began);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 12000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  CTempDir dir;
  for (int n : {rows / 2, rows}) {
    const std::string options = dir.File("options" + std::to_string(n) + ".ini");
    const SBatchOptionsFile written = Options(n);
    if (!WriteBatchOptionsFile(options, written)) {
      std::fprintf(stderr, "%s cannot be written\n", options.c_str());
      return 1;
    }
    const std::string optionsText = FileText(options);
    const double optionsFloor =
        Fastest(repeats, [&] { return WriteWholeTextFile(options, optionsText) == eCauseNone; });
    const double optionsWrite = Fastest(repeats, [&] { return WriteBatchOptionsFile(options, written); });

    const std::string workspace = dir.File("workspace" + std::to_string(n) + ".ini");
    const std::vector<SProfileEntry> entries = Sections(n);
    if (!WritePrivateProfileStrings(entries, workspace)) {
      std::fprintf(stderr, "%s cannot be written\n", workspace.c_str());
      return 1;
    }
    const std::string workspaceText = FileText(workspace);
    const double workspaceFloor = Fastest(repeats, [&] { return Rewrite(workspace, workspaceText); });
    const double workspaceWrite = Fastest(repeats, [&] { return WritePrivateProfileStrings(entries, workspace); });

    std::printf("%6d rows: options file %.3f s (floor %.3f s, %.1fx), %d sections %.3f s (floor %.3f s, %.1fx)\n", n,
                optionsWrite, optionsFloor, optionsWrite / optionsFloor, n, workspaceWrite, workspaceFloor,
                workspaceWrite / workspaceFloor);
  }
  return 0;
}
