#include "app/ListFileEntries.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/window/DocManager.h"
#include "recording/ListFile.h"

namespace {

constexpr const char* kLoopPrefix = "the list ";
constexpr const char* kLoopMiddle = " leads back to the list ";

struct SListOpening {
  std::string key;   // ListKey of the list
  std::string path;  // as it was named
};

// The lists being opened now, outermost first (one thread opens documents):
// the last is the one whose entries are being opened.
std::vector<SListOpening>& ListsBeingOpened() {
  static std::vector<SListOpening> lists;
  return lists;
}

// One name per file: a relative path, "..", or a link name the same list.
std::string ListKey(const std::string& path) {
  std::error_code error;
  std::filesystem::path key = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  if (error) key = std::filesystem::path(path).lexically_normal();
  return key.string();
}

}  // namespace

CListBeingOpened::CListBeingOpened(const std::string& listPath) : m_key(ListKey(listPath)) {
  ListsBeingOpened().push_back({m_key, listPath});
}

CListBeingOpened::~CListBeingOpened() {
  std::vector<SListOpening>& lists = ListsBeingOpened();
  const auto it = std::find_if(lists.rbegin(), lists.rend(), [&](const SListOpening& l) { return l.key == m_key; });
  if (it != lists.rend()) lists.erase(std::next(it).base());
}

bool IsListBeingOpened(const std::string& path) {
  const std::string key = ListKey(path);
  const std::vector<SListOpening>& lists = ListsBeingOpened();
  return std::any_of(lists.begin(), lists.end(), [&](const SListOpening& l) { return l.key == key; });
}

std::string ListLoopReason(const std::string& listPath) {
  const std::vector<SListOpening>& lists = ListsBeingOpened();
  const std::string closing = lists.empty() ? listPath : lists.back().path;
  return kLoopPrefix + closing + kLoopMiddle + listPath + ", which is already being opened";
}

bool IsListLoopReason(const std::string& reason) {
  return reason.rfind(kLoopPrefix, 0) == 0 && reason.find(kLoopMiddle) != std::string::npos;
}

namespace {

void AppendListRecordings(const std::string& listPath, const SListFile& list, std::vector<SListRecording>& out) {
  for (const SRefusedListLine& line : list.refused) out.push_back({line.shown, line.problem});
  for (const std::string& entry : list.entries) {
    const std::string path = ListEntryInListFolder(listPath, entry);
    if (!OpensAsList(path)) {
      out.push_back({path, {}});
    } else if (IsListBeingOpened(path)) {
      out.push_back({path, ListLoopReason(path)});
    } else {
      const CListBeingOpened opening(path);
      const SListFile inner = ReadListFile(path);
      if (inner.status == EListFileStatus::eCannotOpen)
        out.push_back({path, inner.problem});
      else
        AppendListRecordings(path, inner, out);
    }
  }
  if (!list.problem.empty()) out.push_back({listPath, list.problem});
}

}  // namespace

SListRecordings ListRecordings(const std::string& listPath) {
  SListRecordings result;
  const CListBeingOpened opening(listPath);
  const SListFile list = ReadListFile(listPath);
  if (list.status == EListFileStatus::eCannotOpen)
    result.problem = list.problem;
  else
    AppendListRecordings(listPath, list, result.entries);
  return result;
}

bool OpensAsList(const std::string& path) { return AsciiLower(ExtensionOf(path)) == ".lsm"; }

SListEntriesResult OpenListFileEntries(CDocManager& documents, const std::string& listPath) {
  SListEntriesResult result;
  const SListRecordings list = ListRecordings(listPath);
  if (!list.problem.empty()) {
    result.refusal = list.problem;
    return result;
  }
  std::vector<std::string> failures;
  bool loop = false;
  for (const SListRecording& entry : list.entries) {
    std::string why = entry.refusal;
    if (why.empty()) {
      if (documents.OpenDocumentFile(entry.path)) {
        ++result.opened;
        continue;
      }
      why = documents.LastOpenError().empty() ? "it is not a recording" : documents.LastOpenError();
    }
    // An entry that leads back to a list being opened is named first.
    if (IsListLoopReason(why)) {
      failures.insert(loop ? failures.end() : failures.begin(), why);
      loop = true;
    } else {
      failures.push_back(entry.path + ": " + why);
    }
  }
  if (failures.empty()) return result;
  result.refusal = failures.front();
  if (failures.size() > 1) result.refusal += " (and " + std::to_string(failures.size() - 1) + " more of its entries)";
  return result;
}

bool ListOpenedWhole(const std::string& path, const std::string& openError) {
  return openError.empty() && OpensAsList(path);
}
