#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/FileCause.h"
#include "platform/StagedOutput.h"

// Gives several staged outputs their final names as one set: afterwards
// either every file has its new name (and the files of the earlier set it
// drops are gone), or none has and the earlier files are all back under
// their names, byte for byte.
//
// The naming holds the naming lock of its folder (FolderNamingLock.h) from
// the look for the earlier set to the last rename, so the sets of runs at
// once never interleave: the one named last stands whole. Before the first
// rename each earlier file under a name of the set gets a second, hidden
// name (".<name>.earlier-XXXXXX", a hard link, or the file itself moved
// there when the file system makes no links), and a journal
// ".<name>.naming-XXXXXX" in the folder lists every name with its earlier
// and new hidden names; both are on the disk before anything is renamed.
// A failed rename puts the earlier files back. When that fails too (renames
// keep failing), the journal and the hidden earlier names stay, and the
// failure says which names hold new files and where the earlier ones are
// kept. A crash between two renames leaves the journal too: the next set
// named in that folder, the next look for an earlier set there or the next
// output a program begins there puts the earlier set back whole first, and
// a user can do the same by hand from the hidden files. Once every name is
// taken and the folder is on the disk, the journal goes and the set stands.
struct SSetNaming {
  // eCauseNone: the set took its names; eCauseFolderNotSynced: it took them
  // but its folder could not be put on the disk; any other: none taken.
  EFileCause cause = eCauseNone;
  std::string failedFile;  // the file the failure met
  std::vector<std::string> named;  // the final names taken, in order
  // After a failure, what could not be put back: the names that hold new
  // files of the set, and the earlier files kept under hidden names.
  struct SKeptEarlier {
    std::string name;    // its name (full path)
    std::string hidden;  // the hidden name that keeps it (full path)
  };
  std::vector<std::string> newUnderNames;
  std::vector<SKeptEarlier> earlierKept;

  bool PutBack() const { return newUnderNames.empty() && earlierKept.empty(); }
};

// The earlier files a set replaces as a whole (full paths), looked for while
// the set is named, under the folder's lock.
using FEarlierFiles = std::function<std::vector<std::string>()>;

// Names files (in order; a file written directly, such as a device, has
// nothing to name) and removes the earlier files that earlier gives and the
// set does not name again (compared by path). Every staged output is done
// with afterwards: named or removed.
SSetNaming NameSetTogether(std::vector<CStagedOutput>& files, const FEarlierFiles& earlier = {});

// What a failed naming left, for the end of its failure line: whenEarlier
// (the caller's words for the earlier files staying as they were) when all
// was put back; else which names hold new files, the hidden names that keep
// the earlier ones and that the next run writing in that folder puts them
// back.
std::string SetLeftText(const SSetNaming& naming, const std::string& whenEarlier);

// Puts back the earlier set of every naming in folder that a crash or a
// failed put-back left (a journal no running program holds), and removes
// what those namings had written; then removes the files being written that
// no running program holds (RemoveAbandonedHiddenFiles), those the journals
// still name excepted. Under the folder's naming lock; while another program
// names a set there (and so puts back what it finds first) nothing is done.
void RecoverInterruptedNamings(const std::string& folder);
// The same, once in the life of the program for a folder.
void RecoverFolderOnce(const std::string& folder);
