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

SListEntriesResult OpenListFileEntries(CDocManager& documents, const std::string& listPath) {
  SListEntriesResult result;
  const CListBeingOpened opening(listPath);
  const SListFile list = ReadListFile(listPath);
  if (list.status == EListFileStatus::eCannotOpen) {
    result.refusal = list.problem;
    return result;
  }
  std::vector<std::string> failures;
  for (const SRefusedListLine& line : list.refused) failures.push_back(line.shown + ": " + line.problem);
  bool loop = false;
  for (const std::string& entry : list.entries) {
    const std::string path = ListEntryInListFolder(listPath, entry);
    if (IsListBeingOpened(path)) {
      failures.insert(loop ? failures.end() : failures.begin(), ListLoopReason(path));
      loop = true;
      continue;
    }
    if (documents.OpenDocumentFile(path)) {
      ++result.opened;
      continue;
    }
    const std::string& error = documents.LastOpenError();
    if (ListOpenedWhole(path, error)) continue;
    if (IsListLoopReason(error)) {
      failures.insert(loop ? failures.end() : failures.begin(), error);
      loop = true;
    } else {
      failures.push_back(path + ": " + (error.empty() ? "it is not a recording" : error));
    }
  }
  if (!list.problem.empty()) failures.push_back(listPath + ": " + list.problem);
  if (failures.empty()) return result;
  result.refusal = failures.front();
  if (failures.size() > 1) result.refusal += " (and " + std::to_string(failures.size() - 1) + " more of its entries)";
  return result;
}

bool ListOpenedWhole(const std::string& path, const std::string& openError) {
  return openError.empty() && AsciiLower(ExtensionOf(path)) == ".lsm";
}
