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
  // Not empty when an entry led back to a list being opened (ListLoopReason).
  std::string refusal;
};

// Opens every entry of a .lsm list file as a document: each line's file name
// in the list file's own folder (found ignoring case). A list that cannot be
// read opens nothing; an entry that leads back to a list being opened is
// refused.
SListEntriesResult OpenListFileEntries(CDocManager& documents, const std::string& listPath);
