// Lines of numbers with their field names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/velloc/StreamRecordBuilder.h"
#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/Velloc.h"

namespace {

using velloc::CCommandTables;

struct SArrays {
  explicit SArrays(int count = 1024, int nameCount = 400, int nameLen = 50)
      : values(count, -1.0), names(nameCount, nameLen) {}
  std::vector<double> values;
  SFieldNameArray names;

  int Render(const CCommandTables& tables, const CStreamRecord& record, uint32_t timeStamp = 0) {
    return velloc::RenderMessageArray(tables, record.Data(), timeStamp, values.data(), static_cast<int>(values.size()),
                                      &names, names.count);
  }
  std::vector<double> Values(size_t n) const { return std::vector<double>(values.begin(), values.begin() + n); }
  std::vector<std::string> Names(size_t n) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back(names.items[i]);
    return out;
  }
  // Table ids of the lines, walking lineLength + 1 until a length of 0.
  std::vector<int> LineIds() const {
    std::vector<int> ids;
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
  EXPECT_EQ(GetMessageArray(motor.Data(), 0, values.data(), 0, &names, 8), 4);
  EXPECT_EQ(GetMessageArray(motor.Data(), 0, nullptr, 8, &names, 8), 4);
  EXPECT_EQ(GetMessageArray(motor.Data(), 0, values.data(), 8, &names, 0), 4);
  EXPECT_EQ(GetMessageArray(nullptr, 0, values.data(), 8, nullptr, 8), 4);
  SFieldNameArray empty;
  EXPECT_EQ(GetMessageArray(motor.Data(), 0, values.data(), 8, &empty, 8), 4);
  EXPECT_EQ(GetMessageArray(nullptr, 0, values.data(), 8, &names, 8), 0);
  EXPECT_EQ(values, std::vector<double>(8, -1.0)) << "nothing is written before the record is known";
}

TEST(ArrayRendering, LineMustFitBothArrays) {
  CCommandTables tables;
  CStreamRecord motor = CStreamRecord::Command(100, 6, 3).I16(6, 2).I32(8, -150);
  SArrays small(5, 400);
  EXPECT_EQ(small.Render(tables, motor, 1234), 5);
  SArrays fewNames(6, 5);
  EXPECT_EQ(fewNames.Render(tables, motor, 1234), 5);

  SArrays exact(6, 6);
  EXPECT_EQ(exact.Render(tables, motor, 1234), 1);
  EXPECT_EQ(exact.Values(6), (std::vector<double>{5, 1234, 300, 2, -150, 3}));
  EXPECT_EQ(exact.Names(6), (std::vector<std::string>{"lineLength", "TimeStamp", "CmdID", "Motor", "Pos", "SourceID"}));

  // The warning line holds 258 entries.
  CStreamRecord warning = CStreamRecord::Command(764, 134).Text(16, "A");
  SArrays warningShort(257, 400);
  EXPECT_EQ(warningShort.Render(tables, warning), 5);
  SArrays warningFits(258, 258);
  EXPECT_EQ(warningFits.Render(tables, warning), 1);
  EXPECT_EQ(warningFits.values[0], 257);
  EXPECT_EQ(warningFits.values[7], 'A');
  EXPECT_EQ(warningFits.values[8], 0);
  EXPECT_STREQ(warningFits.names.items[7], "Warning");
}

TEST(ArrayRendering, EarlierLinesStayWhenALaterOneDoesNotFit) {
  CCommandTables tables;
  CStreamRecord impedances = CStreamRecord::Command(411, 37).U16(6, 0x0005).U32(8, 2000).U32(16, 500).U16(72, 10000);
  SArrays all;
  EXPECT_EQ(all.Render(tables, impedances), 1);
  EXPECT_EQ(all.LineIds(), std::vector<int>(8, 204));
  EXPECT_EQ(all.Values(6), (std::vector<double>{5, 0, 204, 10000, 2, 0}));
  EXPECT_EQ(all.values[6 * 4 + 3], 10002) << "fifth line: contact 2, bank 0";
  EXPECT_EQ(all.values[6 * 4 + 4], 0.5);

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
    EXPECT_EQ(arrays.Values(c.values.size()), c.values);
    if (!c.names.empty()) {
      EXPECT_EQ(arrays.Names(c.names.size()), c.names);
    }
  }

  // Catch-all lines stay out of the arrays even with row 0 on.
  tables.SetStatus(CCommandTables::kCommandTable, 0, true);
  SArrays arrays;
  EXPECT_EQ(arrays.Render(tables, CStreamRecord::Command(1, 3)), 2);
}

TEST(ArrayRendering, TrackingSampleWithATailOnly) {
  CCommandTables tables;
  CStreamRecord sample = CStreamRecord::Status(561, 36, 7).I16(6, 1).I16(8, 0).I16(10, 0).F32(36, 99.0f)
                             .F32(60, 15.0f).F32(64, -20.0f).F32(68, 2.5f).I32(24, 0);
  SArrays arrays;
  EXPECT_EQ(arrays.Render(tables, sample, 9), 1);
  EXPECT_EQ(arrays.Values(22),
            (std::vector<double>{20, 9, 250, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1.5, -2, 0.25, 7, 0}));
  EXPECT_EQ(arrays.Names(21),
            (std::vector<std::string>{"lineLength", "TimeStamp", "CmdId", "Arena", "Subject", "Trial", "Frame",
                                      "MissingFrame", "Cog_Vaild", "Cog_X", "Cog_Y", "Cog_Z", "Nose_Vaild", "Nose_X",
                                      "Nose_Y", "Nose_Z", "Tail_Vaild", "Tail_X", "Tail_Y", "Tail_Z", "SourceID"}));
}

TEST(ArrayRendering, NamesAreCutToTheirBuffers) {
  CCommandTables tables;
  SArrays arrays(1024, 400, 5);
  EXPECT_EQ(arrays.Render(tables, CStreamRecord::Command(100, 6)), 1);
  EXPECT_EQ(arrays.Names(4), (std::vector<std::string>{"line", "Time", "CmdI", "Moto"}));
}

}  // namespace
