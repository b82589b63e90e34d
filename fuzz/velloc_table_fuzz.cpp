// libFuzzer target: the stream-record library's command-table exports and
// RetrieveVelloc. Every text copy is made into a caller buffer of exactly the
// length passed (0 and negative lengths with a null buffer too), so a write
// past it is caught by AddressSanitizer; the copy must be the table's text,
// cut to the buffer and terminated.
//
// Input: a command id, an index, table settings, buffer lengths, then the
// prefix and the folder name given to RetrieveVelloc.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "velloc/Velloc.h"

namespace {

constexpr char kUntouched = '\x5A';

// Copies the text through `copy` into buffers of every length up to the full
// text and checks each against the full copy.
template <typename Copy>
void CheckAllLengths(Copy copy, int32_t id, int fuzzedLength) {
  std::unique_ptr<char[]> full(new char[4096]);
  const int32_t result = copy(id, full.get(), 4096);
  FUZZ_CHECK(copy(id, nullptr, 0) != 1 || result == 1);
  FUZZ_CHECK(copy(id, nullptr, -fuzzedLength - 1) != 1);
  if (result != 1) return;
  FUZZ_CHECK(std::memchr(full.get(), '\0', 4096) != nullptr);
  const std::string text(full.get());
  const int longest = static_cast<int>(text.size()) + 2;
  for (int length = 1; length <= longest; ++length) {
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length)]);
    std::memset(buffer.get(), kUntouched, static_cast<size_t>(length));
    if (copy(id, buffer.get(), length) != 1) continue;  // too short is refused
    FUZZ_CHECK(std::memchr(buffer.get(), '\0', static_cast<size_t>(length)) != nullptr);
    const std::string cut(buffer.get());
    FUZZ_CHECK(text.compare(0, cut.size(), cut) == 0);
  }
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(fuzzedLength)]);
  (void)copy(id, buffer.get(), fuzzedLength);
}

void CheckRetrieve(const std::string& prefix, const std::string& folderName, uint8_t form) {
  const std::string& work = fuzzing::WorkFolder();
  std::string folder = work;
  if (form & 1) folder += "/";
  if (form & 2) folder += folderName;
  const char* result = RetrieveVelloc(form & 4 ? nullptr : folder.c_str(), form & 8 ? nullptr : prefix.c_str());
  FUZZ_CHECK(result != nullptr);
  const std::string path(result);
  FUZZ_CHECK(path.size() < 272);
  if (path == "ERROR") return;
  // A file made inside the work folder, and nowhere else.
  FUZZ_CHECK(path.compare(0, work.size() + 1, work + "/") == 0);
  FUZZ_CHECK(std::remove(path.c_str()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int32_t id = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-2, 420)
                                         : input.ConsumeIntegral<int32_t>();
  const int32_t index = input.ConsumeIntegral<int32_t>();
  const uint8_t bits = input.ConsumeIntegral<uint8_t>();
  const int fuzzedLength = input.ConsumeIntegralInRange<int>(1, 300);
  const uint8_t form = input.ConsumeIntegral<uint8_t>();
  const std::string prefix = input.ConsumeRandomLengthString(300);
  // A name inside the work folder: no separators, not its parent.
  std::string folderName = input.ConsumeRemainingBytesAsString();
  for (char& c : folderName) {
    if (c == '/') c = '_';
  }
  if (folderName == "..") folderName = "__";

  const int32_t count = GetCommandsCount();
  FUZZ_CHECK(count >= 0);
  const int32_t byIndex = GetCommandByIdx(index);
  if (index < 0 || index >= count) FUZZ_CHECK(byIndex == -1);

  // Settings of the input's own id and of fixed ids, so the tables do not grow.
  (void)SetCommandStatus(id, bits & 1);
  (void)GetCommandStatus(id);
  const int32_t smallId = id % 512;
  (void)EnableCommand(bits & 2 ? smallId : 7, bits & 4);
  (void)EnableStatus(bits & 2 ? smallId : 2, bits & 8);
  (void)EnableStatusGenMessageCode(bits & 2 ? smallId : 3, bits & 16);
  (void)IsCommandEnabled(id);
  (void)IsStatusEnabled(id);
  (void)IsStatusGenMessageCodeEnabled(id);

  CheckAllLengths(GetCommandDiscription, id, fuzzedLength);
  CheckAllLengths(GetCommandAbriviation, id, fuzzedLength);
  if (byIndex != -1) CheckAllLengths(GetCommandDiscription, byIndex, fuzzedLength);
  CheckRetrieve(prefix, folderName, form);
  return 0;
}
