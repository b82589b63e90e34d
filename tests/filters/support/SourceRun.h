#pragma once

// Runs a list-file source into a pipe until it ends and collects what it wrote.

#include <cstdint>
#include <string>
#include <vector>

#include "filters/FilterFileLsm.h"
#include "filters/Pipe.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/PipeRecordBuilder.h"

struct SSourceRun {
  int initResult = -100;
  std::vector<int> results;  // every Process result
  std::vector<pipefeed::Bytes> blocks;
  std::vector<pipefeed::Bytes> records;
  EDataLoss loss = EDataLoss::eNone;  // the gravest loss of the recordings played
};

// Plays the list through a pipe of `blockCount` blocks of `blockSize` bytes,
// taking every committed block after each call.
inline SSourceRun RunSource(const std::string& listPath, int blockSize = 20000, int blockCount = 10,
                            int maxCalls = 100000) {
  SSourceRun run;
  CFilterFileLsm source;
  CFilterFileParams params;
  params.SetFileName(listPath);
  run.initResult = source.Init(&params);
  if (run.initResult != 0) return run;
  CPipe pipe(blockSize, blockCount);
  source.SetOutputPipe(&pipe);
  for (int i = 0; i < maxCalls; ++i) {
    const int result = source.Process();
    run.results.push_back(result);
    for (pipefeed::Bytes& block : pipefeed::TakeBlocks(pipe)) run.blocks.push_back(std::move(block));
    if (result != 31) break;
  }
  run.records = pipebuild::SplitRecords(pipefeed::Join(run.blocks));
  run.loss = source.Loss();
  source.Close();
  return run;
}

struct SDataOf {
  uint32_t timeStamp;
  std::vector<int16_t> samples;
};

// The 'd' records of one channel.
inline std::vector<SDataOf> DataOf(const std::vector<pipefeed::Bytes>& records, uint16_t number) {
  std::vector<SDataOf> out;
  for (const auto& r : records) {
    if (r.size() < 14 || r[2] != 'd' || static_cast<uint16_t>(r[4] | r[5] << 8) != number) continue;
    SDataOf d;
    d.timeStamp = static_cast<uint32_t>(r[8] | r[9] << 8 | r[10] << 16 | static_cast<uint32_t>(r[11]) << 24);
    for (size_t i = 14; i + 1 < r.size(); i += 2) d.samples.push_back(static_cast<int16_t>(r[i] | r[i + 1] << 8));
    out.push_back(d);
  }
  return out;
}
