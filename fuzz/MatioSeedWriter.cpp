/*
 * Writes seed MAT files through the loaded matio library. Open loads matio and creates the file in
 * the chosen layout, each Put writes one variable and frees it, and SFile closes the file when it
 * goes out of scope. A failed variable or write clears SFile::ok, so the writers go on and report
 * false at the end. Cell and Struct take ownership of their members, so only the top-level
 * variable is freed.
 */
#include "fuzz/MatioSeedWriter.h"

#include <cstdint>
#include <vector>

#include "platform/mat/MatioLibrary.h"

namespace matseeds {

namespace {

using matlayer::Matio;

struct SFile {
  mat_t* mat = nullptr;
  matio_compression compression = MAT_COMPRESSION_NONE;
  bool ok = true;
  ~SFile() {
    if (mat) Matio().Close(mat);
  }
};

matvar_t* Doubles(const char* name, const std::vector<double>& values, size_t rows) {
  // Columns are values.size() / rows: 6 values with 2 rows make a 2 x 3 matrix; rows must not be
  // zero.
  size_t dims[2] = {rows, values.size() / rows};
  return Matio().VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, const_cast<double*>(values.data()), 0);
}

matvar_t* Text(const char* name, const std::string& text) {
  // Each byte of text becomes one 16-bit unit of a 1 x n char array.
  std::vector<uint16_t> units(text.begin(), text.end());
  size_t dims[2] = {1, units.size()};
  return Matio().VarCreate(name, MAT_C_CHAR, MAT_T_UINT16, 2, dims, units.data(), 0);
}

// A cell of the given arrays, which it then owns.
matvar_t* Cell(const char* name, std::vector<matvar_t*> cells) {
  size_t dims[2] = {1, cells.size()};
  return Matio().VarCreate(name, MAT_C_CELL, MAT_T_CELL, 2, dims, cells.data(), 0);
}

// A 1 x 1 structure of the given fields, which it then owns.
matvar_t* Struct(const char* name, const std::vector<const char*>& fields, const std::vector<matvar_t*>& values) {
  size_t dims[2] = {1, 1};
  matvar_t* var = Matio().VarCreateStruct(name, 2, dims, const_cast<const char**>(fields.data()),
                                          static_cast<unsigned>(fields.size()));
  // Setting a field returns what it held before, which is freed here.
  for (size_t f = 0; var && f < values.size(); ++f) Matio().VarFree(Matio().VarSetStructFieldByIndex(var, f, 0, values[f]));
  return var;
}

void Put(SFile& file, matvar_t* var) {
  if (!var) {
    file.ok = false;
    return;
  }
  // The variable is freed whether or not the write succeeded.
  if (Matio().VarWrite(file.mat, var, file.compression) != 0) file.ok = false;
  Matio().VarFree(var);
}

bool Open(SFile& file, const std::string& path, ELayout layout) {
  std::string why;
  if (!matlayer::LoadMatio(why)) return false;
  file.mat = Matio().CreateVer(path.c_str(), nullptr, layout == ELayout::eMat73 ? MAT_FT_MAT73 : MAT_FT_MAT5);
  // Only eMat5Compressed uses zlib; eMat73 and eMat5 are written uncompressed.
  file.compression = layout == ELayout::eMat5Compressed ? MAT_COMPRESSION_ZLIB : MAT_COMPRESSION_NONE;
  return file.mat != nullptr;
}

void PutUnknownArrays(SFile& file) {
  Put(file, Struct("Info", {"Notes", "Kind"}, {Cell(nullptr, {Text(nullptr, "a"), Doubles(nullptr, {1, 2}, 1)}),
                                               Text(nullptr, "rec")}));
  Put(file, Cell("Parts", {Struct(nullptr, {"KHz"}, {Doubles(nullptr, {44}, 1)}),
                           Doubles(nullptr, {1, 2, 3, 4, 5, 6}, 2)}));
}

}  // namespace

bool WriteNestedVariables(const std::string& path, ELayout layout) {
  SFile file;
  if (!Open(file, path, layout)) return false;
  Put(file, Doubles("Matrix", {1.5, -2, 3, 4e6, 0, -1}, 2));
  Put(file, Text("Text", "Ch1"));
  PutUnknownArrays(file);
  return file.ok;
}

bool WriteImportVariables(const std::string& path, ELayout layout) {
  SFile file;
  if (!Open(file, path, layout)) return false;
  std::vector<double> samples(100);
  // Values run from -100 to 99, e.g. i = 3 gives 111 - 100 = 11.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = double(int(i * 37 % 200) - 100);
  Put(file, Text("ch_name", "Left"));
  // Matches the 100 samples written under "data".
  Put(file, Doubles("sizes", {100}, 1));
  Put(file, Doubles("samplingrate", {1}, 1));
  Put(file, Doubles("starttime", {0.5}, 1));
  Put(file, Doubles("data", samples, 1));
  PutUnknownArrays(file);
  return file.ok;
}

}  // namespace matseeds
