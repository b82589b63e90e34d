#include "platform/SetNaming.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/FolderNamingLock.h"
#include "platform/HiddenFiles.h"

namespace {

constexpr char kJournalMagic[] = "sorvale set naming 1\n";
constexpr const char* kJournalMark = ".naming-";
constexpr const char* kEarlierMark = ".earlier-";
// A journal names a set's files; one larger is none of ours.
constexpr off_t kJournalLimit = 16 << 20;

// One name of the set, every name a file name inside the journal's folder.
struct SEntry {
  std::string final;    // the name the set gives
  std::string earlier;  // the earlier file's hidden name ("" when there was none)
  std::string fresh;    // the new file's hidden name ("" for an earlier file dropped)
  bool linked = false;  // earlier is a second name of the file (else moved there)
  bool done = false;    // renamed (or dropped)
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// One spelling of a folder ("out/", "out//" and "out" are one).
std::string FolderKey(const std::string& folder) {
  std::string key = std::filesystem::path(folder.empty() ? "." : folder).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key.empty() ? "." : key;
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string In(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

EFileCause SyncFolder(const std::string& folder) { return SyncFolderOf(In(folder, ".")); }

EFileCause CauseOfErrno() { return errno != 0 ? FileCauseFromErrno(errno) : eCauseGeneric; }

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A new unused hidden name "<folder>/.<name><mark>XXXXXX", made as an empty
// file and removed again when asked, so the name is free for a link.
std::string HiddenName(const std::string& folder, const std::string& name, const char* mark, int* fd,
                       bool keepFile) {
  std::string path = In(folder, "." + name.substr(0, 200) + mark + "XXXXXX");
  int made;
  do {
    made = ::mkostemp(path.data(), O_CLOEXEC);
  } while (made < 0 && errno == EINTR);
  if (made < 0) return {};
  if (fd) {
    *fd = made;
  } else {
    ::close(made);
  }
  if (!keepFile) ::unlink(path.c_str());
  return path;
}

// A second hidden name for the earlier file at path: a hard link, or, where
// the file system has none, a name it will be moved to just before its
// replacement. "" with the cause when neither can be had.
EFileCause KeepEarlier(const std::string& folder, SEntry& entry) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string hidden = HiddenName(folder, entry.final, kEarlierMark, nullptr, false);
    if (hidden.empty()) return CauseOfErrno();
    if (::link(In(folder, entry.final).c_str(), hidden.c_str()) == 0) {
      entry.earlier = NameOf(hidden);
      entry.linked = true;
      return eCauseNone;
    }
    if (errno == EEXIST) continue;
    if (errno == EPERM || errno == ENOTSUP || errno == EMLINK || errno == ENOSYS) {
      entry.earlier = NameOf(hidden);
      entry.linked = false;
      return eCauseNone;
    }
    return CauseOfErrno();
  }
  return eCauseNameTaken;
}

// Puts what a naming did back: the earlier files under their names, the new
// ones removed. True when everything went back; else left (when given) gets
// the names that hold new files and the earlier files kept hidden.
bool PutBack(const std::string& folder, const std::vector<SEntry>& entries, SSetNaming* left) {
  bool whole = true;
  for (const SEntry& entry : entries) {
    const std::string final = In(folder, entry.final);
    bool newStays = false;
    if (!entry.earlier.empty()) {
      const std::string earlier = In(folder, entry.earlier);
      if (Exists(earlier)) {
        if (entry.linked && !entry.done) {
          ::unlink(earlier.c_str());  // the name still holds the earlier file
        } else if (::rename(earlier.c_str(), final.c_str()) == 0) {
          ::unlink(earlier.c_str());  // a rename between two names of one file leaves both
        } else {
          newStays = entry.done && !entry.fresh.empty();
        }
        if (Exists(earlier)) {
          whole = false;
          if (left) left->earlierKept.push_back({final, earlier});
        }
      }
    } else if (!entry.fresh.empty() && entry.done) {
      newStays = ::unlink(final.c_str()) != 0 && errno != ENOENT;
    }
    if (newStays) {
      whole = false;
      if (left) left->newUnderNames.push_back(final);
    }
    if (!entry.fresh.empty()) ::unlink(In(folder, entry.fresh).c_str());
  }
  return whole;
}

void RemoveEarlierNames(const std::string& folder, const std::vector<SEntry>& entries) {
  for (const SEntry& entry : entries)
    if (!entry.earlier.empty()) ::unlink(In(folder, entry.earlier).c_str());
}

void AppendField(std::string& text, const std::string& field) {
  text += field;
  text.push_back('\0');
}

// The journal's text: the magic line, then per entry its three names, each
// closed by a NUL (no file name holds one).
std::string JournalText(const std::vector<SEntry>& entries) {
  std::string text = kJournalMagic;
  for (const SEntry& entry : entries) {
    AppendField(text, entry.final);
    AppendField(text, entry.earlier);
    AppendField(text, entry.fresh);
  }
  return text;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool ParseJournal(const std::string& text, std::vector<SEntry>& entries) {
  const size_t magic = sizeof kJournalMagic - 1;
  if (text.compare(0, magic, kJournalMagic) != 0) return false;
  std::vector<std::string> fields;
  for (size_t at = magic; at < text.size();) {
    const size_t end = text.find('\0', at);
    if (end == std::string::npos) return false;
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() % 3 != 0) return false;
  for (size_t i = 0; i < fields.size(); i += 3) {
    SEntry entry{fields[i], fields[i + 1], fields[i + 2]};
    // Only names inside the folder, hidden ones for what the naming made.
    if (!IsPlainName(entry.final) || (!entry.earlier.empty() && !IsPlainName(entry.earlier)) ||
        (!entry.fresh.empty() && !IsPlainName(entry.fresh)))
      return false;
    entries.push_back(std::move(entry));
  }
  return true;
}

EFileCause WriteAll(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? CauseOfErrno() : eCauseDiskFull;
    written += static_cast<size_t>(n);
  }
  return eCauseNone;
}

// The names of one folder and its journal, held locked while the naming runs.
struct SFolderNaming {
  std::vector<SEntry> entries;
  std::vector<size_t> order;  // the set's index of each entry
  std::string journal;
  int journalFd = -1;

  ~SFolderNaming() {
    if (journalFd >= 0) ::close(journalFd);
  }
  void DropJournal() {
    if (journal.empty()) return;
    ::unlink(journal.c_str());
    journal.clear();
  }
};


// The entries of the journal open on fd; false when it holds none (cut
// short while it was written: cut is set then; or no journal of ours).
bool ReadJournal(int fd, std::vector<SEntry>& entries, bool& cut) {
  cut = false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kJournalLimit) return false;
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  if (ParseJournal(text, entries)) return true;
  cut = text.compare(0, sizeof kJournalMagic - 1, kJournalMagic) == 0;
  return false;
}

// Puts the set of the journal at path back; false when it could not (tried
// again next time).
bool RecoverJournal(const std::string& folder, const std::string& path, std::vector<SEntry>& entries) {
  // A new file no longer under its hidden name took the final one.
  for (SEntry& entry : entries) entry.done = !entry.fresh.empty() && !Exists(In(folder, entry.fresh));
  if (!PutBack(folder, entries, nullptr)) return false;
  SyncFolder(folder);
  ::unlink(path.c_str());
  SyncFolder(folder);
  return true;
}

// RecoverInterruptedNamings for a caller that holds the folder's lock.
void RecoverLocked(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> journals;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 1 && name[0] == '.' && name.find(kJournalMark) != std::string::npos) journals.push_back(name);
  }
  ::closedir(dir);
  // The files being written that a journal still names stay: they tell
  // which of its names took new files.
  std::set<std::string> named;
  for (const std::string& name : journals) {
    const std::string path = In(folder, name);
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) continue;
    // A naming that still runs holds its journal locked.
    const bool ours = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    std::vector<SEntry> entries;
    bool cut = false;
    if (ReadJournal(fd, entries, cut)) {
      if (!ours || !RecoverJournal(folder, path, entries))
        for (const SEntry& entry : entries) named.insert(entry.fresh);
    } else if (ours && cut) {
      ::unlink(path.c_str());  // cut short while it was written: nothing was renamed yet
    }
    ::close(fd);
  }
  RemoveAbandonedHiddenFiles(folder, named);
}

// The folders this program put back what crashes left in (RecoverFolderOnce).
std::mutex g_recoveredMutex;
std::set<std::string> g_recovered;

// A naming of this program left its journal in folder: the next output it
// begins there puts its set back.
void ForgetRecovered(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_recoveredMutex);
  g_recovered.erase(folder);
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

}  // namespace

void RecoverInterruptedNamings(const std::string& folder) {
  const std::string key = FolderKey(folder);
  // A naming that runs there now puts back what it finds first itself.
  CFolderNamingLock lock;
  if (lock.Take(key, false) != eCauseNone) return;
  RecoverLocked(key);
}

void RecoverFolderOnce(const std::string& folder) {
  {
    std::lock_guard<std::mutex> guard(g_recoveredMutex);
    if (!g_recovered.insert(FolderKey(folder)).second) return;
  }
  RecoverInterruptedNamings(folder);
}

std::string SetLeftText(const SSetNaming& naming, const std::string& whenEarlier) {
  if (naming.PutBack()) return whenEarlier;
  std::string text = "it could not be put back";
  const size_t fresh = naming.newUnderNames.size();
  if (fresh > 0)
    text += ": " + JoinNames(naming.newUnderNames) + (fresh == 1 ? " holds a new file" : " hold new files");
  std::vector<std::string> kept;
  for (const SSetNaming::SKeptEarlier& earlier : naming.earlierKept)
    kept.push_back(earlier.hidden + " (" + NameOf(earlier.name) + ")");
  if (!kept.empty()) text += std::string(fresh > 0 ? "; " : ": ") + "the earlier files are kept as " + JoinNames(kept);
  const std::string folder =
      FolderOf(naming.earlierKept.empty() ? naming.newUnderNames.front() : naming.earlierKept.front().hidden);
  return text + "; the next run that writes in " + folder + " puts the earlier files back";
}

SSetNaming NameSetTogether(std::vector<CStagedOutput>& files, const FEarlierFiles& earlier) {
  SSetNaming result;
  auto abandonAll = [&files] {
    for (CStagedOutput& file : files) file.Abandon();
  };
  // The data of every file on the disk first: a failure leaves every name
  // as it was.
  for (CStagedOutput& file : files) {
    if (!file.IsPending() || file.IsDirect()) continue;
    if (const EFileCause cause = file.SyncDataOnce(); cause != eCauseNone) {
      result.cause = cause;
      result.failedFile = file.FinalPath();
      abandonAll();
      return result;
    }
  }
  // A set without a new file replaces nothing.
  if (std::none_of(files.begin(), files.end(), [](const CStagedOutput& f) { return f.IsPending() && !f.IsDirect(); })) {
    abandonAll();
    return result;
  }
  // Every folder's lock, in one order, from here to the last rename (let go
  // after the journals).
  std::vector<CFolderNamingLock> locks;
  // The names by folder, in the set's order.
  std::map<std::string, SFolderNaming> folders;
  std::vector<std::pair<std::string, size_t>> sequence;  // folder, index in it
  std::vector<size_t> fileOf;  // the file of each entry in sequence (npos: dropped)
  auto add = [&](const std::string& path, const std::string& fresh, size_t file) {
    const std::string folder = FolderKey(FolderOf(path));
    SFolderNaming& naming = folders[folder];
    naming.entries.push_back({NameOf(path), std::string(), fresh});
    sequence.emplace_back(folder, naming.entries.size() - 1);
    fileOf.push_back(file);
  };
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].IsPending() && !files[i].IsDirect()) add(files[i].FinalPath(), NameOf(files[i].TempPath()), i);
  auto lockFolder = [&locks](const std::string& folder) {
    if (std::any_of(locks.begin(), locks.end(), [&](const CFolderNamingLock& l) { return l.Holds(folder); }))
      return eCauseNone;
    locks.emplace_back();
    return locks.back().Take(folder);
  };
  auto fail = [&](EFileCause cause, const std::string& file) {
    for (auto& [folder, naming] : folders) {
      if (PutBack(folder, naming.entries, &result)) {
        RemoveEarlierNames(folder, naming.entries);
        naming.DropJournal();
      } else {
        ForgetRecovered(folder);
      }
      SyncFolder(folder);
    }
    abandonAll();
    result.cause = cause;
    result.failedFile = file;
    return result;
  };
  for (const auto& [folder, naming] : folders) {
    if (const EFileCause cause = lockFolder(folder); cause != eCauseNone)
      return fail(cause, In(folder, naming.entries.back().final));
    // What a crash left there is put back before anything is looked at.
    RecoverLocked(folder);
  }
  // The earlier set as it stands now: another run may have named one since
  // this one began.
  if (earlier) {
    auto key = [](const std::string& path) { return In(FolderKey(FolderOf(path)), NameOf(path)); };
    for (const std::string& path : earlier()) {
      const bool named = std::any_of(files.begin(), files.end(),
                                     [&](const CStagedOutput& f) { return key(f.FinalPath()) == key(path); });
      if (named || !Exists(path)) continue;
      if (const EFileCause cause = lockFolder(FolderKey(FolderOf(path))); cause != eCauseNone) return fail(cause, path);
      add(path, std::string(), std::string::npos);
    }
  }
  // Each folder: the earlier files' second names and the journal, on the
  // disk before the first rename.
  for (auto& [folder, naming] : folders) {
    for (SEntry& entry : naming.entries) {
      if (!Exists(In(folder, entry.final))) continue;
      if (const EFileCause cause = KeepEarlier(folder, entry); cause != eCauseNone)
        return fail(cause, In(folder, entry.final));
    }
    naming.journal = HiddenName(folder, naming.entries.back().final, kJournalMark, &naming.journalFd, true);
    if (naming.journal.empty()) return fail(CauseOfErrno(), In(folder, naming.entries.back().final));
    ::flock(naming.journalFd, LOCK_EX);
    EFileCause cause = WriteAll(naming.journalFd, JournalText(naming.entries));
    if (cause == eCauseNone) cause = SyncFileData(naming.journalFd);
    if (cause == eCauseNone) cause = SyncFolderOf(naming.journal);
    if (cause != eCauseNone) return fail(cause, In(folder, naming.entries.back().final));
  }
  // The renames, in the set's order.
  for (size_t s = 0; s < sequence.size(); ++s) {
    const std::string& folder = sequence[s].first;
    SEntry& entry = folders[folder].entries[sequence[s].second];
    const std::string final = In(folder, entry.final);
    if (!entry.earlier.empty() && !entry.linked && ::rename(final.c_str(), In(folder, entry.earlier).c_str()) != 0)
      return fail(CauseOfErrno(), final);
    if (entry.fresh.empty()) {
      if (entry.linked && ::unlink(final.c_str()) != 0 && errno != ENOENT) return fail(CauseOfErrno(), final);
    } else if (::rename(In(folder, entry.fresh).c_str(), final.c_str()) != 0) {
      return fail(CauseOfErrno(), final);
    }
    entry.done = true;
  }
  for (size_t s = 0; s < sequence.size(); ++s) {
    if (fileOf[s] == std::string::npos) continue;
    result.named.push_back(files[fileOf[s]].FinalPath());
    files[fileOf[s]].TookItsName();
  }
  // The names on the disk, then the journal gone: from here the set stands.
  for (auto& [folder, naming] : folders) {
    if (SyncFolderOf(naming.journal) != eCauseNone && result.cause == eCauseNone) {
      result.cause = eCauseFolderNotSynced;
      result.failedFile = In(folder, naming.entries.back().final);
    }
    naming.DropJournal();
    if (SyncFolder(folder) != eCauseNone && result.cause == eCauseNone) {
      result.cause = eCauseFolderNotSynced;
      result.failedFile = In(folder, naming.entries.back().final);
    }
    RemoveEarlierNames(folder, naming.entries);
  }
  abandonAll();  // anything left (direct outputs) is done with
  return result;
}
