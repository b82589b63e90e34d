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
// detections mapped to it. channelName and detectionsName are the names it
// expects of the two.
inline bool WriteWorkspace(const std::string& path, const std::string& outputFolder, const std::string& channelName,
                           int convert = 1, const std::string& detectionsName = "Det1") {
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
  d.SetChannelName(detectionsName);
  d.SetOutputChannelName(detectionsName);
  d.SetAnalogChannelId(kSource);
  w.SetChannelParams(d, 1);
  return w.Save() == 1;
}

// Three units of distinct shapes, about 1000 counts high as in a typical
// recording: a narrow peak, a trough with a slow rebound, and a wide wave
// that goes up then down. 20 samples each (1 ms at 20 kHz).
inline const std::vector<std::vector<int16_t>>& UnitShapes() {
  static const std::vector<std::vector<int16_t>> shapes = {
      {0, 150, 500, 1000, 700, 300, 100, 0, -100, -150, -100, -50, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, -200, -600, -1000, -900, -600, -300, 0, 200, 350, 400, 350, 300, 250, 200, 150, 100, 50, 0, 0},
      {0, 100, 250, 400, 500, 550, 500, 400, 200, 0, -200, -400, -500, -550, -500, -400, -250, -100, 0, 0},
  };
  return shapes;
}

inline constexpr uint16_t kUnitDetections[3] = {11001, 11002, 11003};  // online detections, 20 kHz

// 20 kHz noise of +-60 counts with a spike every 50 ms, the units taking
// turns, and three digital channels with the online detections of each unit
// at the first sample of its spikes.
inline std::string WriteThreeUnitRecording(const std::string& path, int blocks) {
  CMapFileBuilder b;
  b.Header({.endTime = blocks * kBlock / 20000.0});
  b.System({.boards = 1});
  b.Board({.channelRecords = 4, .analogIn = 1, .digitalIn = 16});
  SChannelFields ch = Continuous(kSource, "Elec1", kBlock + 2);
  ch.rateKHz = 20.0f;
  b.Channel(ch);
  for (int u = 0; u < 3; ++u) b.Channel(Digital(kUnitDetections[u], "Det" + std::to_string(u + 1), 20.0f));
  b.Group({});
  std::vector<int16_t> signal(static_cast<size_t>(blocks * kBlock));
  std::mt19937 rng(11);
  for (int16_t& v : signal) v = static_cast<int16_t>(int(rng() % 121) - 60);
  std::vector<std::vector<uint32_t>> events(3);
  int unit = 0;
  for (uint32_t at = 500; at + 40 < signal.size(); at += 1000, unit = (unit + 1) % 3) {
    const std::vector<int16_t>& shape = UnitShapes()[static_cast<size_t>(unit)];
    for (size_t k = 0; k < shape.size(); ++k) signal[at + k] = static_cast<int16_t>(signal[at + k] + shape[k]);
    events[static_cast<size_t>(unit)].push_back(at);
  }
  for (int i = 0; i < blocks; ++i) {
    const std::vector<int16_t> block(signal.begin() + i * kBlock, signal.begin() + (i + 1) * kBlock);
    b.BoardData(1, CBoardItems().Analog(kSource, block, static_cast<uint32_t>(i * kBlock)));
    for (int u = 0; u < 3; ++u)
      for (uint32_t at : events[static_cast<size_t>(u)])
        if (at / kBlock == uint32_t(i))
          b.ChannelData(int16_t(kUnitDetections[u]), {uint16_t(at), uint16_t(at >> 16), 1});
  }
  b.EndMark();
  b.Save(path);
  return path;
}

// A workspace that segments the three-unit recording's channel around its
// online detections: 1.5 ms from 0.25 ms before each, the three detection
// channels mapped to it.
inline bool WriteThreeUnitWorkspace(const std::string& path, const std::string& outputFolder) {
  CConversionWorkspace w;
  w.SetPath(path);
  w.SetOutputFolder(outputFolder);
  w.SetSaveAsMap(1);
  SConversionChannelParams c;
  c.SetChannelId(kSource);
  c.SetChannelType(eChannelContinuous);
  c.SetChannelName("Elec1");
  c.SetOutputChannelName("Elec1");
  c.SetParams({-0.25f, -0.25f, -0.25f, -0.25f, 1.5f, 0, 0, 1.01f, 1.01f, 0.51f, 5.0, 50.01f, 0, "Elec1_s"});
  w.SetChannelParams(c, 1);
  for (int u = 0; u < 3; ++u) {
    SConversionChannelParams d;
    d.SetChannelId(kUnitDetections[u]);
    d.SetChannelType(eChannelDigital);
    d.SetChannelName("Det" + std::to_string(u + 1));
    d.SetOutputChannelName("Det" + std::to_string(u + 1));
    d.SetAnalogChannelId(kSource);
    w.SetChannelParams(d, 1);
  }
  return w.Save() == 1;
}

}  // namespace planted
