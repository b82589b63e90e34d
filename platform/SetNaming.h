#pragma once

#include <string>
#include <vector>

#include "platform/FileCause.h"
#include "platform/StagedOutput.h"

// Gives several staged outputs their final names as one set: afterwards
// either every file has its new name (and the files of the earlier set it
// drops are gone), or none has and the earlier files are all back under
// their names, byte for byte.
//
// Before the first rename each earlier file under a name of the set gets a
// second, hidden name (".<name>.earlier-XXXXXX", a hard link, or the file
// itself moved there when the file system makes no links), and a journal
// ".<name>.naming-XXXXXX" in the folder lists every name with its earlier
// and new hidden names; both are on the disk before anything is renamed.
// A failed rename puts the earlier files back. A crash between two renames
// leaves the journal: the next set named in that folder (or the next look
// for an earlier set there) puts the earlier set back whole first, and a
// user can do the same by hand from the hidden files. Once every name is
// taken and the folder is on the disk, the journal goes and the set stands.
struct SSetNaming {
  // eCauseNone: the set took its names; eCauseFolderNotSynced: it took them
  // but its folder could not be put on the disk; any other: none taken.
  EFileCause cause = eCauseNone;
  std::string failedFile;  // the file the failure met
  std::vector<std::string> named;  // the final names taken, in order
};

// Names files (in order; a file written directly, such as a device, has
// nothing to name) and removes the earlier files listed in dropped that the
// set does not name again (compared by path). Every staged output is done
// with afterwards: named or removed.
SSetNaming NameSetTogether(std::vector<CStagedOutput>& files, const std::vector<std::string>& dropped = {});

// Puts back the earlier set of every naming in folder that a crash left
// halfway (a journal no running program holds), and removes what those
// namings had written. Namings still running are left alone.
void RecoverInterruptedNamings(const std::string& folder);
