// IsValidStream through the library's export: results and exact messages.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/velloc/StreamRecordBuilder.h"
#include "velloc/Velloc.h"

namespace {

// Copied into the message buffer before each call, so a buffer the validator never touched can be
// told apart from an empty message.
constexpr const char* kUntouched = "<untouched>";

struct SValidation {
  int result;
  std::string message;
};

// The local buffer always has 512 bytes; passing a smaller messageLen makes the validator believe
// it has less, which is how truncation is tested. The returned message is read up to the first
// NUL.
SValidation Validate(const CStreamRecord& record, int messageLen = 512) {
  char message[512];
  std::strcpy(message, kUntouched);
  int result = IsValidStream(record.Data(), message, messageLen);
  return {result, message};
}

// Record sizes are given in 16-bit words. An accepted record in these tables has its message set
// to the empty string.
struct SCase {
  const char* what;
  CStreamRecord record;
  int result;
  const char* message;
};

// Each case runs under its own trace name, so a failed expectation names the case it came from.
void RunCases(const SCase* begin, const SCase* end) {
  for (const SCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->what);
    SValidation v = Validate(c->record);
    EXPECT_EQ(v.result, c->result);
    EXPECT_EQ(v.message, c->message);
  }
}

TEST(RecordValidation, HeaderAndRecordKinds) {
  // Records shorter than two words are refused before their kind is examined. A data block needs
  // seven words, and the window discriminator header is refused at 163 words but accepted at 200.
  // The third builder argument is the source ID, which ends every message.
  const SCase cases[] = {
      {"1-word record", CStreamRecord('d', 1), 0, "buffer is not a legal StreamBase. Source ID = 0"},
      {"0-word record", CStreamRecord('M', 0, 9), 0, "buffer is not a legal StreamBase. Source ID = 9"},
      {"unknown kind", CStreamRecord('x', 2), 0, "buffer is not a known StreamBase type. cType = x Source ID = 0"},
      {"data block below its minimum", CStreamRecord('d', 6, 1), 0,
       "buffer is not a legal StreamDataBlock Source ID = 1"},
      {"data block with no samples", CStreamRecord('d', 7, 1), 1, ""},
      {"window discriminator header short", CStreamRecord('W', 163, 255), 0,
       "buffer is not a legal StreamWinDisChannelHeader Source ID = 255"},
      {"window discriminator header long", CStreamRecord('W', 200), 1, ""},
      {"trigger event header", CStreamRecord('3', 5), 1, ""},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(RecordValidation, CommandBlocks) {
  // Sizes are checked per command type. Type 1 is accepted at three words and refused at four,
  // while 650 passes at any size. Some refusals name the specific layout, others the plain block
  // with the type name in parentheses. Types without a rule, 768 and a negative type are printed
  // as raw numbers, and the negative one keeps its sign.
  const SCase cases[] = {
      {"too short for a command", CStreamRecord::Command(1, 2), 0,
       "buffer is not a legal StreamCommandBlock. Source ID = 0"},
      {"start acquisition", CStreamRecord::Command(1, 3), 1, ""},
      {"start acquisition too long", CStreamRecord::Command(1, 4), 0,
       "buffer is not a legal StreamCommandStartAcquisition Source ID = 0"},
      {"lower-case kind", CStreamRecord('m', 6).I16(4, 100), 1, ""},
      {"motor config short", CStreamRecord::Command(115, 15), 0,
       "buffer is not a legal StreamCommandMotorConfig Source ID = 0"},
      {"plain block named by its type", CStreamRecord::Command(104, 4, 2), 0,
       "buffer is not a legal StreamCommandBlock (E_Command_Motor_GetStatus) Source ID = 2"},
      {"unknown command", CStreamRecord::Command(0, 3), 0,
       "E_Command_UnKnown should not be used a StreamCommandBlock type. Source ID = 0"},
      {"channel feature at any size", CStreamRecord::Command(650, 3), 1, ""},
      {"new trajectory has no rule", CStreamRecord::Command(520, 3), 0,
       "buffer is not a known StreamCommandBlock type. wCommandType = 520 Source ID = 0"},
      {"type 768 does not exist", CStreamRecord::Command(768, 4), 0,
       "buffer is not a known StreamCommandBlock type. wCommandType = 768 Source ID = 0"},
      {"signed command type", CStreamRecord::Command(-2, 4), 0,
       "buffer is not a known StreamCommandBlock type. wCommandType = -2 Source ID = 0"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(RecordValidation, StatusBlocks) {
  // Status type 1 needs nine words and type 561 needs thirty-six. A lower-case 's' record of type
  // 561 that is one word short is refused with the same layout name, so the size rule applies to
  // it as well.
  const SCase cases[] = {
      {"too short for a status", CStreamRecord::Status(1, 2, 4), 0,
       "buffer is not a legal StreamStatusBlock. Source ID = 4"},
      {"acknowledgement", CStreamRecord::Status(1, 9), 1, ""},
      {"acknowledgement short", CStreamRecord::Status(1, 8), 0,
       "buffer is not a legal StreamStatusAcknowledgement Source ID = 0"},
      {"plain status block", CStreamRecord::Status(202, 4), 0,
       "buffer is not a legal StreamStatusBlock (E_Status_TMatchDetection) Source ID = 0"},
      {"unnamed status with a layout", CStreamRecord::Status(561, 36), 1, ""},
      {"unnamed status short", CStreamRecord('s', 35).I16(4, 561), 0,
       "buffer is not a legal StreamStatusNolduesSampleInfo Source ID = 0"},
      {"status type 0", CStreamRecord::Status(0, 3), 0,
       "buffer is not a known StreamStatusBlock type. wStatusType = 0 Source ID = 0"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(RecordValidation, GenericMessages) {
  // Messages pile up without separators, and the source ID is appended once at the end. Code 30,
  // for example, is refused as not general, then as not used, then for its size. A code with a
  // name prints as name(code); 30 has no name, so only (30) appears. Command code 14 is accepted
  // at 11 words and refused at 7.
  const SCase cases[] = {
      {"command message short", CStreamRecord::CommandMessage(20, 6), 0,
       "buffer is not a legal StreamCommandGenMessage. Source ID = 0"},
      {"command code 0", CStreamRecord::CommandMessage(0, 7), 0,
       "buffer is not a known StreamCommandGenMessage type. Message Code = 0 Source ID = 0"},
      {"command code 48", CStreamRecord::CommandMessage(48, 9), 0,
       "buffer is not a known StreamCommandGenMessage type. Message Code = 48 Source ID = 0"},
      {"command code 14 exact", CStreamRecord::CommandMessage(14, 11), 1, ""},
      {"command code 14 wrong size", CStreamRecord::CommandMessage(14, 7), 0,
       "buffer is not a legal StreamCommandTMDeactivate Source ID = 0"},
      {"command code 30 wrong size", CStreamRecord::CommandMessage(30, 7), 0,
       "buffer is not a legal StreamCommandGenMessage. Message Code = (30) Source ID = 0"},
      {"command code 25 wrong size", CStreamRecord::CommandMessage(25, 8, 5), 0,
       "buffer is not a legal StreamCommandGenMessage. Message Code = eChannelState(25) Source ID = 5"},
      {"command code 29 exact", CStreamRecord::CommandMessage(29, 11), 1, ""},
      {"status message short", CStreamRecord::StatusMessage(2, 6), 0,
       "buffer is not a legal StreamStatusGenMessage. Source ID = 0"},
      {"status code 0", CStreamRecord::StatusMessage(0, 7), 0,
       "buffer is not a known StreamStatusGenMessage type. Message Code = 0 Source ID = 0"},
      {"status code 42", CStreamRecord::StatusMessage(42, 7), 0,
       "buffer is not a known StreamStatusGenMessage type. Message Code = 42 Source ID = 0"},
      {"status code 2 exact", CStreamRecord::StatusMessage(2, 9), 1, ""},
      {"status code 2 wrong size", CStreamRecord::StatusMessage(2, 7), 0,
       "buffer is not a legal StreamStatusGenMessage. Message Code = eMessageDataMissGap(2) Source ID = 0"},
      {"status code 11 wrong size", CStreamRecord::StatusMessage(11, 7), 0,
       "buffer is not a legal StreamStatusVemoProHWStatus Source ID = 0"},
      {"status code 16 wrong size", CStreamRecord::StatusMessage(16, 7), 0,
       "buffer is not a legal StreamCommandFEBoardConfg Source ID = 0"},
      {"status code 41 exact", CStreamRecord::StatusMessage(41, 7), 1, ""},
      {"status code not used", CStreamRecord::StatusMessage(8, 7, 1), 0,
       "Status message code eTCPIPState(8) is not used Source ID = 1"},
      {"status code not used, wrong size", CStreamRecord::StatusMessage(22, 8), 0,
       "Status message code eStimMarker(22) is not used"
       "buffer is not a legal StreamStatusGenMessage. Message Code = eStimMarker(22) Source ID = 0"},
      {"status code not general", CStreamRecord::StatusMessage(14, 7, 3), 0,
       "Status message code eTMDeactivate(14) is not a general status message code"
       "Status message code eTMDeactivate(14) is not used Source ID = 3"},
      {"status code not general, wrong size", CStreamRecord::StatusMessage(30, 9), 0,
       "Status message code (30) is not a general status message code"
       "Status message code (30) is not used"
       "buffer is not a legal StreamStatusGenMessage. Message Code = (30) Source ID = 0"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(RecordValidation, ModuleParameters) {
  const SCase cases[] = {
      {"too short", CStreamRecord::Command(8, 4).U16(6, 5), 0,
       "buffer is not a legal StreamCommandModuleParamsBase. Source ID = 0"},
      {"electrode parameters", CStreamRecord::Command(8, 21).U16(6, 5), 1, ""},
      {"filter parameters wrong size", CStreamRecord::Command(8, 61).U16(6, 2), 0,
       "buffer is not a legal StreamFilterPEngineCondParams Source ID = 0"},
      {"stimulation parameters have no rule", CStreamRecord::Command(8, 22).U16(6, 1), 0,
       "buffer is not a known StreamCommandModuleParamsBase type. eModuleType = 1 Source ID = 0"},
      {"module type is unsigned", CStreamRecord::Command(8, 22).U16(6, 0xFFFF), 0,
       "buffer is not a known StreamCommandModuleParamsBase type. eModuleType = 65535 Source ID = 0"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST(RecordValidation, AcceptedWithoutAMessageLeavesTheBufferAlone) {
  // These accepted records return 1 without writing anything, unlike the accepted records in the
  // tables above, which receive an empty string. A caller therefore cannot count on the buffer
  // being cleared on success.
  EXPECT_EQ(Validate(CStreamRecord::CommandMessage(20, 30)).message, kUntouched);
  EXPECT_EQ(Validate(CStreamRecord::CommandMessage(20, 30)).result, 1);
  EXPECT_EQ(Validate(CStreamRecord::StatusMessage(1, 100)).message, kUntouched);
  EXPECT_EQ(Validate(CStreamRecord::StatusMessage(24, 7)).result, 1);
}

TEST(RecordValidation, MessageIsCutToTheBuffer) {
  // With room for ten bytes, the message keeps its first nine characters plus a terminating NUL,
  // giving "buffer is".
  SValidation v = Validate(CStreamRecord('x', 2), 10);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.message, "buffer is");
  // A single byte holds only the terminator, which leaves an empty string.
  v = Validate(CStreamRecord('x', 2), 1);
  EXPECT_EQ(v.result, 0);
  EXPECT_EQ(v.message, "");
}

TEST(RecordValidation, UnusableArgumentsWriteNothing) {
  CStreamRecord record('x', 2);
  char message[16];
  std::strcpy(message, "kept");
  // A zero or negative length, a null record and a null buffer each return 0. The buffer is
  // checked once after all four calls and must still hold its old text.
  EXPECT_EQ(IsValidStream(record.Data(), message, 0), 0);
  EXPECT_EQ(IsValidStream(record.Data(), message, -1), 0);
  EXPECT_EQ(IsValidStream(nullptr, message, sizeof message), 0);
  EXPECT_EQ(IsValidStream(record.Data(), nullptr, sizeof message), 0);
  EXPECT_STREQ(message, "kept");
}

}  // namespace
