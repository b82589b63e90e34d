#pragma once

#include <string>

// Creates a new empty file with a unique name in the temporary folder
// (TMPDIR honoured), its name starting with prefix. Returns the path, or ""
// when no file could be made.
std::string MakeUniqueTempFile(const std::string& prefix, const std::string& suffix = "");

// A file its owner keeps in the temporary folder for as long as it needs it
// (a list file a pipeline's source plays, say): made under a unique name that
// starts with the prefix, and removed when the owner lets it go.
class CTempFile {
 public:
  CTempFile() = default;
  ~CTempFile() { Remove(); }
  CTempFile(CTempFile&& other) noexcept;
  CTempFile(const CTempFile&) = delete;
  CTempFile& operator=(const CTempFile&) = delete;

  // Makes a new file holding text, removing the one held before. False, with
  // nothing left behind, when it cannot be made whole.
  bool Create(const std::string& prefix, const std::string& suffix, const std::string& text);
  // The file's path; "" when none is held.
  const std::string& Path() const { return m_sPath; }
  // Removes the file now.
  void Remove();

 private:
  std::string m_sPath;
};
