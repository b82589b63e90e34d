#include "platform/mat/MatFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/FileCause.h"
#include "platform/mat/MatFormat.h"
#include "platform/mat/MatioBridge.h"
#include "platform/mat/MxArrayImpl.h"

namespace {

// Variables holding up to this many bytes of data wait in memory until the
// close; larger ones go to the file at once.
constexpr size_t kLargeVariableBytes = 1 << 20;

struct SPendingVariable {
  std::string name;
  std::unique_ptr<mxArray> array;
};

}  // namespace

struct MATFile {
  std::string path;
  bool writing = false;
  mat_t* mat = nullptr;
  std::vector<std::string> errors;

  // Writing: variables waiting for the close, in the order stored; the
  // variables written so far, in file order, and which of them a later one
  // replaced (matio refuses a name already in the file, so those are taken
  // out of the file before the next variable of that name is written).
  // broken: the file could not be written; nothing more goes into it.
  std::vector<SPendingVariable> pending;
  std::vector<std::string> written;
  std::vector<bool> replaced;
  bool broken = false;

  // Reading: the name of the last variable handed out; how many variables
  // were handed out and how many complete ones the file seems to hold
  // (0 when unknown).
  std::string currentName;
  size_t readCount = 0;
  size_t expectedCount = 0;

  MATFile() = default;
  MATFile(const MATFile&) = delete;
  MATFile& operator=(const MATFile&) = delete;
  ~MATFile() {
    if (mat) Mat_Close(mat);
  }

  void AddError(std::string text) { errors.push_back(std::move(text)); }
};

namespace {

using matlayer::CMatioMessages;

std::string WithDetail(std::string text, const CMatioMessages& messages) {
  if (!messages.Text().empty()) text += " (" + messages.Text() + ")";
  return text;
}

std::string CauseText(int err) { return GetFileExceptionText(FileCauseFromErrno(err)); }

MATFile* OpenForWriting(const std::string& path, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = "Cannot write the MAT file " + path + ": it is not a regular file.";
    return nullptr;
  }
  CMatioMessages messages;
  errno = 0;
  mat_t* mat = Mat_CreateVer(path.c_str(), nullptr, MAT_FT_MAT5);
  int err = errno;
  if (!mat) {
    error = WithDetail("Cannot create the MAT file " + path + ": " + CauseText(err), messages);
    return nullptr;
  }
  auto file = std::make_unique<MATFile>();
  file->path = path;
  file->writing = true;
  file->mat = mat;
  return file.release();
}

MATFile* OpenForReading(const std::string& path, std::string& error) {
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    error = "Cannot open the MAT file " + path + ": " + CauseText(errno);
    return nullptr;
  }
  CMatioMessages messages;
  mat_t* mat = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
  if (!mat) {
    error = WithDetail("The file " + path + " is not a MAT file", messages);
    return nullptr;
  }
  auto file = std::make_unique<MATFile>();
  file->path = path;
  file->mat = mat;
  if (Mat_GetVersion(mat) == MAT_FT_MAT5) {
    // A damaged last variable still counts: reading must stop there with an error.
    std::vector<matlayer::MatElement> elements;
    std::string why;
    bool whole = matlayer::ListMatElements(path, elements, why);
    file->expectedCount = elements.size() + (whole ? 0 : 1);
  }
  return file.release();
}

// Writes one variable to the end of the file; false (with the reason kept)
// when matio refuses it.
bool WriteVariable(MATFile& file, const std::string& name, const mxArray& array) {
  CMatioMessages messages;
  matlayer::MatvarPtr var = matlayer::ToMatvar(array, name.c_str());
  if (!var) {
    file.AddError(WithDetail("Cannot prepare variable \"" + name + "\" for writing", messages));
    return false;
  }
  if (Mat_VarWrite(file.mat, var.get(), MAT_COMPRESSION_ZLIB) != 0) {
    file.AddError(WithDetail("Cannot write variable \"" + name + "\"", messages));
    return false;
  }
  file.written.push_back(name);
  file.replaced.push_back(false);
  return true;
}

// Marks the variables of that name in the file as replaced; true when there
// was one.
bool MarkReplaced(MATFile& file, const std::string& name) {
  bool found = false;
  for (size_t i = 0; i < file.written.size(); ++i) {
    if (file.written[i] == name && !file.replaced[i]) file.replaced[i] = found = true;
  }
  return found;
}

void DropPending(MATFile& file, const std::string& name) {
  for (size_t i = 0; i < file.pending.size(); ++i) {
    if (file.pending[i].name == name) {
      file.pending.erase(file.pending.begin() + static_cast<std::ptrdiff_t>(i));
      return;  // names in pending are unique
    }
  }
}

void MarkBroken(MATFile& file, const std::string& why) {
  file.broken = true;
  file.AddError("Could not write the MAT file " + file.path + " (" + why + "; is the disk full?)");
}

// Closes matio's file and checks that every variable written reached the
// disk whole. Marks the file broken when not.
bool CloseAndCheck(MATFile& file, std::vector<matlayer::MatElement>& elements) {
  CMatioMessages messages;
  int closed = Mat_Close(file.mat);
  file.mat = nullptr;
  std::string why;
  if (closed != 0) {
    MarkBroken(file, WithDetail("the close failed", messages));
    return false;
  }
  if (!matlayer::ListMatElements(file.path, elements, why)) {
    MarkBroken(file, why);
    return false;
  }
  if (elements.size() != file.written.size()) {
    MarkBroken(file, std::to_string(elements.size()) + " of " + std::to_string(file.written.size()) +
                         " variables reached the disk");
    return false;
  }
  return true;
}

// Takes the replaced variables out of the file: closes it, copies the rest
// beside it, puts the copy in its place and opens it again for appending.
bool DropReplaced(MATFile& file) {
  if (std::find(file.replaced.begin(), file.replaced.end(), true) == file.replaced.end()) return true;
  std::vector<matlayer::MatElement> elements, keep;
  if (!CloseAndCheck(file, elements)) return false;
  std::vector<std::string> names;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (file.replaced[i]) continue;
    keep.push_back(elements[i]);
    names.push_back(file.written[i]);
  }
  std::string why;
  if (!matlayer::RewriteMatFile(file.path, file.path, keep, why)) {
    MarkBroken(file, why);
    return false;
  }
  CMatioMessages messages;
  file.mat = Mat_Open(file.path.c_str(), MAT_ACC_RDWR);
  if (!file.mat) {
    MarkBroken(file, WithDetail("it could not be opened again", messages));
    return false;
  }
  file.written = std::move(names);
  file.replaced.assign(file.written.size(), false);
  return true;
}

// Writes what waits and closes the file; removes it when it is not complete.
void FinishWriting(MATFile& file) {
  if (!file.broken && DropReplaced(file)) {
    for (SPendingVariable& variable : file.pending) WriteVariable(file, variable.name, *variable.array);
    std::vector<matlayer::MatElement> elements;
    CloseAndCheck(file, elements);
  }
  file.pending.clear();
  if (file.broken) {
    std::remove(file.path.c_str());
    file.AddError("The MAT file " + file.path + " was removed");
  }
}

std::string JoinErrors(const MATFile& file) {
  std::string text;
  for (const std::string& line : file.errors) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace

MATFile* MatOpenReporting(const char* path, const char* mode, std::string& error) {
  error.clear();
  if (!path || !*path || !mode) {
    error = "No MAT file named";
    return nullptr;
  }
  try {
    if (std::strcmp(mode, "w") == 0) return OpenForWriting(path, error);
    if (std::strcmp(mode, "r") == 0) return OpenForReading(path, error);
    error = std::string("Unsupported MAT file mode \"") + mode + "\"";
  } catch (const std::bad_alloc&) {
    error = "Not enough memory to open the MAT file";
  }
  return nullptr;
}

MATFile* matOpen(const char* path, const char* mode) {
  std::string error;
  return MatOpenReporting(path, mode, error);
}

int matPutVariable(MATFile* file, const char* name, const mxArray* array) {
  if (!file) return 1;
  std::string variable = name ? name : "";
  try {
    if (!file->writing) {
      file->AddError("Cannot store \"" + variable + "\": the MAT file is open for reading");
      return 1;
    }
    std::string problem = matlayer::CheckVariable(array, variable);
    if (!problem.empty()) {
      file->AddError("Cannot store " + problem);
      return 1;
    }
    if (file->broken) {
      file->AddError("Cannot store \"" + variable + "\": writing the MAT file failed before");
      return 1;
    }
    if (matlayer::DataBytes(*array) <= kLargeVariableBytes) {
      auto copy = matlayer::CloneArray(*array);
      if (!copy) {
        file->AddError("Not enough memory to store variable \"" + variable + "\"");
        return 1;
      }
      DropPending(*file, variable);
      MarkReplaced(*file, variable);
      file->pending.push_back({variable, std::move(copy)});
      return 0;
    }
    if (MarkReplaced(*file, variable) && !DropReplaced(*file)) return 1;
    if (!WriteVariable(*file, variable, *array)) return 1;
    DropPending(*file, variable);
    return 0;
  } catch (const std::bad_alloc&) {
    file->errors.emplace_back("Not enough memory to store a variable");
    return 1;
  }
}

mxArray* matGetNextVariable(MATFile* file, const char** name) {
  if (name) *name = nullptr;
  if (!file || file->writing || !file->mat) return nullptr;
  try {
    CMatioMessages messages;
    matlayer::MatvarPtr var(Mat_VarReadNext(file->mat));
    if (!var) {
      if (file->readCount < file->expectedCount || !messages.Text().empty()) {
        file->AddError(WithDetail("Variable " + std::to_string(file->readCount + 1) + " of " + file->path +
                                      " cannot be read",
                                  messages));
      }
      return nullptr;
    }
    std::string why;
    auto array = matlayer::FromMatvar(*var, why);
    file->currentName = var->name ? var->name : "";
    if (!array) {
      file->AddError("Cannot read variable \"" + file->currentName + "\" of " + file->path + ": " + why);
      return nullptr;
    }
    ++file->readCount;
    if (name) *name = file->currentName.c_str();
    return array.release();
  } catch (const std::bad_alloc&) {
    file->AddError("Not enough memory to read " + file->path);
    return nullptr;
  }
}

int MatCloseReporting(MATFile* file, std::string& error) {
  error.clear();
  if (!file) {
    error = "No MAT file to close";
    return 1;
  }
  std::unique_ptr<MATFile> owned(file);
  int result = 0;
  try {
    if (owned->writing) {
      FinishWriting(*owned);
      result = owned->errors.empty() ? 0 : 1;
    } else {
      if (Mat_Close(owned->mat) != 0) owned->AddError("Cannot close the MAT file " + owned->path);
      owned->mat = nullptr;
      result = owned->errors.empty() ? 0 : 1;
    }
    error = JoinErrors(*owned);
  } catch (const std::bad_alloc&) {
    error = "Not enough memory to close the MAT file";
    result = 1;
  }
  return result;
}

int matClose(MATFile* file) {
  std::string error;
  return MatCloseReporting(file, error);
}

std::string MatFileErrorText(const MATFile* file) { return file ? JoinErrors(*file) : std::string(); }
