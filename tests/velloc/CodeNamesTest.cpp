/*
 * Checks the text forms of command, status and message codes, the names of level directions and
 * contact types, and ChannelIdToIndex. Named codes print as their name followed by the number in
 * parentheses, and unnamed codes as the parenthesised number alone. Directions and contact types
 * outside the named range fall back to NotDefined and Unknown.
 */
#include <gtest/gtest.h>

#include <string>

#include "velloc/CodeNames.h"
#include "velloc/StreamFormat.h"

namespace {

using namespace velloc;

TEST(CodeNames, NamedAndUnnamedCodes) {
  struct SCase {
    std::string (*toText)(int16_t);
    int16_t code;
    const char* expected;
  };
  const SCase cases[] = {
      {CommandTypeToText, 0, "E_Command_UnKnown(0)"},
      {CommandTypeToText, 100, "E_Command_Motor_Up(100)"},
      {CommandTypeToText, 520, "E_Command_New_Trajec(520)"},
      {CommandTypeToText, 776, "E_Command_Nav_Clear_Recom_stim(776)"},
      {CommandTypeToText, 768, "(768)"},
      {CommandTypeToText, 866, "(866)"},
      {CommandTypeToText, -1, "(-1)"},
      {StatusTypeToText, 0, "E_Status_UnKnown(0)"},
      {StatusTypeToText, 550, "E_status_UD_State(550)"},
      {StatusTypeToText, 561, "(561)"},
      {StatusTypeToText, 563, "(563)"},
      {GenMessageCodeToText, 20, "eTextMessage(20)"},
      {GenMessageCodeToText, 36, "eChangeMultitrodeGroup(36)"},
      {GenMessageCodeToText, 48, "eTMDeactivateEx(48)"},
      {GenMessageCodeToText, 30, "(30)"},
      {GenMessageCodeToText, 41, "(41)"},
      {GenMessageCodeToText, 49, "(49)"},
      // A code field of 0xFFFF is the signed value -1.
      {GenMessageCodeToText, static_cast<int16_t>(0xFFFF), "(-1)"},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(c.toText(c.code), c.expected);
  }
}

TEST(CodeNames, LevelDirectionsAndContactTypes) {
  const char* const directions[] = {"NotDefined", "Down", "Up", "UpDown", "Change", "NotDefined"};
  // Direction 5 gets the same name as 0, and so does -1 below.
  for (int d = 0; d <= 5; ++d) EXPECT_STREQ(LevelDirectionName(d), directions[d]) << d;
  EXPECT_STREQ(LevelDirectionName(-1), "NotDefined");

  EXPECT_STREQ(ContactTypeName(0), "Micro");
  EXPECT_STREQ(ContactTypeName(9), "Digtal TTL Input");
  EXPECT_STREQ(ContactTypeName(15), "ECOG Macro");
  EXPECT_STREQ(ContactTypeName(16), "Unknown");
  EXPECT_STREQ(ContactTypeName(-1), "Unknown");
}

TEST(StreamFormat, ChannelIdToIndex) {
  // Each pair is an id and its expected index; negative ids keep their sign in the result.
  const int cases[][2] = {{10135, 7}, {200, 72}, {10000, 0}, {10128, 0}, {10511, 127}, {-5, -5}, {-130, -2}};
  for (const auto& c : cases) EXPECT_EQ(ChannelIdToIndex(c[0]), c[1]) << c[0];
}

}  // namespace
