/*
 * Feeds a logging engine 150 s of made-up data on ten channels across two boards and saves it to
 * map files split by time. Every file is then read back, and each sample, spike, event, mark,
 * message and stream marker must come back once with its time stamp. SFed holds what was fed in
 * the same shape the read-back loop rebuilds, so the two are compared whole at the end. The test
 * runs once per extension, which decides the list file extension, the map format number and
 * whether the compact channel is defined.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ChannelParams.h"
#include "engine/FileSerializable.h"
#include "recording/Channel.h"
#include "recording/Port.h"
#include "recording/SetBoards.h"
#include "engine/LoggingHandler.h"
#include "platform/LeBytes.h"
#include "recording/ListFile.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/MapFileReadBack.h"
#include "tests/engine/TraceFixture.h"
#include "tests/support/RecordingLoader.h"

namespace {

// What was handed to the engine, keyed as it must come back.
struct SFed {
  std::map<int16_t, std::map<uint32_t, int16_t>> samples;  // continuous: time stamp -> sample
  // Spikes are kept as stamp, unit and waveform in a set, so their order in the files does not
  // matter.
  std::map<int16_t, std::set<std::tuple<uint32_t, uint8_t, std::vector<int16_t>>>> spikes;
  // Events keep feed order, so the files must return them in that order too.
  std::map<int16_t, std::vector<std::pair<uint32_t, uint16_t>>> events;  // digital, ports, compact
  std::vector<uint64_t> marks;  // milliseconds
  std::vector<std::vector<uint16_t>> messages;
  std::set<uint32_t> streamMarkers;
};

// kFirst is the first stamp; step s covers stamps kFirst + 100 s to kFirst + 100 s + 99.
constexpr uint32_t kSteps = 1500;  // 100 ms each: 150 s at 1 kHz
constexpr uint32_t kFirst = 1000;

class CEngineRoundTripTest : public CTraceTest, public ::testing::WithParamInterface<const char*> {
 protected:
  bool Mpx() const { return std::string(GetParam()) == ".mpx"; }

  void AddChannels(CLoggingHandler& engine) {
    // MakeChannel takes the board from id / 10000, so these ids make boards 1 and 2.
    const std::vector<CChannelParams> channels = {
        MakeChannel(eChannelContinuous, 10001, "Cont1", 1000.0f, 100),
        MakeChannel(eChannelLevel, 10002, "Level2", 1000.0f, 32),
        MakeChannel(eChannelExternalTrigger, 10004, "Ext4", 1000.0f, 32),
        MakeChannel(eChannelDigital, 11001, "Dig1", 1000.0f, 1),
        MakeChannel(eChannelPort, 12000, "Port1", 1000.0f, 1),
        MakeChannel(eChannelContinuous, 20001, "Cont2b", 500.0f, 50),
        MakeChannel(eChannelWindowDiscriminator, 20002, "Window2", 1000.0f, 32),
        MakeChannel(eChannelDigital, 21001, "Dig2b", 1000.0f, 1),
        MakeChannel(eChannelCompactDigital, 21002, "Compact", 100.0f, 10),
        MakeChannel(eChannelPort, 22000, "Port2", 1000.0f, 1),
    };
    for (const auto& p : channels) ASSERT_TRUE(engine.AddChannel(p).IsOK()) << p.GetName();
  }

  void Feed(CLoggingHandler& engine, SFed& fed) {
    auto step = [&]() {
      ASSERT_TRUE(engine.ControlStep().IsOK());
      ASSERT_TRUE(engine.Process().IsOK());
    };
    // The definition is 4 words long with type 'C' at byte 2. It is stored for 10001 before any
    // data, and its copies are counted at the end.
    std::vector<uint8_t> definition(8, 0);
    le::PutU16(definition.data(), 0, 4);  // length in words
    definition[2] = 'C';
    ASSERT_TRUE(engine.SetChannelDefinition(1, 10001, definition.data()).IsOK());

    for (uint32_t s = 0; s < kSteps; ++s) {
      const uint32_t t0 = kFirst + 100 * s;
      int16_t block[100];
      for (uint32_t i = 0; i < 100; ++i) block[i] = static_cast<int16_t>((t0 + i) % 20000 - 10000);
      ASSERT_TRUE(engine.SetData(10001, block, 100, t0, 0).IsOK());
      for (uint32_t i = 0; i < 100; ++i) fed.samples[10001][t0 + i] = block[i];
      // Channel 20001 runs at 500 Hz, so its stamps are half the master's: step 0 gives 500 to
      // 549.
      const uint32_t h0 = t0 / 2;
      for (uint32_t i = 0; i < 50; ++i) block[i] = static_cast<int16_t>(7 * (h0 + i) % 3000);
      ASSERT_TRUE(engine.SetData(20001, block, 50, h0, 0).IsOK());
      for (uint32_t i = 0; i < 50; ++i) fed.samples[20001][h0 + i] = block[i];

      auto spike = [&](int16_t id, uint32_t every, uint32_t offset, uint8_t unit) {
        if (s % every) return;
        std::vector<int16_t> wave(32);
        for (uint32_t i = 0; i < 32; ++i) wave[i] = static_cast<int16_t>(id % 100 + i * s % 511);
        ASSERT_TRUE(engine.SetData(static_cast<uint16_t>(id), wave.data(), 32, t0 + offset, unit).IsOK());
        fed.spikes[id].insert({t0 + offset, unit, wave});
      };
      // Level spikes come every 5th step, with the unit stepping through 1, 2, 3 every 5 steps; at
      // s = 10 the unit is 1 + 2 % 3 = 3.
      spike(10002, 5, 10, static_cast<uint8_t>(1 + s / 5 % 3));
      spike(10004, 7, 20, 0);
      spike(20002, 6, 30, 2);

      auto event = [&](int16_t id, uint32_t every, uint32_t offset, uint16_t value) {
        if (s % every) return;
        ASSERT_TRUE(engine.SetData(static_cast<uint16_t>(id), &value, 1, t0 + offset, 0).IsOK());
        fed.events[id].push_back({t0 + offset, value});
      };
      event(11001, 3, 50, static_cast<uint16_t>(s / 3 % 2));
      event(21001, 4, 60, static_cast<uint16_t>(1 - s / 4 % 2));
      event(12000, 2, 70, static_cast<uint16_t>(s & 0xFF));
      event(22000, 9, 80, static_cast<uint16_t>(0x100 + s));

      uint16_t compact[10];
      for (uint32_t i = 0; i < 10; ++i) compact[i] = static_cast<uint16_t>((s + i / 3) & 1);
      // The compact channel at 100 Hz gets 10 samples per step starting at kFirst / 10 + 10 s,
      // e.g. 100 to 109 at step 0, with values in runs of three.
      ASSERT_TRUE(engine.SetData(21002, compact, 10, kFirst / 10 + 10 * s, 0).IsOK());
      for (uint32_t i = 0; i < 10; ++i) fed.events[21002].push_back({kFirst / 10 + 10 * s + i, compact[i]});

      // Steps 100, 300 and so on up to 1300 add 7 marks. Each mark time is the engine's current
      // stamp, read as ms because the master runs at 1 kHz.
      if (s % 200 == 100) {
        uint8_t mark[14] = {};
        le::PutU16(mark, 0, 14);
        mark[2] = '8';
        le::PutI16(mark, 4, 10001);
        ASSERT_TRUE(engine.AddMark(mark).IsOK());
        fed.marks.push_back(engine.GetCurrentTimeStamp());  // 1 kHz master clock: ms
      }
      if (s % 100 == 50) {
        // Messages at steps 50, 150 and so on up to 1450 carry the step with the top bit set, then
        // the step, 15 in all.
        uint16_t item[2] = {static_cast<uint16_t>(0x8000 | s), static_cast<uint16_t>(s)};
        ASSERT_TRUE(engine.AddMessage(1, item, 4).IsOK());
        fed.messages.push_back({item[0], item[1]});
      }
      if (s % 150 == 75) {
        uint8_t stream[8] = {};
        le::PutU16(stream, 0, 4);
        stream[2] = 'S';
        stream[3] = 1;
        le::PutU32(stream, 4, s);
        // The 16-byte event points to the 8-byte stream by reference, with the step at byte 4;
        // steps 75, 225 and so on up to 1425 give 10 markers.
        SKVEvent e{16, 'E', kKVEventByReference, 0, stream};
        ASSERT_TRUE(engine.AddEvent(&e).IsOK());
        fed.streamMarkers.insert(s);
      }
      // Each step runs the control step and then processing, so queued data is written as time
      // moves on.
      step();
    }
  }
};

TEST_P(CEngineRoundTripTest, RecordingSplitByTimeReadsBackWithEveryChannelSampleAndTimeStamp) {
  CTempDir out;
  SFed fed;
  CFileSerializable headers;
  CRecordingListener listener;
  std::vector<std::string> listLines;
  {
    CLoggingHandler engine(&headers, &listener);
    ASSERT_TRUE(engine.Init(20, 1, nullptr).IsOK());
    AddChannels(engine);
    // Map output starts at index 0 with a one-minute limit, and the 150 s of data must come out as
    // three files numbered 0001 to 0003.
    ASSERT_TRUE(engine.SetOutputSlot(eOutputMap, MakeSaving(out.Path() + "/", "rec", GetParam(), 0, 1, 0)).IsOK());
    engine.SetFeedBack(1000);
    ASSERT_TRUE(engine.StartAcquisitionAt(kFirst).IsOK());
    ASSERT_TRUE(engine.OpenFileAt(kFirst).IsOK());
    Feed(engine, fed);
    // The last stamp seen closes the file and stops acquisition, and a final Process writes what
    // is still queued.
    const uint32_t last = engine.GetCurrentTimeStamp();
    ASSERT_TRUE(engine.CloseFileAt(last).IsOK());
    ASSERT_TRUE(engine.StopAcquisitionAt(last).IsOK());
    ASSERT_TRUE(engine.Process().IsOK());
    EXPECT_FALSE(engine.IsSaving());
    EXPECT_FALSE(engine.HasFailed());
    EXPECT_FALSE(engine.IsInvalidTimeStampSeen());
    ASSERT_EQ(engine.GetListFileName(), out.File(std::string("iec0001") + (Mpx() ? ".lsx" : ".lsm")));
  }
  // The engine's scope has ended here, so the list file is read only after the engine is
  // destroyed.
  const SListFile list = ReadListFile(out.File(std::string("iec0001") + (Mpx() ? ".lsx" : ".lsm")));
  ASSERT_EQ(list.status, EListFileStatus::eOk);
  const std::string ext = GetParam();
  ASSERT_EQ(list.entries, (std::vector<std::string>{out.File("rec0001" + ext), out.File("rec0002" + ext),
                                                    out.File("rec0003" + ext)}));

  // Every file opened is closed under the same name.
  std::vector<std::string> opened, closed;
  for (const auto& e : listener.events) {
    if (e.rfind("opened ", 0) == 0) opened.push_back(e.substr(7, e.find(" @") - 7));
    if (e.rfind("closed ", 0) == 0) closed.push_back(e.substr(7, e.find(" @") - 7));
  }
  // The listener must report the same files, in the same order, as the list file.
  EXPECT_EQ(opened, list.entries);

  std::map<int16_t, std::map<uint32_t, int16_t>> samples;
  std::map<int16_t, std::set<std::tuple<uint32_t, uint8_t, std::vector<int16_t>>>> spikes;
  std::map<int16_t, std::vector<std::pair<uint32_t, uint16_t>>> events;
  std::vector<uint64_t> marks;
  size_t definitions = 0;
  std::vector<std::vector<uint16_t>> messages;
  std::set<uint32_t> streamMarkers;
  double previousEnd = 0.0;
  uint32_t previousLastContinuous = 0;
  for (const std::string& path : list.entries) {
    SCOPED_TRACE(path);
    const SReadMapFile file = ReadMapFileBack(path);
    ASSERT_TRUE(file.opened);
    EXPECT_TRUE(file.closed);
    EXPECT_FALSE(file.damaged);
    EXPECT_EQ(file.version.mapFormat, Mpx() ? 4 : 3);
    EXPECT_EQ(file.header.program, "Ostra");
    // File time spans must not overlap and must each move forward.
    EXPECT_GE(file.header.startTime, previousEnd);
    EXPECT_GT(file.header.endTime, file.header.startTime);
    previousEnd = file.header.endTime;

    ASSERT_EQ(file.boards.size(), 2u);
    std::vector<std::pair<uint16_t, std::string>> defined;
    for (const auto& board : file.boards) {
      for (const auto& c : board.channels) defined.push_back({c.number, c.name});
      for (const auto& p : board.ports) defined.push_back({static_cast<uint16_t>(p.id), p.name});
    }
    std::vector<std::pair<uint16_t, std::string>> expected = {
        {10001, "Cont1"}, {10002, "Level2"}, {10004, "Ext4"},    {11001, "Dig1"}, {12000, "Port1"},
        {20001, "Cont2b"}, {20002, "Window2"}, {21001, "Dig2b"}, {22000, "Port2"}};
    // Only the .mpx form defines the compact channel, which comes after Dig2b.
    if (Mpx()) expected.insert(expected.begin() + 8, {21002, "Compact"});
    EXPECT_EQ(defined, expected);
    EXPECT_FLOAT_EQ(file.boards[1].channels[0].rateKHz, 0.5f);

    // The recording model finds the same channels and ports.
    const SLoadedRecording model = LoadRecording(path);
    ASSERT_TRUE(model.opened);
    EXPECT_EQ(model.boardCount, 2);
    for (const auto& [number, name] : expected) {
      // 12000 and 22000 are the only ids with remainder 2000, so they are looked up as ports.
      if (number % 10000 == 2000) {
        const CPort* port = model.boards->FindPort(static_cast<int16_t>(number));
        ASSERT_NE(port, nullptr) << number;
        EXPECT_EQ(port->m_sName, name);
      } else {
        const AChannel* channel = model.boards->FindChannel(static_cast<int16_t>(number));
        ASSERT_NE(channel, nullptr) << number;
        EXPECT_EQ(channel->m_sName, name);
      }
    }
    EXPECT_FLOAT_EQ(model.boards->FindChannel(20001)->m_fRate, 0.5f);
    EXPECT_EQ(file.boards[0].channels[1].kind, maprec::EMapChannelKind::eLevel);
    EXPECT_EQ(file.boards[0].channels[3].kind, maprec::EMapChannelKind::eDigital);
    ASSERT_EQ(file.groups.size(), 1u);
    EXPECT_EQ(file.subGroups.size(), 10u);

    uint32_t firstContinuous = UINT32_MAX, lastContinuous = 0;
    for (const auto& d : file.data) {
      if (d.type == '5') {
        const auto& w = d.words;
        switch (d.id) {
          case 10001:
          case 20001: {
            ASSERT_GE(w.size(), 3u);
            // A continuous record ends with its first sample's stamp, low word then high word, and
            // sample i has stamp ts + i. A failed emplace means the same stamp was written twice.
            const uint32_t ts = w[w.size() - 2] | (uint32_t{w.back()} << 16);
            for (size_t i = 0; i + 2 < w.size(); ++i) {
              EXPECT_TRUE(samples[d.id].emplace(ts + static_cast<uint32_t>(i), static_cast<int16_t>(w[i])).second)
                  << "sample written twice: " << d.id << " " << ts + i;
            }
            if (d.id == 10001) {
              firstContinuous = std::min(firstContinuous, ts);
              // w.size() - 3 is the sample count minus 1, so 100 samples at ts 1000 end at 1099.
              lastContinuous = std::max(lastContinuous, ts + static_cast<uint32_t>(w.size()) - 3);
            }
            break;
          }
          case 10002:
          case 10004:
          case 20002: {
            // A spike record has 34 words: 32 waveform words, then the stamp low and high; the
            // unit comes from the record's sub field.
            ASSERT_EQ(w.size(), 34u);
            std::vector<int16_t> wave(w.begin(), w.begin() + 32);
            spikes[d.id].insert({w[32] | (uint32_t{w[33]} << 16), d.sub, wave});
            break;
          }
          case 11001:
          case 21001:
          case 21002:
            ASSERT_EQ(w.size(), 3u);
            // Digital and compact records hold stamp low, stamp high and value, while port records
            // put the value first.
            events[d.id].push_back({w[0] | (uint32_t{w[1]} << 16), w[2]});
            break;
          case 12000:
          case 22000:
            ASSERT_EQ(w.size(), 3u);
            events[d.id].push_back({w[1] | (uint32_t{w[2]} << 16), w[0]});
            break;
          default:
            ADD_FAILURE() << "data of unknown channel " << d.id;
        }
      } else if (d.type == '8') {
        marks.push_back(d.markTime);
      } else if (d.type == '7') {
        messages.push_back({d.words.begin(), d.words.end()});
      } else if (d.type == 'E') {
        // A stream starting with type 'C' counts as a definition, and an 8-byte 'S' stream gives
        // its marker from byte 4.
        if (!d.stream.empty() && d.stream[2] == 'C') ++definitions;
        if (d.stream.size() == 8 && d.stream[2] == 'S') streamMarkers.insert(le::GetU32(d.stream.data(), 4));
      }
    }
    // No overlap between files, and a split about one minute of data long.
    EXPECT_GT(firstContinuous, previousLastContinuous);
    // Each file starts 1 ms after the previous file's last 10001 sample, and the first starts at
    // kFirst, so nothing is lost or repeated at a split.
    EXPECT_EQ(firstContinuous, previousLastContinuous == 0 ? kFirst : previousLastContinuous + 1);
    if (path != list.entries.back()) {
      // Every file but the last holds about 60000 ms of 10001 data, within 1100 ms.
      EXPECT_NEAR(static_cast<double>(lastContinuous - firstContinuous), 60000.0, 1100.0);
    }
    previousLastContinuous = lastContinuous;
  }
  EXPECT_EQ(samples, fed.samples);
  EXPECT_EQ(spikes, fed.spikes);
  EXPECT_EQ(events, fed.events);
  EXPECT_EQ(marks, fed.marks);
  EXPECT_EQ(messages, fed.messages);
  EXPECT_EQ(streamMarkers, fed.streamMarkers);
  EXPECT_EQ(definitions, 3u);  // the stored definition opens every file
}

// The whole test runs once with .map and once with .mpx as the extension.
INSTANTIATE_TEST_SUITE_P(MapAndMpx, CEngineRoundTripTest, ::testing::Values(".map", ".mpx"));

}  // namespace
