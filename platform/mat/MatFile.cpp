/*
 * Implements the C-style MAT file calls on a MATFile that holds either a writer or a reader, as
 * the mode chose at open. Each call catches bad_alloc and turns it into a return code and a
 * message. Errors met outside the writer or reader are kept in the MATFile, and ErrorText joins
 * them with the writer's and reader's own. The close and abandon calls take ownership and free the
 * MATFile in every case.
 */
#include "platform/mat/MatFile.h"

#include <cstring>
#include <new>

#include "platform/mat/MatReader.h"
#include "platform/mat/MatWriter.h"
#include "platform/mat/MxArrayImpl.h"

// A file open for writing or for reading.
struct MATFile {
  std::unique_ptr<matlayer::CMatWriter> writer;
  std::unique_ptr<matlayer::CMatReader> reader;
  std::string currentName;          // of the last variable read
  std::vector<std::string> errors;  // met outside the writer or reader

  // Own errors come first, then the writer's, then the reader's, joined one per line.
  std::string ErrorText() const {
    std::string text;
    auto add = [&text](const std::vector<std::string>& lines) {
      for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    };
    add(errors);
    if (writer) add(writer->Errors());
    if (reader) add(reader->Errors());
    return text;
  }
};

MATFile* MatOpenReporting(const char* path, const char* mode, std::string& error) {
  error.clear();
  if (!path || !*path || !mode) {
    error = "No MAT file named";
    return nullptr;
  }
  try {
    auto file = std::make_unique<MATFile>();
    // Modes must match exactly, "w" or "r"; anything else, such as "wb", is refused.
    if (std::strcmp(mode, "w") == 0) {
      file->writer = matlayer::CMatWriter::Create(path, error);
      return file->writer ? file.release() : nullptr;
    }
    if (std::strcmp(mode, "r") == 0) {
      file->reader = matlayer::CMatReader::Open(path, error);
      return file->reader ? file.release() : nullptr;
    }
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
  try {
    std::string variable = name ? name : "";
    if (!file->writer) {
      file->errors.push_back("Cannot store \"" + variable + "\": the MAT file is open for reading");
      return 1;
    }
    return file->writer->Put(variable, array) ? 0 : 1;
  } catch (const std::bad_alloc&) {
    file->errors.emplace_back("Not enough memory to store a variable");
    return 1;
  }
}

mxArray* matGetNextVariable(MATFile* file, const char** name) {
  if (name) *name = nullptr;
  if (!file || !file->reader) return nullptr;
  try {
    // currentName holds the name, so *name points into it until the next call or the close.
    std::unique_ptr<mxArray> array = file->reader->Next(file->currentName);
    if (array && name) *name = file->currentName.c_str();
    return array.release();
  } catch (const std::bad_alloc&) {
    file->errors.emplace_back("Not enough memory to read a variable");
    return nullptr;
  }
}

int MatCloseReporting(MATFile* file, std::string& error, EFileCause* naming) {
  error.clear();
  if (naming) *naming = eCauseNone;
  if (!file) {
    error = "No MAT file to close";
    return 1;
  }
  std::unique_ptr<MATFile> owned(file);
  try {
    // A MATFile without a writer has a reader, because open returns one only when it has one or
    // the other.
    bool ok = owned->writer ? owned->writer->Finish() : owned->reader->Close();
    if (naming && owned->writer) *naming = owned->writer->Naming();
    error = owned->ErrorText();
    // Own errors fail the close even when the writer or reader succeeded.
    return ok && owned->errors.empty() ? 0 : 1;
  } catch (const std::bad_alloc&) {
    error = "Not enough memory to close the MAT file";
    return 1;
  }
}

void MatAbandon(MATFile* file) {
  std::unique_ptr<MATFile> owned(file);
  // Only a reader is closed; a writer is destroyed unfinished.
  if (owned && owned->reader) owned->reader->Close();
}

int matClose(MATFile* file) {
  std::string error;
  return MatCloseReporting(file, error);
}

std::string MatFileErrorText(const MATFile* file) { return file ? file->ErrorText() : std::string(); }
