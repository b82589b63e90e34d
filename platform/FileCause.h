#pragma once

#include <string>

// Causes of a failed file operation, numbered as the program's file-failure
// codes expect them (status = 6 + cause).
enum EFileCause : int {
  eCauseNone = 0,
  eCauseGeneric = 1,
  eCauseFileNotFound = 2,
  eCauseBadPath = 3,
  eCauseTooManyOpenFiles = 4,
  eCauseAccessDenied = 5,
  eCauseInvalidFile = 6,
  eCauseRemoveCurrentDir = 7,
  eCauseDirectoryFull = 8,
  eCauseBadSeek = 9,
  eCauseHardIO = 10,
  eCauseSharingViolation = 11,
  eCauseLockViolation = 12,
  eCauseDiskFull = 13,
  eCauseEndOfFile = 14,
  // Finer causes, told apart on Linux; a status code counts each as the
  // cause it refines (BaseFileCause).
  eCauseReadOnlyFileSystem = 15,
  eCausePermissionDenied = 16,
  eCauseFolderInTheWay = 17,
  eCauseNameTaken = 18,
  eCauseFreeSpaceFloor = 19,  // less room left than the writer keeps free
  eCauseNameTooLong = 20,
  // The file took its name, but the folder holding it could not be put on
  // the disk: the file is whole, its name may not survive a power loss.
  eCauseFolderNotSynced = 21,
  // Another program held the folder's naming lock for as long as a naming
  // waits for it (FolderNamingLock.h).
  eCauseFolderBusy = 22,
};

// The cause that an errno value stands for (0 gives eCauseNone; anything not
// listed gives eCauseGeneric).
EFileCause FileCauseFromErrno(int err);

// The cause of the fourteen above that a cause refines (itself for those).
EFileCause BaseFileCause(int cause);

// "The disk is full." and the other texts of the causes; unknown causes give
// "An unspecified error occurred.".
const char* GetFileExceptionText(int cause);

// The cause a report line gives for an output that took its name when its
// folder could not be put on the disk (eCauseFolderNotSynced).
inline constexpr const char* kFolderNotSyncedCause =
    "its folder could not be put on the disk: the file is whole under its name, which a power loss may undo";

// The file took its name (with its folder on the disk or not).
inline bool TookItsName(EFileCause cause) { return cause == eCauseNone || cause == eCauseFolderNotSynced; }

// The cause's text without its closing period, for a clause in parentheses.
std::string FileCauseClause(int cause);
