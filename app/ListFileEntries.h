#pragma once

#include <string>
#include <vector>

class CDocManager;

// A list file being opened: its entries are opened in turn, and an entry may
// be a list itself. While the object lives the list counts as being opened;
// a list that names itself, directly or through other lists, is met again
// while it is open and refused instead of opened for ever.
class CListBeingOpened {
 public:
  explicit CListBeingOpened(const std::string& listPath);
  ~CListBeingOpened();
  CListBeingOpened(const CListBeingOpened&) = delete;
  CListBeingOpened& operator=(const CListBeingOpened&) = delete;

 private:
  std::string m_key;
};

// Whether the path names a list file that is being opened now.
bool IsListBeingOpened(const std::string& path);
// Why an entry that names the list being opened is refused (naming it), and
// whether an open error is that refusal.
std::string ListLoopReason(const std::string& listPath);
bool IsListLoopReason(const std::string& reason);

struct SListEntriesResult {
  int opened = 0;
  // Why not every entry opened: "" when every one did. A list that cannot
  // be read says why; otherwise the first entry that did not open, "<entry>:
  // <why>" (an entry that leads back to a list being opened: ListLoopReason
  // as it stands, taken first), and how many more did not.
  std::string refusal;
};

// Opens every entry of a .lsm list file as a document: each line's file name
// in the list file's own folder (found ignoring case). A list that cannot be
// read opens nothing; an entry that leads back to a list being opened is
// refused; a line that can name no file, or an entry that does not open, is
// named in the refusal and the other entries open.
SListEntriesResult OpenListFileEntries(CDocManager& documents, const std::string& listPath);

// A list file is no document of its own: an open of one that gave no
// document and no error opened every entry.
bool ListOpenedWhole(const std::string& path, const std::string& openError);
