// Plays arbitrary bytes as a map file through the list-file source into a
// pipe of arbitrary block size and count, taking the committed blocks after
// every call. Whatever the bytes, the source must end every call with one of
// its codes, come to an end within a bounded number of calls, never write a
// record across a block end, and fill each committed block with whole,
// well-sized records only.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "filters/FilterFileLsm.h"
#include "filters/Pipe.h"
#include "platform/LeBytes.h"
#include "recording/RecordFile.h"

namespace {

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "map_source_fuzz: %s does not hold\n", property);
  std::abort();
}

// A folder of this process with the list file naming rec.map.
const std::string& WorkFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/map_source_fuzzXXXXXX";
    Require(mkdtemp(name) != nullptr, "a work folder can be made");
    const std::string path = name;
    std::FILE* list = std::fopen((path + "/rec.lsm").c_str(), "w");
    Require(list != nullptr, "the list file can be written");
    std::fprintf(list, "%s/rec.map\n", path.c_str());
    std::fclose(list);
    return path;
  }();
  return folder;
}

bool IsProcessCode(int code) {
  switch (code) {
    case 0: case 3: case 20: case 22: case 30: case 31: case 55: case 57: case -2:
      return true;
    default:
      return false;
  }
}

// Records tile a committed block exactly: sizes even, at least 4, none past its end.
void CheckBlock(const uint8_t* block, uint32_t length) {
  uint32_t at = 0;
  while (at < length) {
    Require(length - at >= 4, "a record head lies inside its block");
    const uint16_t size = le::GetU16(block, at);
    Require(size >= 4 && size % 2 == 0, "record sizes are even and at least 4");
    Require(size <= length - at, "no record crosses a block end");
    at += size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int blockSize = data.ConsumeIntegralInRange<int>(64, 4096);
  const int blockCount = data.ConsumeIntegralInRange<int>(2, 8);
  const std::vector<uint8_t> file = data.ConsumeRemainingBytes<uint8_t>();
  const std::string& folder = WorkFolder();
  std::FILE* map = std::fopen((folder + "/rec.map").c_str(), "wb");
  Require(map != nullptr, "the map file can be written");
  if (!file.empty()) std::fwrite(file.data(), 1, file.size(), map);
  std::fclose(map);

  // An odd block size: every reader's window moves at every read.
  CWindowMovesAtEveryRead moving(blockSize % 2 == 1);
  CFilterFileLsm source;
  CFilterFileParams params;
  params.SetFileName(folder + "/rec.lsm");
  if (source.Init(&params) != 0) return 0;
  CPipe pipe(blockSize, blockCount);
  Require(source.SetOutputPipe(&pipe) == 0, "the output pipe connects after Init");
  // Every call but the last fills at least one block with at least a record.
  const size_t limit = file.size() * 4 + 16;
  int result = 31;
  for (size_t calls = 0; result == 31 || result == 55; ++calls) {
    Require(calls < limit, "the source comes to an end");
    result = source.Process();
    Require(IsProcessCode(result), "Process ends with one of its codes");
    while (uint8_t* block = pipe.GetReadBlock()) {
      CheckBlock(block, pipe.GetReadBlockLength());
      pipe.ReleaseReadBlock();
    }
  }
  if (result == 20) Require(source.Process() == 57, "a finished source answers 57");
  source.Close();
  return 0;
}
