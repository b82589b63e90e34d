// libFuzzer target: a merge of hostile recordings and settings. The input
// holds up to five parts (fuzzing::kPartMarker between them): a map file,
// the program's "merge.ini", the merging dialog's options file, a list file
// and the run's choices (mode, channel selection, shifts, size and time
// limits). The options file is loaded, saved and loaded again; the list file
// is read as the dialog reads it; then the map file is merged with a copy of
// itself, through the scan, the channel maps, the list-file sources, the
// merger and the writer sink. Whatever the bytes, the run ends, and a run
// that says "Done" (or "Incomplete", told to the user) leaves its outputs in
// place while a failed one leaves none.
//
// A raw map file is a valid input (the other parts empty).

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/BatchModeObject.h"
#include "fuzz/FuzzSupport.h"
#include "merging/DlgMerging.h"
#include "merging/MergeRun.h"
#include "merging/MergeScan.h"
#include "merging/MergeSourceFiles.h"
#include "platform/window/HeadlessEventLoop.h"
#include "recording/RecordFile.h"

namespace {

// Output files are bounded like a small disk.
constexpr rlim_t kOutputLimit = 8 << 20;

struct SOptions {
  std::string outputFolder, inputFolder, outputFile;
  int maxSize, maxTime, inputType, mergeType;
  bool operator==(const SOptions&) const = default;
};

SOptions LoadDialogOptions(const std::string& path) {
  fuzzing::CFuzzShell shell;
  CHeadlessEventLoop loop;
  CDlgMerging dialog(loop, shell);
  dialog.LoadOptions(path);
  return {dialog.m_sOutputFolder, dialog.m_sInputFolder,   dialog.m_sOutputFile, dialog.m_nMaxSize,
          dialog.m_nMaxTime,      dialog.m_nInputFileType, dialog.m_nMergeType};
}

// What the dialog loads it saves, and loads again unchanged.
void CheckDialogOptions(const std::string& text) {
  const std::string path = fuzzing::WorkFolder() + "/merging.ini";
  FUZZ_CHECK(fuzzing::WriteFile(path, text));
  const SOptions loaded = LoadDialogOptions(path);
  {
    fuzzing::CFuzzShell shell;
    CHeadlessEventLoop loop;
    CDlgMerging dialog(loop, shell);
    dialog.LoadOptions(path);
    FUZZ_CHECK(dialog.SaveOptions());
  }
  FUZZ_CHECK(LoadDialogOptions(path) == loaded);
}

uint8_t ByteAt(const std::string& text, size_t i) { return i < text.size() ? static_cast<uint8_t>(text[i]) : 0; }

// The selection the channel dialog would make: every channel the converter's
// header reader finds, each kept or left out by a bit of the choices.
SMergeFileInfo SelectionOf(const std::string& path, const std::string& choices) {
  SMergeFileInfo file;
  file.m_sFileName = path;
  CSorvaleObject header;
  if (!header.ReadMapHeaderRecords(path)) return file;
  for (int i = 0; i < header.GetChannelCount(); ++i) {
    const SConverterChannel* channel = header.GetChannel(i);
    const int kept = (ByteAt(choices, 8 + static_cast<size_t>(i) / 8) >> (i % 8)) & 1 ? 0 : 1;
    file.m_aChannels.push_back({channel->channelNumber, channel->name, kept});
  }
  std::sort(file.m_aChannels.begin(), file.m_aChannels.end(),
            [](const SMergeChannelInfo& a, const SMergeChannelInfo& b) { return a.m_nChannelId < b.m_nChannelId; });
  return file;
}

void Merge(const std::vector<std::string>& parts) {
  const std::string& choices = parts[4];
  const std::string folder = fuzzing::WorkFolder() + "/";
  FUZZ_CHECK(fuzzing::WriteFile(folder + "rec2.map", parts[0]));
  std::filesystem::create_directory(folder + "out");

  std::vector<SDataFileInfo> rows(2);
  rows[0].m_sPath = folder + "rec.map";
  rows[1].m_sPath = folder + "rec2.map";
  const uint8_t flags = ByteAt(choices, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    rows[r].m_dEnteredShift = static_cast<int8_t>(ByteAt(choices, 1 + r)) / 8.0;
    rows[r].m_bShiftTyped = (flags >> (2 + r)) & 1;
  }

  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);
  CMergeRun run(rows, shell);
  run.Selection().push_back(SelectionOf(rows[0].m_sPath, choices));
  run.Selection().push_back(SelectionOf(folder + "rec2.map", choices));
  SMergeSettings settings;
  settings.m_sOutputFolder = folder + "out";
  settings.m_sOutputFile = "merged";
  settings.m_eMode = flags & 1 ? EMergeMode::eConsecutive : EMergeMode::eParallel;
  settings.m_bUseFirstFileStart = (flags >> 1) & 1;
  settings.m_nMaxFileSize = ByteAt(choices, 3) % 4;
  settings.m_nMaxFileTime = ByteAt(choices, 4) % 3;
  if (!run.Start(settings)) return;
  for (int tick = 0; tick < 100000 && run.IsRunning(); ++tick) run.OnTimer();
  FUZZ_CHECK(!run.IsRunning());

  std::error_code error;
  size_t outputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "out", error)) {
    (void)entry;
    ++outputs;
  }
  // Done, or done with damaged records skipped (told to the user): the
  // outputs are kept; any other end leaves none.
  if (run.GetStatusText() == "Done" || run.GetStatusText() == "Incomplete") {
    for (const std::string& made : run.GetMadeOutputs()) FUZZ_CHECK(std::filesystem::exists(made, error));
    if (run.GetStatusText() == "Incomplete") FUZZ_CHECK(shell.prompts + shell.reports > 0);
  } else {
    FUZZ_CHECK(run.GetMadeOutputs().empty());
    FUZZ_CHECK(outputs == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::LimitOutputFiles(kOutputLimit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::IgnoreOutputLimitSignal();
  const std::vector<std::string> parts = fuzzing::SplitParts(data, size, 5);
  // Every other input with every reader's window moved at every read.
  CWindowMovesAtEveryRead moving(size % 2 == 1);
  const std::string map =
      fuzzing::WriteInputFile("rec.map", reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
  FUZZ_CHECK(!map.empty());
  fuzzing::ClearProgramFolder();
  FUZZ_CHECK(fuzzing::WriteFile(fuzzing::ProgramFolder() + "merge.ini", parts[1]));

  CheckDialogOptions(parts[2]);

  const std::string list = fuzzing::WorkFolder() + "/named.lsm";
  FUZZ_CHECK(fuzzing::WriteFile(list, parts[3]));
  const SMergeListFile named = ReadMergeListFile(list);
  FUZZ_CHECK(named.read);
  (void)named.refused.Message();
  for (int type = 0; type < 3; ++type) (void)MergeSourceFilesOf(fuzzing::WorkFolder(), type);

  Merge(parts);
  return 0;
}
