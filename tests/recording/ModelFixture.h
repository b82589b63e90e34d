#pragma once

// A recording model with every kind of board member, made field by field for
// the writer tests, and a comparison of two models field by field.

#include <memory>

#include "recording/SetBoards.h"

struct SModelVersion {
  int mapFormat = 3;
  int16_t appVersion = 60;
};

// Two boards: board 1 with a continuous pair, a level, an external-trigger
// and a window-discriminator channel, two digital lines on two ports and a
// trigger; board 2 with one continuous channel. Two groups.
std::unique_ptr<CSetBoards> MakeTestModel(const SModelVersion& version);

// What a settings file does not keep: ports and the board tail.
enum class ECompare { eWhole, eSettings };
void ExpectSameModel(const CSetBoards& expected, const CSetBoards& actual, ECompare what = ECompare::eWhole);
