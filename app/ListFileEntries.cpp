#include "app/ListFileEntries.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/window/DocManager.h"
#include "recording/ListFile.h"

namespace {

constexpr const char* kLoopPrefix = "it leads back to the list ";

// The lists being opened now, outermost first (one thread opens documents).
std::vector<std::string>& ListsBeingOpened() {
  static std::vector<std::string> lists;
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
  ListsBeingOpened().push_back(m_key);
}

CListBeingOpened::~CListBeingOpened() {
  std::vector<std::string>& lists = ListsBeingOpened();
  const auto it = std::find(lists.rbegin(), lists.rend(), m_key);
  if (it != lists.rend()) lists.erase(std::next(it).base());
}

bool IsListBeingOpened(const std::string& path) {
  const std::vector<std::string>& lists = ListsBeingOpened();
  return !lists.empty() && std::find(lists.begin(), lists.end(), ListKey(path)) != lists.end();
}

std::string ListLoopReason(const std::string& listPath) {
  return kLoopPrefix + listPath + ", which is already being opened";
}

bool IsListLoopReason(const std::string& reason) { return reason.rfind(kLoopPrefix, 0) == 0; }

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
