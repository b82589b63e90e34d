#pragma once

// MAT files: written as MAT 5 with every variable zlib-compressed, read in
// any version matio knows (4, 5, 7.3).
//
// Writing keeps the rule that storing a variable under a name already in the
// file replaces it: the file ends up with one variable per name, holding the
// last array stored. Small variables (up to 1 MiB of data) wait in memory and
// are written at close; larger ones are written at once. When a large one
// comes again, writing goes on in a part file beside the target and the close
// joins the parts without the replaced variables (the data are copied once).
//
// Every failure counts: matPutVariable refuses bad names, arrays the format
// cannot hold and anything over the format's 2 GiB per variable; matClose
// reports any refused variable and any failure to write the file. A file that
// could not be written whole (disk full, ...) is removed at close; a file that
// only misses refused variables is kept.

#include <memory>
#include <string>

#include "platform/FileCause.h"
#include "platform/mat/MxArray.h"

struct MATFile;

// mode "r" reads; "w" starts a new file for writing, which takes the path
// at matClose (what was under it stays until then). Null when the
// file cannot be opened (for "w": also when the path is not a regular file).
MATFile* matOpen(const char* path, const char* mode);
// The same, with the reason when it fails.
MATFile* MatOpenReporting(const char* path, const char* mode, std::string& error);

// Stores a copy of the array under name (the caller keeps the array and
// destroys it). Returns 0 on success, non-zero when the variable is refused
// or cannot be written; the reason is kept for MatFileErrorText.
int matPutVariable(MATFile* file, const char* name, const mxArray* array);

// The next variable of a file opened for reading (the caller owns it) and, in
// *name when name is not null, its name (valid until the next call or the
// close). Null at the end of the file or when the rest cannot be read; in the
// second case MatFileErrorText says why.
mxArray* matGetNextVariable(MATFile* file, const char** name);

// Writes what is waiting, closes and frees the file. Returns 0 when every
// variable stored went into a complete file, non-zero otherwise.
int matClose(MATFile* file);
// The same, with the reasons of every failure met (one per line) in error.
// naming, when given, tells how a file written whole took its name:
// eCauseFolderNotSynced when its folder could not be put on the disk
// afterwards (the file replaced the one before all the same), else eCauseNone.
int MatCloseReporting(MATFile* file, std::string& error, EFileCause* naming = nullptr);

// The failures met so far on the file, one per line ("" when none).
std::string MatFileErrorText(const MATFile* file);

// Frees the file without finishing it: a file open for writing is removed,
// leaving whatever was under its name before.
void MatAbandon(MATFile* file);

// RAII: a file open for writing and never closed is abandoned; one open for
// reading is closed.
struct MatFileCloser {
  void operator()(MATFile* file) const { MatAbandon(file); }
};
using MatFilePtr = std::unique_ptr<MATFile, MatFileCloser>;
