/*
 * Writes MAT files through a matio-style API and checks each result by reading it back with a
 * scipy-based describer or by inspecting the raw bytes and the directory. Every test follows the
 * same order: matOpen, one or more matPutVariable calls through Put, then matClose or
 * MatCloseReporting, which is when the file appears under its own name. The tests rely on arrays
 * above 1 MiB of data being written at once, while smaller ones wait for the close. Later tests
 * cover names stored twice, refused names and fields, write failures under a file size limit,
 * hidden part files, and arrays whose samples are generated or viewed piece by piece.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/LeBytes.h"
#include "platform/mat/MatFile.h"
#include "tests/mat/ScipyReader.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Copies values into the array's real part in storage order. The vector must not hold more than m
// * n values, because the copy is not bounded by the array size.
MxArrayPtr Doubles(mwSize m, mwSize n, std::vector<double> values) {
  MxArrayPtr array(mxCreateDoubleMatrix_730(m, n, mxREAL));
  std::memcpy(mxGetPr(array.get()), values.data(), values.size() * sizeof(double));
  return array;
}

// T must have the element size of classId, since the bytes are copied without conversion. An empty
// vector skips the copy, which lets a 1 x 0 array be built with no data.
template <typename T>
MxArrayPtr Numbers(mxClassID classId, mwSize m, mwSize n, std::vector<T> values) {
  const mwSize dims[2] = {m, n};
  MxArrayPtr array(mxCreateNumericArray_730(2, dims, classId, mxREAL));
  if (!values.empty()) std::memcpy(mxGetData(array.get()), values.data(), values.size() * sizeof(T));
  return array;
}

// Stores the array and destroys it, as the exporters do.
int Put(MATFile* file, const char* name, MxArrayPtr array) { return matPutVariable(file, name, array.get()); }

// The describer lists variables in the order they were put, because every array here is small and
// all of them are written together at the close.
TEST(MatWrite, EveryKindOfVariableReadsBackWithScipy) {
  CTempDir dir;
  std::string path = dir.File("kinds.mat");
  MATFile* file = matOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);

  EXPECT_EQ(Put(file, "Scalar", MxArrayPtr(mxCreateDoubleScalar(2.5))), 0);
  EXPECT_EQ(Put(file, "Matrix", Doubles(2, 3, {1, 2, 3, 4, 5, 6})), 0);
  EXPECT_EQ(Put(file, "Samples", Numbers<int16_t>(mxINT16_CLASS, 1, 4, {-32768, -1, 0, 32767})), 0);
  EXPECT_EQ(Put(file, "Gaps", Numbers<int16_t>(mxINT16_CLASS, 2, 2, {11, 999, 3000, 4})), 0);
  EXPECT_EQ(Put(file, "Positions", Numbers<int32_t>(mxINT32_CLASS, 1, 3, {0, 96, 2147483647})), 0);
  EXPECT_EQ(Put(file, "NoSamples", Numbers<int16_t>(mxINT16_CLASS, 1, 0, {})), 0);
  EXPECT_EQ(Put(file, "Name", MxArrayPtr(mxCreateString("CCh_1_a"))), 0);
  // The byte 0x80 in the stored text must read back as the UTF-8 euro sign, as the expected line
  // for Euro shows.
  EXPECT_EQ(Put(file, "Euro", MxArrayPtr(mxCreateString("1\x80"))), 0);

  // A channel structure: NaN placeholders, some replaced, one field never set.
  const char* fields[] = {"ID", "Samples", "KHz", "Gain"};
  const mwSize one[2] = {1, 1};
  // Gain is left unset on purpose. The expected line shows that it reads back as an empty 0 x 0
  // double, not as NaN.
  MxArrayPtr channel(mxCreateStructArray_730(2, one, 4, fields));
  for (const char* field : fields) {
    if (std::strcmp(field, "Gain") != 0) mxSetField_730(channel.get(), 0, field, mxCreateDoubleScalar(mxGetNaN()));
  }
  EXPECT_EQ(mxSetField_730(channel.get(), 0, "ID", mxCreateDoubleScalar(1001)), 0);
  // release() gives the array to the structure so that the MxArrayPtr does not destroy it a second
  // time.
  EXPECT_EQ(mxSetField_730(channel.get(), 0, "Samples", Numbers<int16_t>(mxINT16_CLASS, 1, 2, {7, -7}).release()), 0);
  EXPECT_EQ(Put(file, "CA1", std::move(channel)), 0);

  // An n x 1 name map and a 1 x n structure array, and an empty map.
  const char* mapFields[] = {"ID", "Name"};
  const mwSize two[2] = {2, 1};
  // The variants without _730 build structures the same way, and the writer accepts both kinds.
  MxArrayPtr map(mxCreateStructArray(2, two, 2, mapFields));
  mxSetField(map.get(), 0, "ID", mxCreateDoubleScalar(1));
  mxSetField(map.get(), 0, "Name", mxCreateString("CA1"));
  mxSetField(map.get(), 1, "ID", mxCreateDoubleScalar(2));
  mxSetField(map.get(), 1, "Name", mxCreateString("CB_2"));
  EXPECT_EQ(Put(file, "Channel_ID_Name_Map", std::move(map)), 0);
  const char* lineFields[] = {"Time"};
  const mwSize row[2] = {1, 2};
  MxArrayPtr lines(mxCreateStructArray(2, row, 1, lineFields));
  mxSetField(lines.get(), 0, "Time", mxCreateDoubleScalar(10));
  mxSetField(lines.get(), 1, "Time", mxCreateDoubleScalar(20));
  EXPECT_EQ(Put(file, "SF_Lines", std::move(lines)), 0);
  const mwSize none[2] = {0, 1};
  // A 0 x 1 structure array keeps its field names even though it has no elements.
  EXPECT_EQ(Put(file, "Ports_ID_Name_Map", MxArrayPtr(mxCreateStructArray(2, none, 2, mapFields))), 0);

  std::string error;
  // On success the close returns 0 and leaves error empty. The error text is streamed only so that
  // a failure is easier to read.
  EXPECT_EQ(MatCloseReporting(file, error), 0) << error;
  EXPECT_EQ(error, "");

  std::vector<std::string> expected = {
      "Scalar class=double shape=[1, 1] value=float64[1, 1][2.5]",
      "Matrix class=double shape=[2, 3] value=float64[2, 3][1.0 2.0 3.0 4.0 5.0 6.0]",
      "Samples class=int16 shape=[1, 4] value=int16[1, 4][-32768 -1 0 32767]",
      "Gaps class=int16 shape=[2, 2] value=int16[2, 2][11 999 3000 4]",
      "Positions class=int32 shape=[1, 3] value=int32[1, 3][0 96 2147483647]",
      "NoSamples class=int16 shape=[1, 0] value=int16[1, 0][]",
      "Name class=char shape=[1] value=char[1, 7]\"CCh_1_a\"",
      "Euro class=char shape=[1] value=char[1, 2]\"1\xE2\x82\xAC\"",
      "CA1 class=struct shape=[1, 1] value=struct[1, 1]{ID,Samples,KHz,Gain}"
      "(ID=float64[1, 1][1001.0] Samples=int16[1, 2][7 -7] KHz=float64[1, 1][nan] Gain=float64[0, 0][])",
      "Channel_ID_Name_Map class=struct shape=[2, 1] value=struct[2, 1]{ID,Name}"
      "(ID=float64[1, 1][1.0] Name=char[1, 3]\"CA1\")(ID=float64[1, 1][2.0] Name=char[1, 4]\"CB_2\")",
      "SF_Lines class=struct shape=[1, 2] value=struct[1, 2]{Time}"
      "(Time=float64[1, 1][10.0])(Time=float64[1, 1][20.0])",
      "Ports_ID_Name_Map class=struct shape=[0, 1] value=struct[0, 1]{ID,Name}",
  };
  EXPECT_EQ(DescribeWithScipy(path), expected);
}

// The ramp is 300000 doubles, about 2.4 MB, so it is written at once, while Small waits for the
// close. Both paths must produce compressed elements.
TEST(MatWrite, FileIsMat5WithEveryVariableCompressed) {
  CTempDir dir;
  std::string path = dir.File("compressed.mat");
  MATFile* file = matOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::vector<double> ramp(300000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i % 1000);
  EXPECT_EQ(Put(file, "Small", Doubles(1, 3, {1, 2, 3})), 0);
  EXPECT_EQ(Put(file, "Large", Doubles(1, ramp.size(), ramp)), 0);
  ASSERT_EQ(matClose(file), 0);

  std::vector<uint8_t> bytes = ReadFileBytes(path);
  ASSERT_GT(bytes.size(), 128u);
  // The MAT 5 header is 128 bytes. It starts with descriptive text and ends with the version
  // 0x0100 at offset 124 and the endian mark "IM" at offset 126, which marks a little-endian file.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 19), "MATLAB 5.0 MAT-file");
  EXPECT_EQ(le::GetU16(bytes.data(), 124), 0x0100);
  EXPECT_EQ(bytes[126], 'I');
  EXPECT_EQ(bytes[127], 'M');
  // Walk the top-level elements: each one is miCOMPRESSED (15).
  size_t position = 128, count = 0;
  // Each top-level element starts with an 8-byte tag holding a u32 type and a u32 byte count, so
  // the next element begins 8 + count bytes later.
  while (position + 8 <= bytes.size()) {
    EXPECT_EQ(le::GetU32(bytes.data(), position), 15u) << "element at " << position;
    position += 8 + le::GetU32(bytes.data(), position + 4);
    ++count;
  }
  // Landing exactly on the file size shows that no stray bytes follow the last element.
  EXPECT_EQ(position, bytes.size());
  EXPECT_EQ(count, 2u);
  // The limit is 2400000 / 10 = 240000 bytes, so the ramp must shrink at least tenfold.
  EXPECT_LT(bytes.size(), ramp.size() * sizeof(double) / 10);  // the ramp compresses well
}

// Arrays above 1 MiB of data go to the file at once; smaller ones wait for
// the close. A name stored twice must end up once, with the last array,
// whichever way each of the two went.
MxArrayPtr Filled(bool large, double value) {
  // With large set, there are 200000 doubles, or 1.6 MB, which is above the 1 MiB threshold.
  // Otherwise there are only 3 doubles, or 24 bytes, which wait for the close.
  mwSize n = large ? 200000 : 3;
  MxArrayPtr array(mxCreateDoubleMatrix(1, n, mxREAL));
  for (mwSize i = 0; i < n; ++i) mxGetPr(array.get())[i] = value;
  return array;
}

// Builds the line the describer prints for a Filled array. Large arrays appear as a summary, so
// for a value of 31 the sum is 31 * 200000 = 6200000.0.
std::string FilledLine(const char* name, bool large, double value) {
  char text[200];
  if (large) {
    std::snprintf(text, sizeof text,
                  "%s class=double shape=[1, 200000] value=float64[1, 200000][n=200000 first=%.1f last=%.1f sum=%.1f]",
                  name, value, value, value * 200000);
  } else {
    std::snprintf(text, sizeof text, "%s class=double shape=[1, 3] value=float64[1, 3][%.1f %.1f %.1f]", name, value,
                  value, value);
  }
  return text;
}

TEST(MatWrite, NameStoredTwiceKeepsTheLastArray) {
  struct SCase {
    bool firstLarge, secondLarge;
  };
  // The four cases cover every pairing of an at-once write and a deferred write for the two copies
  // of x.
  for (SCase c : {SCase{false, false}, SCase{true, true}, SCase{true, false}, SCase{false, true}}) {
    SCOPED_TRACE(testing::Message() << "first large " << c.firstLarge << ", second large " << c.secondLarge);
    CTempDir dir;
    std::string path = dir.File("twice.mat");
    MATFile* file = matOpen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Put(file, "x", Filled(c.firstLarge, 1)), 0);
    // The large "before" is written at once between the two copies of x, so the first copy of x is
    // not simply the last element in the file.
    EXPECT_EQ(Put(file, "before", Filled(true, 5)), 0);
    EXPECT_EQ(Put(file, "y", Filled(false, 7)), 0);
    EXPECT_EQ(Put(file, "x", Filled(c.secondLarge, 2)), 0);
    EXPECT_EQ(Put(file, "y", Filled(false, 8)), 0);
    std::string error;
    EXPECT_EQ(MatCloseReporting(file, error), 0) << error;

    std::vector<std::string> lines = DescribeWithScipy(path);
    // Sorting removes the dependence on write order, which changes with the way each copy went.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {FilledLine("before", true, 5), FilledLine("x", c.secondLarge, 2),
                                         FilledLine("y", false, 8)};
    EXPECT_EQ(lines, expected);
  }
}

// A conversion that writes every channel, then each channel again in a pass
// of its own, into one file: every name ends up once, with its last array,
// the file keeps the usual permissions and no part file stays behind.
TEST(MatWrite, RepeatedPassesLeaveOneVariablePerName) {
  CTempDir dir;
  std::string path = dir.File("passes.mat");
  MATFile* file = matOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Put(file, "CA", Filled(true, 1)), 0);
  EXPECT_EQ(Put(file, "CB", Filled(true, 2)), 0);
  EXPECT_EQ(Put(file, "Map", Filled(false, 0)), 0);
  // After the third pass, the last values are CA = 10 * 3 + 1 = 31, CB = 32 and Map = 3.
  for (double pass = 1; pass <= 3; ++pass) {
    EXPECT_EQ(Put(file, "CA", Filled(true, 10 * pass + 1)), 0);
    EXPECT_EQ(Put(file, "Map", Filled(false, pass)), 0);
    EXPECT_EQ(Put(file, "CB", Filled(true, 10 * pass + 2)), 0);
  }
  std::string error;
  EXPECT_EQ(MatCloseReporting(file, error), 0) << error;

  std::vector<std::string> lines = DescribeWithScipy(path);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{FilledLine("CA", true, 31), FilledLine("CB", true, 32),
                                             FilledLine("Map", false, 3)}));

  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    entries.push_back(entry.path().filename().string());
  }
  // Only the final file remains, so no part file from the repeated large writes stays behind.
  EXPECT_EQ(entries, std::vector<std::string>{"passes.mat"});
  std::string plain = dir.File("plain");
  WriteFileText(plain, "");
  // The plain file is created in the ordinary way, so matching its permissions shows that the MAT
  // file was not left with the restricted permissions of a hidden temporary file.
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::status(plain).permissions());
}

TEST(MatWrite, OpenForWritingFailsWhereNoFileCanBeMade) {
  CTempDir dir;
  struct SCase {
    std::string path, mode, errorPart;
  };
  // The cases are a missing parent directory, whose error names the path; a directory and a
  // device, which are not regular files; an unknown mode; and an empty path.
  const SCase cases[] = {
      {dir.File("missing/out.mat"), "w", "missing/out.mat"},
      {dir.Path(), "w", "not a regular file"},
      {"/dev/full", "w", "not a regular file"},
      {dir.File("out.mat"), "w7.3", "mode"},
      {"", "w", "No MAT file"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.path + " " + c.mode);
    std::string error;
    EXPECT_EQ(MatOpenReporting(c.path.c_str(), c.mode.c_str(), error), nullptr);
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    // The plain matOpen must refuse the same cases and give no file.
    EXPECT_EQ(matOpen(c.path.c_str(), c.mode.c_str()), nullptr);
  }
}

// Variables the format cannot hold are refused one by one: the others are
// written, and the close still reports the file as incomplete.
TEST(MatWrite, RefusedVariablesAreReportedAndTheRestIsKept) {
  // A space in a field name makes it invalid, and twiceFields repeats a field, which the writer
  // must refuse.
  const char* badFields[] = {"Time Stamp"};
  const char* twiceFields[] = {"ID", "ID"};
  const mwSize one[2] = {1, 1};
  struct SCase {
    std::string name;
    MxArrayPtr array;
    std::string errorPart;
  };
  std::vector<SCase> cases;
  // The names refused here are an empty name, one starting with a digit, one starting with an
  // underscore, one containing a space, and one 64 characters long.
  cases.push_back({"", Filled(false, 1), "not a valid variable name"});
  cases.push_back({"1a", Filled(false, 1), "\"1a\" is not a valid variable name"});
  cases.push_back({"_a", Filled(false, 1), "\"_a\" is not a valid variable name"});
  cases.push_back({"SF_Time Stamp", Filled(false, 1), "\"SF_Time Stamp\" is not a valid"});
  cases.push_back({std::string(64, 'C'), Filled(false, 1), "not a valid variable name"});
  cases.push_back({"Missing", nullptr, "no array"});
  cases.push_back(
      {"BadField", MxArrayPtr(mxCreateStructArray(2, one, 1, badFields)), "\"Time Stamp\" is not a valid field name"});
  cases.push_back({"FieldTwice", MxArrayPtr(mxCreateStructArray(2, one, 2, twiceFields)), "occurs twice"});
  // 2.2 GB of int16: over the format's 2 GiB per variable (calloc leaves the
  // pages untouched, so this costs no memory).
  cases.push_back({"Huge", MxArrayPtr(mxCreateNumericMatrix(1, 1100000000, mxINT16_CLASS, mxREAL)), "too large"});

  CTempDir dir;
  std::string path = dir.File("refused.mat");
  MATFile* file = matOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Put(file, "Kept", Filled(false, 3)), 0);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // matPutVariable is called directly because the case must keep ownership of its array, which
    // Put would destroy.
    EXPECT_NE(matPutVariable(file, c.name.c_str(), c.array.get()), 0);
    // MatFileErrorText holds the message of the last refusal, so it is checked right after each
    // put.
    EXPECT_NE(MatFileErrorText(file).find(c.errorPart), std::string::npos) << MatFileErrorText(file);
  }
  std::string error;
  // The close still fails because refusals were recorded, and its error repeats the "too large"
  // refusal. Kept is written all the same.
  EXPECT_NE(MatCloseReporting(file, error), 0);
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  EXPECT_EQ(DescribeWithScipy(path), std::vector<std::string>{FilledLine("Kept", false, 3)});
}

// A fixed seed makes the noise the same on every run. Shifting right by 11 keeps 53 bits, so each
// value is an exact double, and the values hardly compress.
MxArrayPtr Noise(mwSize n) {
  MxArrayPtr array(mxCreateDoubleMatrix(1, n, mxREAL));
  uint64_t state = 12345;
  for (mwSize i = 0; i < n; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    mxGetPr(array.get())[i] = static_cast<double>(state >> 11);
  }
  return array;
}

// matio ignores failed writes; the close must still see them, report the
// file as not written and remove what is on disk.
TEST(MatWrite, WriteFailureIsReportedAtCloseAndTheFileRemoved) {
  struct SCase {
    const char* what;
    rlim_t limit;
    bool large;
  };
  // In the first case a, b (60 doubles, 480 bytes) and c all wait, so the 300-byte limit is first
  // hit at the close. In the second case b's 1.6 MB goes out at once and passes the 100000-byte
  // limit during the put.
  for (SCase c :
       {SCase{"small variables written at close", 300, false}, SCase{"large variable written at once", 100000, true}}) {
    SCOPED_TRACE(c.what);
    CTempDir dir;
    std::string path = dir.File("full.mat");
    std::string error;
    int closed = 0;
    {
      // The limit applies only inside this block, so the checks after it can read and list files
      // without it.
      CFileSizeLimit limit(c.limit);
      MATFile* file = matOpen(path.c_str(), "w");
      ASSERT_NE(file, nullptr);
      // The results are ignored because the failure may surface either at the put or at the close.
      // Only the close's report is required.
      Put(file, "a", Filled(false, 1));
      Put(file, "b", c.large ? Noise(200000) : Noise(60));
      Put(file, "c", Filled(false, 2));
      closed = MatCloseReporting(file, error);
    }
    EXPECT_NE(closed, 0);
    EXPECT_NE(error.find("Could not write the MAT file " + path), std::string::npos) << error;
    // A failed write must leave no partial MAT file under the name.
    EXPECT_FALSE(FileExists(path));
  }
}

// A large variable stored again under its name goes on in a part file: the
// parts are hidden like the file itself while it is written, and a write that
// fails in a part leaves nothing of them and the earlier file of the name as
// it was, without claiming that file was removed.
TEST(MatWrite, PartFilesAreHiddenAndGoWhenTheWriteFails) {
  CTempDir dir;
  const std::string path = dir.File("out.mat");
  // An existing file of the name must survive a failed write with its content unchanged.
  WriteFileText(path, "earlier");
  auto names = [&] {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  std::string error;
  int closed = 0;
  {
    // 200000 doubles of noise hardly compress: the third copy cannot be written.
    CFileSizeLimit limit(2000000);
    MATFile* file = matOpen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Put(file, "big", Noise(200000)), 0);
    EXPECT_EQ(Put(file, "big", Noise(200000)), 0);  // in a part of its own
    const std::vector<std::string> during = names();
    // The three entries are the earlier out.mat and two hidden files whose names start with
    // ".out.mat.": the file being written and its part.
    EXPECT_EQ(during.size(), 3u);
    for (const std::string& name : during) EXPECT_TRUE(name == "out.mat" || name.rfind(".out.mat.", 0) == 0) << name;
    Put(file, "big", Noise(200000));
    Put(file, "more", Noise(200000));
    closed = MatCloseReporting(file, error);
  }
  EXPECT_NE(closed, 0);
  EXPECT_NE(error.find("Could not write the MAT file " + path), std::string::npos) << error;
  // Since the earlier file was never touched, the error must not claim that anything was removed.
  EXPECT_EQ(error.find("removed"), std::string::npos) << error;
  EXPECT_EQ(names(), std::vector<std::string>{"out.mat"});
  EXPECT_EQ(ReadFileText(path), "earlier");
}

// The file takes its name at the close; one dropped before (its owner gone
// in the middle of an export) leaves nothing, and an earlier file of the name
// as it was.
TEST(MatWrite, FileTakesItsNameAtTheCloseOnly) {
  CTempDir dir;
  const std::string path = dir.File("out.mat");
  WriteFileText(path, "earlier");
  auto names = [&] {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      entries.push_back(entry.path().filename().string());
    return entries;
  };
  // The dropped case runs first, so the earlier file must survive it. The closed case then
  // replaces that file.
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "dropped");
    MatFilePtr file(matOpen(path.c_str(), "w"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Put(file.get(), "big", Noise(200000)), 0);  // written at once
    EXPECT_EQ(Put(file.get(), "small", Filled(false, 1)), 0);
    // Before the close, even a variable written at once has not reached the final name.
    EXPECT_EQ(ReadFileText(path), "earlier");
    // The two entries are the earlier out.mat and the hidden file being written.
    EXPECT_EQ(names().size(), 2u);
    if (close) {
      // release() hands ownership to matClose, so the reset that follows has nothing left to
      // destroy.
      EXPECT_EQ(matClose(file.release()), 0);
    }
    file.reset();
    EXPECT_EQ(names(), std::vector<std::string>{"out.mat"});
  }
  std::vector<std::string> lines = DescribeWithScipy(path);
  // The file now holds exactly big and small from the closed pass.
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace

namespace {

// A generated int16 row whose sample i is value(i).
MxArrayPtr GeneratedRow(mwSize n, int16_t (*value)(size_t)) {
  // The callback fills dest with count samples starting at index first. It passes absolute indexes
  // to value, so a row comes out the same however it is split into pieces.
  return MakeGeneratedArray(1, n, mxINT16_CLASS, [value](void* dest, mwSize first, mwSize count) {
    auto* samples = static_cast<int16_t*>(dest);
    for (size_t i = 0; i < count; ++i) samples[i] = value(first + i);
  });
}

}  // namespace

// Big, Gen, GenStruct and After are over 1 MiB and are written at once, in put order. Before,
// Tiny, Label and the last Twice wait and follow them at the close.
TEST(MatWrite, GeneratedArraysGoInPiecesBetweenMatioVariables) {
  CTempDir dir;
  const std::string path = dir.File("generated.mat");
  MATFile* file = matOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Put(file, "Before", MxArrayPtr(mxCreateDoubleScalar(1.5))), 0);
  EXPECT_EQ(Put(file, "Big", Numbers<int16_t>(mxINT16_CLASS, 1, 600000, std::vector<int16_t>(600000, 1))), 0);
  // There are 3000000 / 1000 = 3000 full cycles, each summing 499500 - 500000 = -500, which gives
  // a sum of -1500000. Index 2999999 ends the last cycle at 999 - 500 = 499.
  EXPECT_EQ(Put(file, "Gen", GeneratedRow(3000000, [](size_t i) { return int16_t(int(i % 1000) - 500); })), 0);
  // A channel structure holding generated samples beside NaN and set fields.
  const char* fields[] = {"ID", "Samples", "KHz"};
  const mwSize one[2] = {1, 1};
  MxArrayPtr channel(mxCreateStructArray_730(2, one, 3, fields));
  mxSetField_730(channel.get(), 0, "ID", mxCreateDoubleScalar(5));
  // 2000000 = 285714 * 7 + 2, and each full cycle sums to zero. The two left over are -3 and -2,
  // so the sum is -5 and the last sample is -2.
  mxSetField_730(channel.get(), 0, "Samples",
                 GeneratedRow(2000000, [](size_t i) { return int16_t(int(i % 7) - 3); }).release());
  mxSetField_730(channel.get(), 0, "KHz", mxCreateDoubleScalar(mxGetNaN()));
  EXPECT_EQ(Put(file, "GenStruct", std::move(channel)), 0);
  // matio writes on after our own encoder.
  EXPECT_EQ(Put(file, "After", Numbers<int16_t>(mxINT16_CLASS, 1, 600000, std::vector<int16_t>(600000, 2))), 0);
  // Small generated arrays wait like the others; a name stored twice keeps the last.
  EXPECT_EQ(Put(file, "Twice", GeneratedRow(700000, [](size_t) { return int16_t(9); })), 0);
  // The samples are 4 + 0, 4 + 1 and 4 + 2, so the row is 4 5 6.
  EXPECT_EQ(Put(file, "Tiny", GeneratedRow(3, [](size_t i) { return int16_t(4 + i); })), 0);
  EXPECT_EQ(Put(file, "Label", MxArrayPtr(mxCreateString("CA1\x80"))), 0);
  EXPECT_EQ(Put(file, "Twice", MxArrayPtr(mxCreateDoubleScalar(3))), 0);
  std::string error;
  EXPECT_EQ(MatCloseReporting(file, error), 0) << error;

  EXPECT_EQ(DescribeWithScipy(path),
            (std::vector<std::string>{
                "Big class=int16 shape=[1, 600000] value=int16[1, 600000][n=600000 first=1 last=1 sum=600000]",
                "Gen class=int16 shape=[1, 3000000] value=int16[1, 3000000][n=3000000 first=-500 last=499 "
                "sum=-1500000]",
                "GenStruct class=struct shape=[1, 1] value=struct[1, 1]{ID,Samples,KHz}(ID=float64[1, 1][5.0] "
                "Samples=int16[1, 2000000][n=2000000 first=-3 last=-2 sum=-5] KHz=float64[1, 1][nan])",
                "After class=int16 shape=[1, 600000] value=int16[1, 600000][n=600000 first=2 last=2 sum=1200000]",
                "Before class=double shape=[1, 1] value=float64[1, 1][1.5]",
                "Tiny class=int16 shape=[1, 3] value=int16[1, 3][4 5 6]",
                "Label class=char shape=[1] value=char[1, 4]\"CA1\xE2\x82\xAC\"",
                "Twice class=double shape=[1, 1] value=float64[1, 1][3.0]",
            }));
}

TEST(MatWrite, ViewedArraysAreWrittenFromWhereTheirPiecesLie) {
  // Pieces of one to seven samples, as a series' chunks would hand them out.
  std::vector<int16_t> samples(3000000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(int(i % 9) - 4);
  const auto view = [&samples](mwSize first, mwSize& count) -> const void* {
    // The view returns at most 1 + first % 7 samples, so it answers a request at index 0 with 1
    // sample and at index 5 with up to 6. The writer must keep asking until the whole range is
    // covered.
    count = std::min<mwSize>(count, 1 + first % 7);
    return samples.data() + first;
  };
  CTempDir dir;
  const std::string path = dir.File("viewed.mat");
  MATFile* file = matOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // The 3000000 samples are 333333 full cycles of 9, which sum to zero, plus -4, -3 and -2, which
  // gives a sum of -9 and a last sample of -2. At 6 MB the array is written at once.
  EXPECT_EQ(Put(file, "Large", MakeViewedArray(1, samples.size(), mxINT16_CLASS, view)), 0);
  // Small ones wait for the close as a copy made through the view.
  EXPECT_EQ(Put(file, "Small", MakeViewedArray(1, 1000, mxINT16_CLASS, view)), 0);
  std::string error;
  EXPECT_EQ(MatCloseReporting(file, error), 0) << error;

  EXPECT_EQ(DescribeWithScipy(path),
            (std::vector<std::string>{
                "Large class=int16 shape=[1, 3000000] value=int16[1, 3000000][n=3000000 first=-4 last=-2 sum=-9]",
                "Small class=int16 shape=[1, 1000] value=int16[1, 1000][n=1000 first=-4 last=-4 sum=-4]",
            }));
}
