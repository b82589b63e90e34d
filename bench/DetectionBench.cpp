// Spike detection throughput: 16 continuous channels at 40 kHz of noise with
// a spike every 10 ms, through the RMS detection stage and through the
// continuous-digital stage (one trigger line per channel, a trigger at each
// spike); prints per stage the seconds of signal processed per second of CPU
// time spent in the stage.
//   sorvale_detection_bench [SECONDS]        (default 60)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/FilterContDigitSpikeDetection.h"
#include "filters/FilterRMSSpikeDetection.h"
#include "filters/Pipe.h"
#include "filters/PipeRecords.h"

namespace {

constexpr int kChannels = 16;
constexpr double kRate = 40000;
// At 40 kHz, 400 samples are 10 ms; each data record carries one such block of one channel.
constexpr uint16_t kBlock = 400;  // 10 ms
constexpr int kPipeBlock = 65536;
// Each 400-sample block holds exactly one spike, starting at its sample 200, so a digital trigger
// at a block's time stamp plus 200 falls on that spike.
constexpr size_t kSpikeEvery = 400;  // 10 ms
constexpr size_t kSpikeAt = 200;

// The process clock counts every thread, so work the stage hands to other threads is still timed.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Packs whole records into pipe blocks and commits them.
class CWriter {
 public:
  explicit CWriter(CPipe& pipe) : m_pipe(pipe) {}
  void Add(const piperec::Bytes& record) {
    // Flushing before the block would pass kPipeBlock keeps every record whole inside one input
    // block.
    if (m_block.size() + record.size() > size_t(kPipeBlock)) Flush();
    m_block.insert(m_block.end(), record.begin(), record.end());
  }
  void Flush() {
    if (m_block.empty()) return;
    int lastFree = 0;
    uint8_t* block = m_pipe.GetWriteBlock(lastFree);
    // A null block means the input pipe has none free; the bench stops rather than waits, since
    // nothing else drains the input.
    if (!block) {
      std::fprintf(stderr, "input pipe full\n");
      std::exit(1);
    }
    std::memcpy(block, m_block.data(), m_block.size());
    m_pipe.SetWriteBlockLength(uint32_t(m_block.size()));
    m_pipe.CommitWriteBlock();
    m_block.clear();
  }

 private:
  CPipe& m_pipe;
  piperec::Bytes m_block;
};

// 1 for a segment of a spike channel.
long SpikeIn(const uint8_t* record, size_t size) {
  // Only data records at least a header long count, and only on the spike channels 10501 to 10516
  // that main gives the stages.
  if (piperec::GetType(record) != 'd' || size < size_t(piperec::kDataHeaderSize)) return 0;
  const uint16_t number = piperec::ReadDataHeader(record).number;
  return number >= 10501 && number < 10501 + kChannels ? 1 : 0;
}

// Frees the output; returns the spike segments in it. A record that goes on
// in the next block waits in partial, across calls.
long Drain(CPipe& pipe, piperec::Bytes& partial) {
  long spikes = 0;
  while (const uint8_t* block = pipe.GetReadBlock()) {
    const uint32_t length = pipe.GetReadBlockLength();
    uint32_t at = 0;
    // This first completes a record carried over from the last block. Until two bytes are in, only
    // the size field is wanted. A size below 4 cannot be a record, so the partial record and the
    // rest of this block are dropped.
    while (!partial.empty() && at < length) {
      const size_t want = partial.size() < 2 ? 2 : piperec::GetSize(partial.data());
      if (want < 4) {
        partial.clear();
        at = length;
        break;
      }
      // Example: a 30-byte record with 10 bytes held and 8 left in this block takes those 8, and
      // the last 12 come from the next block.
      const size_t take = std::min<size_t>(want - partial.size(), length - at);
      partial.insert(partial.end(), block + at, block + at + take);
      at += uint32_t(take);
      if (partial.size() >= 4 && partial.size() == piperec::GetSize(partial.data())) {
        spikes += SpikeIn(partial.data(), partial.size());
        partial.clear();
      }
    }
    while (at < length) {
      const uint16_t size = length - at >= 2 ? piperec::GetSize(block + at) : 0;
      if (length - at >= 2 && size < 4) break;
      // Fewer than 2 bytes left, or a record running past the block's end, is kept in partial for
      // the next block.
      if (length - at < 2 || at + size > length) {
        partial.assign(block + at, block + length);
        break;
      }
      spikes += SpikeIn(block + at, size);
      at += size;
    }
    pipe.ReleaseReadBlock();
  }
  return spikes;
}

// Runs `seconds` of the signal through the stage; digital: a trigger record
// per spike on line 11001 + channel.
void Run(const char* label, CFilter& stage, bool digital, int seconds) {
  CPipe input(kPipeBlock, 64);
  CPipe output(kPipeBlock, 256);
  stage.SetInputPipe(&input);
  stage.SetOutputPipe(&output);

  CWriter writer(input);
  piperec::Bytes record, partial;
  piperec::BuildWorkspaceHeader(record, {.channelCount = uint16_t(kChannels * (digital ? 2 : 1)), .programName = "bench"});
  writer.Add(record);
  for (int c = 0; c < kChannels; ++c) {
    piperec::SDefinitionHead head{.number = uint16_t(10001 + c), .samplingRate = kRate, .name = "A"};
    piperec::BuildContinuousDefinition(record, head, {.blockSize = kBlock, .bitResolution = 12, .gain = 1});
    writer.Add(record);
    if (!digital) continue;
    piperec::BuildDigitalDefinition(record, {.number = uint16_t(11001 + c), .samplingRate = kRate, .name = "D"});
    writer.Add(record);
  }
  // One second of signal per channel, reused with advancing time stamps.
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0, 100);
  // One second is 40000 samples per channel with noise of deviation 100. Peaks of 3000 lie well
  // above 5 times that RMS, so every spike should cross. Spikes start at 200, 600, …, 39800, which
  // is 100 per second per channel.
  std::vector<std::vector<int16_t>> signal(kChannels, std::vector<int16_t>(size_t(kRate)));
  for (auto& s : signal) {
    for (int16_t& v : s) v = int16_t(noise(rng));
    for (size_t at = kSpikeAt; at + 4 < s.size(); at += kSpikeEvery) {
      s[at] = 1500;
      s[at + 1] = 3000;
      s[at + 2] = 1500;
    }
  }
  // The value of each single-sample trigger record on a digital line.
  const int16_t one = 1;
  double cpu = 0;
  long spikes = 0;
  uint32_t t = 0;
  for (int second = 0; second < seconds; ++second) {
    for (size_t at = 0; at < size_t(kRate); at += kBlock, t += kBlock) {
      for (int c = 0; c < kChannels; ++c) {
        piperec::BuildDataRecord(record, {.number = uint16_t(10001 + c), .timeStamp = t}, signal[size_t(c)].data() + at,
                                 kBlock);
        writer.Add(record);
        if (!digital) continue;
        for (size_t k = kSpikeAt; k < kBlock; k += kSpikeEvery) {
          piperec::BuildDataRecord(record, {.number = uint16_t(11001 + c), .timeStamp = t + uint32_t(k)}, &one, 1);
          writer.Add(record);
        }
      }
      // The check is true at samples 0, 4000, 8000 and so on, ten times a second. Only Process is
      // timed; building and draining the records are not.
      if (at % (kBlock * 10) == 0) {
        writer.Flush();
        const double before = CpuSeconds();
        stage.Process();
        cpu += CpuSeconds() - before;
        spikes += Drain(output, partial);
      }
    }
  }
  // Picks up the records added after the last timed tick.
  writer.Flush();
  const double before = CpuSeconds();
  stage.Process();
  cpu += CpuSeconds() - before;
  spikes += Drain(output, partial);
  // Example: 60 s of signal in 3 s of CPU prints 20.0x.
  std::printf("%s: %d channels at %.0f kHz, %d s of signal, %ld spikes, in %.3f s of CPU: %.1fx real time\n", label,
              kChannels, kRate / 1000, seconds, spikes, cpu, seconds / cpu);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for a non-numeric argument, so that argument also gets the usage line.
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: sorvale_detection_bench [SECONDS]\n");
    return 2;
  }
  CFilterRMSSpikeDetectionParams rms;
  rms.Create(kChannels, 0);
  CFilterContDigitSpikeDetectionParams contDigit;
  contDigit.Create(kChannels, 0);
  for (int c = 0; c < kChannels; ++c) {
    SRMSChannelOptions e;
    e.sourceChannel = uint16_t(10001 + c);
    e.spikeChannel = uint16_t(10501 + c);
    e.channelName = "A";
    e.spikeName = "S";
    e.windowMs = 1000;
    e.preMs = 0.4f;
    e.postMs = 1.2f;
    e.deadMs = 1;
    e.rmsFactor = 5;
    rms.AddChannel(e);
    SContDigitChannelOptions d;
    static_cast<SDetectionChannelOptions&>(d) = e;
    d.t1Ms = -0.4f;
    d.lengthMs = 1.6f;
    d.bufferMs = 100;
    d.digitalCount = 1;
    d.digital[0] = uint16_t(11001 + c);
    contDigit.AddChannel(d);
  }
  CFilterRMSSpikeDetection rmsStage;
  if (rmsStage.Init(&rms) != eOK) return 1;
  Run("rms", rmsStage, false, seconds);
  CFilterContDigitSpikeDetection contDigitStage;
  if (contDigitStage.Init(&contDigit) != eOK) return 1;
  Run("continuous-digital", contDigitStage, true, seconds);
  return 0;
}
