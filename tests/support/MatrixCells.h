#pragma once

// Reads a binary matrix file (.mtc) by its published layout, independently
// of the program's matrix code: the header's first row and column count,
// then rows of column values followed by the present and marked bit words.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One column: its present cells by absolute row (the file's first row
// added), and the rows whose marked bit is set, in order.
struct SMatrixColumnCells {
  std::map<int64_t, int16_t> cells;
  std::vector<int64_t> marked;
};

struct SMatrixCells {
  uint32_t firstRow = 0;
  int64_t rows = 0;  // rows in the file
  std::vector<SMatrixColumnCells> columns;
};

SMatrixCells ReadMatrixCells(const std::string& path);
