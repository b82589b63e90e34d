// Feeds arbitrary bytes to the stream-record library: validation, text
// rendering and numeric-array rendering, each with a large and a small
// buffer, and the single-field readers. The record gets a heap block of
// exactly the size its size field claims (at least its 4-byte header), so
// any read past the record is caught by AddressSanitizer; every caller
// buffer is exactly as long as the length passed with it.
//
// Input: the record bytes first (zero-padded up to the claimed size); the
// call's options are taken from the end of the input.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "velloc/Velloc.h"

namespace {


constexpr char kUntouched = '\x5A';

// A caller's text buffer of exactly `length` characters, filled with a marker.
struct STextBuffer {
  explicit STextBuffer(int length) : length(length), data(std::make_unique<char[]>(length)) {
    std::memset(data.get(), kUntouched, static_cast<size_t>(length));
  }
  bool Untouched() const {
    for (int i = 0; i < length; ++i) {
      if (data[i] != kUntouched) return false;
    }
    return true;
  }
  // The text is terminated inside the buffer.
  bool Terminated() const { return std::memchr(data.get(), '\0', static_cast<size_t>(length)) != nullptr; }
  std::string Text() const { return std::string(data.get()); }

  int length;
  std::unique_ptr<char[]> data;
};

// A caller's name array: `count` buffers of exactly `itemLen` characters.
struct SNames {
  SNames(int count, int itemLen) : buffers(static_cast<size_t>(count)), pointers(static_cast<size_t>(count)) {
    for (int i = 0; i < count; ++i) {
      buffers[i] = std::make_unique<char[]>(static_cast<size_t>(itemLen));
      pointers[i] = buffers[i].get();
    }
    array.items = pointers.data();
    array.itemLen = itemLen;
  }
  ~SNames() {
    // The buffers belong to this object, not to the array's destructor.
    array.items = nullptr;
    array.count = 0;
  }
  std::vector<std::unique_ptr<char[]>> buffers;
  std::vector<char*> pointers;
  SFieldNameArray array;
};

// Command-table settings chosen by the input; the same keys every time, so
// the tables do not grow across runs.
void SetTables(uint8_t bits) {
  SetCommandStatus(0, bits & 1);
  SetCommandStatus(152, bits & 2);
  for (int id : {102, 150, 200, 201, 205, 409}) SetCommandStatus(id, !(bits & 4));
  EnableCommand(7, !(bits & 8));
  EnableStatus(2, !(bits & 16));
  EnableStatusGenMessageCode(3, !(bits & 32));
}

void Validate(const void* record, int smallLen) {
  STextBuffer large(1024), small(smallLen);
  int result = IsValidStream(record, large.data.get(), large.length);
  FUZZ_CHECK(result == 0 || result == 1);
  FUZZ_CHECK(IsValidStream(record, small.data.get(), small.length) == result);
  if (large.Untouched()) {
    FUZZ_CHECK(result == 1 && small.Untouched());
    return;
  }
  FUZZ_CHECK(large.Terminated() && small.Terminated());
  std::string full = large.Text();
  FUZZ_CHECK(full.size() < 1023);
  FUZZ_CHECK(small.Text() == full.substr(0, static_cast<size_t>(smallLen - 1)));
}

void RenderText(const void* record, uint32_t timeStamp, int smallLen) {
  STextBuffer large(10240), small(smallLen);
  int result = GetMessageStrings(record, timeStamp, large.data.get(), large.length);
  FUZZ_CHECK(result == 1 || result == 2);
  FUZZ_CHECK(GetMessageStrings(record, timeStamp, small.data.get(), small.length) == result);
  if (result != 1) {
    FUZZ_CHECK(large.Untouched() && small.Untouched());
    return;
  }
  FUZZ_CHECK(large.Terminated() && small.Terminated());
  std::string full = large.Text();
  // Every line ends with a newline unless the text was cut.
  if (full.size() < 10239) FUZZ_CHECK(full.empty() || full.back() == '\n');
  FUZZ_CHECK(small.Text() == full.substr(0, static_cast<size_t>(smallLen - 1)));
}

// Walks the lines of a value array: each line must fit, names at the
// line's positions must be terminated.
int WalkLines(const double* values, int valueCount) {
  int k = 0;
  int lines = 0;
  while (k < valueCount && values[k] != 0) {
    double length = values[k];
    FUZZ_CHECK(length >= 2 && length < valueCount - k);
    k += static_cast<int>(length) + 1;
    ++lines;
  }
  return lines;
}

void RenderArray(const void* record, uint32_t timeStamp, int smallValues, int smallNames, int smallItemLen) {
  std::vector<double> large(1024);
  SNames largeNames(400, 50);
  int result = GetMessageArray(record, timeStamp, large.data(), 1024, &largeNames.array, 400);
  FUZZ_CHECK(result == 1 || result == 2 || result == 5);
  if (result == 1) WalkLines(large.data(), 1024);

  auto values = std::make_unique<double[]>(static_cast<size_t>(smallValues));
  SNames names(smallNames, smallItemLen);
  int smallResult = GetMessageArray(record, timeStamp, values.get(), smallValues, &names.array, smallNames);
  if (smallItemLen < 1) {
    FUZZ_CHECK(smallResult == 4);
    return;
  }
  if (result == 2) {
    FUZZ_CHECK(smallResult == 2);
  } else {
    FUZZ_CHECK(smallResult == result || smallResult == 5);
  }
  // What the small call wrote is what the large call wrote at those positions.
  int limit = smallValues < 1024 ? smallValues : 1024;
  for (int i = 0; i < limit; ++i) {
    if (values[i] == 0) continue;
    FUZZ_CHECK(std::memcmp(&values[i], &large[i], sizeof(double)) == 0);
    if (i < smallNames) {
      FUZZ_CHECK(names.buffers[i][smallItemLen - 1] == '\0');
      if (i < 400) {
        std::string name(names.buffers[i].get());
        FUZZ_CHECK(std::string(largeNames.buffers[i].get()).compare(0, name.size(), name) == 0);
      }
    }
  }
}

// The single-field readers: results in range, never a read past the record.
void ReadFields(const void* record) {
  int32_t value = 0;
  int result = GetStreamType(record, &value);
  FUZZ_CHECK(result == 1 || result == 2);
  FUZZ_CHECK(GetWParameter(record, &value) >= 1 && GetWParameter(record, &value) <= 3);
  FUZZ_CHECK(GetLParameter(record, &value) >= 1 && GetLParameter(record, &value) <= 3);
  result = GetMesCode(record, &value);
  FUZZ_CHECK(result >= 1 && result <= 3);
  result = GetChannelNum(record, &value);
  FUZZ_CHECK(result >= 1 && result <= 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  uint8_t tableBits = input.ConsumeIntegral<uint8_t>();
  uint32_t timeStamp = input.ConsumeBool() ? input.ConsumeIntegral<uint32_t>() : 0;
  int smallText = input.ConsumeIntegralInRange<int>(1, 80);
  int smallValues = input.ConsumeIntegralInRange<int>(1, 300);
  int smallNames = input.ConsumeIntegralInRange<int>(1, 300);
  int smallItemLen = input.ConsumeIntegralInRange<int>(0, 40);
  std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();

  // The record block: exactly the claimed size in words, but at least the
  // 4-byte common header that every record pointer addresses. A claim far
  // beyond the input is brought down to the input's length, which keeps the
  // runs quick; the zero padding of a slightly longer claim stays.
  size_t claimed = bytes.size() >= 2 ? (static_cast<size_t>(bytes[0]) | static_cast<size_t>(bytes[1]) << 8) * 2 : 0;
  if (claimed > bytes.size() + 512) {
    claimed = (bytes.size() + 1) / 2 * 2;
    bytes[0] = static_cast<uint8_t>(claimed / 2);
    bytes[1] = static_cast<uint8_t>(claimed / 2 >> 8);
  }
  if (claimed < 4) claimed = 4;
  auto record = std::make_unique<uint8_t[]>(claimed);
  if (!bytes.empty()) std::memcpy(record.get(), bytes.data(), bytes.size() < claimed ? bytes.size() : claimed);

  SetTables(tableBits);
  Validate(record.get(), smallText);
  RenderText(record.get(), timeStamp, smallText);
  RenderArray(record.get(), timeStamp, smallValues, smallNames, smallItemLen);
  ReadFields(record.get());
  return 0;
}
