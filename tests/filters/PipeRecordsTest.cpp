/*
 * Checks the pipe record builders and readers byte by byte. Each builder writes into a vector
 * filled with stale bytes, which shows that it replaces the vector's whole content and size. The
 * result is compared with an independent test builder, fields are read at fixed offsets with the
 * little-endian helpers, and each record is read back through the matching reader. The cases cover
 * data records, the workspace header, definition records and their tails, name truncation, compact
 * digital definitions, system records, and converting a recording message from a word size to a
 * byte size.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "filters/PipeRecords.h"
#include "platform/LeBytes.h"
#include "tests/support/PipeRecordBuilder.h"

namespace {

using piperec::Bytes;

// A vector full of stale bytes, as a reused builder buffer would be.
Bytes Stale(size_t n = 200) { return Bytes(n, 0xAB); }

TEST(PipeRecordsTest, DataRecordLayout) {
  const int16_t samples[] = {1, -2, 300};
  Bytes out = Stale();
  ASSERT_EQ(piperec::BuildDataRecord(out, {20003, 7, 0x01020304, 2}, samples, 3), eOK);
  EXPECT_EQ(out, pipebuild::Data(20003, {1, -2, 300}, 0x01020304, 7, 2));
  // The size field counts bytes: a 14-byte header plus three 2-byte samples gives 20.
  EXPECT_EQ(le::GetU16(out.data(), 0), 20);
  EXPECT_EQ(out[7], 0);
  EXPECT_EQ(le::GetI16(out.data(), 14), 1);
  EXPECT_EQ(piperec::GetSampleCount(out.data()), 3u);
  const piperec::SDataHeader h = piperec::ReadDataHeader(out.data());
  EXPECT_EQ(h.number, 20003);
  EXPECT_EQ(h.unit, 7);
  EXPECT_EQ(h.timeStamp, 0x01020304u);
  EXPECT_EQ(h.overflows, 2);

  // A null sample pointer with a count of 0 builds a header-only record, and the 200 stale bytes
  // are gone.
  ASSERT_EQ(piperec::BuildDataRecord(out, {10001, 0, 5, 0}, nullptr, 0), eOK);
  EXPECT_EQ(out, pipebuild::Data(10001, {}, 5));  // 14 bytes, header only

  uint8_t header[14];
  // 14 + 2 × 32760 = 65534 is allowed, while 32761 samples would make 65536.
  EXPECT_EQ(piperec::WriteDataHeader(header, {}, 32761), eNoEnoughSpaceInBuffer);  // over 65534 bytes
  EXPECT_EQ(piperec::WriteDataHeader(header, {}, 32760), eOK);
  EXPECT_EQ(le::GetU16(header, 0), 65534);
}

TEST(PipeRecordsTest, WorkspaceHeaderLayout) {
  piperec::SWorkspaceHeader fields;
  fields.channelCount = 12;
  fields.programName = std::string(piperec::kOldFormatProgramName);
  std::copy(piperec::kOldFormatVersion, piperec::kOldFormatVersion + 4, fields.version);
  fields.year = 2020;
  fields.month = 1;
  fields.day = 2;
  fields.hour = 3;
  fields.minute = 4;
  fields.second = 5;
  Bytes out = Stale();
  piperec::BuildWorkspaceHeader(out, fields);
  EXPECT_EQ(out, pipebuild::WorkspaceHeader(12));
  // The header is 38 bytes whatever the buffer held before.
  EXPECT_EQ(out.size(), 38u);
  EXPECT_EQ(le::GetU16(out.data(), 27), 1);
  const piperec::SWorkspaceHeader back = piperec::ReadWorkspaceHeader(out.data());
  EXPECT_EQ(back.programName, "Quenby.exe");
  EXPECT_EQ(back.channelCount, 12);
  EXPECT_EQ(back.day, 2);
}

// Definition head shared by the layout tests; the piperec builders work out its flags themselves.
piperec::SDefinitionHead Head(const std::string& name, bool external = false) {
  piperec::SDefinitionHead h;
  h.number = 10003;
  h.external = external;
  h.sourceChannelId = 10001;
  h.samplingRate = 24000.0;
  h.name = name;
  return h;
}

// The same head for the test builder, which takes the expected flags explicitly.
pipebuild::SHead BuilderHead(uint16_t flags, const std::string& name) {
  return {.number = 10003, .flags = flags, .sourceChannelId = 10001, .rate = 24000.0, .name = name};
}

// One definition kind: how to build it, its expected bytes, type character, byte size and flags.
struct SDefinitionCase {
  const char* name;
  std::function<void(Bytes&)> build;
  Bytes expected;  // empty: checked by offsets below
  char type;
  uint16_t size;
  uint16_t flags;
};

TEST(PipeRecordsTest, DefinitionLayouts) {
  const SDefinitionCase cases[] = {
      {"continuous",
       [](Bytes& b) {
         piperec::BuildContinuousDefinition(b, Head("A1"), {1, 125, 0.5f, 2.0f});
       },
       pipebuild::Continuous(BuilderHead(0x21, "A1"), 125, 1, 0.5f, 2.0f), 'C', 78, 0x21},
      {"level",
       [](Bytes& b) {
         piperec::BuildLevelDefinition(b, Head("L1"), {40, 1, 12, 0.5f, 1.2f, 3000, 0.25f, 4.0f});
       },
       pipebuild::Level(BuilderHead(0x22, "L1"), 40, 1, 12, 0.5f, 1.2f, 3000, 0.25f, 4.0f), 'L', 90, 0x22},
      {"digital, external", [](Bytes& b) { piperec::BuildDigitalDefinition(b, Head("D1", true)); },
       pipebuild::Digital(BuilderHead(0x35, "D1")), 'D', 68, 0x35},
      {"port", [](Bytes& b) { piperec::BuildPortDefinition(b, Head("P1")); }, pipebuild::Port(BuilderHead(0x26, "P1")),
       'P', 70, 0x26},
  };
  // Units are never set in Head, so the builders are expected to write VOLT themselves.
  for (const SDefinitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out = Stale();
    c.build(out);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(le::GetU16(out.data(), 0), c.size);
    const piperec::SDefinitionHeadRead h = piperec::ReadDefinitionHead(out.data());
    EXPECT_EQ(h.type, c.type);
    EXPECT_EQ(h.flags, c.flags);
    EXPECT_EQ(h.sourceChannelId, 10001);
    EXPECT_EQ(h.samplingRate, 24000.0);
    EXPECT_EQ(h.units, "VOLT");
  }
}

// The window definition is 98 bytes: block size at 66, window flags from 68 (so index 2 is byte
// 70), nine points from 72 to 88, then two floats at 90 and 94.
TEST(PipeRecordsTest, WindowAndTriggerTails) {
  piperec::SWindowTail w;
  w.blockSize = 32;
  w.windowFlags[2] = 1;
  for (int i = 0; i < 9; ++i) w.windowPoints[i] = static_cast<uint16_t>(100 + i);
  w.timeBefore = 0.25f;
  w.timeAfter = 0.75f;
  Bytes out = Stale();
  piperec::BuildWindowDefinition(out, Head("W1"), w);
  ASSERT_EQ(out.size(), 98u);
  EXPECT_EQ(le::GetU16(out.data(), 6), 0x23);
  EXPECT_EQ(le::GetU16(out.data(), 66), 32);
  EXPECT_EQ(out[70], 1);
  EXPECT_EQ(out[71], 0);
  EXPECT_EQ(le::GetU16(out.data(), 72), 100);
  EXPECT_EQ(le::GetU16(out.data(), 88), 108);
  EXPECT_EQ(le::GetF32(out.data(), 90), 0.25f);
  EXPECT_EQ(le::GetF32(out.data(), 94), 0.75f);
  EXPECT_EQ(piperec::ReadWindowTail(out.data()).windowPoints[8], 108);

  // The trigger is built into the same 98-byte vector and comes out at 80 bytes, so the builder
  // also shrinks its output.
  piperec::BuildTriggerDefinition(out, Head("E1"), {40, 10002, -3, 0.5f, 1.5f});
  ASSERT_EQ(out.size(), 80u);
  EXPECT_EQ(out[2], 'E');
  EXPECT_EQ(le::GetU16(out.data(), 6), 0x24);
  EXPECT_EQ(le::GetU16(out.data(), 68), 10002);
  EXPECT_EQ(le::GetI16(out.data(), 70), -3);
  EXPECT_EQ(le::GetF32(out.data(), 76), 1.5f);
  EXPECT_EQ(piperec::ReadTriggerTail(out.data()).timeBefore, 0.5f);
}

// A 40-character name is cut to 29, so the name field starts at 36 and byte 65 holds its
// terminator.
TEST(PipeRecordsTest, LongNamesAreCutTo29CharactersAndTerminated) {
  Bytes out = Stale();
  piperec::BuildDigitalDefinition(out, Head(std::string(40, 'n')));
  EXPECT_EQ(piperec::ReadDefinitionHead(out.data()).name, std::string(29, 'n'));
  EXPECT_EQ(out[65], 0);
  EXPECT_EQ(out[66], 0);  // `DigitalChannelType`
}

TEST(PipeRecordsTest, CompactDigitalDefinition) {
  Bytes out = Stale();
  // The size argument is in words: 24 gives a 48-byte record. The name field runs from 26 to the
  // end, so 22 bytes hold 21 characters plus a terminator at 47.
  ASSERT_EQ(piperec::BuildCompactDigitalDefinition(out, 1001, 1000.0, std::string(29, 't'), 24), eOK);
  ASSERT_EQ(out.size(), 48u);
  EXPECT_EQ(le::GetU16(out.data(), 0), 48);
  EXPECT_EQ(out[2], 'T');
  EXPECT_EQ(le::GetU16(out.data(), 6), 0x20);
  EXPECT_EQ(le::GetF64(out.data(), 18), 1000.0);
  EXPECT_EQ(le::GetText(out.data(), 26, 22), std::string(21, 't'));  // ends inside the record
  EXPECT_EQ(out[47], 0);

  // 40 words give 80 bytes, and a short name is still terminated.
  ASSERT_EQ(piperec::BuildCompactDigitalDefinition(out, 1001, 1000.0, "S1", 40), eOK);
  ASSERT_EQ(out.size(), 80u);
  EXPECT_EQ(le::GetText(out.data(), 26, 30), "S1");
  EXPECT_EQ(le::GetU16(out.data(), 56), 80);
  EXPECT_EQ(out[79], 0);

  // 13 words end at byte 26, where the name starts, and 40000 words (80000 bytes) cannot fit the
  // 16-bit size at offset 0; both are rejected.
  EXPECT_EQ(piperec::BuildCompactDigitalDefinition(out, 1, 1.0, "x", 13), eIllegalValues);
  EXPECT_EQ(piperec::BuildCompactDigitalDefinition(out, 1, 1.0, "x", 40000), eIllegalValues);
}

TEST(PipeRecordsTest, SystemRecords) {
  Bytes out = Stale();
  // The start record is 22 bytes, with 8 bytes of name from offset 14.
  ASSERT_EQ(piperec::BuildStartOfSaving(out, 1.5, "recPost"), eOK);  // 7 characters: padded
  EXPECT_EQ(out, pipebuild::StartOfSaving(1.5, "recPost"));
  ASSERT_EQ(out.size(), 22u);
  EXPECT_EQ(out[21], 0);
  EXPECT_EQ(piperec::GetSubType(out.data()), 3);
  EXPECT_EQ(piperec::ReadSavingTime(out.data()), 1.5);
  EXPECT_EQ(piperec::ReadStartOfSavingName(out.data()), "recPost");

  // Eight characters fill the name area exactly, and the reader still returns them all.
  ASSERT_EQ(piperec::BuildStartOfSaving(out, 0.0, "rec1Post"), eOK);  // 8 characters: no terminator
  ASSERT_EQ(out.size(), 22u);
  EXPECT_EQ(out[21], 't');
  EXPECT_EQ(piperec::ReadStartOfSavingName(out.data()), "rec1Post");
  // 14 + 65521 bytes is already past the 65534 limit.
  EXPECT_EQ(piperec::BuildStartOfSaving(out, 0.0, std::string(65521, 'x')), eNoEnoughSpaceInBuffer);

  piperec::BuildStopOfSaving(out, 9.25);
  EXPECT_EQ(out, pipebuild::StopOfSaving(9.25));
  EXPECT_EQ(out.size(), 14u);

  // "abc" and "abcd" each round-trip through the reader, and the last one built is 12 bytes.
  for (const char* text : {"abc", "abcd"}) {
    ASSERT_EQ(piperec::BuildDisplayText(out, text), eOK);
    EXPECT_EQ(out, pipebuild::DisplayText(text));
    EXPECT_EQ(piperec::ReadDisplayText(out.data()), text);
  }
  EXPECT_EQ(out.size(), 12u);
}

TEST(PipeRecordsTest, RecordingMessageSizeBecomesBytes) {
  // 'M' 14 of three words as stored in a map file's 'E' block, and bytes after it.
  const Bytes stream = {3, 0, 'M', 2, 14, 0, 0xEE, 0xEE};
  Bytes out = Stale();
  // The word size 3 becomes the byte size 6, and the bytes past the message are not copied.
  ASSERT_EQ(piperec::BuildRecordingMessage(out, stream.data(), stream.size()), eOK);
  EXPECT_EQ(out, (Bytes{6, 0, 'M', 2, 14, 0}));
  // Sizes of 0 or 1 word are rejected, and 5 words (10 bytes) run past the 8 bytes given.
  for (uint16_t words : {0, 1, 5}) {
    Bytes bad = stream;
    le::PutU16(bad.data(), 0, words);
    EXPECT_EQ(piperec::BuildRecordingMessage(out, bad.data(), bad.size()), eInvalidFormat) << words;
  }
  // Only 3 bytes are passed, fewer than the 6 that the size field claims.
  EXPECT_EQ(piperec::BuildRecordingMessage(out, stream.data(), 3), eInvalidFormat);
}

}  // namespace
