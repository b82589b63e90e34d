#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/FileHandler.h"
#include "engine/OutputSlot.h"
#include "platform/LeBytes.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

// Output slots with real files, and small decoders of what the FIFO writers
// put into them, written from the map-file record layouts and the published
// PLX data-block layout.

// The engine's three slots in its order: map, CED, Plexon, each with a file.
class COutputs {
 public:
  COutputs() {
    const int32_t types[3] = {eOutputMap, eOutputCED, eOutputPlexon};
    const char* names[3] = {"out.map", "out.smr", "out.plx"};
    for (int i = 0; i < 3; ++i) {
      slots[i].m_eType = types[i];
      slots[i].m_bEnabled = 1;
      slots[i].m_Params.SetFilePath(m_dir.Path() + "/");
      slots[i].m_Params.SetFileName("out");
      slots[i].m_Params.SetIndex(CFileSavingParams::kNoIndex);
      slots[i].m_Params.SetFileExt(std::string(names[i]).substr(3));
      slots[i].m_pFileHandler = std::make_unique<CFileHandler>();
      EXPECT_EQ(slots[i].m_pFileHandler->Create(m_dir.File(names[i])).m_eCode, eOK);
    }
  }
  std::vector<uint8_t> Bytes(int slot) {
    slots[slot].m_pFileHandler->Close();
    return ReadFileBytes(Name(slot));
  }
  std::vector<uint8_t> Map() { return Bytes(0); }
  std::vector<uint8_t> Ced() { return Bytes(1); }
  std::vector<uint8_t> Plexon() { return Bytes(2); }
  std::string Name(int slot) const { return slots[slot].m_Params.GetFullFileName(); }

  SOutputSlot slots[3];

 private:
  CTempDir m_dir;
};

// A map-format data record as the file format lays it out: u16 length, type,
// sub-byte, i16 id, then (length - 6) bytes.
struct SMapRecord {
  uint16_t length;
  char type;
  uint8_t sub;
  int16_t id;
  std::vector<uint8_t> body;
};

// Walks records one after another without gaps; every length must be even,
// at least 4 and inside the data.
inline std::vector<SMapRecord> DecodeMapRecords(const std::vector<uint8_t>& bytes) {
  std::vector<SMapRecord> records;
  size_t at = 0;
  while (at < bytes.size()) {
    EXPECT_GE(bytes.size() - at, 4u);
    if (bytes.size() - at < 4) break;
    SMapRecord r;
    r.length = le::GetU16(bytes.data(), at);
    r.type = static_cast<char>(bytes[at + 2]);
    r.sub = bytes[at + 3];
    EXPECT_EQ(r.length % 2, 0) << "odd record length at " << at;
    EXPECT_GE(r.length, 6);
    EXPECT_LE(at + r.length, bytes.size());
    if (r.length < 6 || at + r.length > bytes.size()) break;
    r.id = le::GetI16(bytes.data(), at + 4);
    r.body.assign(bytes.begin() + static_cast<long>(at) + 6, bytes.begin() + static_cast<long>(at) + r.length);
    records.push_back(r);
    at += r.length;
  }
  return records;
}

inline std::vector<int16_t> Words(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  std::vector<int16_t> words;
  for (size_t i = 0; i < count; ++i) words.push_back(le::GetI16(bytes.data(), from + 2 * i));
  return words;
}

// A Plexon data block: 16-byte header, then waveforms x words 16-bit values.
struct SPlexonBlock {
  int16_t type;
  uint16_t upper;
  uint32_t timeStamp;
  int16_t channel, unit, waveforms, words;
  std::vector<int16_t> data;
};

inline std::vector<SPlexonBlock> DecodePlexonBlocks(const std::vector<uint8_t>& bytes) {
  std::vector<SPlexonBlock> blocks;
  size_t at = 0;
  while (at + 16 <= bytes.size()) {
    const uint8_t* p = bytes.data() + at;
    SPlexonBlock b{le::GetI16(p, 0),  le::GetU16(p, 2),  le::GetU32(p, 4), le::GetI16(p, 8),
                   le::GetI16(p, 10), le::GetI16(p, 12), le::GetI16(p, 14), {}};
    const size_t n = static_cast<size_t>(b.waveforms) * static_cast<size_t>(b.words);
    EXPECT_LE(at + 16 + 2 * n, bytes.size());
    if (at + 16 + 2 * n > bytes.size()) break;
    b.data = Words(bytes, at + 16, n);
    blocks.push_back(b);
    at += 16 + 2 * n;
  }
  EXPECT_EQ(at, bytes.size());
  return blocks;
}

// The 6-byte head the window writers prepare: length left to the writer.
struct SHead {
  uint8_t bytes[6];
  SHead(char type, uint8_t sub, int16_t id) {
    le::PutU16(bytes, 0, 0xFFFF);
    bytes[2] = static_cast<uint8_t>(type);
    bytes[3] = sub;
    le::PutI16(bytes, 4, id);
  }
};


// The item of a '5' record read as the map-file reader reads each kind:
// analog kinds hold their samples, then the u32 time stamp in the last two
// words; a digital channel the u32 time stamp, then its value; a port its
// value, then the u32 time stamp.
struct SSamplesItem {
  uint32_t timeStamp;
  std::vector<int16_t> samples;
};

inline SSamplesItem ReadAnalogItem(const SMapRecord& record) {
  const size_t words = record.body.size() / 2;
  EXPECT_GE(words, 2u);
  if (words < 2) return {};
  return {le::GetU32(record.body.data(), 2 * (words - 2)), Words(record.body, 0, words - 2)};
}

struct SEventItem {
  uint32_t timeStamp;
  int16_t value;
  bool operator==(const SEventItem&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SEventItem& item) {
  return out << "(" << item.timeStamp << ", " << item.value << ")";
}

inline SEventItem ReadDigitalItem(const SMapRecord& record) {
  EXPECT_EQ(record.body.size(), 6u);
  if (record.body.size() < 6) return {};
  return {le::GetU32(record.body.data(), 0), le::GetI16(record.body.data(), 4)};
}

inline SEventItem ReadPortItem(const SMapRecord& record) {
  EXPECT_EQ(record.body.size(), 6u);
  if (record.body.size() < 6) return {};
  return {le::GetU32(record.body.data(), 2), le::GetI16(record.body.data(), 0)};
}
