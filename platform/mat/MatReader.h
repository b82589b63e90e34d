#pragma once

// Reads the variables of a MAT file (versions 4, 5 and 7.3) one after the
// other through matio. Each variable's declared sizes, nested arrays
// included, are checked against what the file holds before matio reads it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <matio.h>

#include "platform/mat/Mat4Layout.h"
#include "platform/mat/MatFormat.h"

struct mxArray;

namespace matlayer {

class CMatReader {
 public:
  // Null, with the reason, when the file cannot be opened or is no MAT file.
  static std::unique_ptr<CMatReader> Open(const std::string& path, std::string& error);
  explicit CMatReader(std::string path) : m_path(std::move(path)) {}  // use Open
  ~CMatReader();
  CMatReader(const CMatReader&) = delete;
  CMatReader& operator=(const CMatReader&) = delete;

  // The next variable and its name; null at the end of the file, or when the
  // rest cannot be read (the reason then goes to Errors).
  std::unique_ptr<mxArray> Next(std::string& name);
  // Closes the file; false when any failure was met.
  bool Close();

  const std::vector<std::string>& Errors() const { return m_errors; }

 private:
  std::string m_path;
  mat_t* m_mat = nullptr;
  size_t m_readCount = 0;
  size_t m_expectedCount = 0;  // complete or damaged variables seen in a MAT 5 file; 0 when unknown
  std::vector<MatElement> m_elements;  // the elements of a MAT 5 file, in order, the last maybe cut short
  size_t m_nextElement = 0;            // of m_elements, the one matio reads next
  bool m_listed = false;               // read no further than m_elements or m_mat4 list
  std::optional<SMat4Listing> m_mat4;  // the variables of a MAT 4 file
  bool m_mat73 = false;                // an HDF5 file
  std::string m_mat73Problem;          // why a MAT 7.3 file cannot be read
  std::vector<std::string> m_errors;
};

}  // namespace matlayer
