// libFuzzer target: arbitrary bytes as a MATLAB file opened for import: the
// "Matlab file" dialog reads the variables on its worker, checks the
// channels and writes a new map file. Whatever the bytes, the dialog ends,
// the map file is there exactly when the import says it was written whole,
// and a written map file opens as a recording without a word of damage.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "app/SorvaleDoc.h"
#include "dialogs/DlgMatlabFile.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Clock.h"
#include "platform/window/HeadlessEventLoop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source = fuzzing::WriteInputFile("import.mat", data, size);
  FUZZ_CHECK(!source.empty());
  const std::string target = fuzzing::WorkFolder() + "/import.map";

  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  CDlgMatlabFile dialog(loop, source, target);
  dialog.ShowWindow(SW_SHOW);
  dialog.OnInitDialog();
  // The worker runs on its own thread; the dialog's poll timer ends the
  // dialog once it has stopped (the manual clock makes the waits free).
  while (dialog.IsRunning()) std::this_thread::sleep_for(std::chrono::microseconds(50));
  for (int polls = 0; polls < 10 && dialog.IsWindow(); ++polls) {
    loop.RunFor(CDlgMatlabFile::kPollMs);
    // A file that could not be opened leaves the dialog open with nothing to run.
    if (dialog.IsWindow() && dialog.GetOutcome() == CDlgMatlabFile::EOutcome::eNone) dialog.ExecuteCommand(IDCANCEL);
  }
  FUZZ_CHECK(!dialog.IsWindow());

  std::error_code error;
  const bool written = dialog.GetOutcome() == CDlgMatlabFile::EOutcome::eWritten;
  FUZZ_CHECK(written == std::filesystem::exists(target, error));
  FUZZ_CHECK(written == (dialog.GetResult() == IDOK));
  if (!written) return 0;
  for (const CDlgMatlabFile::SChannel& channel : dialog.GetChannels()) {
    FUZZ_CHECK(channel.m_dRate > 0.0 && channel.m_dEndTime >= channel.m_dStartTime);
  }

  const int promptsBefore = shell.prompts;
  CSorvaleDoc doc;
  FUZZ_CHECK(doc.OnOpenDocument(target));
  for (int steps = 0; steps < 1000000 && !doc.IsIdle(); ++steps) doc.ConvertNextRecord();
  FUZZ_CHECK(doc.IsIdle());
  FUZZ_CHECK(shell.prompts == promptsBefore);
  doc.OnCloseDocument();
  return 0;
}
