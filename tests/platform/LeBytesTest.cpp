/*
 * Tests little-endian reads and writes of numbers at unaligned offsets, fixed-width text fields,
 * the appending writer, and a bounded view whose reads past its length give zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/BoundedView.h"
#include "platform/LeBytes.h"

TEST(LeBytes, FieldsAtOddOffsetsRoundTrip) {
  uint8_t buf[64] = {};
  le::PutU16(buf, 1, 0xBEEF);
  le::PutI32(buf, 3, -123456789);
  le::PutF32(buf, 7, 44.1f);
  le::PutF64(buf, 11, -1.5e300);
  le::PutU64(buf, 19, 0x0102030405060708ull);
  le::PutI16(buf, 27, -2);
  EXPECT_EQ(le::GetU16(buf, 1), 0xBEEF);
  EXPECT_EQ(buf[1], 0xEF);  // low byte first
  EXPECT_EQ(buf[2], 0xBE);
  EXPECT_EQ(le::GetI32(buf, 3), -123456789);
  EXPECT_EQ(le::GetF32(buf, 7), 44.1f);
  EXPECT_EQ(le::GetF64(buf, 11), -1.5e300);
  EXPECT_EQ(le::GetU64(buf, 19), 0x0102030405060708ull);
  // The lowest byte of 0x0102030405060708, 0x08, is stored first, at offset 19.
  EXPECT_EQ(buf[19], 0x08);
  EXPECT_EQ(le::GetI16(buf, 27), -2);
  // The same two bytes read unsigned give -2 in two's complement, 0xFFFE.
  EXPECT_EQ(le::GetU16(buf, 27), 0xFFFE);
}

TEST(LeBytes, TextFieldsAreTerminatedAndPadded) {
  uint8_t buf[8];
  std::fill(std::begin(buf), std::end(buf), 0xAA);
  // A 5-byte field at offset 1 keeps four characters and puts the terminating zero in its last
  // byte, offset 5.
  le::PutText(buf, 1, 5, "abcdefgh");
  EXPECT_EQ(le::GetText(buf, 1, 5), "abcd");
  EXPECT_EQ(buf[5], 0);
  EXPECT_EQ(buf[6], 0xAA);  // nothing written past the field
  le::PutText(buf, 1, 5, "a");
  EXPECT_EQ(le::GetText(buf, 1, 5), "a");
  // The shorter text fills the rest of the field with zeros, so offset 3 no longer holds 'c'.
  EXPECT_EQ(buf[3], 0);
}

TEST(LeBytes, WriterAppendsFields) {
  le::Writer w;
  w.U8('7').U16(0x1234).I32(-1).F32(1.0f).Text("ab", 4).Zeros(2);
  const auto& b = w.Bytes();
  // Text("ab", 4) takes its full width of 4 bytes.
  ASSERT_EQ(b.size(), 1u + 2 + 4 + 4 + 4 + 2);
  EXPECT_EQ(b[0], '7');
  EXPECT_EQ(le::GetU16(b.data(), 1), 0x1234);
  EXPECT_EQ(le::GetI32(b.data(), 3), -1);
  EXPECT_EQ(le::GetF32(b.data(), 7), 1.0f);
  EXPECT_EQ(le::GetText(b.data(), 11, 4), "ab");
}

TEST(BoundedView, FieldsOutsideTheViewReadAsZero) {
  const uint8_t bytes[] = {0x34, 0x12, 'a', 'b', 0x78, 0x56, 0x34, 0x12};
  // The view covers only the first 6 of the 8 bytes.
  const le::SBoundedView view{bytes, 6};
  EXPECT_EQ(view.U16(0), 0x1234);
  EXPECT_EQ(view.U16(4), 0x5678);
  EXPECT_EQ(view.U32(4), 0u);  // crosses the end of the view
  EXPECT_EQ(view.U16(5), 0);
  EXPECT_EQ(view.U8(6), 0);
  EXPECT_FALSE(view.Has(SIZE_MAX, 2));  // no wrap-around
  EXPECT_EQ(view.Text(2), "abxV");      // cut at the end of the view
  EXPECT_EQ(view.Text(6), "");
  // A default-built view holds no bytes, so the read gives zero.
  EXPECT_EQ(le::SBoundedView{}.U16(0), 0);
}
