// Stream messages grouped per command and written as MATLAB variables, read
// back with scipy.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/ChannelIdNameMap.h"
#include "app/CommandMessages.h"
#include "platform/mat/MatFile.h"
#include "tests/support/MatPython.h"
#include "tests/support/TempDir.h"
#include "tests/velloc/StreamRecordBuilder.h"
#include "velloc/Velloc.h"

namespace {

// One rendered record: lines of [L, time stamp, id, fields...] with names,
// in arrays of the size the document uses.
struct SRendered {
  // Sized like the document's own arrays: the values of every line sit back to back here, and the
  // slot after the last written line stays 0.
  std::vector<double> values = std::vector<double>(1024, 0.0);
  SFieldNameArray names{400, 50};
  int next = 0;

  SRendered& Line(double timeStamp, int id, const std::vector<std::pair<std::string, double>>& fields) {
    // L counts the time stamp, the id and the fields but not its own slot, so four fields give L =
    // 6 and the line takes seven slots.
    const int length = static_cast<int>(fields.size()) + 2;
    Put("lineLength", length);
    Put("TimeStamp", timeStamp);
    Put("CmdID", id);
    for (const auto& [name, value] : fields) Put(name, value);
    return *this;
  }
  void Put(const std::string& name, double value) {
    values[next] = value;
    // Each name slot holds 50 bytes, so a name is cut to 49 characters.
    std::snprintf(names.items[next], 50, "%s", name.c_str());
    ++next;
  }
};

// Names run F1, F2, … and values count up from first: Fields(4, 10) gives F1 = 10 through F4 = 13.
std::vector<std::pair<std::string, double>> Fields(int count, double first) {
  std::vector<std::pair<std::string, double>> fields;
  for (int k = 0; k < count; ++k) fields.emplace_back("F" + std::to_string(k + 1), first + k);
  return fields;
}

std::string WriteAndRead(const CCommandMessageMap& map, bool asStruct, const std::string& code) {
  CTempDir dir;
  const std::string path = dir.File("stream.mat");
  MATFile* file = matOpen(path.c_str(), "w");
  // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning void;
  // a failure still lets the Python output be compared.
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(map.WriteStreamVariables(file, asStruct), 0);
  EXPECT_EQ(matClose(file), 0);
  return RunOnMat(path, code);
}

// Drops the double-underscore header keys scipy adds, so only the variables the map wrote are
// listed.
constexpr const char* kListVariables = "print(sorted(k for k in m if not k.startswith('__')))";

TEST(StreamMessageGroups, LinesOfOneCommandShareAZeroFilledMatrix) {
  // Two lines of id 305 with L = 6 and 8 in one record, and one of id 300.
  SRendered record;
  record.Line(1000, 305, Fields(4, 10)).Line(2000, 305, Fields(6, 20)).Line(3000, 300, Fields(1, 7));
  CCommandMessageMap map;
  map.GroupStreamMessages(record.values.data(), 1024, &record.names, 40.0);
  ASSERT_EQ(map.Groups().size(), 2u);
  const SCommandMessages& group = map.Groups().at(305);
  EXPECT_EQ(group.m_nMaxLength, 8);
  EXPECT_EQ(group.m_szAbbreviation, "DRIVE_SET_SPEED");
  ASSERT_EQ(group.m_nameLines.size(), 2u);
  EXPECT_EQ(group.m_nameLines[1], (std::vector<std::string>{"lineLength", "TimeStamp", "CmdID", "F1", "F2", "F3",
                                                            "F4", "F5", "F6"}));

  // The matrix has L − 1 = 7 rows (the time stamp and the fields, without the id), one column per
  // line. The first line's five values are padded with two zeros.
  const std::string out = WriteAndRead(map, false,
                                       std::string(kListVariables) +
                                           "\nprint(m['SF_DRIVE_SET_SPEED'].shape, m['SF_DRIVE_SET_SPEED'].T.tolist())"
                                           "\nprint(m['SF_DRIVE_SET_SPEED_KHz'].tolist(), m['SF_KHz'].tolist())");
  // Id 300 gets its own matrix and rate; every rate is the 40 passed to GroupStreamMessages.
  EXPECT_EQ(out,
            "['SF_DRIVE_SET_SPEED', 'SF_DRIVE_SET_SPEED_KHz', 'SF_DRIVE_UP', 'SF_DRIVE_UP_KHz', 'SF_KHz']\n"
            "(7, 2) [[1000.0, 10.0, 11.0, 12.0, 13.0, 0.0, 0.0], [2000.0, 20.0, 21.0, 22.0, 23.0, 24.0, 25.0]]\n"
            "[[40.0]] [[40.0]]\n");
}

// 9999 has no abbreviation, so the variable is named SF_CMD_ and the number.
TEST(StreamMessageGroups, IdWithoutAbbreviationIsNamedByNumber) {
  SRendered record;
  record.Line(5, 9999, Fields(2, 1));
  CCommandMessageMap map;
  map.GroupStreamMessages(record.values.data(), 1024, &record.names, 1.0);
  EXPECT_EQ(WriteAndRead(map, false, kListVariables), "['SF_CMD_9999', 'SF_CMD_9999_KHz', 'SF_KHz']\n");
}

TEST(StreamMessageGroups, StructFormHasOneElementPerLineAndNoGroupRate) {
  SRendered record;
  // The second line is shorter than the first, the third longer; the first
  // repeats a field name.
  record.Line(100, 305, {{"Motor", 1}, {"Motor", 2}, {"Speed", 3}})
      .Line(200, 305, {{"Motor", 4}})
      .Line(300, 305, {{"Motor", 5}, {"Motor", 6}, {"Speed", 7}, {"Extra", 8}});
  CCommandMessageMap map;
  map.GroupStreamMessages(record.values.data(), 1024, &record.names, 20.0);
  // In struct form each line is one element of a 1×N struct array.
  const std::string out = WriteAndRead(
      map, true,
      std::string(kListVariables) +
          "\ns = m['SF_DRIVE_SET_SPEED']\nprint(s.shape, s.dtype.names)"
          "\nfor e in s[0]: print([float(e[n][0][0]) for n in s.dtype.names])");
  // A repeated name gets a _2 suffix. The field names are those of the first line, so the third
  // line's Extra appears nowhere. The shorter second line gets NaN for fields it lacks. Only
  // SF_KHz carries a rate.
  EXPECT_EQ(out,
            "['SF_DRIVE_SET_SPEED', 'SF_KHz']\n"
            "(1, 3) ('TimeStamp', 'Motor', 'Motor_2', 'Speed')\n"
            "[100.0, 1.0, 2.0, 3.0]\n"
            "[200.0, 4.0, nan, nan]\n"
            "[300.0, 5.0, 6.0, 7.0]\n");
}

TEST(StreamMessageGroups, NoGroupsWriteNothing) {
  CCommandMessageMap map;
  // Not even SF_KHz is written when there are no groups.
  EXPECT_EQ(WriteAndRead(map, false, kListVariables), "[]\n");
}

TEST(StreamMessageGroups, DamagedLineLengthsStopTheWalk) {
  struct SCase {
    const char* what;
    std::vector<double> values;
    size_t groups;
  };
  // Traced: in the first case, L = 3 makes one line (time 1, id 305, field 9). The next L = 50
  // runs past the seven values, so the walk stops at one group. An L of 1 leaves no room for the
  // id after the time stamp. The last case is two lines of L = 2 ending on the final value.
  const std::vector<SCase> cases = {
      {"length past the array", {3, 1, 305, 9, 50, 1, 305}, 1},
      {"length too short for an id", {1, 305, 0, 0}, 0},
      {"negative length", {-4, 1, 305, 0}, 0},
      {"not a number", {std::numeric_limits<double>::quiet_NaN(), 1, 305}, 0},
      {"ends exactly at the array's end", {2, 1, 305, 2, 2, 306}, 2},
  };
  for (const SCase& c : cases) {
    CCommandMessageMap map;
    // Passed with no names array; only the grouping is checked.
    map.GroupStreamMessages(c.values.data(), static_cast<int>(c.values.size()), nullptr, 1.0);
    EXPECT_EQ(map.Groups().size(), c.groups) << c.what;
  }
}

TEST(StreamMessageGroups, RecordsRenderedByVellocKeepTheirFields) {
  // Two motor speed commands from different sources, rendered as the document does.
  CCommandMessageMap map;
  // Both records share one command, so they land in one group. The third argument of Command comes
  // back last in each column, under SourceID.
  const std::vector<std::pair<uint32_t, CStreamRecord>> records = {
      {111, CStreamRecord::Command(110, 6, 3).I16(6, 2).I32(8, -150)},
      {222, CStreamRecord::Command(110, 6, 4).I16(6, 5).I32(8, 70000)},
  };
  for (const auto& [timeStamp, record] : records) {
    std::vector<double> values(1024, 0.0);
    SFieldNameArray names(400, 50);
    ASSERT_EQ(GetMessageArray(record.Data(), timeStamp, values.data(), 1024, &names, 400), 1);
    map.GroupStreamMessages(values.data(), 1024, &names, 25.0);
  }
  ASSERT_EQ(map.Groups().size(), 1u);
  // Read from the map rather than written out, so the test follows whatever abbreviation the table
  // holds for this id.
  const std::string abbreviation = map.Groups().begin()->second.m_szAbbreviation;
  const std::string name = "SF_" + abbreviation;
  EXPECT_EQ(WriteAndRead(map, false, "print(m['" + name + "'].T.tolist())"),
            "[[111.0, 2.0, -150.0, 3.0], [222.0, 5.0, 70000.0, 4.0]]\n");
  EXPECT_EQ(WriteAndRead(map, true, "s = m['" + name + "']\nprint(s.dtype.names, float(s[0][1]['Speed'][0][0]))"),
            "('TimeStamp', 'Motor', 'Speed', 'SourceID') 70000.0\n");
}

TEST(ChannelIdNameMap, NamesAreMadeFromLettersAndDigits) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Ch 1-a", "CCh_1_a"}, {"a.b", "Ca_b"}, {"", "C"}, {"x\xe9y", "Cx_y"}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(ChannelMapName(name), expected) << name;
}

}  // namespace
