// libFuzzer target: arbitrary bytes as a list file (.lsm), read the way the
// program reads one: the list reader, each entry placed in the list's folder,
// the command line's expansion of a list given as a batch file, and the list
// opened as a document, which opens its entries (the same bytes lie beside it
// as rec.map, so an entry may name a recording as well as the list itself).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/SorvaleApp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/window/DocManager.h"
#include "platform/window/HeadlessEventLoop.h"
#include "recording/ListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInputFile("list.lsm", data, size);
  FUZZ_CHECK(!path.empty());

  const SListFile list = ReadListFile(path);
  FUZZ_CHECK(list.status == EListFileStatus::eOk && list.problem.empty());
  // A line that can name no file is refused, never cut short into another.
  for (const SRefusedListLine& line : list.refused) FUZZ_CHECK(line.line >= 1 && !line.problem.empty());
  for (const std::string& entry : list.entries) {
    FUZZ_CHECK(!entry.empty() && entry.size() <= kMaxListLineLength);
    FUZZ_CHECK(entry.find('\0') == std::string::npos);
    const std::string placed = ListEntryInListFolder(path, entry);
    FUZZ_CHECK(placed.compare(0, fuzzing::WorkFolder().size() + 1, fuzzing::WorkFolder() + "/") == 0);
    (void)IsListFilePath(entry);
  }

  std::vector<SDroppedEntry> dropped;
  std::vector<std::string> fromLists;
  const std::vector<std::string> expanded = ExpandCommandLineFiles({path}, &dropped, &fromLists);
  // The batch line takes the list's entries as written, each from the list.
  FUZZ_CHECK(expanded == list.entries);
  FUZZ_CHECK(fromLists == std::vector<std::string>(expanded.size(), path));
  // Every refused line is named with its cause, and a list that names no
  // file at all (an empty one, or one of empty lines) is named once.
  const size_t namesNothing = list.entries.empty() && list.refused.empty() ? 1 : 0;
  FUZZ_CHECK(dropped.size() == list.refused.size() + namesNothing);
  for (const SDroppedEntry& entry : dropped) FUZZ_CHECK(!entry.reason.empty());

  FUZZ_CHECK(fuzzing::WriteFile(fuzzing::WorkFolder() + "/rec.map", std::string(reinterpret_cast<const char*>(data), size)));
  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);
  CHeadlessEventLoop loop;
  CSorvaleApp app(loop);
  // A list is no document of its own: its entries are.
  FUZZ_CHECK(app.Documents().OpenDocumentFile(path) == nullptr);
  FUZZ_CHECK(app.Documents().GetDocumentCount() <= list.entries.size());
  app.Documents().CloseAllDocuments(false);
  return 0;
}
