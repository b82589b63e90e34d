#pragma once

// Sound recordings as the MATLAB import takes them, too large to build in
// memory: channels "c1", "c2", ... of the same number of samples at one rate
// from 0 s, quiet (0) but for a 1 at the start of every second. Written from
// the format's description alone as a compressed MAT 5 file (a stream, in
// fixed memory), or by matio as a compressed MAT 7.3 file (HDF5) whose data
// are appended in slices. Each takes a few kilobytes per million samples.

#include <cstdint>
#include <string>

struct SQuietSound {
  int channels = 4;
  uint32_t samples = 0;  // per channel
  double rateKHz = 40.0;
};

// Sample i of a channel of sound.
inline int16_t QuietSoundSample(const SQuietSound& sound, uint32_t i) {
  return i % static_cast<uint32_t>(sound.rateKHz * 1000.0) == 0 ? 1 : 0;
}

// Empty when the file was written, else why not.
std::string WriteQuietSoundMat5(const std::string& path, const SQuietSound& sound);
std::string WriteQuietSoundMat73(const std::string& path, const SQuietSound& sound);
