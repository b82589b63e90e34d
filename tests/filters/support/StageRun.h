#pragma once

// Runs one pipeline stage over a whole stream and collects what it wrote.

#include <cstddef>
#include <vector>

#include "filters/Filter.h"
#include "filters/Pipe.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/PipeRecordBuilder.h"

struct SStageRun {
  int result = 0;  // the last Process result
  std::vector<pipefeed::Bytes> records;
};

// Feeds the stream in blocks of blockSize (cut as a pipe writer cuts them,
// or at the given cuts), calls Process until the input is drained and splits
// the output into records. The stage must be initialised.
inline SStageRun RunStage(CFilter& stage, const pipefeed::Bytes& stream, size_t blockSize = 4096,
                          std::vector<size_t> cuts = {}) {
  if (cuts.empty()) cuts = pipefeed::WriterCuts(stream, blockSize);
  CPipe input(static_cast<int>(blockSize), static_cast<int>(cuts.size()) + 2);
  CPipe output(65536, static_cast<int>(stream.size() / 16384) + 16);
  pipefeed::CPipeFeeder feeder(input);
  feeder.Queue(stream, cuts);
  feeder.CommitAll();
  stage.SetInputPipe(&input);
  stage.SetOutputPipe(&output);
  SStageRun run;
  for (int i = 0; i < 1000; ++i) {
    run.result = stage.Process();
    if (run.result != eOK) break;
  }
  run.records = pipebuild::SplitRecords(pipefeed::Join(pipefeed::TakeBlocks(output)));
  return run;
}
