// Stream types and single fields read through the library's exports.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "tests/velloc/StreamRecordBuilder.h"
#include "velloc/Velloc.h"

namespace {

// This sentinel is placed in the output before each call. Finding it afterwards proves that the
// reader did not write a value.
constexpr int32_t kUntouched = 0x5A5A5A5A;

struct SRead {
  int32_t result;
  int32_t value;
};

// Calls a reader with the record's bytes and the sentinel-filled output, then returns the status
// and the value. The status is cast so that every reader's result compares as int32_t.
template <typename Fn>
SRead Read(Fn fn, const CStreamRecord& record) {
  int32_t value = kUntouched;
  int32_t result = static_cast<int32_t>(fn(record.Data(), &value));
  return {result, value};
}

TEST(RecordAccess, StreamTypes) {
  struct SCase {
    const char* what;
    CStreamRecord record;
    int32_t result;
    int32_t type;
  };
  // Result 1 comes with a stream type, while result 2 leaves the value untouched. Lower-case kind
  // letters give 2: an 's' record of sub-type 4 gets 2 where Status(4, 8) gets 7. A 2-word record
  // also gives 2, because its sub-type word at byte 4 lies past the record.
  const SCase cases[] = {
      {"status generic message", CStreamRecord::StatusMessage(4, 7), 1, 2},
      {"stimulation status", CStreamRecord::Status(4, 8), 1, 7},
      {"command generic message", CStreamRecord::CommandMessage(20, 9), 1, 102},
      {"stimulation start", CStreamRecord::Command(10, 4), 1, 103},
      {"channel feature", CStreamRecord::Command(650, 3), 1, 103},
      {"start detection", CStreamRecord::Command(651, 7), 1, 103},
      {"stimulation stop", CStreamRecord::Command(11, 4), 1, 104},
      {"module parameters", CStreamRecord::Command(8, 21), 1, 108},
      {"channel state", CStreamRecord::Command(14, 5), 1, 109},
      {"level line", CStreamRecord::Command(200, 8), 1, 110},
      {"template change", CStreamRecord::Command(230, 23), 1, 119},
      {"spikes selector", CStreamRecord::Command(232, 10), 1, 154},
      {"other command", CStreamRecord::Command(100, 6), 2, kUntouched},
      {"other status", CStreamRecord::Status(1, 9), 2, kUntouched},
      {"lower-case command", CStreamRecord('m', 9).I16(4, 7), 2, kUntouched},
      {"lower-case status", CStreamRecord('s', 8).I16(4, 4), 2, kUntouched},
      {"data block", CStreamRecord('d', 7), 2, kUntouched},
      {"sub-type beyond the record", CStreamRecord::Command(7, 2), 2, kUntouched},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SRead r = Read(GetStreamType, c.record);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.value, c.type);
  }
}

using FieldReader = int32_t (*)(const void*, int32_t*);
// Captureless lambdas convert to the plain function-pointer type, so these two readers fit the
// same table as GetMesCode and GetChannelNum, whose pointers are taken directly.
const FieldReader kW = [](const void* r, int32_t* v) -> int32_t { return GetWParameter(r, v); };
const FieldReader kL = [](const void* r, int32_t* v) -> int32_t { return GetLParameter(r, v); };
const FieldReader kCode = GetMesCode;
const FieldReader kChannel = GetChannelNum;

TEST(RecordAccess, Fields) {
  // LParam is the 32-bit field at byte 8 and WParam the 16-bit field at byte 12. Writing 0xFFFF
  // there must read back as -1.
  const CStreamRecord commandMessage = CStreamRecord::CommandMessage(26, 7).I32(8, -70000).U16(12, 0xFFFF);
  const CStreamRecord statusMessage =
      CStreamRecord::StatusMessage(-1, 7).I32(8, static_cast<int32_t>(0x80000000u)).I16(12, 123);
  // Module parameters carry their module type at byte 6, which is read as the code. Their channel
  // sits at byte 10 instead of 6.
  const CStreamRecord moduleParams = CStreamRecord::Command(8, 21).U16(6, 5).I16(10, 10135);
  struct SCase {
    const char* what;
    FieldReader read;
    // Because this field is a reference, every record used in the table must be declared before
    // the cases array and outlive it.
    const CStreamRecord& record;
    int32_t result;
    int32_t value;
  };
  const CStreamRecord levelLine = CStreamRecord::Command(200, 8).I16(6, -3);
  const CStreamRecord stimStatus = CStreamRecord::Status(4, 8).I16(6, 42);
  const CStreamRecord channelFeature = CStreamRecord::Command(650, 12).I16(6, 10001);
  const CStreamRecord startDetection = CStreamRecord::Command(651, 7).I16(6, 1).I32(8, 500).I16(12, 10007);
  const CStreamRecord motorUp = CStreamRecord::Command(100, 6).I16(6, 2);
  const CStreamRecord template230 = CStreamRecord::Command(230, 23).I16(6, 10003);
  // Six words are 12 bytes, so the WParam at byte 12 lies just outside the record. shortModule's
  // five words end at byte 10, exactly where its channel would begin.
  const CStreamRecord shortMessage = CStreamRecord::CommandMessage(26, 6).I16(12, 9);
  const CStreamRecord shortModule = CStreamRecord::Command(8, 5).U16(6, 5).I16(10, 10135);
  // Result 1 delivers the value. Result 2 means the record has no stream type. Result 3 means the
  // record has no such field, or the field lies beyond the record's size. In the last two cases
  // the value keeps the sentinel.
  const SCase cases[] = {
      {"WParam of a command message is sign-extended", kW, commandMessage, 1, -1},
      {"LParam of a command message", kL, commandMessage, 1, -70000},
      {"code of a command message", kCode, commandMessage, 1, 26},
      {"WParam of a status message", kW, statusMessage, 1, 123},
      {"LParam of a status message keeps all 32 bits", kL, statusMessage, 1, INT32_MIN},
      {"code of a status message is sign-extended", kCode, statusMessage, 1, -1},
      {"generic messages have no channel", kChannel, commandMessage, 3, kUntouched},
      {"status messages have no channel", kChannel, statusMessage, 3, kUntouched},
      {"module parameters have no WParam", kW, moduleParams, 3, kUntouched},
      {"module parameters give their module type as code", kCode, moduleParams, 1, 5},
      {"module parameters keep their channel at 10", kChannel, moduleParams, 1, 10135},
      {"level line channel", kChannel, levelLine, 1, -3},
      {"stimulation status channel", kChannel, stimStatus, 1, 42},
      {"channel feature channel", kChannel, channelFeature, 1, 10001},
      {"start detection channel follows its duration", kChannel, startDetection, 1, 10007},
      {"template change channel", kChannel, template230, 1, 10003},
      {"template change has no code", kCode, template230, 3, kUntouched},
      {"no stream type", kChannel, motorUp, 2, kUntouched},
      {"no stream type for LParam", kL, motorUp, 2, kUntouched},
      {"WParam beyond the record's size", kW, shortMessage, 3, kUntouched},
      {"channel beyond the record's size", kChannel, shortModule, 3, kUntouched},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SRead r = Read(c.read, c.record);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.value, c.value);
  }
}

// A null record is caught before anything is written. Three readers return 0, WParam and LParam
// return eReturnNullRecord, and the shared value keeps the sentinel through all five calls.
TEST(RecordAccess, NullRecordGivesZeroEverywhere) {
  int32_t value = kUntouched;
  EXPECT_EQ(GetStreamType(nullptr, &value), 0);
  EXPECT_EQ(GetWParameter(nullptr, &value), eReturnNullRecord);
  EXPECT_EQ(GetLParameter(nullptr, &value), eReturnNullRecord);
  EXPECT_EQ(GetMesCode(nullptr, &value), 0);
  EXPECT_EQ(GetChannelNum(nullptr, &value), 0);
  EXPECT_EQ(value, kUntouched);
}

}  // namespace
