#pragma once

// Reads chosen variables of a MAT file (versions 4, 5 and 7.3). Each
// variable's name, class and dimensions come first, from its header alone;
// only the variables the caller then asks for are read, each once what it
// declares has been checked against what the file holds. The MAT library
// never reads a variable passed over: in a MAT 7.3 file only the wanted
// variables are opened (and a lone other one, for its class; structures,
// cells and variable-length attributes are never read), the others are
// named by their links alone; matio only passes over the header of a MAT 4
// or 5 one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mat/MxArray.h"

namespace matlayer {

struct SMatVariableInfo {
  std::string name;
  // Char, double, another numeric class, logical, struct, cell, or unknown
  // (sparse, objects, anything else).
  mxClassID classId = mxUNKNOWN_CLASS;
  std::vector<uint64_t> dims;  // as MATLAB gives them, at least two
  uint64_t count = 0;          // elements
  // False for a MAT 7.3 variable the caller does not want: it is named by
  // its link alone (its class unknown, no dimensions), never opened.
  bool described = true;
};

class CMatSelectiveReader {
 public:
  virtual ~CMatSelectiveReader() = default;

  // Null, with the reason, when the file cannot be opened or is no MAT file.
  // wanted: the variables the caller may read. A MAT 7.3 file whose
  // variables lead out of it (a link to another file, or to what is none
  // of the wanted variables, a wanted one's data kept in other files)
  // gives none: Next
  // stops at once, Error() naming the variable.
  static std::unique_ptr<CMatSelectiveReader> Open(const std::string& path, std::string& error,
                                                   const std::vector<std::string>& wanted = {});

  // The next variable; false at the end of the file, or when the rest cannot
  // be read (Error() then says why).
  virtual bool Next(SMatVariableInfo& info) = 0;
  // The variable Next gave last, read whole: char and double arrays only
  // (a complex one's real parts). Null when it cannot be read (Error() says
  // why).
  MxArrayPtr Read() { return Read(nullptr); }
  // The same; the imaginary parts of a complex double array go to imaginary
  // when it is given (null for a real array).
  virtual MxArrayPtr Read(MxArrayPtr* imaginary) = 0;

  // Why reading stopped ("" at the plain end of the file).
  const std::string& Error() const { return m_error; }

  // Told of each variable Next meets as soon as its head is read, before
  // its data are checked against the file (which inflates a compressed
  // MAT 5 variable whole) or read.
  using FHeadSeen = std::function<void(const SMatVariableInfo&)>;
  void SetHeadSeen(FHeadSeen seen) { m_headSeen = std::move(seen); }

 protected:
  void HeadSeen(const SMatVariableInfo& info) const {
    if (m_headSeen) m_headSeen(info);
  }

  std::string m_error;

 private:
  FHeadSeen m_headSeen;
};

// The MAT 7.3 (HDF5) form; matio must be loaded.
std::unique_ptr<CMatSelectiveReader> OpenMat73Selective(const std::string& path, const std::vector<std::string>& wanted,
                                                        std::string& error);

}  // namespace matlayer
