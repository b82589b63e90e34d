// libFuzzer target: arbitrary bytes as a post-processing workspace file.
// A file that loads holds only values its fields can take, and what it loaded
// saves and loads again unchanged. The same bytes are also read as the
// defaults file of the channel mapping and as a recent-workspaces list.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/MappingDefaults.h"
#include "postprocessing/RecentFiles.h"

namespace {

bool Finite(const SPostProcessingParams& p) {
  for (float f : {p.fT1Offset, p.fT2Offset, p.fT3Offset, p.fLOffset, p.fSegmentLength, p.fDeadTime, p.fPostTime,
                  p.fPreTime, p.fTestTime, p.fShiftTime})
    if (!std::isfinite(f)) return false;
  return std::isfinite(p.dRMSFactor) && p.sSegmentedChannelName.size() <= 29;
}

bool SaveAndLoad(CConversionWorkspace& from, const std::string& name, CConversionWorkspace& to) {
  from.SetPath(fuzzing::WorkFolder() + "/" + name);
  if (from.Save() != 1) return false;
  to.SetPath(from.GetPath());
  return to.Load() == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInputFile("workspace.ini", data, size);
  FUZZ_CHECK(!path.empty());

  CConversionWorkspace workspace;
  workspace.SetPath(path);
  if (workspace.Load()) {
    FUZZ_CHECK(workspace.GetChannelParamsCount() <= kMaxWorkspaceChannels);
    FUZZ_CHECK(Finite(workspace.GetDefaults()));
    for (int i = 0; i < workspace.GetChannelParamsCount(); ++i) {
      const SConversionChannelParams c = workspace.GetChannelParams(i);
      FUZZ_CHECK(c.IsModified() == 0);
      FUZZ_CHECK(c.GetMaxBlockSize() >= 0 && std::isfinite(c.GetSamplingRate()));
      FUZZ_CHECK(c.GetChannelName().size() <= 29 && c.GetOutputChannelName().size() <= 29);
      FUZZ_CHECK(Finite(c.GetParams()));
    }
    // Saving and loading again reaches a fixed point after one pass (floats
    // are written with six decimals, quotes around a value are taken off).
    CConversionWorkspace second, third;
    FUZZ_CHECK(SaveAndLoad(workspace, "copy1.ini", second));
    FUZZ_CHECK(SaveAndLoad(second, "copy2.ini", third));
    FUZZ_CHECK(second.GetChannelParamsCount() == workspace.GetChannelParamsCount());
    FUZZ_CHECK(third.GetDefaults() == second.GetDefaults());
    FUZZ_CHECK(third.GetChannelParamsCount() == second.GetChannelParamsCount());
    for (int i = 0; i < second.GetChannelParamsCount(); ++i) {
      SConversionChannelParams a = second.GetChannelParams(i), b = third.GetChannelParams(i);
      a.SetModified(0);
      b.SetModified(0);
      FUZZ_CHECK(a == b);
    }
  } else {
    FUZZ_CHECK(!workspace.GetLoadError().empty());
  }

  std::vector<SDefaultMappingEntry> entries;
  std::string error;
  if (!ReadMappingDefaults(path, entries, error)) FUZZ_CHECK(entries.empty() && !error.empty());

  CRecentFiles recent;
  if (recent.Read(path, "Post Processing Recent Workspaces")) {
    FUZZ_CHECK(recent.GetCapacity() <= kMaxRecentFiles);
    FUZZ_CHECK(recent.GetCount() <= recent.GetCapacity());
  }
  return 0;
}
