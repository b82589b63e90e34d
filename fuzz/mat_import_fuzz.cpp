// libFuzzer target: arbitrary bytes as a MATLAB file opened for import: the
// "Matlab file" dialog has the variables read and checked, and writes a new
// map file from the channels and samples the reading hands back. Whatever
// the bytes, the dialog ends, the map file is there exactly when the import
// says it was written whole, and a written map file opens as a recording
// without a word of damage.
//
// Every file is read on a thread of this process, by the reading the
// program's helper process runs (its entry point called directly), where
// every fault of the reading, the MAT 7.3 reader's and the HDF5 library's
// included, is a finding with its stack. A MAT 7.3 file (HDF5) is then read
// again as the program reads it, in a helper process (this program started
// again), whose faults end only the helper: the import must then end in a
// message.
//
// With SORVALE_FUZZ_LIBRARY_FAULTS set, every input is a known fault of a
// library the reading calls (fuzz/seeds/mat_import_fuzz.library-faults),
// which would end this process: each is read only as the program reads it,
// in the helper process, and the import must end in one message naming the
// file, with no map file.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/SorvaleDoc.h"
#include "dialogs/DlgMatlabFile.h"
#include "dialogs/MatImportSource.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Clock.h"
#include "platform/window/HeadlessEventLoop.h"

namespace {

// A file read as MAT 7.3: the MAT header's version 0x0200, in either byte order.
bool IsMat73(const uint8_t* data, size_t size) {
  if (size < 128) return false;
  if (data[126] == 'I' && data[127] == 'M') return data[124] == 0x00 && data[125] == 0x02;
  if (data[126] == 'M' && data[127] == 'I') return data[124] == 0x02 && data[125] == 0x00;
  return false;
}

// One import of source into target, the reading made by sources (null: the
// program's own, the helper process); every property is checked. The
// messages the import gave.
std::vector<std::string> Import(const std::string& source, const std::string& target,
                                const MatImportSourceMaker& sources) {
  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  CDlgMatlabFile dialog(loop, source, target);
  if (sources) dialog.SetSourceMaker(sources);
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
  // Whatever ends the import, and the variables passed over, in one message.
  FUZZ_CHECK(shell.prompts <= 1);

  std::error_code error;
  const bool written = dialog.GetOutcome() == CDlgMatlabFile::EOutcome::eWritten;
  FUZZ_CHECK(written == std::filesystem::exists(target, error));
  FUZZ_CHECK(written == (dialog.GetResult() == IDOK));
  if (!written) return shell.promptTexts;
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
  std::filesystem::remove(target, error);
  return shell.promptTexts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::RunMatImportReaderIfAsked(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source = fuzzing::WriteInputFile("import.mat", data, size);
  FUZZ_CHECK(!source.empty());
  const std::string target = fuzzing::WorkFolder() + "/import.map";
  if (std::getenv("SORVALE_FUZZ_LIBRARY_FAULTS")) {
    const std::vector<std::string> messages = Import(source, target, nullptr);
    FUZZ_CHECK(messages.size() == 1 && messages[0].find(source) != std::string::npos);
    FUZZ_CHECK(!std::filesystem::exists(target));
    return 0;
  }
  Import(source, target, MakeThreadImportSource);
  if (IsMat73(data, size)) Import(source, target, nullptr);
  return 0;
}
