#pragma once

// Whether a channel's definition can describe the data of its blocks: a
// definition that cannot (blocks shorter than their time stamp, a block no record can hold,
// windows or rates that are no numbers, a pairing word of no known kind) would
// make every block of the recording be read wrongly.

#include <cstdint>
#include <string>

class AChannel;
class CBoard;

namespace maprec {

// Most words one item can have: a record's u16 length less its head and the
// item's code.
constexpr int kMaxItemWords = (0xFFFE - 6) / 2 - 1;
// Highest sampling rate a channel may give (kHz).
constexpr float kMaxRateKHz = 1.0e6f;
// Lowest one (kHz): below a sample a second the times made from a rate run
// far past any recording's.
constexpr float kMinRateKHz = 0.001f;

}  // namespace maprec

// Empty when the channel's definition describes its data; else what is wrong
// ("channel 10001 of board 1 ...").
std::string DescribeUnusableDefinition(const AChannel& channel, const CBoard& board);
