// Writes a synthetic recording: one board with N continuous channels of sine
// waves (a different frequency each), one digital line, marks and stream
// messages. Used for the demo recording and the benchmarks.
//
//   sorvale_make_recording OUT.map [--channels N] [--seconds S] [--rate-khz R]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/MapFileBuilder.h"

namespace {

struct SOptions {
  std::string path;
  int channels = 4;
  double seconds = 2.0;
  float rateKHz = 10.0f;
};

bool ParseOptions(int argc, char** argv, SOptions& options) {
  // An output name that looks like an option (--help) is not taken for one,
  // and every option needs its value.
  if (argc < 2 || argv[1][0] == '-' || argc % 2 != 0) return false;
  options.path = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--channels") == 0)
      options.channels = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seconds") == 0)
      options.seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--rate-khz") == 0)
      options.rateKHz = static_cast<float>(std::atof(argv[i + 1]));
    else
      return false;
  }
  return options.channels >= 1 && options.channels <= 64 && options.seconds > 0 && options.rateKHz > 0;
}

bool Append(std::FILE* out, const mapbuild::CMapFileBuilder& part) {
  const auto& bytes = part.Bytes();
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  SOptions o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr, "usage: %s OUT.map [--channels N] [--seconds S] [--rate-khz R]\n", argv[0]);
    return 2;
  }
  constexpr int kSamplesPerBlock = 64;
  const int16_t digitalLine = 11001;

  mapbuild::CMapFileBuilder head;
  mapbuild::SHeaderFields header;
  header.endTime = o.seconds;
  head.Header(header);
  head.System({.boards = 1});
  mapbuild::SBoardFields board;
  board.channelRecords = static_cast<int16_t>(o.channels + 1);
  board.analogIn = static_cast<int16_t>(o.channels);
  board.digitalIn = 16;
  head.Board(board);
  for (int c = 0; c < o.channels; ++c) {
    mapbuild::SChannelFields ch = mapbuild::Continuous(static_cast<uint16_t>(10001 + c), "Elec" + std::to_string(c + 1),
                                                       kSamplesPerBlock + 2);
    ch.rateKHz = o.rateKHz;
    head.Channel(ch);
  }
  head.Channel(mapbuild::Digital(digitalLine, "Stim", o.rateKHz));
  head.Group({});

  std::FILE* out = std::fopen(o.path.c_str(), "wb");
  if (!out) {
    std::perror(o.path.c_str());
    return 1;
  }
  bool ok = Append(out, head);

  const double rateHz = o.rateKHz * 1000.0;
  const int64_t blocks = static_cast<int64_t>(o.seconds * rateHz / kSamplesPerBlock);
  std::vector<int16_t> samples(kSamplesPerBlock);
  for (int64_t b = 0; ok && b < blocks; ++b) {
    const uint32_t timeStamp = static_cast<uint32_t>(b * kSamplesPerBlock);
    mapbuild::CBoardItems items;
    for (int c = 0; c < o.channels; ++c) {
      const double frequency = 50.0 * (c + 1);
      for (int s = 0; s < kSamplesPerBlock; ++s) {
        const double t = (timeStamp + s) / rateHz;
        samples[static_cast<size_t>(s)] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * frequency * t)));
      }
      items.Analog(static_cast<int16_t>(10001 + c), samples, timeStamp);
    }
    mapbuild::CMapFileBuilder part;
    part.BoardData(1, items);
    // Once a second: a stimulus edge on the digital line, a mark, and a
    // text message that the stream file writes with the default commands.
    if ((b * kSamplesPerBlock) % static_cast<int64_t>(rateHz) < kSamplesPerBlock) {
      part.ChannelData(digitalLine, {static_cast<uint16_t>(timeStamp), static_cast<uint16_t>(timeStamp >> 16), 1});
      part.Mark(10001, timeStamp);
      part.StreamEvent(timeStamp, mapbuild::CMapFileBuilder::TextMessageRecord(1, timeStamp, "Stimulus"));
    }
    ok = Append(out, part);
  }
  mapbuild::CMapFileBuilder tail;
  tail.EndMark();
  ok = ok && Append(out, tail);
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "%s: write failed\n", o.path.c_str());
    std::remove(o.path.c_str());
    return 1;
  }
  return 0;
}
