/*
 * Expands .lsm list files into the recordings they name, following lists nested inside them, and
 * opens those recordings as documents. CListsBeingOpened is a stack of the lists now being read,
 * keyed by a canonical path. Each CListBeingOpened pushes its list for its lifetime and pops it
 * when destroyed, so an entry that leads back to a list on the stack is refused as a loop.
 * OpenListFileEntries opens every accepted entry through CDocManager and reduces all failures to
 * one refusal text. AddRunInputs registers a list and its recordings as inputs of a run.
 */
#include "app/ListFileEntries.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/OutputRegister.h"
#include "platform/Paths.h"
#include "platform/window/DocManager.h"
#include "recording/ListFile.h"

namespace {

// LoopReason builds its text from these two pieces and IsListLoopReason recognises it by them, so
// they must change together.
constexpr const char* kLoopPrefix = "the list ";
constexpr const char* kLoopMiddle = " leads back to the list ";

// One name per file: a relative path, "..", or a link name the same list.
std::string ListKey(const std::string& path) {
  std::error_code error;
  // weakly_canonical resolves ".." and links as far as the path exists; on error, the key is only
  // the lexically normalised path.
  std::filesystem::path key = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  if (error) key = std::filesystem::path(path).lexically_normal();
  return key.string();
}

}  // namespace

CListBeingOpened::CListBeingOpened(CListsBeingOpened& lists, const std::string& listPath)
    : m_lists(lists), m_key(ListKey(listPath)) {
  // The newest list goes last, so the back is the list whose entries are being read.
  m_lists.m_lists.push_back({m_key, listPath});
}

CListBeingOpened::~CListBeingOpened() {
  auto& lists = m_lists.m_lists;
  // The search runs from the back, so the newest entry with this key is removed, matching
  // destruction in reverse order of construction.
  const auto it = std::find_if(lists.rbegin(), lists.rend(), [&](const auto& l) { return l.key == m_key; });
  if (it != lists.rend()) lists.erase(std::next(it).base());
}

bool CListsBeingOpened::Contains(const std::string& path) const {
  const std::string key = ListKey(path);
  return std::any_of(m_lists.begin(), m_lists.end(), [&](const SOpening& l) { return l.key == key; });
}

std::string CListsBeingOpened::LoopReason(const std::string& listPath) const {
  // The closing list is the innermost one being read, whose entry names the loop.
  const std::string closing = m_lists.empty() ? listPath : m_lists.back().path;
  return kLoopPrefix + closing + kLoopMiddle + listPath + ", which is already being opened";
}

bool IsListLoopReason(const std::string& reason) {
  // rfind from position 0 tests that the reason starts with the prefix.
  return reason.rfind(kLoopPrefix, 0) == 0 && reason.find(kLoopMiddle) != std::string::npos;
}

namespace {

void AppendListRecordings(const std::string& listPath, const SListFile& list, CListsBeingOpened& lists,
                          std::vector<SListRecording>& out) {
  // Refused lines come before the list's entries, and the list's own problem comes after them.
  for (const SRefusedListLine& line : list.refused) out.push_back({line.shown, line.problem});
  for (const std::string& entry : list.entries) {
    const std::string path = ListEntryInListFolder(listPath, entry);
    if (!OpensAsList(path)) {
      out.push_back({path, {}});
    } else if (lists.Contains(path)) {
      out.push_back({path, lists.LoopReason(path)});
    } else {
      // The inner list stays on the stack only during its own read, so if A names B twice, both
      // copies are expanded; only a true cycle is refused.
      const CListBeingOpened opening(lists, path);
      const SListFile inner = ReadListFile(path);
      // Only a list that cannot be opened at all is reduced to one refusal; any other problem
      // keeps the entries read before it.
      if (inner.status == EListFileStatus::eCannotOpen)
        out.push_back({path, inner.problem});
      else
        AppendListRecordings(path, inner, lists, out);
    }
  }
  if (!list.problem.empty()) out.push_back({listPath, list.problem});
}

}  // namespace

SListRecordings ListRecordings(const std::string& listPath) {
  CListsBeingOpened lists;
  return ListRecordings(listPath, lists);
}

SListRecordings ListRecordings(const std::string& listPath, CListsBeingOpened& lists) {
  SListRecordings result;
  // The top list is registered as well, so an entry that names it is refused as a loop.
  const CListBeingOpened opening(lists, listPath);
  const SListFile list = ReadListFile(listPath);
  if (list.status == EListFileStatus::eCannotOpen)
    result.problem = list.problem;
  else
    AppendListRecordings(listPath, list, lists, result.entries);
  return result;
}

bool OpensAsList(const std::string& path) { return AsciiLower(ExtensionOf(path)) == ".lsm"; }

void AddRunInputs(COutputRegister& outputs, const std::string& path) {
  outputs.AddInput(path);
  if (!OpensAsList(path)) return;
  // Refused entries are not registered as inputs.
  for (const SListRecording& entry : ListRecordings(path).entries)
    if (entry.refusal.empty()) outputs.AddInput(entry.path);
}

SListEntriesResult OpenListFileEntries(CDocManager& documents, const std::string& listPath, CListsBeingOpened& lists) {
  SListEntriesResult result;
  const SListRecordings list = ListRecordings(listPath, lists);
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
      // Fallback text when the document manager gives no error of its own.
      why = documents.LastOpenError().empty() ? "it is not a recording" : documents.LastOpenError();
    }
    // An entry that leads back to a list being opened is named first.
    if (IsListLoopReason(why)) {
      // The first loop reason goes to the front and later ones go to the back: failures "x: bad"
      // followed by a loop become [loop, "x: bad"].
      failures.insert(loop ? failures.end() : failures.begin(), why);
      loop = true;
    } else {
      failures.push_back(entry.path + ": " + why);
    }
  }
  if (failures.empty()) return result;
  result.refusal = failures.front();
  // Three failures give the first one followed by " (and 2 more of its entries)".
  if (failures.size() > 1) result.refusal += " (and " + std::to_string(failures.size() - 1) + " more of its entries)";
  return result;
}

bool ListOpenedWhole(const std::string& path, const std::string& openError) {
  // An open of a list yields no document of its own, so an empty error on a .lsm path means every
  // entry opened.
  return openError.empty() && OpensAsList(path);
}
