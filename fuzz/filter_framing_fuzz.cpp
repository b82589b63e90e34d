// Pushes arbitrary bytes through a pass-through stage: the input is cut into
// blocks of arbitrary lengths, committed in arbitrary steps, and the stage
// refuses some offers and meets a small output pipe that is drained in
// arbitrary steps. Whatever the bytes, Process must end every call with one
// of its codes, never read or write outside a block, and write on exactly
// the bytes of the records it framed: the output is a prefix of the input.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "filters/Filter.h"
#include "filters/Pipe.h"

namespace {

// Stops the run with a message when a property does not hold.
void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "filter_framing_fuzz: %s does not hold\n", property);
  std::abort();
}

class CPassStage : public CFilter {
 public:
  explicit CPassStage(FuzzedDataProvider& data) : m_data(data) {}
  int Init(AParams*) override { return eOK; }
  int Close() override { return eOK; }
  int ProcessRecord() override {
    if (m_data.ConsumeIntegralInRange<int>(0, 7) == 0) return eNoEnoughSpaceInPipe;
    return PassCurrentRecord();
  }

 private:
  FuzzedDataProvider& m_data;
};

void TakeOutput(IPipe& pipe, int blocks, std::vector<uint8_t>& out) {
  for (int i = 0; i < blocks; ++i) {
    const uint8_t* block = pipe.GetReadBlock();
    if (block == nullptr) return;
    const uint32_t length = pipe.GetReadBlockLength();
    Require(length <= static_cast<uint32_t>(pipe.GetBlockSize()), "output block length within the block");
    out.insert(out.end(), block, block + length);
    pipe.ReleaseReadBlock();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int inSize = data.ConsumeIntegralInRange<int>(1, 1200);
  CPipe input(inSize, data.ConsumeIntegralInRange<int>(1, 6));
  CPipe output(data.ConsumeIntegralInRange<int>(1, 1200), data.ConsumeIntegralInRange<int>(1, 4));
  CPassStage stage(data);
  stage.SetDrainInput(data.ConsumeBool());
  Require(stage.SetInputPipe(&input) == eOK && stage.SetOutputPipe(&output) == eOK, "pipes bound");

  std::vector<uint8_t> in, out;
  for (int step = 0; step < 400 && data.remaining_bytes() > 0; ++step) {
    if (data.ConsumeBool()) {
      int lastFree = 0;
      if (uint8_t* block = input.GetWriteBlock(lastFree)) {
        const std::vector<uint8_t> chunk =
            data.ConsumeBytes<uint8_t>(data.ConsumeIntegralInRange<size_t>(0, static_cast<size_t>(inSize)));
        std::copy(chunk.begin(), chunk.end(), block);
        in.insert(in.end(), chunk.begin(), chunk.end());
        input.SetWriteBlockLength(static_cast<uint32_t>(chunk.size()));
        input.CommitWriteBlock();
      }
    }
    const int rc = stage.Process();
    const bool known = rc == eOK || rc == eNoEnoughSpaceInPipe || rc == eEmptyPipe || rc == eInvalidFormat ||
                       rc == eNoEnoughSpaceInBuffer;
    Require(known, "Process ends with one of its codes");
    TakeOutput(output, data.ConsumeIntegralInRange<int>(0, 2), out);
    if (rc == eInvalidFormat || rc == eNoEnoughSpaceInBuffer) {
      const int again = stage.Process();  // stays on the bad record
      Require(again == rc || again == eNoEnoughSpaceInPipe, "a bad record stops the stage again");
      break;
    }
  }
  stage.FlushOutput();
  TakeOutput(output, 8, out);
  Require(out.size() <= in.size() && std::equal(out.begin(), out.end(), in.begin()), "output is a prefix of the input");
  return 0;
}
