/*
 * Builds the motor recording in memory with the map file builder; the caller saves or reads it.
 */
#include "tests/support/MotorRecording.h"

using namespace mapbuild;

CMapFileBuilder BuildMotorRecording(int blockCount, int streamEvery, int digitalEvery, std::vector<int64_t>* blocks) {
  CMapFileBuilder b;
  b.Header();
  b.System({.boards = 1, .groups = 1});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  b.Channel(Continuous(10001, "A1", 5));
  b.Channel(Digital(11001, "D1"));
  b.Group({.subGroupRecords = 1});
  b.SubGroup({.members = {10001}});
  // Block i is stamped 400 + 3i, so block 2 sits at tick 406. A1's first sample is i, which tells
  // the blocks apart. streamEvery and digitalEvery are used with %, so they must not be zero.
  for (int i = 0; i < blockCount; ++i) {
    const auto t = static_cast<uint32_t>(400 + 3 * i);
    if (i % streamEvery == 0) b.StreamEvent(t, CMapFileBuilder::StreamRecord('M', 0, {100, 2, 0xFF6A, 0xFFFF}));
    CBoardItems items;
    items.Analog(10001, {int16_t(i), 2, 3}, t);
    if (i % digitalEvery == 0) items.Digital(11001, t, 1);
    const int64_t at = b.BoardData(1, items);
    if (blocks) blocks->push_back(at);
  }
  b.EndMark();
  return b;
}
