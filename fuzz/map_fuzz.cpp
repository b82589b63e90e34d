// libFuzzer target: arbitrary bytes as a map file, taken down the document's
// own road: the header pass, the definitions and the scan (with
// resynchronisation after damage and the bad-length recovery, the user
// answering "Yes" to go on), then conversions through the demultiplexer into
// a text file (stream 'E' records rendered by the stream-record library), a
// binary and a text matrix, and a MATLAB file with its stream collection.
//
// Seeds: fuzz/run.sh writes them with fuzz_seeds (the test recording
// builders).

#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/SorvaleDoc.h"
#include "app/SorvaleDocHost.h"
#include "app/SorvaleMessages.h"
#include "dialogs/CreateOptions.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ShellServices.h"
#include "recording/RecordFile.h"

namespace {

// Output files are bounded like a small disk.
constexpr rlim_t kOutputLimit = 8 << 20;

// Steps the document to idle. A document that never gets there hangs the
// program: a finding.
void RunToIdle(CSorvaleDoc& doc) {
  for (int steps = 0; steps < 2000000; ++steps) {
    if (doc.IsIdle()) return;
    doc.ConvertNextRecord();
  }
  FUZZ_CHECK(doc.IsIdle());
}

}  // namespace

// Output files are bounded like a small disk: a time stamp far ahead asks a
// matrix for rows up to it, which a full disk must stop (write error, not a
// signal).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitOutputFiles(kOutputLimit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::IgnoreOutputLimitSignal();
  const std::string path = fuzzing::WriteInputFile("rec.map", data, size);
  FUZZ_CHECK(!path.empty());

  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);
  // Every other input with every reader's window moved at every read.
  CWindowMovesAtEveryRead moving(size % 2 == 1);
  // The main frame's host and options, at their defaults.
  ISorvaleDocHost host;
  const SProgramSettings options;
  CSorvaleDoc doc;
  doc.SetHost(&host);
  doc.SetProgramSettings(&options);
  if (!doc.OnOpenDocument(path)) return 0;
  RunToIdle(doc);

  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  doc.OnCommand(ID_MAP_TO_TEXT_MATRIX);
  RunToIdle(doc);
  // Every recording, however wide its time window: the export's memory
  // follows the samples the file holds.
  doc.StartOutput(EOutputFormat::eMatlab, EOutputStart::eMenu);
  RunToIdle(doc);
  doc.OnCloseDocument();
  return 0;
}
