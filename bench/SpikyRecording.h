#pragma once

// The recording the post-processing benches run on: 16 continuous channels
// at 40 kHz (or rateKHz) of noise (+-100 counts) with a spike of 3000 counts
// every 400 samples (10 ms at 40 kHz).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/MapFileBuilder.h"

namespace bench {

inline constexpr int kSpikyChannels = 16;
inline constexpr float kSpikyRateKHz = 40.0f;
inline constexpr int kSpikyBlock = 400;  // 10 ms

inline void WriteSpikyRecording(const std::string& path, int seconds, float rateKHz = kSpikyRateKHz) {
  mapbuild::CMapFileBuilder b;
  b.Header({.endTime = double(seconds)});
  b.System({.boards = 1});
  b.Board({.channelRecords = kSpikyChannels, .analogIn = kSpikyChannels, .digitalIn = 16});
  for (int c = 0; c < kSpikyChannels; ++c) {
    mapbuild::SChannelFields ch =
        mapbuild::Continuous(uint16_t(10001 + c), "Elec" + std::to_string(c + 1), kSpikyBlock + 2);
    ch.rateKHz = rateKHz;
    b.Channel(ch);
  }
  b.Group({});
  std::mt19937 rng(3);
  std::vector<int16_t> samples(kSpikyBlock);
  const int blocks = seconds * int(rateKHz * 1000) / kSpikyBlock;
  for (int i = 0; i < blocks; ++i) {
    mapbuild::CBoardItems items;
    for (int c = 0; c < kSpikyChannels; ++c) {
      for (int16_t& v : samples) v = int16_t(int(rng() % 201) - 100);
      for (int k = 0; k < 4; ++k) samples[200 + k] = int16_t(k == 1 ? 3000 : 1500);
      items.Analog(int16_t(10001 + c), samples, uint32_t(i * kSpikyBlock));
    }
    b.BoardData(1, items);
  }
  b.EndMark();
  b.Save(path);
}

}  // namespace bench
