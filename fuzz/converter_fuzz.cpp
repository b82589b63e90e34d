// libFuzzer target: the same bytes read by the readers of the batch jobs:
// as a batch options file (its rows and pin lists, written and read back),
// as the converter's defaults "MultiConverter.ini" (loaded by the dialog,
// saved and loaded again), and as a map file whose definition records the
// converter reads for its channel list.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/BatchModeObject.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgBatch.h"
#include "dialogs/DlgBatchMode.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Profile.h"
#include "platform/window/HeadlessEventLoop.h"

namespace {

void ReadBatchOptions(const std::string& path, size_t size, bool text) {
  SBatchOptionsFile options;
  std::string why;
  if (!ReadBatchOptionsFile(path, options, why)) {
    FUZZ_CHECK(!why.empty());
    return;
  }
  FUZZ_CHECK(options.rows.size() <= size);
  for (const std::string& pins : {options.analogPins, options.digitalPins}) {
    std::vector<int> parsed;
    const int last = ParsePinList(parsed, pins);
    FUZZ_CHECK(last >= -1 && last < kMaxPins);
    if (last >= 0) FUZZ_CHECK(parsed.size() >= static_cast<size_t>(last) + 1 && parsed.size() <= kMaxPins);
  }
  // What was read is written and reads back with the same rows (a text
  // file's: values holding NUL bytes end there once written); a value
  // holding a carriage return is refused, as a line break.
  if (!text) return;
  const std::string copy = fuzzing::WorkFolder() + "/copy.ini";
  bool returns = false;
  for (const std::string* value : {&options.targetFolder, &options.analogPins, &options.digitalPins})
    returns = returns || value->find('\r') != std::string::npos;
  for (const SBatchOptionsFile::SRow& row : options.rows) returns = returns || row.path.find('\r') != std::string::npos;
  FUZZ_CHECK(WriteBatchOptionsFile(copy, options, &why) != returns);
  if (returns) return;
  SBatchOptionsFile again;
  FUZZ_CHECK(ReadBatchOptionsFile(copy, again, why));
  FUZZ_CHECK(again.rows.size() == options.rows.size());
}

struct SDefaults {
  std::vector<int> flags;
  std::string folder;
  std::vector<int> channels;
  bool operator==(const SDefaults&) const = default;
};

SDefaults LoadConverterDefaults(IEventLoop& loop) {
  CDlgBatchMode dialog(loop);
  dialog.OnInitDialog();
  FUZZ_CHECK(dialog.m_aDefaultChannels.size() <= 4096);
  return {{dialog.m_bWave, dialog.m_bCED, dialog.m_bPlexon, dialog.m_bText, dialog.m_bMatrix, dialog.m_bMatlab},
          dialog.m_sOutputFolder,
          dialog.m_aDefaultChannels};
}

void ReadConverterDefaults(const uint8_t* data, size_t size) {
  fuzzing::ClearProgramFolder();
  FUZZ_CHECK(fuzzing::WriteFile(CDlgBatchMode::DefaultsPath(), std::string(reinterpret_cast<const char*>(data), size)));
  CHeadlessEventLoop loop;
  const SDefaults loaded = LoadConverterDefaults(loop);
  // Saved and loaded again, a text file's defaults come back (values holding
  // NUL bytes end there once written; a folder holding a carriage return is
  // refused, as a line break).
  if (std::memchr(data, 0, size) != nullptr) return;
  {
    CDlgBatchMode dialog(loop);
    dialog.OnInitDialog();
    const bool returns = loaded.folder.find('\r') != std::string::npos;
    FUZZ_CHECK(dialog.SaveDefaults() != returns);
    if (returns) return;
  }
  // Without a file in the job the channel list is empty: the defaults keep
  // their flags and folder and lose the channels.
  SDefaults saved = LoadConverterDefaults(loop);
  FUZZ_CHECK(saved.flags == loaded.flags && saved.folder == loaded.folder && saved.channels.empty());
}

void ReadHeader(const std::string& path, size_t size) {
  CSorvaleObject entry;
  if (!entry.ReadMapHeaderRecords(path)) return;
  // Every channel comes from a record of at least a head's bytes.
  FUZZ_CHECK(static_cast<size_t>(entry.GetChannelCount()) <= size / 4);

  CHeadlessEventLoop loop;
  CDlgBatchMode dialog(loop);
  dialog.OnInitDialog();
  if (dialog.AddConverterSource(path)) {
    FUZZ_CHECK(dialog.FileList().GetItemCount() == 1);
    FUZZ_CHECK(dialog.ChannelList().GetItemCount() <= entry.GetChannelCount());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);

  const std::string options = fuzzing::WriteInputFile("options.ini", data, size);
  FUZZ_CHECK(!options.empty());
  ReadBatchOptions(options, size, std::memchr(data, 0, size) == nullptr);
  ReadConverterDefaults(data, size);

  const std::string map = fuzzing::WriteInputFile("rec.map", data, size);
  FUZZ_CHECK(!map.empty());
  ReadHeader(map, size);
  return 0;
}
