// Lines of numbers with their field names.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/velloc/StreamRecordBuilder.h"
#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/Velloc.h"

namespace {

using velloc::CCommandTables;

// Holds the two output arrays a render fills. The values start at -1, so entries a call leaves
// untouched can be told from the zeros it writes.
struct SArrays {
  // The names are built from a count of buffers and the byte length of each buffer.
  explicit SArrays(int count = 1024, int nameCount = 400, int nameLen = 50)
      : values(count, -1.0), names(nameCount, nameLen) {}
  std::vector<double> values;
  SFieldNameArray names;

  // Renders against the tables passed in rather than the library's own. It passes both array sizes
  // so the call can refuse a line that fits either array only partly, and returns the call's
  // result code.
  int Render(const CCommandTables& tables, const CStreamRecord& record, uint32_t timeStamp = 0) {
    return velloc::RenderMessageArray(tables, record.Data(), timeStamp, values.data(), static_cast<int>(values.size()),
                                      &names, names.count);
  }
  // Copies the first n values; n must not exceed the array's size.
  std::vector<double> Values(size_t n) const { return std::vector<double>(values.begin(), values.begin() + n); }
  std::vector<std::string> Names(size_t n) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back(names.items[i]);
    return out;
  }
  // Table ids of the lines, walking lineLength + 1 until a length of 0.
  std::vector<int> LineIds() const {
    std::vector<int> ids;
    // Each line starts with its length, counting the entries after it, so the next line begins
    // lineLength + 1 further on. The table id sits two entries after the length. The walk stops at
    // a zero length or when fewer than three entries remain.
    for (size_t k = 0; k + 2 < values.size() && values[k] != 0; k += static_cast<size_t>(values[k]) + 1) {
      ids.push_back(static_cast<int>(values[k + 2]));
    }
    return ids;
  }
};

TEST(ArrayRendering, ArgumentsAreCheckedBeforeTheRecord) {
  std::vector<double> values(8, -1.0);
  SFieldNameArray names(8, 30);
  CStreamRecord motor = CStreamRecord::Command(100, 6);
  // Each unusable argument gives 4: no value room here, then null values, no name room, null
  // names, or a default-built name array.
  EXPECT_EQ(GetMessageArray(motor.Data(), 0, values.data(), 0, &names, 8), 4);
  EXPECT_EQ(GetMessageArray(motor.Data(), 0, nullptr, 8, &names, 8), 4);
  EXPECT_EQ(GetMessageArray(motor.Data(), 0, values.data(), 8, &names, 0), 4);
  // The arguments are judged first, so a null record with null names still gives 4.
  EXPECT_EQ(GetMessageArray(nullptr, 0, values.data(), 8, nullptr, 8), 4);
  SFieldNameArray empty;
  EXPECT_EQ(GetMessageArray(motor.Data(), 0, values.data(), 8, &empty, 8), 4);
  // Only with usable arguments does a null record give 0.
  EXPECT_EQ(GetMessageArray(nullptr, 0, values.data(), 8, &names, 8), 0);
  EXPECT_EQ(values, std::vector<double>(8, -1.0)) << "nothing is written before the record is known";
  // Records of 0, 1 or 2 words give 2 and write nothing.
  for (uint16_t words : {0, 1, 2}) {
    EXPECT_EQ(GetMessageArray(CStreamRecord('M', words).I16(4, 100).Data(), 0, values.data(), 8, &names, 8), 2);
  }
}

TEST(ArrayRendering, LineMustFitBothArrays) {
  CCommandTables tables;
  // Command 100 with source id 3 renders as one line of six entries: length 5, the time stamp,
  // table id 300, Motor 2, Pos -150 and source 3.
  CStreamRecord motor = CStreamRecord::Command(100, 6, 3).I16(6, 2).I32(8, -150);
  SArrays small(5, 400);
  // Being one entry short in either the value array or the name array gives 5.
  EXPECT_EQ(small.Render(tables, motor, 1234), 5);
  SArrays fewNames(6, 5);
  EXPECT_EQ(fewNames.Render(tables, motor, 1234), 5);

  SArrays exact(6, 6);
  // An exact fit succeeds, so no entry past the line is needed.
  EXPECT_EQ(exact.Render(tables, motor, 1234), 1);
  EXPECT_EQ(exact.Values(6), (std::vector<double>{5, 1234, 300, 2, -150, 3}));
  EXPECT_EQ(exact.Names(6), (std::vector<std::string>{"lineLength", "TimeStamp", "CmdID", "Motor", "Pos", "SourceID"}));

  // The warning line holds 258 entries.
  CStreamRecord warning = CStreamRecord::Command(764, 134).Text(16, "A");
  // The warning line has 258 entries, so 257 values give 5.
  SArrays warningShort(257, 400);
  EXPECT_EQ(warningShort.Render(tables, warning), 5);
  SArrays warningFits(258, 258);
  // With 258 values and names the length 257 leads the line, and the text's 'A' is followed by a 0
  // at entries 7 and 8.
  EXPECT_EQ(warningFits.Render(tables, warning), 1);
  EXPECT_EQ(warningFits.values[0], 257);
  EXPECT_EQ(warningFits.values[7], 'A');
  EXPECT_EQ(warningFits.values[8], 0);
  EXPECT_STREQ(warningFits.names.items[7], "Warning");
}

TEST(ArrayRendering, EarlierLinesStayWhenALaterOneDoesNotFit) {
  CCommandTables tables;
  // Command 411 renders as eight lines, all under table id 204 with six entries each, so line k
  // starts at entry 6 * k.
  CStreamRecord impedances = CStreamRecord::Command(411, 37).U16(6, 0x0005).U32(8, 2000).U32(16, 500).U16(72, 10000);
  SArrays all;
  EXPECT_EQ(all.Render(tables, impedances), 1);
  EXPECT_EQ(all.LineIds(), std::vector<int>(8, 204));
  EXPECT_EQ(all.Values(6), (std::vector<double>{5, 0, 204, 10000, 2, 0}));
  // The fifth line starts at entry 24, so its channel id sits at entry 27 and the next field at
  // entry 28.
  EXPECT_EQ(all.values[6 * 4 + 3], 10002) << "fifth line: contact 2, bank 0";
  EXPECT_EQ(all.values[6 * 4 + 4], 0.5);

  // With 15 values, the lines at entries 0 and 6 fit, but the third would need entries 12 to 17.
  // The call gives 5, keeps the first two lines and writes a 0 at entry 12, so a walk over the
  // lengths stops there.
  SArrays room(15, 400);  // two lines of six entries fit, the third does not
  EXPECT_EQ(room.Render(tables, impedances), 5);
  EXPECT_EQ(room.values[6], 5);
  EXPECT_EQ(room.values[12], 0);
}

TEST(ArrayRendering, LinesByRecord) {
  CCommandTables tables;
  struct SCase {
    const char* what;
    CStreamRecord record;
    int result;
    std::vector<double> values;
    std::vector<std::string> names;
  };
  // Each case renders with time stamp 9 into fresh arrays. A result of 1 can still leave only
  // zeros, as the status message case shows. Kinds without an array form and records shorter than
  // their layout give 2 and zeros. Every line ends in a SourceID entry except the feature line,
  // whose five entries stop at Action.
  const SCase cases[] = {
      {"feature without its level fields", CStreamRecord::Command(650, 6).I16(6, 4).I16(8, 2).I16(10, 1), 1,
       {5, 9, 307, 4, 2, 1, 0, 0},
       {"lineLength", "TimeStamp", "CmdID", "ChannelID", "FeatureType", "Action"}},
      {"text message", CStreamRecord::CommandMessage(20, 9).Text(14, "ab").I8(16, -3), 1,
       {7, 9, 150, 'a', 'b', -3, 0, 0, 0},
       {"lineLength", "TimeStamp", "CmdID", "Message", "Message", "Message", "Message", "SourceID"}},
      {"template points", CStreamRecord::Command(230, 23).I16(6, 5).I16(8, 0).I16(10, 1).I16(12, 100).I16(14, 3), 1,
       {8, 9, 100, 5, 1, 1, 3, 100, 0, 0},
       {"lineLength", "TimeStamp", "CmdId", "ChannelID", "TemplateNumber", "TemplatePointsCount",
        "TemplatePointPosition_0", "TemplatePointAmplitude_0", "SourceID"}},
      {"spikes selector off", CStreamRecord::Command(232, 10).I16(6, 7).I16(10, 1).I16(12, 4).I16(18, 2), 1,
       {10, 9, 103, 7, 2, 3, 0, 0, 0, 0, 0, 0}, {}},
      {"electrode without channel", CStreamRecord::Command(853, 22).I16(8, 1).I16(10, 2).I32(12, -1).F32(16, 1.5f), 1,
       {8, 9, 206, -1, 1, 2, 1.5, 1.5, 0, 0}, {}},
      {"high-pass filter", CStreamRecord::Command(867, 8).I32(8, -250).I16(12, 3).I16(14, 3), 1,
       {5, 9, 7, 3, -2, 0}, {"lineLength", "TimeStamp", "CmdId", "ChannelID", "HP", "SourceID"}},
      {"frame info", CStreamRecord::Status(563, 12).U32(12, 9).U32(16, 250000).U32(20, 2), 1,
       {5, 9, 251, 9, 2.25, 0, 0}, {}},
      {"status message without an array form", CStreamRecord::StatusMessage(7, 7).I16(12, 5), 1,
       {0, 0, 0, 0}, {}},
      {"catch-all kinds have no array form", CStreamRecord::Command(1, 3), 2, {0, 0, 0}, {}},
      {"other command messages neither", CStreamRecord::CommandMessage(7, 7), 2, {0, 0, 0}, {}},
      {"record shorter than its layout", CStreamRecord::Command(115, 15), 2, {0, 0, 0}, {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SArrays arrays;
    EXPECT_EQ(arrays.Render(tables, c.record, 9), c.result);
    // Entries past the expected line must be 0 or absent from the check, so the zeros listed after
    // each line are part of what is tested.
    EXPECT_EQ(arrays.Values(c.values.size()), c.values);
    if (!c.names.empty()) {
      EXPECT_EQ(arrays.Names(c.names.size()), c.names);
    }
  }

  // Catch-all lines stay out of the arrays even with row 0 on.
  tables.SetStatus(CCommandTables::kCommandTable, 0, true);
  SArrays arrays;
  // Command 1 still gives 2 after row 0 is switched on.
  EXPECT_EQ(arrays.Render(tables, CStreamRecord::Command(1, 3)), 2);
}

// Switching off the override entries for command 100, status 2 and message code 4 leaves both
// records rendering. Switching off table rows 300 and 151, the ids the records render under, makes
// both give 2 and write only zeros.
TEST(ArrayRendering, RowsFilterLinesAndOverridesDoNot) {
  CCommandTables tables;
  CStreamRecord motorUp = CStreamRecord::Command(100, 6).I16(6, 2);
  CStreamRecord print = CStreamRecord::StatusMessage(4, 7).I16(12, 5);
  tables.SetStatus(CCommandTables::kCommandTypeOverrides, 100, false);
  tables.SetStatus(CCommandTables::kStatusTypeOverrides, 2, false);
  tables.SetStatus(CCommandTables::kMessageCodeOverrides, 4, false);
  SArrays arrays;
  EXPECT_EQ(arrays.Render(tables, motorUp), 1);
  EXPECT_EQ(arrays.Render(tables, print), 1);
  tables.SetStatus(CCommandTables::kCommandTable, 300, false);
  tables.SetStatus(CCommandTables::kCommandTable, 151, false);
  EXPECT_EQ(arrays.Render(tables, motorUp), 2);
  EXPECT_EQ(arrays.Render(tables, print), 2);
  EXPECT_EQ(arrays.Values(8), std::vector<double>(8, 0.0));
}

TEST(ArrayRendering, TrackingSampleWithATailOnly) {
  CCommandTables tables;
  // Status 561 carries three groups, but only the tail group comes out with its valid flag set to
  // 1. The 99 written at offset 36 does not appear, and the other groups stay 0.
  CStreamRecord sample = CStreamRecord::Status(561, 36, 7).I16(6, 1).I16(8, 0).I16(10, 0).F32(36, 99.0f)
                             .F32(60, 15.0f).F32(64, -20.0f).F32(68, 2.5f).I32(24, 0);
  SArrays arrays;
  EXPECT_EQ(arrays.Render(tables, sample, 9), 1);
  // The tail's 15, -20 and 2.5 come out as 1.5, -2 and 0.25. Source id 7 closes the line of 21
  // entries, and a 0 follows it.
  EXPECT_EQ(arrays.Values(22),
            (std::vector<double>{20, 9, 250, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1.5, -2, 0.25, 7, 0}));
  EXPECT_EQ(arrays.Names(21),
            (std::vector<std::string>{"lineLength", "TimeStamp", "CmdId", "Arena", "Subject", "Trial", "Frame",
                                      "MissingFrame", "Cog_Vaild", "Cog_X", "Cog_Y", "Cog_Z", "Nose_Vaild", "Nose_X",
                                      "Nose_Y", "Nose_Z", "Tail_Vaild", "Tail_X", "Tail_Y", "Tail_Z", "SourceID"}));
}

TEST(ArrayRendering, NamesAreCutToTheirBuffers) {
  CCommandTables tables;
  // Name buffers of 5 bytes keep four characters and the terminator.
  SArrays arrays(1024, 400, 5);
  EXPECT_EQ(arrays.Render(tables, CStreamRecord::Command(100, 6)), 1);
  EXPECT_EQ(arrays.Names(4), (std::vector<std::string>{"line", "Time", "CmdI", "Moto"}));

  // Each written name is cut to itemLen - 1 characters and zero-filled to the
  // end of its buffer; names at positions the call does not write stay.
  CStreamRecord points = CStreamRecord::Command(230, 50);
  // Eleven points give 3 header entries, 3 fields, 22 point entries and the source id, so entries
  // 0 to 28 get names.
  points.I16(10, 11);
  struct SCase {
    int itemLen;
    const char* lastName;
  };
  // A 1-byte buffer holds only the terminator, so the name is empty; 12 bytes keep 11 characters.
  for (const SCase& c : {SCase{1, ""}, SCase{12, "TemplatePoi"}, SCase{30, "TemplatePointAmplitude_10"}}) {
    SCOPED_TRACE(c.itemLen);
    SArrays cut(1024, 400, c.itemLen);
    // Fills every name buffer with 'x', so both the zero fill and an unwritten buffer can be seen.
    for (int i = 0; i < 400; ++i) std::memset(cut.names.items[i], 'x', static_cast<size_t>(c.itemLen));
    EXPECT_EQ(cut.Render(tables, points), 1);
    const int last = 3 + 3 + 2 * 11 - 1;  // amplitude of point 10
    EXPECT_STREQ(cut.names.items[last], c.lastName);
    // Entries up to last + 1, the source id, are written; entry last + 2 must still hold its 'x'.
    for (int i = 0; i <= last + 1; ++i) {
      size_t n = std::strlen(cut.names.items[i]);
      EXPECT_LT(n, static_cast<size_t>(c.itemLen));
      for (size_t b = n; b < static_cast<size_t>(c.itemLen); ++b) EXPECT_EQ(cut.names.items[i][b], '\0');
    }
    EXPECT_EQ(cut.names.items[last + 2][0], 'x');
  }
}

}  // namespace

namespace {

// Splits on each single blank. Two blanks in a row yield an empty word, a trailing blank adds
// none, and an empty text gives no words.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The first line of each form: its table id, the id's name, the field names
// and values, and the source id at its end.
TEST(ArrayRendering, FirstLineOfEveryForm) {
  CCommandTables tables;
  // Row 152 is absent by default, so it is switched on for the last case to render.
  tables.SetStatus(CCommandTables::kCommandTable, 152, true);
  using R = CStreamRecord;
  struct SCase {
    CStreamRecord record;
    int id;
    const char* idName;
    const char* fields;
    std::vector<double> values;
    bool withSource = true;
  };
  // Each record carries source id 4 as its third argument. Values need not follow the record's
  // order or scale: command 761 puts the field at offset 8 last, and 231 shows TemplateNumber 1 as
  // 2. Command 867 with 12345 renders as table 6 with LP 123, where -250 gave table 7 with HP -2.
  const SCase cases[] = {
      {R::CommandMessage(14, 11, 4).U16(14, 0x10).U16(18, 0x11).U16(20, 10003), 205, "CmdId", "ChannelID Enabled",
       {10003, 1}},
      {R::CommandMessage(14, 11, 4).U16(14, 0x1A).U16(20, 10003), 102, "CmdId", "ChannelID TemplateNumber State",
       {10003, 1, 0}},
      {R::CommandMessage(25, 7, 4).I32(8, 10002).I16(12, -1), 1, "CmdId", "ChannelID State", {10002, 1}},
      {R::CommandMessage(26, 7, 4).I32(8, 10002).I16(12, 8), 2, "CmdId", "ChannelID Factor", {10002, 8}},
      {R::CommandMessage(34, 7, 4).U32(8, 0x00050002).I16(12, 0x2), 5, "CmdId", "ChannelID RefChannelID Enabled",
       {10005, 10001, 1}},
      {R::CommandMessage(48, 13, 4).U16(14, 10003).U16(18, 1), 102, "CmdId", "ChannelID TemplateNumber State",
       {10003, 1, 1}},
      {R::Command(8, 22, 4).U16(6, 1).I16(10, 1).I16(12, 2).I16(16, 3).I16(18, 4).I16(20, 5).I16(22, 6).U32(24, 70000)
           .I16(28, 8).I16(38, 9).I16(40, 10),
       8, "CmdId",
       "ChStim ChReturn InitialDelay Phase1Amp Phase1Width InterPulseDelay Phase2Amp Phase2Width Duration Frequency",
       {1, 2, 9, 3, 5, 10, 4, 6, 70000, 8}},
      {R::Command(8, 62, 4).U16(6, 2).U16(12, 300).U16(14, 7).I16(20, 4), 4, "CmdId", "ChannelID LowPass HighPass",
       {10004, 0, 7}},
      {R::Command(8, 21, 4).U16(6, 5).I16(20, 3).I16(30, 2), 200, "CmdId", "ChannelID ContactType", {10003, 2}},
      {R::Command(101, 6, 4).I16(6, 2).I32(8, -9), 301, "CmdID", "Motor Pos", {2, -9}},
      {R::Command(102, 4, 4).I16(6, -3), 302, "CmdID", "Motor", {-3}},
      {R::Command(103, 4, 4).I16(6, 2), 303, "CmdID", "Motor", {2}},
      {R::Command(106, 6, 4).I16(6, 1).I32(8, -70000), 304, "CmdID", "Motor Pos", {1, -70000}},
      {R::Command(110, 6, 4).I16(6, 2).I32(8, 40), 305, "CmdID", "Motor Speed", {2, 40}},
      {R::Command(115, 16, 4).U16(6, 65535).I32(8, 1).I32(12, 2).I32(16, 3).I32(20, 4).I32(24, 5).I32(28, 6), 306,
       "CmdID", "Motor Pos ZeroPos TargetPos StartingPos Speed Range", {65535, 1, 2, 3, 4, 5, 6}},
      {R::Command(200, 6, 4).I16(6, 10001).I16(8, -20).I8(10, 2), 3, "CmdId",
       "ChannelID LevelLineValue LevelLineDirection", {10001, -20, 2}},
      {R::Command(231, 7, 4).I16(6, 10001).I16(8, 1).U16(10, 40000).U16(12, 5), 101, "CmdId",
       "ChannelID TemplateNumber ThresholdValue NoiseLevelValue", {10001, 2, 40000, 5}},
      {R::Command(232, 10, 4).I16(6, 1).I16(8, 1).I16(10, 2).I16(12, 3).I16(14, -4).I16(16, 5).I16(18, 6), 103, "CmdId",
       "ChannelID TemplateBarNumber IncludeNumber Enabled SampleIdx BottomADValue TopADValue", {1, 3, 7, 1, 3, -4, 5}},
      {R::Command(603, 29, 4).I32(6, 10002).U32(50, 2500).U32(54, 1), 207, "CmdId", "ChannelID Gain", {10002, 2.5}},
      {R::Command(650, 14, 4).I16(6, 1).I16(8, 1).I16(10, 2).I32(12, -3).I32(16, 4).I32(20, 5).I32(24, 6), 307, "CmdID",
       "ChannelID FeatureType Action TreshHold Direction Value DelayMicroSec", {1, 1, 2, -3, 4, 5, 6}, false},
      {R::Command(651, 7, 4).I16(6, 1).I32(8, 2500).I16(12, 10007), 308, "CmdID", "StartDetection DurationMicro ChannelID",
       {1, 2500, 10007}, false},
      {R::Command(760, 6, 4).I16(6, 1), 400, "CmdID", "State", {1}},
      {R::Command(761, 8, 4).U32(8, 4000000000u).I32(12, -5), 401, "CmdID", "DistanceToTarget StartCollectDataTS",
       {-5, 4000000000.0}},
      {R::Command(762, 6, 4).I32(8, 7), 402, "CmdID", "DistanceToTarget", {7}},
      {R::Command(763, 9, 4).I16(6, 1).I32(8, 2).U16(12, 3).U16(14, 4).I16(16, 5), 403, "CmdID",
       "ChannelID DistanceToTarget NormalizationRMS_X10 RMSValueDepth StateHMM", {1, 2, 3, 4, 5}},
      {R::Command(765, 8, 4).I16(6, 1).I32(8, 2).I16(12, 3).I16(14, 4), 405, "CmdID", "ChannelID DistanceToTarget Score",
       {1, 2, 3}},
      {R::Command(766, 4, 4).I16(6, 1), 406, "CmdID", "Activate", {1}},
      {R::Command(767, 5, 4).I16(6, 1), 407, "CmdID", "ChannelID", {1}},
      {R::Command(776, 5, 4).I16(6, 1), 415, "CmdID", "ChannelID", {1}},
      {R::Command(769, 4, 4).I16(6, 1), 408, "CmdID", "Response", {1}},
      {R::Command(770, 26, 4).I16(6, 1).I16(8, 2).I16(10, 3).I16(12, 4).I16(14, 5).I16(16, 6).I16(18, 7).I16(20, 8)
           .I16(22, 9).I16(24, 10).I16(26, 11).I16(28, 12).I16(30, 13).I16(32, 150).I16(34, 250).I16(36, 350)
           .I16(38, 14).I32(40, 15).I32(44, 16).F32(48, 0.5f),
       409, "CmdID",
       "CountSitesNormalization NormStepSize_uM MaxStepSize_uM MinStepSize_uM WaitTimeBeforeCollecting_mSec "
       "TimeCollectingData_mSec MinRMSGoodNor_uV MaxRMSGoodNor_uV RejectionRMSValue_uV Step1FactorNRMS "
       "Step2FactorNRMS Step3FactorNRMS nNotchFilter Enabled OperationMode TargetPlan StimLocationMethod "
       "StartingStepSize_uM SnrRatioThreshold SNRDetectionEnable",
       {6, 7, 9, 10, 15, 16, 11, 12, 13, 1.5, 2.5, 3.5, 14, 1, 2, 3, 4, 8, 0.5, 5}},
      {R::Command(770, 18, 4).I16(6, 1).I16(8, 2).I16(10, 3).I16(12, 4).I16(14, 5).I16(16, 6).I16(18, 7).I16(20, 8)
           .I16(22, 9).I16(24, 150).I16(26, 250).I16(28, 350).I16(30, 13).I16(32, 14).I16(34, 15),
       409, "CmdID",
       "CountSitesNormalization NormStepSize_uM MaxStepSize_uM MinStepSize_uM WaitTimeBeforeCollecting_mSec "
       "TimeCollectingData_mSec MinRMSGoodNor_uV MaxRMSGoodNor_uV RejectionRMSValue_uV Step1FactorNRMS "
       "Step2FactorNRMS Step3FactorNRMS nNotchFilter Enabled OperationMode",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 1.5, 2.5, 3.5, 13, 14, 15}},
      {R::Command(771, 10, 4).I16(6, 1).I16(8, 2).I16(10, 3).I16(12, 4).I16(14, 5).I16(16, 6).I16(18, 7), 410, "CmdID",
       "ChannelID EntranceSTN_um EntranceDLOR_um EntranceVMNR_um ExitSTN_um TypeResults Valid", {1, 2, 3, 4, 5, 6, 7}},
      {R::Command(772, 8, 4).I16(6, 1).I16(8, 2).I32(10, 3).I16(14, 4), 411, "CmdID",
       "ChannelID Status DistanceToTarget_um State", {1, 2, 3, 4}},
      {R::Command(773, 12, 4).I16(6, 1).I16(8, 2).I16(10, 3).I16(12, 4).I16(14, 5).U16(16, 6).U16(18, 7).F32(20, 0.5f),
       412, "CmdID", "ChannelID NormalizationMode TargetType ValidBGN ValidImp ChannelBGN_nV ChannelImp_Ohm CannulaDT_mm",
       {1, 2, 3, 4, 5, 6, 7, 0.5}},
      {R::Command(774, 13, 4).I16(6, 1).I32(8, 2).I16(12, 2).I16(14, 3).F32(16, 0.5f).I16(20, 4).I16(22, -5).I16(24, 6),
       413, "CmdID", "ChannelID DistanceToTarget_um MinimumFrequency FrequencyResolution GroupIdx PSDValuesCount PSD0 PSD1",
       {1, 2, 3, 0.5, 4, 2, -5, 6}},
      {R::Command(775, 10, 4).I16(6, 1).I32(8, 2).F32(12, 0.5f).F32(16, 0.25f), 414, "CmdID",
       "ChannelID DistanceToTarget_um RMS NormalizedRMS", {1, 2, 0.5, 0.25}},
      {R::Command(866, 8, 4).I32(8, 10001).F32(12, 2.5f), 350, "CmdId", "ChannelID Offset", {10001, 2.5}},
      {R::Command(867, 8, 4).I32(8, 12345).I16(12, 3).I16(14, 4), 6, "CmdId", "ChannelID LP", {3, 123}},
      {R::StatusMessage(4, 7, 4).I16(12, -7), 151, "CmdId", "Value", {-7}},
      {R::StatusMessage(152, 7, 4).I16(12, 7), 152, "CmdId", "Value", {7}},
  };
  for (const SCase& c : cases) {
    std::vector<std::string> fieldNames = Words(c.fields);
    SCOPED_TRACE(std::to_string(c.id) + " " + c.fields);
    SArrays arrays;
    // The stamp lies above the signed 32-bit range and must come back as 4000000000, not as a
    // negative number.
    ASSERT_EQ(arrays.Render(tables, c.record, 4000000000u), 1);
    const size_t fields = fieldNames.size();
    // lineLength counts every entry after itself: the time stamp, the id, the fields and the
    // source id if present. For example, Motor Pos gives 2 + 3 = 5.
    const size_t length = fields + (c.withSource ? 3 : 2);
    std::vector<double> values = {double(length), 4000000000.0, double(c.id)};
    std::vector<std::string> names = {"lineLength", "TimeStamp", c.idName};
    values.insert(values.end(), c.values.begin(), c.values.end());
    names.insert(names.end(), fieldNames.begin(), fieldNames.end());
    if (c.withSource) {
      values.push_back(4);
      names.push_back("SourceID");
    }
    // length + 1 entries cover the whole line, including its length entry.
    EXPECT_EQ(arrays.Values(length + 1), values);
    EXPECT_EQ(arrays.Names(length + 1), names);
  }
}

}  // namespace
