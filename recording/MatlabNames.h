#pragma once

#include <string>

class AChannel;

// MATLAB variable names made from channel and port names.

// Every character that is not an ASCII letter or digit becomes '_'.
std::string MatlabSafeText(const std::string& name);

// Longest base name: room is left for the longest suffix the writers add
// ("_BitResolution", "_Template8_SEG") within MATLAB's 63 characters.
constexpr size_t kMaxMatlabBaseName = 63 - 14;

// prefix + the safe text of name. A longer result is cut and ends in
// "_" + number, so that two long names stay apart.
std::string MatlabBaseName(const std::string& name, int number, char prefix = 'C');

// The base name of a channel's variables: "C" + its safe name, followed by
// "_" + its number when a channel before it in the recording (board and
// channel order) has the same base name, so that neither replaces the other.
std::string MatlabChannelBaseName(const AChannel& channel);
