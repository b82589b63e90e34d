/*
 * Builds the two-channel engine recording that the conversion tests use, and reads any map file
 * back through the recording model. CollectBlocks loads the file and walks the data section's
 * records from dataOffset. It hands board data blocks ('7') and channel blocks ('5') to the board
 * set, whose engine output goes to a collecting sink. The sink sorts continuous samples by channel
 * and time stamp and puts everything else into per-id event lists. ListDataRecords walks the same
 * records but only notes each one's type, id and one value. Both return empty results when the
 * file does not open.
 */
#include "tests/doc/EngineReadBack.h"

#include <functional>

#include "platform/LeBytes.h"
#include "recording/BlockOutputs.h"
#include "recording/Channel.h"
#include "recording/SetBoards.h"
#include "tests/support/RecordingLoader.h"

namespace {

// Sink the board set writes to: for an analog channel, sample i of a block lands at timeStamp + i,
// decoded as little-endian int16; a later sample at the same time stamp overwrites the earlier. An
// id that is unknown or not analog keeps only its first word, as an event, whatever count is.
class CCollectingSink : public IEngineSink {
 public:
  CCollectingSink(SCollectedData& data, const CSetBoards& boards) : m_data(data), m_boards(boards) {}
  void SetData(uint16_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t /*unit*/) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const AChannel* channel = m_boards.FindChannel(static_cast<int16_t>(id));
    if (!channel || !channel->m_nAnalog) {
      m_data.events[id].push_back({timeStamp, le::GetU16(bytes, 0)});
      return;
    }
    for (uint32_t i = 0; i < count; ++i) m_data.samples[id][timeStamp + i] = le::GetI16(bytes, 2 * size_t(i));
  }
  // Messages and marks are dropped; only data blocks are collected.
  void AddMessage(int32_t, const void*, uint32_t) override {}
  void AddMark(const void*) override {}

 private:
  SCollectedData& m_data;
  const CSetBoards& m_boards;
};

}  // namespace

mapbuild::CMapFileBuilder BuildEngineRecording(int blocks, uint16_t itemSamples, uint32_t firstTimeStamp,
                                               int pauseAfter, uint32_t pauseSamples) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 3, .analogIn = 2, .digitalIn = 16, .portRecords = 0});
  for (uint16_t n : {10001, 10002}) {
    // gainWord 0 is given to both channels.
    mapbuild::SChannelFields a = mapbuild::Continuous(n, n == 10001 ? "A1" : "A2", itemSamples + 2);
    a.rateKHz = 1.0f;
    a.gainWord = 0;
    b.Channel(a);
  }
  b.Channel(mapbuild::Digital(11001, "D1", 1.0f));
  std::vector<int16_t> s1(itemSamples), s2(itemSamples);
  for (int k = 0; k < blocks; ++k) {
    // Block k starts at firstTimeStamp + k * itemSamples, plus pauseSamples for each block after
    // pauseAfter; pauseAfter -1 never adds it. With the defaults block 3 starts at 1300; with
    // pauseAfter 1 and pauseSamples 500, block 2 starts at 1700.
    const uint32_t t0 =
        firstTimeStamp + uint32_t(k) * itemSamples + (pauseAfter >= 0 && k > pauseAfter ? pauseSamples : 0);
    for (uint16_t i = 0; i < itemSamples; ++i) {
      // Computed in uint32 and narrowed: for t0 1000 the first A1 sample is -9000, and the first
      // A2 sample is 7000 % 3001, that is 998.
      s1[i] = static_cast<int16_t>((t0 + i) % 20000 - 10000);
      s2[i] = static_cast<int16_t>(7 * (t0 + i) % 3001);
    }
    mapbuild::CBoardItems items;
    items.Analog(10001, s1, t0).Analog(10002, s2, t0);
    // Every fifth block carries D1 at t0 + 10, alternating 0 and 1: blocks 0, 5 and 10 give 0, 1
    // and 0.
    if (k % 5 == 0) items.Digital(11001, t0 + 10, static_cast<int16_t>(k / 5 % 2));
    b.BoardData(1, items);
    // Marks fall on blocks 25, 75, 125 and so on, at the block's start time.
    if (k % 50 == 25) b.Mark(10001, uint64_t(t0));
  }
  b.EndMark();
  return b;
}

namespace {

// Every record of the data section in file order, up to the end mark.
void ForEachDataRecord(const SLoadedRecording& recording, const std::function<void(const SRecordView&)>& handle) {
  int64_t offset = recording.dataOffset;
  while (true) {
    const SRecordResult result = recording.file->GetRecordAt(offset);
    if (!result) break;
    const SRecordView& record = result.view;
    // A length field under 6 is shorter than the record header; 0 would never move the offset, so
    // the walk stops there as at a failed read.
    if (record.LengthField() < 6) break;
    offset += record.LengthField();
    handle(record);
  }
}

}  // namespace

SCollectedData CollectBlocks(const std::string& path) {
  SCollectedData data;
  SLoadedRecording recording = LoadRecording(path);
  if (!recording.opened) return data;
  CCollectingSink sink(data, *recording.boards);
  SBlockOutputs out;
  out.engine = &sink;
  ForEachDataRecord(recording, [&](const SRecordView& record) {
    // Record data starts after the 6-byte header; the rest is read as 16-bit words, so a 206-byte
    // record gives 100 words.
    const SMapWords words{record.data + 6, (record.length - 6) / 2};
    if (record.Type() == '7') {
      // The id at offset 4 is the board for a '7' block and the channel for a '5' block, whose sub
      // byte goes along.
      recording.boards->OnDataBlock(out, record.I16(4), words);
    } else if (record.Type() == '5') {
      recording.boards->OnChannelBlock(out, record.I16(4), words, static_cast<int8_t>(record.SubByte()));
    }
  });
  return data;
}

std::vector<SDataRecord> ListDataRecords(const std::string& path) {
  std::vector<SDataRecord> records;
  SLoadedRecording recording = LoadRecording(path);
  if (!recording.opened) return records;
  ForEachDataRecord(recording, [&](const SRecordView& record) {
    const char type = static_cast<char>(record.Type());
    // '8' marks keep the u64 at offset 6 and '5' blocks the u32 in their last four bytes; every
    // other type gets 0.
    const uint64_t value = type == '8' ? record.U64(6) : type == '5' ? record.U32(record.LengthField() - 4) : 0;
    records.push_back({type, record.I16(4), value});
  });
  return records;
}
