#pragma once

// A small closed recording without stream records: one continuous channel
// (10001, 20 kHz) of 250 samples.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/MapFileBuilder.h"

inline void SavePlainRecording(const std::string& path) {
  mapbuild::CMapFileBuilder b;
  b.Header({.startTime = 0.0, .endTime = 250 / 20000.0});
  b.System({.boards = 1});
  b.Board({.channelRecords = 1, .analogIn = 1});
  mapbuild::SChannelFields channel = mapbuild::Continuous(10001, "Elec1", 252);
  channel.rateKHz = 20.0f;
  b.Channel(channel);
  b.Group({});
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(250, 7), 0));
  b.EndMark();
  b.Save(path);
}
