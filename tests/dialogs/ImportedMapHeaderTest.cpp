/*
 * Tests two helpers: ImportedSample, which turns a double into a 16-bit sample, and
 * BuildImportedMapHeader, which lays out a header as a chain of records. Every record starts with
 * a little-endian 16-bit length, has its type character at byte 2 and a 32-bit link at byte 4 to
 * the next record's offset. The test walks that chain first, then reads each record's fields at
 * fixed offsets from its start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dialogs/DlgMatlabFile.h"
#include "dialogs/ImportedMapHeader.h"
#include "platform/LeBytes.h"

// Values are truncated toward zero, then only the low 16 bits are kept. 40000.7 becomes 40000,
// which as signed 16 bits is 40000 - 65536 = -25536; 65548.5 keeps 12; -3.9 gives -3, not -4. NaN
// gives 0, and the infinities saturate at 64-bit limits whose low bits are all ones (-1) or all
// zeros (0).
TEST(ImportedSample, TruncatesAndKeepsTheLow16Bits) {
  const std::pair<double, int16_t> cases[] = {
      {40000.7, -25536},  // 40000 = 0x9C40
      {-3.9, -3},
      {-40000.7, 25536},
      {32767.9, 32767},
      {-32768.0, -32768},
      {65536.0 + 12.5, 12},
      {1e12, 4096},  // 0xE8D4A51000
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), -1},  // saturated at 2^63 - 1
      {-std::numeric_limits<double>::infinity(), 0},  // saturated at -2^63
  };
  for (const auto& [value, stored] : cases) EXPECT_EQ(ImportedSample(value), stored) << value;
}

namespace {

// Reads the NUL-terminated text that starts at byte at, the form in which the string fields are
// checked.
std::string Text(const std::vector<uint8_t>& bytes, size_t at) {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + at);
}

}  // namespace

// Two channels 10001 (1 kHz) and 10002 (0.5 kHz) starting at 0 and 1 s with
// 1000 and 500 samples: the records and their fields as the format gives them.
TEST(ImportedMapHeader, RecordsOfTwoChannels) {
  SImportedMapHeader header;
  header.channels = {{10001, 1.0, 62}, {10002, 0.5, 62}};
  header.startTime = 0.0;
  header.endTime = 2.0;
  // These ten values must come back unchanged as the ten 16-bit fields of the '0' record from its
  // byte 14.
  header.placement = {2, 1, -1, -1, -1, -1, 10, 20, 810, 620};
  header.date = {13, 12, 2026, 1, 0};
  header.time = {20, 5, 30, 0};
  const std::vector<uint8_t> b = BuildImportedMapHeader(header);

  // Types and lengths in order; each link is the next record's offset.
  const std::pair<char, size_t> layout[] = {{'h', 60}, {'0', 34}, {'1', 98}, {'2', 48},
                                            {'2', 48}, {'3', 68}, {'4', 62}, {'4', 62}};
  std::vector<size_t> at;
  size_t offset = 0;
  for (const auto& [type, length] : layout) {
    ASSERT_LT(offset + 8, b.size());
    EXPECT_EQ(b[offset + 2], type) << offset;
    EXPECT_EQ(le::GetU16(b.data(), offset), length) << type;
    // The link equals offset + length: the header at 0 links to 60, the '0' record to 94, the '1'
    // record to 192, and so on up to the second '4' record at 418, which links to 480.
    EXPECT_EQ(le::GetI32(b.data(), offset + 4), static_cast<int32_t>(offset + length)) << type;
    at.push_back(offset);
    offset += length;
  }
  // The last link, 480, is also the whole size, so no bytes follow the chain.
  EXPECT_EQ(b.size(), offset);

  const size_t h = at[0];
  EXPECT_EQ(le::GetU16(b.data(), h + 8), 64);
  EXPECT_EQ(b[h + 10], 20);
  EXPECT_EQ(b[h + 11], 5);
  EXPECT_EQ(b[h + 14], 13);
  EXPECT_EQ(b[h + 15], 12);
  EXPECT_EQ(le::GetU16(b.data(), h + 16), 2026);
  EXPECT_EQ(le::GetF64(b.data(), h + 20), 0.0);
  EXPECT_EQ(le::GetF64(b.data(), h + 28), 2.0);
  EXPECT_EQ(le::GetI32(b.data(), h + 36), 0);
  EXPECT_EQ(b[h + 40], 3);
  EXPECT_EQ(Text(b, h + 41), "Ostra");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + h + 51, 4), "6450");

  const size_t s = at[1];
  EXPECT_EQ(le::GetI16(b.data(), s + 8), 1);
  EXPECT_EQ(le::GetI16(b.data(), s + 10), 1);
  EXPECT_EQ(le::GetI16(b.data(), s + 12), 22);
  const int16_t placement[10] = {2, 1, -1, -1, -1, -1, 10, 20, 810, 620};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(le::GetI16(b.data(), s + 14 + 2 * i), placement[i]) << i;

  const size_t board = at[2];
  EXPECT_EQ(le::GetI16(b.data(), board + 8), 0);
  EXPECT_EQ(le::GetI16(b.data(), board + 10), 2);
  EXPECT_EQ(le::GetI16(b.data(), board + 12), 2);
  for (size_t i = 14; i < 22; ++i) EXPECT_EQ(b[board + i], 0) << i;
  const float defaults[5] = {5.0f, 10.0f, 1000.0f, 1.0f, 1.0f};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(le::GetF32(b.data(), board + 22 + 4 * i), defaults[i]);
  EXPECT_EQ(le::GetU16(b.data(), board + 44), 0xE667);
  EXPECT_EQ(le::GetF32(b.data(), board + 48), 1.0f);
  EXPECT_EQ(le::GetF32(b.data(), board + 52), 2.0f);
  EXPECT_EQ(le::GetF32(b.data(), board + 56), 1.25f);
  EXPECT_EQ(Text(b, board + 60), "DAP5200a");
  EXPECT_EQ(le::GetU16(b.data(), board + 74), 24);
  EXPECT_EQ(le::GetI16(b.data(), board + 76), 1);
  EXPECT_EQ(le::GetF32(b.data(), board + 90), 800.0f);
  EXPECT_EQ(le::GetI32(b.data(), board + 94), 0);

  // There is one '2' record per channel, in the channels' order. Each holds the number as a 16-bit
  // field at byte 12, the channel's second field as the float at byte 24, and a name made of "CH_"
  // and the number.
  for (size_t k = 0; k < 2; ++k) {
    const size_t c = at[3 + k];
    const uint16_t number = static_cast<uint16_t>(10001 + k);
    EXPECT_EQ(le::GetI16(b.data(), c + 8), 1);
    EXPECT_EQ(le::GetI16(b.data(), c + 10), 1);
    EXPECT_EQ(le::GetU16(b.data(), c + 12), number);
    EXPECT_EQ(le::GetI32(b.data(), c + 14), 255);
    EXPECT_EQ(le::GetI16(b.data(), c + 18), 0);
    EXPECT_EQ(le::GetF32(b.data(), c + 20), 5.0f);
    EXPECT_EQ(le::GetF32(b.data(), c + 24), k == 0 ? 1.0f : 0.5f);
    EXPECT_EQ(le::GetU16(b.data(), c + 28), 64);
    EXPECT_EQ(le::GetF32(b.data(), c + 32), 1000.0f);
    EXPECT_EQ(le::GetU16(b.data(), c + 36), 0);
    EXPECT_EQ(Text(b, c + 38), "CH_" + std::to_string(number));
  }

  const size_t g = at[5];
  EXPECT_EQ(le::GetU16(b.data(), g + 8), 1);
  EXPECT_EQ(le::GetU16(b.data(), g + 12), 2);
  EXPECT_EQ(le::GetI16(b.data(), g + 14), 22);
  EXPECT_EQ(le::GetI16(b.data(), g + 16 + 12), 10);  // normal rectangle, left
  EXPECT_EQ(le::GetI16(b.data(), g + 36), 1);
  EXPECT_EQ(le::GetF32(b.data(), g + 38), 0.25f);
  EXPECT_EQ(le::GetF32(b.data(), g + 50), 0.75f);
  EXPECT_EQ(Text(b, g + 54), "All_Channels");

  // There is one '4' record per channel. Byte 8 counts from 1, byte 12 from 0, and the channel's
  // number fills the first of eight 16-bit slots from byte 36, the other seven staying 0.
  for (size_t k = 0; k < 2; ++k) {
    const size_t sub = at[6 + k];
    EXPECT_EQ(le::GetU16(b.data(), sub + 8), k + 1);
    EXPECT_EQ(le::GetU16(b.data(), sub + 12), k);
    EXPECT_EQ(le::GetU16(b.data(), sub + 14), 1);
    EXPECT_EQ(le::GetF32(b.data(), sub + 18), 0.25f);
    EXPECT_EQ(le::GetU16(b.data(), sub + 36), 10001 + k);
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(le::GetU16(b.data(), sub + 36 + 2 * i), 0);
    EXPECT_EQ(Text(b, sub + 52), "CH_" + std::to_string(10001 + k));
  }
}
