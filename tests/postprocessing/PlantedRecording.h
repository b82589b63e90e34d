#pragma once

// A recording for post-processing tests: one continuous channel at 20 kHz
// with planted spikes in noise.

#include <random>
#include <string>
#include <vector>

#include "postprocessing/ConversionWorkspace.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"

namespace planted {

using namespace mapbuild;

inline constexpr uint16_t kSource = 10001;
inline constexpr int kBlock = 250;

inline constexpr uint16_t kDetections = 11001;  // online detections, 20 kHz

// 20 kHz noise of +-100 counts with spikes of 3000 counts at the given
// samples; with events, a digital channel of online detections that has an
// event at each of those samples. The recording starts at time stamp start
// (its header says so); spikes and events count from there.
inline std::string WriteRecording(const std::string& path, const std::vector<uint32_t>& spikes, int blocks,
                                  const std::vector<uint32_t>& events = {}, uint32_t start = 0) {
  CMapFileBuilder b;
  b.Header({.startTime = start / 20000.0, .endTime = (start + blocks * kBlock) / 20000.0});
  b.System({.boards = 1});
  b.Board({.channelRecords = int16_t(events.empty() ? 1 : 2), .analogIn = 1, .digitalIn = 16});
  SChannelFields ch = Continuous(kSource, "Elec1", kBlock + 2);
  ch.rateKHz = 20.0f;
  b.Channel(ch);
  if (!events.empty()) b.Channel(Digital(kDetections, "Det1", 20.0f));
  b.Group({});
  std::vector<int16_t> signal(static_cast<size_t>(blocks * kBlock));
  std::mt19937 rng(5);
  for (int16_t& v : signal) v = (rng() & 1) ? 100 : -100;
  for (uint32_t at : spikes)
    for (uint32_t k = 0; k < 4; ++k) signal[at + k] = static_cast<int16_t>(k == 1 ? 3000 : 1500);
  for (int i = 0; i < blocks; ++i) {
    const std::vector<int16_t> block(signal.begin() + i * kBlock, signal.begin() + (i + 1) * kBlock);
    b.BoardData(1, CBoardItems().Analog(kSource, block, start + static_cast<uint32_t>(i * kBlock)));
    for (uint32_t at : events)
      if (at / kBlock == uint32_t(i))
        b.ChannelData(int16_t(kDetections), {uint16_t(start + at), uint16_t((start + at) >> 16), 1});
  }
  b.EndMark();
  b.Save(path);
  return path;
}

// Damages the recording at path: one data item in its second half is given
// channel code 10099, which the recording does not define.
inline void PlantUndefinedChannelItem(const std::string& path) {
  std::string bytes = ReadFileText(path);
  // 10001 as a little-endian code; no sample value or time stamp of the recording has these bytes.
  const size_t at = bytes.find(std::string("\x11\x27", 2), bytes.size() / 2);
  if (at == std::string::npos) return;
  bytes[at] = 0x73;
  WriteFileText(path, bytes);
}

// A workspace for the recording at path: map and PLX outputs into
// outputFolder, RMS detection on the source channel (10 samples before the
// crossing, 20 from it) as segmented channel "Elec1_s", and the online
// detections mapped to it. channelName is the source name it expects.
inline bool WriteWorkspace(const std::string& path, const std::string& outputFolder, const std::string& channelName,
                           int convert = 1) {
  CConversionWorkspace w;
  w.SetPath(path);
  w.SetOutputFolder(outputFolder);
  w.SetSaveAsMap(1);
  w.SetSaveAsPlx(1);
  SConversionChannelParams c;
  c.SetChannelId(kSource);
  c.SetChannelType(eChannelContinuous);
  c.SetChannelName(channelName);
  c.SetOutputChannelName("Elec1");
  c.SetParams({1, 1, 1, 1, 3, 0, 1, 1.01f, 1.01f, 0.51f, 5.0, 50.01f, 0, "Elec1_s"});
  c.SetConvert(convert);
  w.SetChannelParams(c, 1);
  SConversionChannelParams d;  // online detections of the channel, when the recording has them
  d.SetChannelId(kDetections);
  d.SetChannelType(eChannelDigital);
  d.SetChannelName("Det1");
  d.SetOutputChannelName("Det1");
  d.SetAnalogChannelId(kSource);
  w.SetChannelParams(d, 1);
  return w.Save() == 1;
}

}  // namespace planted
