// How long the window stays deaf while a recording converts: the toolkit
// handles its events (a menu, Ctrl+O, Exit) only between the scheduler's
// slices of steps, so the longest slice bounds the wait for an answer.
//
//   sorvale_slice_bench RECORDING.map OUTPUT_FOLDER
//
// Prints, for the scan and for each conversion of the menus, the number of
// slices, the steps of the longest one and the longest and median slice time
// (wall clock). Make the recording with sorvale_make_recording.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "bench/CpuTime.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "platform/window/StepScheduler.h"

namespace {

struct SSlices {
  std::vector<double> seconds;
  std::vector<int> steps;
};

// Slices as the idle handler makes them, until the document is idle.
SSlices RunToIdle(CStepScheduler& scheduler, CHeadlessEventLoop& loop, CDocument& document) {
  SSlices slices;
  while (!document.IsIdle()) {
    const double start = bench::WallSeconds();
    const int steps = scheduler.StepDocument(document, CStepScheduler::kStepsPerPass,
                                             std::chrono::steady_clock::now() + CStepScheduler::kSliceBudget);
    slices.seconds.push_back(bench::WallSeconds() - start);
    slices.steps.push_back(steps);
    loop.RunPending();
  }
  return slices;
}

void Print(const char* job, SSlices slices) {
  if (slices.seconds.empty()) {
    std::printf("%-12s no slice\n", job);
    return;
  }
  const size_t longest =
      static_cast<size_t>(std::max_element(slices.seconds.begin(), slices.seconds.end()) - slices.seconds.begin());
  const double longestMs = slices.seconds[longest] * 1000.0;
  const int longestSteps = slices.steps[longest];
  std::sort(slices.seconds.begin(), slices.seconds.end());
  std::printf("%-12s %6zu slices, longest %6.1f ms (%d steps), median %6.2f ms\n", job, slices.seconds.size(),
              longestMs, longestSteps, slices.seconds[slices.seconds.size() / 2] * 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RECORDING.map OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string recording = argv[1];
  const std::string folder = std::string(argv[2]) + "/";
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CHeadlessEventLoop loop;
  CSorvaleApp app(loop);
  // The idle handler is left out: the bench makes the slices itself.
  loop.SetIdleHandler({});
  CStepScheduler scheduler(app.Documents());
  auto* doc = dynamic_cast<CSorvaleDoc*>(app.Documents().OpenDocumentFile(recording, false));
  if (!doc) {
    std::fprintf(stderr, "%s does not open\n", recording.c_str());
    return 1;
  }
  Print("scan", RunToIdle(scheduler, loop, *doc));
  struct SJob {
    const char* name;
    uint32_t command;
    std::vector<std::string> choices;
  };
  const SJob jobs[] = {
      {"text", ID_CONVERT_TO_TEXT, {folder + "slice.txt"}},
      {"bin matrix", ID_SAVE_BINARY_MATRIX, {folder + "slice.mtc"}},
      {"text matrix", ID_MAP_TO_TEXT_MATRIX, {folder + "slice2.mtc", folder + "mslice.txt"}},
      {"matlab", ID_CONVERT_TO_MATLAB, {folder + "slice.mat"}},
  };
  for (const SJob& job : jobs) {
    // Fresh outputs: closing a file that was emptied on open makes the
    // kernel write it out at once, a slice of its own.
    for (const std::string& choice : job.choices) {
      std::remove(choice.c_str());
      shell.QueueChoice(choice);
    }
    doc->OnCommand(job.command);
    Print(job.name, RunToIdle(scheduler, loop, *doc));
    shell.progress.clear();
  }
  return 0;
}
