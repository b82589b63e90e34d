#pragma once

// Writes a MAT 5 file through matio, one name per variable (the last array
// stored under a name wins), and checks at the end that the file on disk is
// complete. matio itself refuses a name already in its file and does not
// report failed writes; this class adds both.
//
// Small variables wait in memory and are written at the end. Large ones are
// written at once; when a large one comes under a name already written to the
// current file, writing goes on in a new hidden part file beside the target, and
// the end joins the parts, leaving the replaced variables out (one copy of
// the data, however many names repeat).

#include <memory>
#include <string>
#include <vector>

#include <matio.h>

#include "platform/StagedOutput.h"
#include "platform/mat/BlockDeflater.h"
#include "platform/mat/MatFormat.h"

struct mxArray;

namespace matlayer {

class CMatWriter {
 public:
  // Null, with the reason, when the file cannot be created.
  static std::unique_ptr<CMatWriter> Create(const std::string& path, std::string& error);
  explicit CMatWriter(std::string path) : m_path(std::move(path)) {}  // use Create
  ~CMatWriter();
  CMatWriter(const CMatWriter&) = delete;
  CMatWriter& operator=(const CMatWriter&) = delete;

  // Stores a copy of the array; false when refused or not written.
  bool Put(const std::string& name, const mxArray* array);
  // Writes what waits, closes and checks the file, which then takes its name;
  // a file that could not be written whole is removed. False when any
  // failure was met. A writer destroyed before Finish leaves nothing.
  bool Finish();

  const std::vector<std::string>& Errors() const { return m_errors; }
  // After a Finish that took the name: eCauseFolderNotSynced when the folder
  // holding it could not be put on the disk, else eCauseNone.
  EFileCause Naming() const { return m_naming; }

 private:
  struct SPart {
    std::string path;
    std::vector<std::string> names;  // in file order
    std::vector<bool> replaced;
    std::vector<MatElement> elements;  // filled when the part is closed
    CHiddenFileHold hold;              // a part file of its own, held while it lives
  };
  struct SPending {
    std::string name;
    std::unique_ptr<mxArray> array;
  };

  bool Write(const std::string& name, const mxArray& array);
  bool WriteEncoded(const std::string& name, const mxArray& array);
  bool MarkReplaced(const std::string& name);
  void DropPending(const std::string& name);
  bool CloseCurrentPart();
  bool StartPart();
  // The file cannot be written whole: why, and the cause the disk gives for
  // the file written (probe) when one is named (matio does not tell why its
  // writes failed).
  void Fail(const std::string& why, const std::string& probe = {});
  void RemoveParts();

  std::string m_path;               // the target's name
  CStagedOutput m_output;           // the file written, under a temporary name
  mat_t* m_mat = nullptr;           // the open part (the last of m_parts), null once our encoder writes it
  std::vector<SPart> m_parts;       // the first is the staged target itself
  std::vector<SPending> m_pending;  // in the order stored, names unique
  std::vector<std::string> m_errors;
  bool m_broken = false;                     // nothing more can be written
  EFileCause m_naming = eCauseNone;          // how the file took its name
  std::unique_ptr<CBlockDeflater> m_blocks;  // its workers deflate the large variables
};

}  // namespace matlayer
