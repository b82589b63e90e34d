#pragma once

// Our arrays to and from matio's variables, and matio's messages.

#include <memory>
#include <string>

#include <matio.h>

#include "platform/mat/MxArrayImpl.h"

namespace matlayer {

struct MatvarDeleter {
  void operator()(matvar_t* var) const { Mat_VarFree(var); }
};
using MatvarPtr = std::unique_ptr<matvar_t, MatvarDeleter>;

// A matio variable that points into the array's data (no copy): it must not
// outlive the array. Null when matio cannot make it.
MatvarPtr ToMatvar(const mxArray& array, const char* name);

// A copy of a variable read by matio. Null, with the reason, when it cannot
// be held (damaged data); cells, objects and sparse arrays come back as an
// array of their class or mxUNKNOWN_CLASS with their dimensions and no contents.
std::unique_ptr<mxArray> FromMatvar(const matvar_t& var, std::string& error);

// Collects the errors and warnings matio logs on this thread while it lives
// (matio's messages otherwise go nowhere).
class CMatioMessages {
 public:
  CMatioMessages();
  ~CMatioMessages();
  CMatioMessages(const CMatioMessages&) = delete;
  CMatioMessages& operator=(const CMatioMessages&) = delete;

  // The messages so far, joined by "; " ("" when none).
  const std::string& Text() const { return m_text; }
  void Add(const char* message);

 private:
  std::string m_text;
  CMatioMessages* m_outer;
};

}  // namespace matlayer
