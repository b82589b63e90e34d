/*
 * Parses a .plx byte buffer into SPlxFile in file order. It reads the fixed file-header fields at
 * their offsets, then the spike, event and slow channel headers whose counts the file header
 * gives, then data blocks until the bytes run out. Any truncation returns what was read so far,
 * with wellFormed false. PlxSlowSamples then turns one slow channel's blocks into samples keyed by
 * index.
 */
#include "tests/support/PlxReader.h"

#include <cmath>

#include "platform/LeBytes.h"

SPlxFile ReadPlx(const std::vector<uint8_t>& b) {
  SPlxFile f;
  if (b.size() < 7504) return f;
  const uint8_t* p = b.data();
  f.magic = le::GetU32(p, 0);
  f.version = le::GetI32(p, 4);
  f.comment = le::GetText(p, 8, 128);
  f.adFrequency = le::GetI32(p, 136);
  f.spikeChannels = le::GetI32(p, 140);
  f.eventChannels = le::GetI32(p, 144);
  f.slowChannels = le::GetI32(p, 148);
  f.pointsPerWave = le::GetI32(p, 152);
  f.pointsBeforeThreshold = le::GetI32(p, 156);
  f.year = le::GetI32(p, 160);
  f.month = le::GetI32(p, 164);
  f.day = le::GetI32(p, 168);
  f.hour = le::GetI32(p, 172);
  f.minute = le::GetI32(p, 176);
  f.second = le::GetI32(p, 180);
  f.lastTimeStamp = le::GetF64(p, 192);
  f.trodalness = p[200];
  f.bitsPerSpikeSample = p[202];
  for (int c = 0; c < 130; ++c)
    for (int u = 0; u < 5; ++u) f.tsCounts[c][u] = le::GetI32(p, 256 + 4 * (5 * c + u));
  // These counts start at 5456 and take 2048 bytes, ending exactly at 7504, where the channel
  // headers begin.
  for (int e = 0; e < 512; ++e) f.evCounts[e] = le::GetI32(p, 5456 + 4 * e);
  size_t at = 7504;
  // Each header is bounds-checked before it is read; a negative count makes its loop run zero
  // times.
  for (int i = 0; i < f.spikeChannels; ++i, at += 1020) {
    if (at + 1020 > b.size()) return f;
    f.spikes.push_back({le::GetText(p, at, 32), le::GetI32(p, at + 64), le::GetI32(p, at + 68),
                        le::GetI32(p, at + 72), le::GetI32(p, at + 80), le::GetI32(p, at + 92),
                        le::GetI32(p, at + 96)});
  }
  for (int i = 0; i < f.eventChannels; ++i, at += 296) {
    if (at + 296 > b.size()) return f;
    f.events.push_back({le::GetText(p, at, 32), le::GetI32(p, at + 32)});
  }
  for (int i = 0; i < f.slowChannels; ++i, at += 296) {
    if (at + 296 > b.size()) return f;
    f.slows.push_back({le::GetText(p, at, 32), le::GetI32(p, at + 32), le::GetI32(p, at + 36),
                       le::GetI32(p, at + 40), le::GetI32(p, at + 44), le::GetI32(p, at + 52)});
  }
  while (at + 16 <= b.size()) {
    SPlxFile::SBlock block{le::GetI16(p, at), le::GetU32(p, at + 4), le::GetI16(p, at + 8), le::GetI16(p, at + 10),
                           {}};
    const size_t words = static_cast<size_t>(le::GetI16(p, at + 12)) * static_cast<size_t>(le::GetI16(p, at + 14));
    // The 2-byte word after the type must be zero and the block's words must fit in the buffer, or
    // reading stops there.
    if (le::GetU16(p, at + 2) != 0 || at + 16 + 2 * words > b.size()) return f;
    for (size_t i = 0; i < words; ++i) block.words.push_back(le::GetI16(p, at + 16 + 2 * i));
    f.blocks.push_back(block);
    at += 16 + 2 * words;
  }
  // Only blocks that end exactly at the last byte make the file well formed; a tail shorter than a
  // block header leaves it false.
  f.wellFormed = at == b.size();
  return f;
}

std::map<int64_t, int16_t> PlxSlowSamples(const SPlxFile& file, const std::string& name, double rateHz) {
  std::map<int64_t, int16_t> samples;
  int channel = -1;
  for (const SPlxFile::SSlow& slow : file.slows)
    if (slow.name == name) channel = slow.channel;
  if (channel < 0 || file.adFrequency <= 0) return samples;
  const double ticksPerSample = file.adFrequency / rateHz;
  for (const SPlxFile::SBlock& block : file.blocks) {
    if (block.type != 5 || block.channel != channel) continue;
    // Time stamps are in AD ticks. With adFrequency 40000 and rateHz 1000 a sample is 40 ticks, so
    // a block stamped 4000 starts at index 100 and its words fill 100, 101 and so on. A later
    // block at the same indices overwrites them.
    const auto first = static_cast<int64_t>(std::llround(block.timeStamp / ticksPerSample));
    for (size_t k = 0; k < block.words.size(); ++k) samples[first + int64_t(k)] = block.words[k];
  }
  return samples;
}
