#pragma once

// A recording for post-processing tests: one continuous channel at 20 kHz
// with planted spikes in noise.

#include <random>
#include <string>
#include <vector>

#include "tests/support/MapFileBuilder.h"

namespace planted {

using namespace mapbuild;

inline constexpr uint16_t kSource = 10001;
inline constexpr int kBlock = 250;

// 20 kHz noise of +-100 counts with spikes of 3000 counts at the given samples.
inline std::string WriteRecording(const std::string& path, const std::vector<uint32_t>& spikes, int blocks) {
  CMapFileBuilder b;
  b.Header({.endTime = blocks * kBlock / 20000.0});
  b.System({.boards = 1});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 16});
  SChannelFields ch = Continuous(kSource, "Elec1", kBlock + 2);
  ch.rateKHz = 20.0f;
  b.Channel(ch);
  b.Group({});
  std::vector<int16_t> signal(static_cast<size_t>(blocks * kBlock));
  std::mt19937 rng(5);
  for (int16_t& v : signal) v = (rng() & 1) ? 100 : -100;
  for (uint32_t at : spikes)
    for (uint32_t k = 0; k < 4; ++k) signal[at + k] = static_cast<int16_t>(k == 1 ? 3000 : 1500);
  for (int i = 0; i < blocks; ++i) {
    const std::vector<int16_t> block(signal.begin() + i * kBlock, signal.begin() + (i + 1) * kBlock);
    b.BoardData(1, CBoardItems().Analog(kSource, block, static_cast<uint32_t>(i * kBlock)));
  }
  b.EndMark();
  b.Save(path);
  return path;
}

}  // namespace planted
