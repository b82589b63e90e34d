#pragma once

// Our arrays to and from matio's variables, and matio's messages. matio must
// be loaded (LoadMatio) before any of these is used.

#include <memory>
#include <string>

#include "platform/mat/Mat4Layout.h"
#include "platform/mat/MatioLibrary.h"
#include "platform/mat/MxArrayImpl.h"

namespace matlayer {

struct MatvarDeleter {
  void operator()(matvar_t* var) const { Matio().VarFree(var); }
};
using MatvarPtr = std::unique_ptr<matvar_t, MatvarDeleter>;

// A matio variable that points into the array's data (no copy): it must not
// outlive the array. Null when matio cannot make it.
MatvarPtr ToMatvar(const mxArray& array, const char* name);

// A copy of a variable read by matio. Null, with the reason, when it cannot
// be held (damaged data); cells, objects and sparse arrays come back as an
// array of their class or mxUNKNOWN_CLASS with their dimensions and no contents.
std::unique_ptr<mxArray> FromMatvar(const matvar_t& var, std::string& error);

// Values stored in a file as the MAT data type `type` (at least as many as
// the array holds) into the numeric array, converted to its class; false
// for a type that holds no numbers.
bool ConvertStoredNumbers(mxArray& array, const void* source, uint32_t type);
// Characters stored as `type` (bytes of them: 8, 16 or 32-bit units, or
// UTF-8) into the char array; false for a type that holds no text or too
// few units.
bool ConvertStoredChars(mxArray& array, const void* source, size_t bytes, uint32_t type);

// The same, taking the data of a real double array as they are (matio's
// variable then holds none): the samples are not held twice.
std::unique_ptr<mxArray> TakeFromMatvar(matvar_t& var, std::string& error);
// The imaginary parts of a complex numeric array, taken the same way, as a
// real array of its class; null for a real array, or with error set when
// they cannot be held.
std::unique_ptr<mxArray> TakeImaginaryFromMatvar(matvar_t& var, std::string& error);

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
  // text, followed by the messages in brackets when there are any.
  std::string Detailed(std::string text) const;
  void Add(const char* message);

 private:
  std::string m_text;
  CMatioMessages* m_outer;
};

// matio's log function (set when the library is loaded): hands errors and
// warnings to the innermost CMatioMessages of the calling thread.
void CollectMatioMessage(int level, char* message);

// What every MAT reader checks before it reads: the file opens and matio
// loads; false with error set otherwise.
bool CanReadMatFile(const std::string& path, std::string& error);

// Opens a file CanReadMatFile accepted with matio, to read. A file without
// the MAT 5 header (!mat5Header) is listed as MAT 4 first, into mat4, and
// refused when not one of its variables is whole. Null with error set
// otherwise.
mat_t* OpenMatFileToRead(const std::string& path, bool mat5Header, SMat4Listing& mat4, std::string& error);

}  // namespace matlayer
