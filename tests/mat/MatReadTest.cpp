#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/mat/MatFile.h"
#include "platform/mat/MatioLibrary.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/Files.h"
#include "tests/support/Mat73Edit.h"
#include "tests/support/MatFixtures.h"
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

  // Cut inside the second variable (compressed): the first reads, then an
  // error naming where the second starts.
  std::string cut = dir.File("cut.mat");
  size_t firstEnd = 128 + 8 + (bytes[132] | bytes[133] << 8 | bytes[134] << 16);
  WriteFileBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(firstEnd) + 40));
  std::string error;
  std::vector<SVariable> read = ReadAll(cut, error);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].name, "first");
  EXPECT_NE(error.find("the variable at byte " + std::to_string(firstEnd) + " of " + cut +
                       " is damaged: its compressed data hold no array"),
            std::string::npos)
      << error;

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

// A variable whose arrays, nested ones included, declare more data than the
// file holds for them is refused, by name, before anything is allocated for
// it: each of these small files declares hundreds of megabytes or more.
TEST(MatRead, DeclaredSizesBeyondTheFileAreRefusedBeforeReading) {
  struct SCase {
    const char* file;
    size_t readBefore;  // variables read before the refused one
    const char* where;  // the refused array, before " of <path>"
    const char* why;    // after the path
  } cases[] = {
      {"matfuzz-timeout-9a9fba0f.mat", 0, "", " declares 3585 x 16384 elements"},
      {"matimport-oom-4c31a4cc.mat", 0, "variable \"ch_name\"", " declares 4194306 x 5 elements"},
      {"matimport-timeout-9769ce25.mat", 3, "variable \"starttime\"", " declares 2 x 16777217 elements"},
      // A field of a structure.
      {"matimport-nested-struct-2g.mat", 0, "field \"f\" of variable \"data\"",
       " declares 16384 x 16384 elements, more than the 240 bytes the file holds for it can give"},
      // An element whose tag claims 2 GB of a 216-byte file.
      {"matimport-declared-beyond-file-2g.mat", 0, "variable \"data\"",
       " declares 16384 x 16384 elements, more than the 80 bytes the file holds for it can give"},
      // 268 million doubles, compressed into 285431 bytes that inflate to 294 MB.
      {"matimport-compressed-4g.mat", 0, "variable \"data\"",
       " declares 268000000 x 1 elements, more than the 285431 bytes the file holds for it can give"},
      // Damaged where the reader goes its own way: a name that is no text
      // (passed over so that its bytes become the data's tag, claiming
      // 1.8 GB), and a sparse matrix without its column starts (taken from
      // past its end, claiming 1.6 GB).
      {"matimport-oom-name-type-5ef711e3.mat", 0, "the variable at byte 128",
       " is damaged: its name is missing or of no known type"},
      {"matfuzz-oom-sparse-parts-2eac1eaf.mat", 0, "variable \"Matrix\"", " is damaged: a part is cut short"},
      // A variable of 57 bytes, no multiple of 8, followed at once by a
      // structure of 1 x 1920229709 elements of 2 fields (30 GB of places
      // for them), or of 1 x 35389441 elements of 539 fields (152 GB): the
      // structure is where the reader takes it, not 8 bytes further on.
      {"matfuzz-mat5-30gb.mat", 2, "variable \"Info\"", " is damaged: its name is missing or of no known type"},
      {"matfuzz-mat5-152gb.mat", 2, "variable \"Info\"", " is damaged: its field names are cut short"},
      // A structure whose length of field names has a tag of the long form,
      // which the reader takes for the length (8), and then the length's
      // value and its tag's padding for the names' tag (4 GB of names).
      {"mat_fuzz-oom-struct-fieldname-length-4g.mat", 2, "the variable at byte 304",
       " is damaged: the length of its field names is not held as the reader takes it"},
      // A variable whose tag claims no bytes, followed by a structure of
      // 1 x 1073741825 elements (8 GB of places) the reader takes for it.
      {"matfuzz-mat5-empty-tag-8g.mat", 0, "the variable at byte 128", " is damaged: its tag claims no bytes"},
      // A sparse matrix whose parts are of no number type, which the reader
      // passes over its own way into the doubles after them (one read as a
      // size of 1 GB).
      {"matfuzz-mat5-sparse-part-1g.mat", 0, "variable \"Matrix\"", " is damaged: a part is of no known type"},
      // A sparse matrix whose row indexes are doubles: the reader takes a
      // 32-bit integer for every 4 of their bytes and reads that many doubles,
      // on past them, into a tag that asks for 1.3 GB.
      {"mat_fuzz-oom-sparse-index-type-1g.mat", 0, "variable \"Matrix\"",
       " is damaged: its row indexes or column starts are no 32-bit integers"},
      // A compressed variable whose tag claims 1 byte: the reader inflates on
      // past it, into an array that asks for 805 MB.
      {"mat_fuzz-oom-mat5-compressed-1byte.mat", 0, "the variable at byte 128",
       " is damaged: its compressed data hold no array"},
      // Array flags whose tag claims 59 bytes: the reader takes 8 and then
      // the rest for the dimensions and the name (1 GB, or a name of 4 GB).
      {"matfuzz-oom-flags-1g.mat", 0, "the variable at byte 128", " is damaged: its array flags claim 59 bytes, not 8"},
      {"matfuzz-oom-flags-name-4g.mat", 0, "the variable at byte 128",
       " is damaged: its array flags claim 59 bytes, not 8"},
      // Doubles stored as values of the undefined type 99, which the reader
      // gives as zeros.
      {"matimport-data-unknown-type-imported.mat", 4, "variable \"data\"",
       " is damaged: its values are of no known type (99)"},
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
      if (error.find(std::string(c.where) + (*c.where ? " of " : "") + path + c.why) == std::string::npos) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
      }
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

// Arrays of every kind, nested in structures, cells and objects, as another
// program writes them with and without compression, read whole: a sparse
// matrix of 400 million places holds 2 values and is no declared size to
// refuse.
TEST(MatRead, ArraysOfEveryKindReadWhole) {
  CTempDir dir;
  const std::string plain = dir.File("kinds.mat"), compressed = dir.File("kinds_z.mat");
  const SProgramRun run = RunProgram("/usr/bin/python3", {"-c", R"(
import sys, numpy as np, scipy.io as sio, scipy.sparse as sp
from scipy.io.matlab import MatlabObject
cells = np.empty((1, 7), dtype=object)
cells[0, 0] = sp.csc_matrix(([1.5, -2.0], ([3, 19999], [7, 19998])), shape=(20000, 20000))
cells[0, 1] = 'text'
cells[0, 2] = np.array([[1 + 2j, -3.5j]])
cells[0, 3] = np.array([[True, False, True]])
cells[0, 4] = np.array([[2**40, -7]], dtype=np.int64)
cells[0, 5] = np.zeros((0, 4))
cells[0, 6] = {'deep': {'deeper': np.arange(5.0)}}
records = np.zeros((1, 2), dtype=[('x', 'O'), ('y', 'O')])
records[0, 0] = (np.array([[1.0]]), 'a')
records[0, 1] = (np.array([[2.0, 3.0]]), np.empty((0, 0), dtype=object))
variables = {
    'st': {'a': np.arange(6.0).reshape(2, 3), 'c': cells},
    'records': records,
    'obj': MatlabObject(np.array([[(np.array([[4.0]]),)]], dtype=[('v', 'O')]), 'myclass'),
    'sparse': cells[0, 0],
    'u': np.array(['h\u00e9llo \u20ac']),
    'z': np.zeros((1, 3), dtype=np.complex128),
    'e': np.zeros((0, 5)),
    'b': np.array([[True]]),
}
sio.savemat(sys.argv[1], variables, do_compression=False)
sio.savemat(sys.argv[2], variables, do_compression=True)
)",
                                                          plain, compressed});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& path : {plain, compressed}) {
    SCOPED_TRACE(path);
    std::string error;
    const std::vector<SVariable> read = ReadAll(path, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(read.size(), 8u);
    EXPECT_EQ(read[0].name, "st");
    ASSERT_TRUE(mxIsStruct(read[0].array.get()));
    EXPECT_EQ(DoublesOf(mxGetField(read[0].array.get(), 0, "a")), (std::vector<double>{0, 3, 1, 4, 2, 5}));
    EXPECT_EQ(read[7].name, "b");
    EXPECT_EQ(mxGetScalar(read[7].array.get()), 1.0);
  }
}

// Arrays nested in others are held to the same bytes as the top ones, and
// nesting itself is bounded: another program's files, edited.
TEST(MatRead, NestedArraysDeclaringMoreThanTheFileHoldsAreRefused) {
  CTempDir dir;
  const std::string cell = dir.File("cell.mat"), deep = dir.File("deep.mat"), packed = dir.File("packed.mat");
  const SProgramRun made = RunProgram("/usr/bin/python3", {"-c", R"(
import sys, struct, zlib, numpy as np, scipy.io as sio
# A cell of 1 x 2 in a field, made to claim 65536 x 65536 elements.
sio.savemat(sys.argv[1], {'s': {'c': np.array([1.0, 'x'], dtype=object)}})
b = bytearray(open(sys.argv[1], 'rb').read())
i = b.find(struct.pack('<8I', 6, 8, 1, 0, 5, 8, 1, 2))
b[i + 24:i + 32] = struct.pack('<2I', 65536, 65536)
open(sys.argv[1], 'wb').write(b)
print(struct.unpack('<I', b[132:136])[0])
# 120 structures, each the field of the one before.
d = {'v': 1.0}
for level in range(120):
    d = {'n': d}
sio.savemat(sys.argv[2], {'d': d})
# A compressed field of 2 x 2 doubles made to claim 16384 x 16384.
sio.savemat(sys.argv[3], {'s': {'x': np.zeros((2, 2))}}, do_compression=True)
b = open(sys.argv[3], 'rb').read()
raw = bytearray(zlib.decompress(b[136:]))
i = raw.find(struct.pack('<8I', 6, 8, 6, 0, 5, 8, 2, 2))
raw[i + 24:i + 32] = struct.pack('<2I', 16384, 16384)
z = zlib.compress(bytes(raw))
open(sys.argv[3], 'wb').write(b[:128] + struct.pack('<2I', 15, len(z)) + z)
print(len(z))
)",
                                                           cell, deep, packed});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const size_t split = made.out.find('\n');
  const std::string cellHeld = made.out.substr(0, split);
  const std::string packedHeld = made.out.substr(split + 1, made.out.size() - split - 2);
  const std::pair<std::string, std::string> cases[] = {
      {cell, "field \"c\" of variable \"s\" of " + cell + " declares 65536 x 65536 elements, more than the " +
                 cellHeld + " bytes the file holds for it can give"},
      {deep, "variable \"d\" of " + deep + " is damaged: its arrays are nested more than 100 deep"},
      {packed, "field \"x\" of variable \"s\" of " + packed + " declares 16384 x 16384 elements, more than the " +
                   packedHeld + " bytes the file holds for it can give"},
  };
  for (const auto& c : cases) {
    const std::string& path = c.first;
    const std::string& message = c.second;
    SCOPED_TRACE(path);
    const int result = RunWithAddressSpaceLimit(64u << 20, [&] {
      std::string error;
      const std::vector<SVariable> read = ReadAll(path, error);
      if (!read.empty()) return 2;
      if (error != message) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
      }
      return ::testing::Test::HasFailure() ? 4 : 0;
    });
    EXPECT_EQ(result, 0);
  }
}

// A variable whose data claim fewer bytes than its elements take (28 for
// 4 doubles, no multiple of 8) is damaged: the file holds bytes enough.
TEST(MatRead, DataShorterThanTheirElementsAreNamedAsSuch) {
  CTempDir dir;
  const std::string path = dir.File("short.mat");
  const SProgramRun made = RunProgram("/usr/bin/python3", {"-c", R"(
import sys, struct, numpy as np, scipy.io as sio
sio.savemat(sys.argv[1], {'abcde': np.arange(4.0).reshape(1, 4)})
b = bytearray(open(sys.argv[1], 'rb').read())
i = b.find(struct.pack('<2I', 9, 32))
b[i + 4:i + 8] = struct.pack('<I', 28)
open(sys.argv[1], 'wb').write(b)
)",
                                                           path});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::string error;
  EXPECT_TRUE(ReadAll(path, error).empty());
  EXPECT_EQ(error, "variable \"abcde\" of " + path +
                       " is damaged: its data claim 28 bytes, fewer than the 32 its 1 x 4 elements take");
}

namespace {

// A file of one variable written by matio: a 3 x 2 matrix, or a structure
// holding it in a field and a cell of two such matrices.
void WriteWithMatio(const std::string& path, mat_ft version, matio_compression compression, bool nested) {
  std::string why;
  ASSERT_NE(matlayer::LoadMatio(why), nullptr) << why;
  const matlayer::SMatio& m = matlayer::Matio();
  mat_t* file = m.CreateVer(path.c_str(), nullptr, version);
  ASSERT_NE(file, nullptr);
  double values[6] = {1, 2, 3, 4, 5, 6};
  size_t dims[2] = {3, 2};
  auto matrix = [&](const char* name) { return m.VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, values, 0); };
  matvar_t* var = matrix("x");
  if (nested) {
    size_t one[2] = {1, 1}, two[2] = {1, 2};
    const char* fields[] = {"m", "c"};
    matvar_t* cells[2] = {matrix(nullptr), matrix(nullptr)};
    m.VarFree(var);
    var = m.VarCreateStruct("s", 2, one, fields, 2);
    m.VarSetStructFieldByIndex(var, 0, 0, matrix(nullptr));
    m.VarSetStructFieldByIndex(var, 1, 0, m.VarCreate(nullptr, MAT_C_CELL, MAT_T_CELL, 2, two, cells, 0));
  }
  EXPECT_EQ(m.VarWrite(file, var, compression), 0);
  m.VarFree(var);
  m.Close(file);
}

// The bytes with every 16-byte run `from` replaced by `to`.
std::vector<uint8_t> Replaced(std::vector<uint8_t> bytes, const std::vector<uint8_t>& from,
                              const std::vector<uint8_t>& to) {
  for (auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); at != bytes.end();
       at = std::search(at + 1, bytes.end(), from.begin(), from.end())) {
    std::copy(to.begin(), to.end(), at);
  }
  return bytes;
}

std::vector<uint8_t> U64s(std::initializer_list<uint64_t> values) {
  std::vector<uint8_t> bytes;
  for (uint64_t v : values)
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return bytes;
}

std::vector<uint8_t> Mat4Variable(int32_t rows, int32_t columns, uint32_t nameBytes, const std::string& name,
                                  size_t dataBytes, uint32_t type = 0) {
  std::vector<uint8_t> bytes;
  for (uint32_t v : {type, uint32_t(rows), uint32_t(columns), 0u, nameBytes})
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  bytes.resize(bytes.size() + dataBytes, 0);
  return bytes;
}

// A MAT 4 sparse matrix of doubles: one row (row, column, value) per value,
// then the row (rows, columns, 0) that gives its size.
std::vector<uint8_t> Mat4Sparse(const std::string& name, const std::vector<std::vector<double>>& rows) {
  std::vector<double> columnwise;
  for (size_t c = 0; c < 3; ++c)
    for (const std::vector<double>& row : rows) columnwise.push_back(row[c]);
  std::vector<uint8_t> bytes = Mat4Variable(int32_t(rows.size()), 3, uint32_t(name.size() + 1), name, 0, 2);
  for (double v : columnwise) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  return bytes;
}

}  // namespace

// MAT 4 and MAT 7.3 files hold their variables their own way; another
// program's and matio's files (MAT 5 with nested arrays too) read whole, and
// the same files made to declare gigabytes are refused before anything is
// allocated for them.
TEST(MatRead, Mat4AndMat73FilesAreHeldToWhatTheyHold) {
  CTempDir dir;
  const std::string v4 = dir.File("v4.mat"), v73 = dir.File("v73.mat"), nested = dir.File("nested73.mat");
  const std::string nested5 = dir.File("nested5.mat"), packed5 = dir.File("packed5.mat");
  // A sparse matrix of 100000 columns holding 2 values: its column starts
  // take 400 kB, which its 70 bytes do not declare but any file may take.
  ASSERT_EQ(SaveMatWithScipy(v4,
                             "{'a': np.array([[1.0, 2.0]]), 't': np.array(['hi']), 'sp': "
                             "__import__('scipy.sparse', fromlist=['x']).csc_matrix(([5.0, 7.0], ([0, 1], [0, "
                             "99999])), shape=(2, 100000))}, format='4'"),
            "");
  WriteWithMatio(v73, MAT_FT_MAT73, MAT_COMPRESSION_NONE, false);
  WriteWithMatio(nested, MAT_FT_MAT73, MAT_COMPRESSION_NONE, true);
  WriteWithMatio(nested5, MAT_FT_MAT5, MAT_COMPRESSION_NONE, true);
  WriteWithMatio(packed5, MAT_FT_MAT5, MAT_COMPRESSION_ZLIB, true);
  for (const std::string& path : {v4, v73, nested, nested5, packed5}) {
    SCOPED_TRACE(path);
    std::string error;
    const std::vector<SVariable> read = ReadAll(path, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(read.size(), path == v4 ? 3u : 1u);
    if (path == v4) {
      EXPECT_EQ(mxGetN(read[2].array.get()), 100000u);
    }
    const mxArray* matrix = path == v4 || path == v73 ? read[0].array.get() : mxGetField(read[0].array.get(), 0, "m");
    const std::vector<double> expected = path == v4 ? std::vector<double>{1, 2} : std::vector<double>{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(DoublesOf(matrix), expected);
  }

  // MAT 4: the first variable's name claims 2 GB (read when the file is
  // opened), or the second variable's data 2 GB.
  const std::string name4 = dir.File("name4.mat"), data4 = dir.File("data4.mat");
  WriteFileBytes(name4, Mat4Variable(1, 1, 0x7FFFFFF0u, "a", 8));
  std::vector<uint8_t> two = Mat4Variable(1, 2, 2, "a", 16);
  const std::vector<uint8_t> bomb = Mat4Variable(16384, 16384, 2, "b", 16);
  two.insert(two.end(), bomb.begin(), bomb.end());
  WriteFileBytes(data4, two);
  // MAT 4 sparse: stored in no columns at all, the reader taking a row index
  // for each of its 721 million rows (2.9 GB); or, after a variable that
  // reads, a last row that gives 500 million columns (2 GB of column starts).
  const std::string noColumns4 = ReproFixturePath("mat_fuzz-oom-mat4-sparse-2.9g.mat");
  const std::string wide4 = dir.File("wide4.mat");
  std::vector<uint8_t> wide = Mat4Variable(1, 2, 2, "a", 16);
  const std::vector<uint8_t> sparse = Mat4Sparse("s", {{1, 1, 5.0}, {3, 5e8, 0}});
  wide.insert(wide.end(), sparse.begin(), sparse.end());
  WriteFileBytes(wide4, wide);
  // MAT 7.3: the matrices' dimensions (kept last to first) made 16384 x 16384,
  // alone, and in a field of a structure and the elements of a cell beside it.
  const std::string data73 = dir.File("data73.mat"), field73 = dir.File("field73.mat");
  WriteFileBytes(data73, Replaced(ReadFileBytes(v73), U64s({2, 3}), U64s({16384, 16384})));
  WriteFileBytes(field73, Replaced(ReadFileBytes(nested), U64s({2, 3}), U64s({16384, 16384})));
  // A type word stored big-endian that says little-endian: the rest is read
  // little-endian, a name of 436 MB.
  const std::string order4 = ReproFixturePath("matfuzz-oom-mat4-order-8616863c.mat");
  struct SCase {
    std::string path;
    size_t readBefore;
    std::string error;
  } cases[] = {
      {order4, 0,
       "The file " + order4 + " is not a MAT file (the variable at byte 0 of " + order4 +
           " declares 1 x 0 elements and a name of 436207616 bytes, more than the 102 bytes the file holds for it)"},
      {name4, 0,
       "The file " + name4 + " is not a MAT file (the variable at byte 0 of " + name4 +
           " declares 1 x 1 elements and a name of 2147483632 bytes, more than the 10 bytes the file holds for it)"},
      {data4, 1,
       "the variable at byte 38 of " + data4 +
           " declares 16384 x 16384 elements and a name of 2 bytes, more than the 18 bytes the file holds for it"},
      {noColumns4, 0,
       "The file " + noColumns4 + " is not a MAT file (the variable at byte 0 of " + noColumns4 +
           " is damaged: a sparse matrix is stored in 3 or 4 columns, not 0)"},
      {wide4, 1,
       "the variable at byte 38 of " + wide4 +
           " declares a sparse matrix of 500000000 columns, more than the 70 bytes the file holds for it can give"},
      {data73, 0,
       "variable \"x\" of " + data73 +
           " declares 16384 x 16384 elements, more than the 48 bytes the file holds for it can give"},
      // The cell's elements come first, by the fields' names.
      {field73, 0,
       "element 1 of field \"c\" of variable \"s\" of " + field73 +
           " declares 16384 x 16384 elements, more than the 48 bytes the file holds for it can give"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.path);
    const int result = RunWithAddressSpaceLimit(64u << 20, [&] {
      std::string error;
      std::vector<SVariable> read;
      if (MATFile* file = MatOpenReporting(c.path.c_str(), "r", error)) {
        const char* name = nullptr;
        while (mxArray* array = matGetNextVariable(file, &name)) read.push_back({name, MxArrayPtr(array)});
        error = MatFileErrorText(file);
        matClose(file);
      }
      if (read.size() != c.readBefore) return 2;
      if (error != c.error) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
      }
      return 0;
    });
    EXPECT_EQ(result, 0);
  }
}

// MAT 7.3 arrays that lead out of the file, at the top or in a structure,
// are refused by name before any variable is read: a link to another file
// (or a soft link through one), data stored in another file, a virtual
// dataset.
TEST(MatRead, Mat73ArraysLeadingOutOfTheFileAreRefused) {
  using EKind = SMat73Edit::EKind;
  CTempDir dir;
  const std::string other = dir.File("other.mat"), v73 = dir.File("v73.mat"), nested = dir.File("nested73.mat");
  WriteWithMatio(other, MAT_FT_MAT73, MAT_COMPRESSION_NONE, false);
  WriteWithMatio(v73, MAT_FT_MAT73, MAT_COMPRESSION_NONE, false);
  WriteWithMatio(nested, MAT_FT_MAT73, MAT_COMPRESSION_NONE, true);
  ASSERT_EQ(EditMat73(v73, {{EKind::eVirtual, "x", "/x", other}}), "");
  ASSERT_EQ(EditMat73(nested, {{EKind::eExternalLink, "s/m", "/x", other}}), "");
  const std::string chained = dir.File("chained73.mat");
  WriteWithMatio(chained, MAT_FT_MAT73, MAT_COMPRESSION_NONE, true);
  ASSERT_EQ(EditMat73(chained, {{EKind::eExternalLink, "s/m", "/x", other}, {EKind::eSoftLink, "a", "/s/m", ""}}), "");
  const std::string passwd = ReproFixturePath("h73_external_storage_passwd.mat");
  const std::pair<std::string, std::string> cases[] = {
      {passwd, "variable \"data\" of " + passwd + " keeps its data in the file /etc/passwd"},
      {v73, "variable \"x\" of " + v73 + " takes its data from other datasets (it is a virtual dataset)"},
      {nested, "field \"m\" of variable \"s\" of " + nested + " is a link to \"/x\" in the file " + other},
      {chained, "variable \"a\" of " + chained + " is a link to \"/s/m\", which goes through another link"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_TRUE(ReadAll(path, error).empty());
    EXPECT_EQ(error, message);
  }
}

// A damaged MAT 7.3 file read on a thread of its own, as the import reads:
// the errors HDF5 keeps for that thread do not outlive it (the sanitized
// run's leak check sees them).
TEST(MatRead, DamagedMat73FileReadOnAThreadLeavesNothingBehind) {
  const std::string path = ReproFixturePath("matimport-hdf5-errors-11f57595.mat");
  std::string error;
  size_t read = 0;
  std::thread reader([&] {
    MATFile* file = MatOpenReporting(path.c_str(), "r", error);
    if (!file) return;
    while (mxArray* array = matGetNextVariable(file, nullptr)) {
      mxDestroyArray(array);
      ++read;
    }
    error = MatFileErrorText(file);
    matClose(file);
  });
  reader.join();
  EXPECT_EQ(read, 0u);
  EXPECT_NE(error.find("Variable 1 of " + path + " cannot be read"), std::string::npos) << error;
}
