#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An independent reader of .plx files, written from the published PLX layout:
// a 7504-byte file header, the spike (1020 bytes), event (296) and slow (296)
// channel headers, then data blocks of a 16-byte header and their words.
struct SPlxFile {
  uint32_t magic = 0;
  int32_t version = 0;
  std::string comment;
  int32_t adFrequency = 0, spikeChannels = 0, eventChannels = 0, slowChannels = 0;
  int32_t pointsPerWave = 0, pointsBeforeThreshold = 0;
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double lastTimeStamp = 0.0;
  int32_t trodalness = 0, bitsPerSpikeSample = 0;
  int32_t tsCounts[130][5] = {};
  int32_t evCounts[512] = {};
  struct SSpike {
    std::string name;
    int32_t channel, wfRate, sig, gain, method, units;
  };
  struct SEvent {
    std::string name;
    int32_t channel;
  };
  struct SSlow {
    std::string name;
    int32_t channel, adFrequency, gain, enabled, spikeChannel;
  };
  std::vector<SSpike> spikes;
  std::vector<SEvent> events;
  std::vector<SSlow> slows;
  struct SBlock {
    int16_t type;
    uint32_t timeStamp;
    int16_t channel, unit;
    std::vector<int16_t> words;
  };
  std::vector<SBlock> blocks;
  bool wellFormed = false;
};

SPlxFile ReadPlx(const std::vector<uint8_t>& bytes);

// The samples of the slow channel of that name, by sample index at rateHz
// counted from the file's time 0 (its blocks' time stamps are in AD ticks).
std::map<int64_t, int16_t> PlxSlowSamples(const SPlxFile& file, const std::string& name, double rateHz);
