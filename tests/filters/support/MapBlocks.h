/*
 * Loads a map file, walks its records from the data offset and hands each '7' and '5' record to
 * the loaded boards. The boards report finished channel blocks to an engine sink, and CBlockSink
 * turns each report into an SBlock whose samples are decoded as little-endian 16-bit values.
 * Blocks are appended in the order the boards report them.
 */
#pragma once

// Reads back the channel blocks of a map file through the recording model.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LeBytes.h"
#include "recording/BlockOutputs.h"
#include "recording/Channel.h"
#include "recording/SetBoards.h"
#include "tests/support/RecordingLoader.h"

namespace mapblocks {

struct SBlock {
  uint16_t id;
  uint32_t timeStamp;
  uint8_t unit;
  std::vector<int16_t> samples;
};

class CBlockSink : public IEngineSink {
 public:
  explicit CBlockSink(std::vector<SBlock>& out) : m_out(out) {}
  void SetData(uint16_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override {
    SBlock b{id, timeStamp, unit, std::vector<int16_t>(count)};
    // Sample i is read from byte 2*i, so a count of 3 reads bytes 0-1, 2-3 and 4-5.
    for (uint32_t i = 0; i < count; ++i) b.samples[i] = le::GetI16(static_cast<const uint8_t*>(data), 2 * size_t(i));
    m_out.push_back(std::move(b));
  }
  void AddMessage(int32_t, const void*, uint32_t) override {}
  void AddMark(const void*) override {}

 private:
  std::vector<SBlock>& m_out;
};

// Every channel block of the map file, in file order.
inline std::vector<SBlock> ReadBlocks(const std::string& path) {
  std::vector<SBlock> blocks;
  SLoadedRecording recording = LoadRecording(path);
  EXPECT_TRUE(recording.opened);
  if (!recording.opened) return blocks;
  CBlockSink sink(blocks);
  SBlockOutputs out;
  out.engine = &sink;
  int64_t offset = recording.dataOffset;
  while (true) {
    const SRecordResult result = recording.file->GetRecordAt(offset);
    // A length field under 6 leaves no room for the 6-byte prefix, and at 0 it would keep offset
    // from moving.
    if (!result || result.view.LengthField() < 6) break;
    const SRecordView& record = result.view;
    offset += record.LengthField();
    // The words skip the 6-byte prefix, so a record of length 14 gives (14 - 6) / 2 = 4 words.
    const SMapWords words{record.data + 6, (record.length - 6) / 2};
    if (record.Type() == '7') recording.boards->OnDataBlock(out, record.I16(4), words);
    if (record.Type() == '5')
      recording.boards->OnChannelBlock(out, record.I16(4), words, static_cast<int8_t>(record.SubByte()));
  }
  return blocks;
}

}  // namespace mapblocks
