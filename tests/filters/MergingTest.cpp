/*
 * Tests the merging filter, which reads several input pipes, renumbers and time-shifts their
 * channels through per-pipe maps, and writes one output stream. SMergeRig gives each input a pipe
 * and a feeder, runs Init, binds the pipes in index order and collects every output record across
 * Step calls. The tests check the order of records: one start, one workspace header whose channel
 * count is the sum of the inputs', every mapped definition, data ordered by shifted time stamp
 * divided by rate, and one stop at the end. Other tests cover waiting for a silent input, status
 * codes, rounding of the shift, and a seeded random run of the whole pipeline.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/StatusCodes.h"
#include "filters/FilterMerging.h"
#include "filters/PipeRecords.h"
#include "tests/support/PipeFeeder.h"

namespace {

using pipebuild::Bytes;

// Only number, rate (in Hz) and name are set; every other field keeps the builder's default.
pipebuild::SHead Head(uint16_t number, double rateHz, const std::string& name) {
  pipebuild::SHead h;
  h.number = number;
  h.rate = rateHz;
  h.name = name;
  return h;
}

// A merger with its input pipes, their feeders and an output pipe.
struct SMergeRig {
  // Each input gets an empty map entry keyed by its pipe, so an input exists in maps even without
  // Map calls. Init runs before SetInputPipe because the status test shows binding before Init
  // fails with eNullPointer.
  explicit SMergeRig(int inputs, uint16_t expectedStops, int blockSize = 1024) : output(65536, 64) {
    for (int i = 0; i < inputs; ++i) {
      pipes.push_back(std::make_unique<CPipe>(blockSize, 256));
      feeders.push_back(std::make_unique<pipefeed::CPipeFeeder>(*pipes.back()));
      maps[pipes.back().get()];
    }
    params.m_pChannelMaps = &maps;
    params.m_uInputCount = static_cast<uint16_t>(inputs);
    params.m_uExpectedStopRecords = expectedStops;
    EXPECT_EQ(merger.Init(&params), eOK);
    for (auto& p : pipes) EXPECT_EQ(merger.SetInputPipe(p.get()), eOK);
    EXPECT_EQ(merger.SetOutputPipe(&output), eOK);
  }

  // Renumbers channel number of one input to newNumber, with its rate in kHz and a shift in ms.
  void Map(int input, uint16_t number, uint16_t newNumber, double rateKHz, double shiftMs) {
    maps[pipes[size_t(input)].get()][number] = ChannelNewNumAndSamplingRate(newNumber, rateKHz, shiftMs);
  }
  void Feed(int input, const Bytes& stream) {
    // The stream is cut into writes against pipes[0]'s block size, which every pipe in the rig
    // shares, and all the writes are committed at once, so the whole stream is in the pipe before
    // the next Step.
    feeders[size_t(input)]->Queue(stream, pipefeed::WriterCuts(stream, size_t(pipes[0]->GetBlockSize())));
    feeders[size_t(input)]->CommitAll();
  }
  // Tells the merger that this input will deliver nothing more.
  void Done(int input) { EXPECT_EQ(merger.SetInputDone(pipes[size_t(input)].get()), eOK); }
  // Processes and returns every record written so far.
  std::vector<Bytes> Step() {
    // last keeps the status from Process. The output blocks are taken, joined and split back into
    // records, which are appended to out, so the vector returned always holds every record written
    // so far, not just the new ones.
    last = merger.Process();
    for (Bytes& r : pipebuild::SplitRecords(pipefeed::Join(pipefeed::TakeBlocks(output)))) out.push_back(r);
    return out;
  }

  std::vector<std::unique_ptr<CPipe>> pipes;
  std::vector<std::unique_ptr<pipefeed::CPipeFeeder>> feeders;
  CMergeChannelMaps maps;
  CFilterMergingParams params;
  CFilterMerging merger;
  CPipe output;
  std::vector<Bytes> out;
  int last = 0;
};

// Overwrites the channel number at bytes 4 and 5, low byte first, so a source definition can be
// compared with its renumbered copy; for example, 201 gives 0xC9, 0x00.
Bytes Renumbered(Bytes record, uint16_t number) {
  record[4] = static_cast<uint8_t>(number);
  record[5] = static_cast<uint8_t>(number >> 8);
  return record;
}

}  // namespace

TEST(Merging, TwoRecordingsBecomeOneStreamInTimeOrder) {
  // A: channel 1 at 1 kHz, shift 0 -> 101. B: channel 1 at 2 kHz, shift
  // -2000 ms (-4000 samples) -> 201. Keys (shifted time stamp / rate, ms):
  // A 0, 1000, 2000; B (4000, 6000, 8000 - 4000) / 2 = 0, 1000, 2000.
  SMergeRig rig(2, 2);
  rig.Map(0, 1, 101, 1.0, 0);
  rig.Map(1, 1, 201, 2.0, -2000);
  // Both inputs use source channel 1, and only the per-pipe maps tell them apart.
  const Bytes defA = pipebuild::Continuous(Head(1, 1000, "A"), 10);
  const Bytes defB = pipebuild::Continuous(Head(1, 2000, "B"), 10);
  rig.Feed(0, pipebuild::Concat({pipebuild::StartOfSaving(10.0, "APost"), pipebuild::WorkspaceHeader(16), defA,
                                 pipebuild::Data(1, {1}, 0), pipebuild::Data(1, {2}, 1000),
                                 pipebuild::Data(1, {3}, 2000), pipebuild::StopOfSaving(20.0)}));
  rig.Feed(1, pipebuild::Concat({pipebuild::StartOfSaving(11.0, "BPost"), pipebuild::WorkspaceHeader(8), defB,
                                 pipebuild::Data(1, {4}, 4000), pipebuild::Data(1, {5}, 6000),
                                 pipebuild::Data(1, {6}, 8000), pipebuild::StopOfSaving(25.0)}));
  // Both inputs are marked done before the single Step, so one Process pass has to emit
  // everything.
  rig.Done(0);
  rig.Done(1);
  const std::vector<Bytes> out = rig.Step();
  EXPECT_EQ(rig.last, eEmptyPipe);
  EXPECT_EQ(rig.merger.GetInputCount(), 0);

  // Start: min(10 + 0, 11 - 2) = 9 s, on the last start record to arrive;
  // stop: max(20, 25 - 2) = 23 s after the second; header: 16 + 8 channels.
  Bytes header = pipebuild::WorkspaceHeader(24);
  // At equal keys the record from input 0 comes first (101 before 201 at 0, 1000 and 2000 ms). B's
  // stamps lose 4000 samples: 4000, 6000 and 8000 become 0, 2000 and 4000.
  const std::vector<Bytes> expected = {pipebuild::StartOfSaving(9.0, "BPost"),
                                       header,
                                       Renumbered(defA, 101),
                                       Renumbered(defB, 201),
                                       pipebuild::Data(101, {1}, 0),
                                       pipebuild::Data(201, {4}, 0),
                                       pipebuild::Data(101, {2}, 1000),
                                       pipebuild::Data(201, {5}, 2000),
                                       pipebuild::Data(101, {3}, 2000),
                                       pipebuild::Data(201, {6}, 4000),
                                       pipebuild::StopOfSaving(23.0)};
  EXPECT_EQ(out, expected);
  // The map entry of input 1 keeps the last time stamp it wrote after shifting: 8000 - 4000 =
  // 4000.
  EXPECT_EQ(rig.maps[rig.pipes[1].get()][1].m_uLastTimeStamp, 4000u);
}

// Input 0 delivers everything, including channel 2, which has no map entry, while input 1 stays
// silent at first; nothing may go out until input 1 has caught up.
TEST(Merging, WaitsForAnInputThatHasNotDeliveredAndDropsChannelsOutsideTheMaps) {
  SMergeRig rig(2, 2);
  rig.Map(0, 1, 11, 1.0, 0);
  rig.Map(1, 1, 21, 1.0, 0);
  const Bytes head = pipebuild::Concat({pipebuild::StartOfSaving(0, "x"), pipebuild::WorkspaceHeader(2)});
  rig.Feed(0, pipebuild::Concat({head, pipebuild::Continuous(Head(1, 1000, "A"), 10),
                                 pipebuild::Continuous(Head(2, 1000, "unmapped"), 10), pipebuild::Data(1, {1}, 5),
                                 pipebuild::Data(2, {9}, 6), pipebuild::Data(1, {2}, 7)}));
  rig.Step();
  EXPECT_FALSE(rig.merger.HeadersDone());  // input 1 has sent nothing yet
  EXPECT_TRUE(rig.out.empty());

  rig.Feed(1, pipebuild::Concat({head, pipebuild::Continuous(Head(1, 1000, "B"), 10)}));
  rig.Step();
  // Start, header and definitions went out, the unmapped one dropped; no
  // data yet: input 1 may still deliver an earlier record.
  ASSERT_EQ(rig.out.size(), 4u);
  // Byte 2 is the record type: both definitions are continuous ('C'), and the second one carries
  // input 1's new number 21. Channel 2 produced no definition.
  EXPECT_EQ(rig.out[2][2], 'C');
  EXPECT_EQ(rig.out[3][2], 'C');
  EXPECT_EQ(piperec::ReadDefinitionHead(rig.out[3].data()).number, 21);

  // Input 1's record at 6 falls between input 0's records at 5 and 7, and equal rates with no
  // shift make the keys interleave in that order.
  rig.Feed(1, pipebuild::Data(1, {3}, 6));
  rig.Done(1);
  rig.Step();
  EXPECT_TRUE(rig.merger.HeadersDone());
  // Input 0 is marked done last; after this Step no inputs remain.
  rig.Done(0);
  rig.Step();
  EXPECT_EQ(rig.merger.GetInputCount(), 0);
  std::vector<std::tuple<uint16_t, uint32_t>> data;
  for (const Bytes& r : rig.out)
    if (r[2] == 'd')
      data.emplace_back(piperec::ReadDataHeader(r.data()).number, piperec::ReadDataHeader(r.data()).timeStamp);
  // Channel 2's record at 6 is absent from the output because its channel is outside the maps.
  EXPECT_EQ(data, (std::vector<std::tuple<uint16_t, uint32_t>>{{11, 5}, {21, 6}, {11, 7}}));
}

// Process and SetInputPipe before Init report eNullPointer. Init rejects a null pointer and params
// of another kind, and GetError keeps its last result. A valid Init with two inputs and no channel
// maps still succeeds. A third pipe gives eOverFlow, and an unbound pipe in SetInputDone gives
// eNotFound.
TEST(Merging, BindingAndStatusCodes) {
  CFilterMerging merger;
  CPipe a(64, 2), b(64, 2), c(64, 2);
  EXPECT_EQ(merger.Process(), eNullPointer);  // no Init: no inputs to walk
  EXPECT_EQ(merger.SetInputPipe(&a), eNullPointer);
  EXPECT_EQ(merger.Init(nullptr), eNullPointer);
  // A params object built on AParams with another tag, used to check that Init checks the tag.
  struct COther : AParams {
    COther() : AParams(eParamsSorter) {}
  } other;
  EXPECT_EQ(merger.Init(&other), eInvalidType);
  EXPECT_EQ(merger.GetError(), eInvalidType);
  CFilterMergingParams params;
  params.m_uInputCount = 2;
  ASSERT_EQ(merger.Init(&params), eOK);
  EXPECT_EQ(merger.GetError(), eOK);
  EXPECT_EQ(merger.SetInputPipe(nullptr), eNullPointer);
  EXPECT_EQ(merger.SetInputPipe(&a), eOK);
  EXPECT_EQ(merger.SetInputPipe(&b), eOK);
  EXPECT_EQ(merger.SetInputPipe(&c), eOverFlow);
  EXPECT_EQ(merger.SetInputDone(nullptr), eNullPointer);
  EXPECT_EQ(merger.SetInputDone(&c), eNotFound);
  EXPECT_EQ(merger.SetInputDone(&a), eOK);
}

// The shift in samples is rate in kHz times ms, rounded to the nearest whole sample with halves
// away from zero. For example, 24 × 0.021 = 0.504 gives 1, 24 × -0.02 = -0.48 gives 0, and 1 ×
// -1999.5 gives -2000.
TEST(Merging, ShiftsAreWholeSamplesRoundedAwayFromZero) {
  struct SCase {
    double rateKHz, shiftMs;
    int samples;
  } cases[] = {{20.0, 2500.0, 50000}, {24.0, -0.02, 0}, {24.0, 0.021, 1}, {24.0, -0.021, -1}, {1.0, -1999.5, -2000}};
  for (const SCase& c : cases)
    EXPECT_EQ(ChannelNewNumAndSamplingRate(1, c.rateKHz, c.shiftMs).m_nShiftSamples, c.samples) << c.shiftMs;
}

// With a fixed seed, 40 reproducible rounds each use 2 or 3 inputs holding 1 or 2 recordings.
// Every data record must come out exactly once, renumbered, shifted and with its samples intact,
// with keys that never decrease.
TEST(Merging, EveryRecordOfRandomInputsComesOutOnceInTimeOrder) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    const int inputs = 2 + int(rng() % 2);
    int recordings[3] = {};
    int totalStops = 0;
    // The merger is told the total number of stop records over all inputs, yet the output must
    // hold only one.
    for (int i = 0; i < inputs; ++i) totalStops += recordings[i] = 1 + int(rng() % 2);
    // Blocks of 256 bytes split each stream over many blocks.
    SMergeRig rig(inputs, uint16_t(totalStops), 256);
    // Each input: two channels with their own rate, one shift per input.
    struct SChannel {
      uint16_t newNumber;
      double rateKHz;
      int shift;
    };
    std::map<uint16_t, double> rateOfNew;
    std::vector<std::tuple<uint16_t, uint32_t, std::vector<int16_t>>> expected;
    std::vector<Bytes> streams;
    for (int i = 0; i < inputs; ++i) {
      // The shift is a whole number of ms between -1000 and 1999, and every channel of the same
      // input shares it.
      const double shiftMs = double(int(rng() % 3000)) - 1000.0;
      SChannel ch[2];
      for (int k = 0; k < 2; ++k) {
        const double rate = double(1 + rng() % 40);
        // The expected shift comes from the same function the merger uses, so its rounding
        // matches. New numbers are 100 × (input + 1) + k; for example, the third input's second
        // channel becomes 301.
        ch[k] = {uint16_t(100 * (i + 1) + k), rate, ChannelNewNumAndSamplingRate(0, rate, shiftMs).m_nShiftSamples};
        rig.Map(i, uint16_t(k + 1), ch[k].newNumber, rate, shiftMs);
        rateOfNew[ch[k].newNumber] = rate;
      }
      Bytes stream = pipebuild::Concat({pipebuild::StartOfSaving(1.0, "r"), pipebuild::WorkspaceHeader(2),
                                        pipebuild::Continuous(Head(1, ch[0].rateKHz * 1000, "a"), 4),
                                        pipebuild::Continuous(Head(2, ch[1].rateKHz * 1000, "b"), 4)});
      for (int rec = 0; rec < recordings[i]; ++rec) {
        // A later recording repeats the start record but carries no header or definitions.
        if (rec > 0) pipebuild::Append(stream, pipebuild::StartOfSaving(1.0, "r"));
        // Records of both channels in the order of their time (ms), as a recording holds them.
        std::vector<std::tuple<double, int, uint32_t>> times;
        for (int k = 0; k < 2; ++k) {
          // Each recording spans less than 10 s, from 10 s after the previous one's start.
          uint32_t ts = uint32_t(10000.0 * (rec + 1) * ch[k].rateKHz) + uint32_t(rng() % 50);
          for (int n = 0; n < 5 + int(rng() % 10); ++n, ts += 1 + uint32_t(rng() % 400))
            times.emplace_back(ts / ch[k].rateKHz, k, ts);
        }
        // The tuples compare by ms, then by channel, then by stamp, so each input's records are in
        // time order as a recording holds them.
        std::stable_sort(times.begin(), times.end());
        for (const auto& [ms, k, ts] : times) {
          std::vector<int16_t> samples(1 + rng() % 4);
          for (int16_t& s : samples) s = int16_t(rng());
          pipebuild::Append(stream, pipebuild::Data(uint16_t(k + 1), samples, ts));
          // Adding the shift cast to uint32_t wraps around, which has the effect of subtracting a
          // negative shift.
          expected.emplace_back(ch[k].newNumber, ts + uint32_t(ch[k].shift), samples);
        }
        pipebuild::Append(stream, pipebuild::StopOfSaving(2.0));
      }
      streams.push_back(stream);
    }
    // Deliver the inputs' blocks in random steps; an input ends once all its blocks are in.
    std::vector<std::unique_ptr<pipefeed::CPipeFeeder>>& feeders = rig.feeders;
    for (int i = 0; i < inputs; ++i)
      feeders[size_t(i)]->Queue(streams[size_t(i)], pipefeed::RandomWriterCuts(streams[size_t(i)], 256, rng, 32));
    std::vector<bool> done(size_t(inputs), false);
    // Each step commits one or two writes on a random input, so inputs arrive out of step and the
    // merger has to wait. An input is marked done exactly once, when its queue is empty.
    for (int step = 0; step < 10000 && rig.merger.GetInputCount() > 0; ++step) {
      const int i = int(rng() % unsigned(inputs));
      feeders[size_t(i)]->Commit(1 + int(rng() % 2));
      if (feeders[size_t(i)]->Queued() == 0 && !done[size_t(i)]) {
        done[size_t(i)] = true;
        rig.Done(i);
      }
      rig.Step();
      ASSERT_TRUE(rig.last == eEmptyPipe) << rig.last;
    }
    ASSERT_EQ(rig.merger.GetInputCount(), 0) << "round " << round;

    std::vector<std::tuple<uint16_t, uint32_t, std::vector<int16_t>>> got;
    std::string kinds;
    double lastKey = -1;
    // For non-data records, only the type character is kept. For data records, the key is the
    // shifted stamp divided by the channel's new rate.
    for (const Bytes& r : rig.out) {
      if (r[2] != 'd') {
        kinds.push_back(char(r[2]));
        continue;
      }
      const piperec::SDataHeader h = piperec::ReadDataHeader(r.data());
      const double key = h.timeStamp / rateOfNew.at(h.number);
      EXPECT_GE(key, lastKey) << "round " << round;
      lastKey = key;
      // Sample count is record size / 2 - 7, since the header is 14 bytes; for example, a 20-byte
      // record holds 3. Samples are read low byte first from byte 14.
      got.emplace_back(h.number, h.timeStamp, std::vector<int16_t>(r.size() / 2 - 7));
      for (size_t s = 0; s < std::get<2>(got.back()).size(); ++s)
        std::get<2>(got.back())[s] = int16_t(r[14 + 2 * s] | r[15 + 2 * s] << 8);
    }
    // Both lists are sorted so that only the set of records is compared; order was already checked
    // through the keys.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << "round " << round;
    // One start, one header, every definition, the later starts, one stop at the end.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 'h'), 1);
    // Every definition from every input comes out once, two per input.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 'C'), 2 * inputs);
    EXPECT_EQ(kinds.front(), 'M');
    EXPECT_EQ(piperec::GetSubType(rig.out.back().data()), piperec::kStopOfSaving);
    int stops = 0;
    // Only one stop comes out, however many stop records were fed in.
    for (const Bytes& r : rig.out) stops += r[2] == 'M' && piperec::GetSubType(r.data()) == piperec::kStopOfSaving;
    EXPECT_EQ(stops, 1);
  }
}
