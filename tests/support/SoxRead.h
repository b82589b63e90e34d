#pragma once

// WAVE files read back by sox, an independent reader.

#include <cstdint>
#include <string>
#include <vector>

// The samples of a mono 16-bit file as sox decodes them (empty when sox fails).
std::vector<int16_t> SoxSamples(const std::string& path);
// What soxi says of the file for one option ("-r" rate, "-s" samples, "-b"
// bits, "-c" channels), its first line; "soxi failed: ..." when it fails.
std::string Soxi(const std::string& option, const std::string& path);
