// libFuzzer target: arbitrary bytes as a list file (.lsm), read the way the
// program reads one: the list reader, each entry placed in the list's folder,
// and the command line's expansion of a list given as a batch file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "fuzz/FuzzSupport.h"
#include "recording/ListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInputFile("list.lsm", data, size);
  FUZZ_CHECK(!path.empty());

  const SListFile list = ReadListFile(path);
  FUZZ_CHECK(list.status == EListFileStatus::eOk || list.status == EListFileStatus::eLineTooLong);
  if (list.status == EListFileStatus::eLineTooLong) FUZZ_CHECK(list.badLine >= 1);
  for (const std::string& entry : list.entries) {
    FUZZ_CHECK(!entry.empty() && entry.size() <= kMaxListLineLength);
    const std::string placed = ListEntryInListFolder(path, entry);
    FUZZ_CHECK(placed.compare(0, fuzzing::WorkFolder().size() + 1, fuzzing::WorkFolder() + "/") == 0);
    (void)IsListFilePath(entry);
  }

  const std::vector<std::string> expanded = ExpandCommandLineFiles({path});
  for (const std::string& file : expanded) FUZZ_CHECK(!file.empty());
  return 0;
}
