#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mat/MatFile.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

struct SVariable {
  std::string name;
  MxArrayPtr array;
};

// Every variable of the file, in order, with the error text after the last.
std::vector<SVariable> ReadAll(const std::string& path, std::string& error) {
  std::vector<SVariable> variables;
  MATFile* file = matOpen(path.c_str(), "r");
  EXPECT_NE(file, nullptr) << path;
  if (!file) return variables;
  const char* name = nullptr;
  while (mxArray* array = matGetNextVariable(file, &name)) variables.push_back({name, MxArrayPtr(array)});
  EXPECT_EQ(name, nullptr);
  error = MatFileErrorText(file);
  matClose(file);
  return variables;
}

std::vector<double> DoublesOf(const mxArray* array) {
  const double* p = mxGetPr(array);
  return p ? std::vector<double>(p, p + mxGetNumberOfElements(array)) : std::vector<double>{};
}

std::string TextOf(const mxArray* array) {
  char* text = mxArrayToString(array);
  std::string result = text ? text : "<none>";
  mxFree(text);
  return result;
}

TEST(MatRead, OwnFileReadsBackThroughTheLayer) {
  CTempDir dir;
  std::string path = dir.File("round.mat");
  MATFile* out = matOpen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  MxArrayPtr matrix(mxCreateDoubleMatrix(2, 3, mxREAL));
  for (int i = 0; i < 6; ++i) mxGetPr(matrix.get())[i] = i + 0.5;
  matPutVariable(out, "Matrix", matrix.get());
  const mwSize dims[2] = {1, 3};
  MxArrayPtr positions(mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL));
  const int32_t values[3] = {-5, 0, 2000000000};
  std::memcpy(mxGetData(positions.get()), values, sizeof values);
  matPutVariable(out, "Positions", positions.get());
  matPutVariable(out, "Name", MxArrayPtr(mxCreateString("Ch\x80 1")).get());
  const char* fields[] = {"ID", "KHz", "Unset"};
  const mwSize two[2] = {2, 1};
  MxArrayPtr channels(mxCreateStructArray(2, two, 3, fields));
  mxSetField(channels.get(), 0, "ID", mxCreateDoubleScalar(1001));
  mxSetField(channels.get(), 0, "KHz", mxCreateDoubleScalar(mxGetNaN()));
  mxSetField(channels.get(), 1, "ID", mxCreateDoubleScalar(1002));
  matPutVariable(out, "Channels", channels.get());
  const mwSize empty[2] = {1, 0};
  matPutVariable(out, "Empty", MxArrayPtr(mxCreateNumericArray(2, empty, mxINT16_CLASS, mxREAL)).get());
  ASSERT_EQ(matClose(out), 0);

  std::string error;
  std::vector<SVariable> read = ReadAll(path, error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(read.size(), 5u);

  EXPECT_EQ(read[0].name, "Matrix");
  EXPECT_TRUE(mxIsDouble(read[0].array.get()));
  EXPECT_EQ(mxGetM(read[0].array.get()), 2u);
  EXPECT_EQ(mxGetN(read[0].array.get()), 3u);
  EXPECT_EQ(DoublesOf(read[0].array.get()), (std::vector<double>{0.5, 1.5, 2.5, 3.5, 4.5, 5.5}));

  EXPECT_EQ(read[1].name, "Positions");
  EXPECT_EQ(mxGetClassID(read[1].array.get()), mxINT32_CLASS);
  EXPECT_EQ(std::memcmp(mxGetData(read[1].array.get()), values, sizeof values), 0);

  EXPECT_EQ(read[2].name, "Name");
  EXPECT_TRUE(mxIsChar(read[2].array.get()));
  EXPECT_EQ(mxGetChars(read[2].array.get())[2], 0x20AC);
  EXPECT_EQ(TextOf(read[2].array.get()), "Ch\x80 1");

  const mxArray* s = read[3].array.get();
  EXPECT_EQ(read[3].name, "Channels");
  ASSERT_TRUE(mxIsStruct(s));
  EXPECT_EQ(mxGetM(s), 2u);
  ASSERT_EQ(mxGetNumberOfFields(s), 3);
  EXPECT_STREQ(mxGetFieldNameByNumber(s, 2), "Unset");
  EXPECT_EQ(mxGetScalar(mxGetField(s, 0, "ID")), 1001);
  EXPECT_TRUE(std::isnan(mxGetScalar(mxGetField(s, 0, "KHz"))));
  EXPECT_EQ(mxGetScalar(mxGetField(s, 1, "ID")), 1002);
  EXPECT_TRUE(mxIsEmpty(mxGetField(s, 1, "Unset")));

  EXPECT_EQ(read[4].name, "Empty");
  EXPECT_TRUE(mxIsEmpty(read[4].array.get()));
  EXPECT_EQ(mxGetN(read[4].array.get()), 0u);
}

// The import's layout as another program writes it: names as a char matrix,
// one row per channel, read in column order.
TEST(MatRead, FileWrittenByScipyReadsAsTheImportExpects) {
  CTempDir dir;
  std::string path = dir.File("other.mat");
  SProgramRun run = RunProgram("/usr/bin/python3", {"-c", R"(
import sys, numpy as np, scipy.io as sio
sio.savemat(sys.argv[1], {
    'ch_name': np.array(['ab\u00e9', 'cde']),
    'sizes': np.array([[3.0, 2.0]]),
    'data': np.array([[1.0, 2.0, 3.0, -4.0, 5.0]]),
    'cells': np.array([1.0, 'x'], dtype=object),
    'nothing': np.zeros((0, 3)),
    'small': np.array([[7, 8]], dtype=np.int8),
}, do_compression=True)
)",
                                                    path});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::string error;
  std::vector<SVariable> read = ReadAll(path, error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(read.size(), 6u);

  const mxArray* names = read[0].array.get();
  EXPECT_EQ(read[0].name, "ch_name");
  ASSERT_TRUE(mxIsChar(names));
  ASSERT_EQ(mxGetM(names), 2u);
  ASSERT_EQ(mxGetN(names), 3u);
  const mxChar* chars = mxGetChars(names);
  std::vector<mxChar> expected = {'a', 'c', 'b', 'd', 0xE9, 'e'};
  EXPECT_EQ(std::vector<mxChar>(chars, chars + 6), expected);
  EXPECT_FALSE(mxIsDouble(names));
  EXPECT_EQ(mxGetPr(names), nullptr);

  EXPECT_EQ(read[1].name, "sizes");
  EXPECT_EQ(DoublesOf(read[1].array.get()), (std::vector<double>{3, 2}));
  EXPECT_EQ(read[2].name, "data");
  EXPECT_EQ(DoublesOf(read[2].array.get()), (std::vector<double>{1, 2, 3, -4, 5}));

  EXPECT_EQ(read[3].name, "cells");
  EXPECT_FALSE(mxIsChar(read[3].array.get()));
  EXPECT_FALSE(mxIsDouble(read[3].array.get()));
  EXPECT_EQ(mxGetClassID(read[3].array.get()), mxCELL_CLASS);

  EXPECT_EQ(read[4].name, "nothing");
  EXPECT_TRUE(mxIsEmpty(read[4].array.get()));
  EXPECT_TRUE(mxIsDouble(read[4].array.get()));

  EXPECT_EQ(read[5].name, "small");
  EXPECT_EQ(mxGetClassID(read[5].array.get()), mxINT8_CLASS);
  EXPECT_EQ(mxGetScalar(read[5].array.get()), 7);
}

TEST(MatRead, DamagedOrForeignFilesAreReported) {
  CTempDir dir;
  std::string path = dir.File("whole.mat");
  MATFile* out = matOpen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  for (const char* name : {"first", "second", "third"}) {
    MxArrayPtr array(mxCreateDoubleMatrix(1, 500, mxREAL));
    for (int i = 0; i < 500; ++i) mxGetPr(array.get())[i] = std::sin(i);
    matPutVariable(out, name, array.get());
  }
  ASSERT_EQ(matClose(out), 0);
  std::vector<uint8_t> bytes = ReadFileBytes(path);

  // Cut inside the second variable: the first reads, then an error.
  std::string cut = dir.File("cut.mat");
  size_t firstEnd = 128 + 8 + (bytes[132] | bytes[133] << 8 | bytes[134] << 16);
  WriteFileBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(firstEnd) + 40));
  std::string error;
  std::vector<SVariable> read = ReadAll(cut, error);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].name, "first");
  EXPECT_NE(error.find("Variable 2 of " + cut + " cannot be read"), std::string::npos) << error;

  // Not a MAT file, no file at all, a wrong mode.
  std::string text = dir.File("text.mat");
  WriteFileText(text, "hello, this is not a MAT file at all\n");
  for (const std::string& bad : {text, dir.File("none.mat")}) {
    std::string openError;
    EXPECT_EQ(MatOpenReporting(bad.c_str(), "r", openError), nullptr);
    EXPECT_NE(openError.find(bad), std::string::npos) << openError;
  }
  EXPECT_EQ(matOpen(path.c_str(), "u"), nullptr);

  // A file open for reading takes no variables; one open for writing gives none.
  MATFile* reading = matOpen(path.c_str(), "r");
  ASSERT_NE(reading, nullptr);
  MxArrayPtr scalar(mxCreateDoubleScalar(1));
  EXPECT_NE(matPutVariable(reading, "x", scalar.get()), 0);
  matClose(reading);
  MATFile* writing = matOpen(dir.File("w.mat").c_str(), "w");
  ASSERT_NE(writing, nullptr);
  EXPECT_EQ(matGetNextVariable(writing, nullptr), nullptr);
  EXPECT_EQ(matClose(writing), 0);
}

}  // namespace

// A variable that declares more elements than its bytes in the file can give
// is refused, by name, before anything is allocated for it: each of these
// small files declares hundreds of megabytes.
TEST(MatRead, DeclaredSizesBeyondTheFileAreRefusedBeforeReading) {
  struct SCase {
    const char* file;
    size_t readBefore;    // variables read before the refused one
    const char* refused;  // the refused variable as the message names it
  } cases[] = {
      {"matfuzz-timeout-9a9fba0f.mat", 0, "declares 3585 x 16384 elements"},
      {"matimport-oom-4c31a4cc.mat", 0, "variable \"ch_name\""},
      {"matimport-timeout-9769ce25.mat", 3, "variable \"starttime\""},
  };
  // matio is loaded before the limit, so only reading counts.
  MATFile* warmUp = matOpen(ReproFixturePath(cases[1].file).c_str(), "r");
  ASSERT_NE(warmUp, nullptr);
  matClose(warmUp);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = ReproFixturePath(c.file);
    const int result = RunWithAddressSpaceLimit(64u << 20, [&] {
      std::string error;
      const std::vector<SVariable> read = ReadAll(path, error);
      if (read.size() != c.readBefore) return 2;
      if (error.find(c.refused) == std::string::npos || error.find(path) == std::string::npos) return 3;
      return ::testing::Test::HasFailure() ? 4 : 0;
    });
    EXPECT_EQ(result, 0);
  }

  // A compressed variable of many equal values is no such case.
  CTempDir dir;
  const std::string zeros = dir.File("zeros.mat");
  SProgramRun run = RunProgram("/usr/bin/python3", {"-c", R"(
import sys, numpy as np, scipy.io as sio
sio.savemat(sys.argv[1], {'data': np.zeros((1, 2000000)), 'bytes': np.zeros((1, 2000000), dtype=np.uint8)},
            do_compression=True)
)",
                                                    zeros});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string error;
  const std::vector<SVariable> read = ReadAll(zeros, error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(mxGetNumberOfElements(read[0].array.get()), 2000000u);
  EXPECT_EQ(mxGetNumberOfElements(read[1].array.get()), 2000000u);
}
