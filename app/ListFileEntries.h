#pragma once

#include <string>
#include <vector>

class CDocManager;
class COutputRegister;

// The list files being opened now, outermost first, as one opener (the
// application, or a run that reads lists on its own) holds them: their
// entries are opened in turn, and an entry may be a list itself. A list that
// names itself, directly or through other lists, is met again while it is
// open and refused instead of opened for ever.
class CListsBeingOpened {
 public:
  // Whether the path names a list file that is being opened now.
  bool Contains(const std::string& path) const;
  // Why an entry that names a list being opened is refused: it names the
  // list whose entries are being opened (the one that closes the loop) and
  // the list it leads back to.
  std::string LoopReason(const std::string& listPath) const;

 private:
  friend class CListBeingOpened;
  struct SOpening {
    std::string key;   // one name per file
    std::string path;  // as it was named
  };
  std::vector<SOpening> m_lists;  // the last is the one whose entries are being opened
};

// While the object lives the list counts as being opened by the opener.
class CListBeingOpened {
 public:
  CListBeingOpened(CListsBeingOpened& lists, const std::string& listPath);
  ~CListBeingOpened();
  CListBeingOpened(const CListBeingOpened&) = delete;
  CListBeingOpened& operator=(const CListBeingOpened&) = delete;

 private:
  CListsBeingOpened& m_lists;
  std::string m_key;
};

// Whether an open error is the refusal of an entry that leads back to a
// list being opened (CListsBeingOpened::LoopReason).
bool IsListLoopReason(const std::string& reason);

// A file a list names, in the list's order, or a line or entry of it that
// names no recording to open, and why.
struct SListRecording {
  std::string path;     // where it is opened (a refused line as it can be shown)
  std::string refusal;  // "" when it is to be opened
};

struct SListRecordings {
  std::string problem;  // why the list itself cannot be read ("" when it can)
  std::vector<SListRecording> entries;
};

// The files a .lsm list file names, each line's file name in the list file's
// own folder (found ignoring case); a list it names gives its own entries in
// its place. Refused, each in its place: a line that can name no file, a
// list that cannot be read (to its end), and an entry that leads back to a
// list being opened (by the opener's lists, or by this reading alone).
SListRecordings ListRecordings(const std::string& listPath, CListsBeingOpened& lists);
SListRecordings ListRecordings(const std::string& listPath);

// Whether the path is opened as a list of recordings (".lsm", any case)
// rather than as a recording.
bool OpensAsList(const std::string& path);

// A run reads the file: it, and for a list the recordings it names, are
// inputs of the run's register, which no output of the run replaces.
void AddRunInputs(COutputRegister& outputs, const std::string& path);

struct SListEntriesResult {
  int opened = 0;
  // Why not every entry opened: "" when every one did. A list that cannot
  // be read says why; otherwise the first entry that did not open, "<entry>:
  // <why>" (an entry that leads back to a list being opened: LoopReason
  // as it stands, taken first), and how many more did not.
  std::string refusal;
};

// Opens every recording of a .lsm list file (ListRecordings) as a document.
// A list that cannot be read opens nothing; an entry refused or that does
// not open is named in the refusal and the other entries open.
SListEntriesResult OpenListFileEntries(CDocManager& documents, const std::string& listPath, CListsBeingOpened& lists);

// A list file is no document of its own: an open of one that gave no
// document and no error opened every entry.
bool ListOpenedWhole(const std::string& path, const std::string& openError);
