#pragma once

#include <string>

#include "common/StatusCodes.h"

// The status code of a pipeline stage: the first failure of a run is kept
// until it is cleared.
class CErrorSupport {
 public:
  virtual ~CErrorSupport() = default;

  // Stores code when no code is stored; returns the stored code.
  int SetError(int code);
  void ClearError() { m_nStatus = eOK; }
  int GetError() const { return m_nStatus; }
  // Writes the text of the stored code into buffer (at most length - 1
  // characters and a terminator) and returns the code. A null buffer or a
  // length of 0 writes nothing.
  int GetErrorText(char* buffer, unsigned char length) const;

 protected:
  // Records code as SetError does and returns code itself.
  int Fail(int code) {
    SetError(code);
    return code;
  }

  int m_nStatus = eOK;
};

// Text shown for a stage's status code.
std::string GetFilterErrorText(int code);
