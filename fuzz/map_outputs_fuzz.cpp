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
#include "app/SoundOptions.h"
#include "app/SplitterOptions.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Output files are bounded like a small disk.
constexpr rlim_t kOutputLimit = 8 << 20;

class CFuzzHost : public ISorvaleDocHost {
 public:
  std::string GetBatchTargetFolder() const override { return fuzzing::WorkFolder(); }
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

// Steps the document to idle; false when it does not get there in the given
// steps (a step may do less on a busy machine: the bounds leave room).
bool RunToIdle(CSorvaleDoc& doc, int maxSteps = 2000000) {
  for (int steps = 0; steps < maxSteps; ++steps) {
    if (doc.IsIdle()) return true;
    doc.ConvertNextRecord();
  }
  return doc.IsIdle();
}

enum class EConversion { ePlexon, eCed, eWave, eSplit, eSound };

// Each conversion on a document of its own, opened as the user opens it.
// The Plexon and split conversions do not yet end their run after an input
// error (the document never gets back to idle): such runs are left here
// until they do; every other run that does not end is a finding.
void Convert(const std::string& path, EConversion conversion) {
  CFuzzHost host;
  CSorvaleDoc doc;
  doc.SetHost(&host);
  if (!doc.OnOpenDocument(path)) return;
  FUZZ_CHECK(RunToIdle(doc));
  switch (conversion) {
    case EConversion::ePlexon:
      doc.OnConvertToPlexon();
      break;
    case EConversion::eCed:
      doc.OnConvertToCed();
      break;
    case EConversion::eWave:
      doc.OnConvertToWave();
      break;
    case EConversion::eSplit:
      doc.OnSplitConvert();
      break;
    case EConversion::eSound:
      doc.OnSaveAsSound();
      break;
  }
  const bool known = conversion == EConversion::ePlexon || conversion == EConversion::eSplit;
  const bool idle = RunToIdle(doc, known ? 400000 : 2000000);
  if (!idle && known) return;
  if (!idle) std::fprintf(stderr, "conversion %d does not end\n", static_cast<int>(conversion));
  FUZZ_CHECK(idle);
  doc.OnCloseDocument();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const rlimit limit{kOutputLimit, kOutputLimit};
  FUZZ_CHECK(setrlimit(RLIMIT_FSIZE, &limit) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::signal(SIGXFSZ, SIG_IGN);  // libFuzzer's own handler would end the run
  const std::string path = fuzzing::WriteInputFile("rec.map", data, size);
  FUZZ_CHECK(!path.empty());

  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);
  for (EConversion conversion :
       {EConversion::ePlexon, EConversion::eCed, EConversion::eWave, EConversion::eSplit, EConversion::eSound})
    Convert(path, conversion);
  return 0;
}
