/*
 * Decodes a .mtc file straight from its little-endian bytes into per-column maps of present cells
 * and lists of marked rows.
 */
#include "tests/support/MatrixCells.h"

#include "platform/LeBytes.h"
#include "tests/support/Files.h"

SMatrixCells ReadMatrixCells(const std::string& path) {
  SMatrixCells matrix;
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  if (bytes.size() < 20) return matrix;
  const uint8_t* p = bytes.data();
  // Header: its byte count at offset 0, the column count at 2 and the first row at 16. Fewer than
  // 20 bytes, or n <= 0, gives an empty result.
  const size_t headerBytes = le::GetU16(p, 0);
  const int n = le::GetI16(p, 2);
  if (n <= 0) return matrix;
  matrix.firstRow = le::GetU32(p, 16);
  // A row holds n values, then bitWords present words, then bitWords marked words. For n = 20:
  // bitWords = 2, and rowBytes = 2 * (20 + 4) = 48.
  const int bitWords = (n + 15) / 16;
  const size_t rowBytes = 2 * size_t(n + 2 * bitWords);
  matrix.columns.resize(size_t(n));
  for (size_t at = headerBytes; at + rowBytes <= bytes.size(); at += rowBytes, ++matrix.rows) {
    const int64_t row = int64_t(matrix.firstRow) + matrix.rows;
    for (int c = 0; c < n; ++c) {
      // Column c's bits are bit c % 16 of word c / 16 in each bit block.
      const uint16_t present = le::GetU16(p, at + 2 * size_t(n + c / 16));
      const uint16_t marked = le::GetU16(p, at + 2 * size_t(n + bitWords + c / 16));
      SMatrixColumnCells& column = matrix.columns[size_t(c)];
      if (present >> (c % 16) & 1) column.cells[row] = le::GetI16(p, at + 2 * size_t(c));
      if (marked >> (c % 16) & 1) column.marked.push_back(row);
    }
  }
  return matrix;
}
