/*
 * Translates errno values into EFileCause and folds the finer causes back into the fourteen base
 * ones. It also gives each cause its user-facing sentence and a clause form of that sentence. An
 * errno goes through FileCauseFromErrno, and the resulting cause is either shown through
 * GetFileExceptionText or FileCauseClause, or reduced by BaseFileCause for a status code.
 */
#include "platform/FileCause.h"

#include <cerrno>

// Several errno values share one cause. ENOTDIR, ELOOP and EINVAL all give eCauseBadPath, and
// EBUSY is read as the current directory being in use.
EFileCause FileCauseFromErrno(int err) {
  switch (err) {
    case 0: return eCauseNone;
    case ENOENT: return eCauseFileNotFound;
    case ENAMETOOLONG: return eCauseNameTooLong;
    case ENOTDIR:
    case ELOOP:
    case EINVAL: return eCauseBadPath;
    case EMFILE:
    case ENFILE: return eCauseTooManyOpenFiles;
    case EACCES:
    case EPERM: return eCausePermissionDenied;
    case EROFS: return eCauseReadOnlyFileSystem;
    case EISDIR: return eCauseFolderInTheWay;
    case EEXIST: return eCauseNameTaken;
    case EBADF: return eCauseInvalidFile;
    case EBUSY: return eCauseRemoveCurrentDir;
    case ESPIPE:
    case EOVERFLOW: return eCauseBadSeek;
    case EIO: return eCauseHardIO;
    case ETXTBSY: return eCauseSharingViolation;
    case EAGAIN:
    case EDEADLK:
    case ENOLCK: return eCauseLockViolation;
    // Running out of blocks, hitting a quota and exceeding the file-size limit are all reported as
    // a full disk.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return eCauseDiskFull;
    default: return eCauseGeneric;
  }
}

// Only causes 15 to 22 change. Any other int, even one outside the enum, is cast back unchanged,
// so 99 gives 99.
EFileCause BaseFileCause(int cause) {
  switch (cause) {
    case eCauseReadOnlyFileSystem:
    case eCausePermissionDenied:
    case eCauseFolderInTheWay:
    case eCauseNameTaken: return eCauseAccessDenied;
    case eCauseFreeSpaceFloor: return eCauseDiskFull;
    case eCauseNameTooLong: return eCauseBadPath;
    // With status = 6 + cause, eCauseFolderBusy therefore counts as lock violation 12 and gives
    // status 18.
    case eCauseFolderNotSynced: return eCauseHardIO;
    case eCauseFolderBusy: return eCauseLockViolation;
    default: return static_cast<EFileCause>(cause);
  }
}

// The cases are raw numbers matching the EFileCause values. A new enumerator needs a case here, or
// it gets the default text.
const char* GetFileExceptionText(int cause) {
  switch (cause) {
    case 0: return "No error occurred.";
    case 2: return "The file could not be located.";
    case 3: return "All or part of the path is invalid.";
    case 4: return "The permitted number of open files was exceeded.";
    case 5: return "The file could not be accessed.";
    case 6: return "There was an attempt to use an invalid file handle.";
    case 7: return "The current working directory cannot be removed.";
    case 8: return "There are no more directory entries.";
    case 9: return "There was an error trying to set the file pointer.";
    case 10: return "There was a hardware error.";
    case 11: return "SHARE.EXE was not loaded, or a shared region was locked.";
    case 12: return "There was an attempt to lock a region that was already locked.";
    case 13: return "The disk is full.";
    case 14: return "The end of file was reached.";
    case 15: return "The file system is read-only.";
    case 16: return "Permission denied.";
    case 17: return "A folder of that name is in the way.";
    case 18: return "A file of that name already exists.";
    case 19: return "Less room is left on the disk than the writer keeps free.";
    case 20: return "The name is too long for the file system.";
    case 21: return "The file took its name, but its folder could not be put on the disk.";
    case 22: return "Another program kept naming files in the folder all the while.";
    default: return "An unspecified error occurred.";
  }
}

// Cause 13, for example, gives "The disk is full". The emptiness check keeps back() from being
// called on an empty string.
std::string FileCauseClause(int cause) {
  std::string text = GetFileExceptionText(cause);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}
