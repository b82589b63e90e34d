#pragma once

// A recording for the outputs of the batch line: one board, continuous A1
// (three samples per item) and digital D1, a board block every 3 ticks from
// tick 400 holding A1 and, every digitalEvery-th block, a D1 event; a motor
// command before every streamEvery-th block.

#include <cstdint>
#include <vector>

#include "tests/support/MapFileBuilder.h"

// blocks, when given, receives each board block's offset in the file.
mapbuild::CMapFileBuilder BuildMotorRecording(int blockCount, int streamEvery, int digitalEvery,
                                              std::vector<int64_t>* blocks = nullptr);
