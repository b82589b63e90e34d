// libFuzzer target: arbitrary bytes as a map file taken down the document's
// remaining conversions after the open (the user answering "Yes" to go on):
// Plexon, CED, WAVE files of every analog channel, the split into map and
// Plexon files of 1 MB or a minute each, and a sound file of the first
// analog channel, each on a freshly opened document. Every conversion must
// bring the document back to idle.

#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/CreateOptions.h"
#include "dialogs/SoundOptions.h"
#include "dialogs/SplitterOptions.h"
#include "fuzz/FuzzSupport.h"
#include "recording/RecordFile.h"

namespace {

// Output files are bounded like a small disk.
constexpr rlim_t kOutputLimit = 8 << 20;

class CFuzzHost : public ISorvaleDocHost {
 public:
  bool RunSplitterDialog(CDlgSplitterData& data) override {
    data.m_bMapFiles = true;
    data.m_bPlexonFiles = true;
    data.m_uSizeMB = 1;
    data.m_uTimeMinutes = 1;
    return true;
  }
  bool RunSoundDialog(CDlgSoundData& data) override {
    data.SelectChannel(0);
    data.m_sTargetPath = fuzzing::WorkFolder() + "/sound.wav";
    return true;
  }
};

enum class EConversion { ePlexon, eCed, eWave, eSplit, eSound };

// Steps the document until it is idle (a step may do less on a busy
// machine: the bound leaves room); false when it never gets there.
bool RunToIdle(CSorvaleDoc& doc) {
  for (int steps = 0; steps < 1000000 && !doc.IsIdle(); ++steps) doc.ConvertNextRecord();
  return doc.IsIdle();
}

// Each conversion on a document of its own, opened as the user opens it.
void Convert(const std::string& path, EConversion conversion) {
  CFuzzHost host;
  const SProgramSettings options;  // the main frame's defaults
  CSorvaleDoc doc;
  doc.SetHost(&host);
  doc.SetProgramSettings(&options);
  if (!doc.OnOpenDocument(path)) return;
  FUZZ_CHECK(RunToIdle(doc));
  switch (conversion) {
    case EConversion::ePlexon:
      doc.StartOutput(EOutputFormat::ePlexon, EOutputStart::eMenu);
      break;
    case EConversion::eCed:
      doc.StartOutput(EOutputFormat::eCED, EOutputStart::eMenu);
      break;
    case EConversion::eWave:
      doc.StartOutput(EOutputFormat::eWave, EOutputStart::eMenu);
      break;
    case EConversion::eSplit:
      doc.OnCommand(ID_SPLIT_CONVERT);
      break;
    case EConversion::eSound:
      doc.OnCommand(ID_SAVE_AS_SOUND);
      break;
  }
  const bool ended = RunToIdle(doc);
  if (!ended) std::fprintf(stderr, "conversion %d does not end\n", static_cast<int>(conversion));
  FUZZ_CHECK(ended);
  doc.OnCloseDocument();
}

}  // namespace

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
  for (EConversion conversion :
       {EConversion::ePlexon, EConversion::eCed, EConversion::eWave, EConversion::eSplit, EConversion::eSound})
    Convert(path, conversion);
  return 0;
}
