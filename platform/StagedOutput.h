#pragma once

#include <string>
#include <utility>

#include "platform/FileCause.h"
#include "platform/HiddenFiles.h"

// An output file written under a unique temporary name in its target folder
// and given its final name only when whole. Commit puts its data on the disk,
// renames it over the final name in one step and puts the folder on the disk;
// Abandon (or destruction before Commit) removes it. A reader, another run
// writing the same name or a power loss leaves the previous file or the whole
// new one, never a torn or empty one; a failed or abandoned output leaves
// nothing under the final name.
class CStagedOutput {
 public:
  enum class EFolderSync {
    eNow,       // Commit puts the folder on the disk
    eByCaller,  // the caller syncs it once after naming several files there
  };

  CStagedOutput() = default;
  ~CStagedOutput() { Abandon(); }
  CStagedOutput(const CStagedOutput&) = delete;
  CStagedOutput& operator=(const CStagedOutput&) = delete;
  CStagedOutput(CStagedOutput&& other) noexcept;
  CStagedOutput& operator=(CStagedOutput&& other) noexcept;

  // Makes the temporary file beside finalPath (abandoning one made before)
  // and gives its descriptor, open for reading and writing, which the caller
  // owns and closes before Commit; the output holds the file until it took
  // its name or was abandoned. An existing final file keeps its mode; a
  // new one gets the mode the umask gives. A device or pipe under the final
  // name is opened and written directly; a folder is refused. The first
  // output a program begins in a folder puts back there what a crashed
  // naming left and removes what killed runs were writing (SetNaming.h).
  EFileCause Begin(const std::string& finalPath, int& fd);
  // The temporary file without a descriptor, for writers that open it by name.
  EFileCause Begin(const std::string& finalPath);

  bool IsPending() const { return m_bDirect || !m_sTempPath.empty(); }
  const std::string& TempPath() const { return m_sTempPath; }
  const std::string& FinalPath() const { return m_sFinalPath; }

  // Puts the data written through fd, the descriptor of the temporary file,
  // on the disk while the writer still holds it, so Commit need not reopen
  // the file; a failure is a failed write.
  EFileCause SyncData(int fd);
  // Puts the temporary file's data on the disk (unless SyncData did), renames
  // it to the final name and puts the folder on the disk. A failure before
  // the rename removes the temporary file and leaves the final name as it
  // was; a failure to sync the folder gives eCauseFolderNotSynced with the
  // file named.
  EFileCause Commit(EFolderSync folder = EFolderSync::eNow);
  // After a Commit that gave eCauseFolderNotSynced: why the folder could not
  // be synced.
  EFileCause FolderSyncFailure() const { return m_eFolderSyncFailure; }
  // For a set named together (SetNaming.h): the data on the disk unless
  // SyncData put it there, and, once the temporary file took its final name,
  // the output forgets it.
  EFileCause SyncDataOnce();
  void TookItsName();
  bool IsDirect() const { return m_bDirect; }
  // Removes the temporary file; nothing under the final name changes.
  void Abandon();
  // The file under the temporary name was replaced by the one hold holds
  // (renamed there while held): that one is held from now on.
  void HoldInstead(CHiddenFileHold hold) { m_hold = std::move(hold); }

 private:
  std::string m_sFinalPath;
  std::string m_sTempPath;
  CHiddenFileHold m_hold;  // keeps the temporary file from a clean-up
  EFileCause m_eFolderSyncFailure = eCauseNone;
  bool m_bDirect = false;      // a device written in place
  bool m_bDataSynced = false;  // SyncData put the data on the disk
};

// Puts a file's data on the disk (fdatasync); a file system that cannot sync
// has nothing more to give and is no failure. The cause of a failure.
EFileCause SyncFileData(int fd);
// The same for the file at path, opened for it.
EFileCause SyncFileDataAt(const std::string& path);
// Puts the entries of the folder holding path on the disk, so a name just
// given to a file survives a power loss.
EFileCause SyncFolderOf(const std::string& path);
// Renames from to to as Commit names an output: from's data on the disk
// first (a failure leaves both names as they were), then to's folder.
EFileCause RenameDurably(const std::string& from, const std::string& to);

// Writes text to path through a staged output: the file is whole or, on a
// failure (its cause returned), left as it was. For eCauseFolderNotSynced
// folderFailure (when given) gets why the folder could not be synced.
EFileCause WriteWholeTextFile(const std::string& path, const std::string& text, EFileCause* folderFailure = nullptr);
