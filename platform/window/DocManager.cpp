/*
 * Holds the document templates and the open documents with their frames, and opens, finds and
 * closes them. OpenDocumentFile reuses a document already open on a path; otherwise it makes the
 * document and frame through a template and lists the entry with m_opening set while
 * OnOpenDocument runs. Closing only sets m_closing and hides the frame, and destruction waits for
 * a callback run when the event loop unwinds. Lists and lookups skip documents that are opening or
 * closing.
 */
#include "platform/window/DocManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/ProgramFolder.h"
#include "platform/ShellServices.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string StripQuotes(std::string path) {
  // Only a matching pair at both ends is removed: a lone quote stays, and "\"\"" becomes empty,
  // which OpenDocumentFile rejects.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return path;
}

}  // namespace

CDocTemplate::CDocTemplate(int resourceId, const std::string& templateString, DocumentFactory makeDocument,
                           FrameFactory makeFrame)
    : m_resourceId(resourceId), m_makeDocument(std::move(makeDocument)), m_makeFrame(std::move(makeFrame)) {
  // Empty fields are kept: "A\n\nB" gives "A", "", "B", and a string with no '\n' gives one field.
  size_t start = 0;
  for (;;) {
    size_t end = templateString.find('\n', start);
    m_strings.push_back(templateString.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // With fewer than five fields the extension is empty, and MatchesExtension is then always false.
  m_extension = GetDocString(eFilterExt);
}

std::string CDocTemplate::GetDocString(EDocString index) const {
  size_t i = static_cast<size_t>(index);
  return i < m_strings.size() ? m_strings[i] : std::string();
}

bool CDocTemplate::MatchesExtension(const std::string& path) const {
  if (m_extension.empty() || path.size() < m_extension.size()) return false;
  // A case-insensitive suffix test: ".mat" matches "DATA.MAT".
  return Lower(path.substr(path.size() - m_extension.size())) == Lower(m_extension);
}

CDocManager::CDocManager(IEventLoop& loop, const std::string& recentFileProfile)
    : m_loop(loop), m_recent(recentFileProfile) {
  m_recent.ReadList();
}

CDocManager::~CDocManager() {
  // Expires the weak pointer held by a pending CallWhenUnwound callback, so that it returns
  // without touching this manager.
  m_alive.reset();
  // Frames go before their documents; documents in reverse opening order.
  while (!m_entries.empty()) {
    std::unique_ptr<SEntry> entry = std::move(m_entries.back());
    m_entries.pop_back();
    // Unlike DestroyEntry, this does not call OnCloseDocument.
    if (entry->frame) entry->frame->DestroyWindow();
    entry->frame.reset();
    entry->document.reset();
  }
}

std::string CDocManager::DefaultRecentFileProfile() { return RegistryFilePath(); }

CDocTemplate& CDocManager::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate) {
  m_templates.push_back(std::move(docTemplate));
  return *m_templates.back();
}

std::vector<CDocTemplate*> CDocManager::GetTemplates() const {
  std::vector<CDocTemplate*> templates;
  for (const auto& t : m_templates) templates.push_back(t.get());
  return templates;
}

CDocTemplate* CDocManager::FindTemplateFor(const std::string& path) const {
  for (const auto& t : m_templates) {
    if (t->MatchesExtension(path)) return t.get();
  }
  // Null only when no template is registered.
  return m_templates.empty() ? nullptr : m_templates.front().get();
}

CDocument* CDocManager::OpenDocumentFile(const std::string& rawPath, bool addToRecent) {
  m_lastOpenError.clear();
  std::string path = StripQuotes(rawPath);
  if (path.empty()) {
    m_lastOpenError = "no file is named";
    return nullptr;
  }
  path = NormalisePath(path);
  // Documents that are still opening or closing are not found, so they are not reused.
  if (CDocument* open = FindDocument(path)) {
    // Already open: its window comes to the front.
    if (CWindow* frame = open->m_frame) {
      CDispatchScope scope(m_loop);
      frame->ActivateFrame();
    }
    return open;
  }

  CDocTemplate* docTemplate = FindTemplateFor(path);
  if (!docTemplate) {
    m_lastOpenError = "no document type has this file's extension";
    ReportFailure(path);
    return nullptr;
  }
  auto entry = std::make_unique<SEntry>();
  entry->document = docTemplate->CreateDocument();
  if (!entry->document) {
    ReportFailure(path);
    return nullptr;
  }
  CDocument* document = entry->document.get();
  document->m_template = docTemplate;
  // The serial is taken even when the open fails, so serials are not reused.
  document->m_serial = m_nextSerial++;
  document->m_opening = true;
  // The frame is null when the template has no frame factory.
  entry->frame = docTemplate->CreateFrame(*document);
  document->m_frame = entry->frame.get();
  // The entry is listed before OnOpenDocument, so Exists holds and a CloseDocument made meanwhile
  // can mark the document.
  m_entries.push_back(std::move(entry));

  bool opened = false;
  {
    // The document may open others (a list file) or pump messages meanwhile.
    CDispatchScope scope(m_loop);
    opened = document->OnOpenDocument(path);
  }
  document->m_opening = false;
  // A close during the open counts as failure. DestroyClosedDocuments skips opening documents, so
  // the entry is still listed and is destroyed here.
  if (!opened || document->m_closing) {
    m_lastOpenError = document->GetOpenError();
    if (std::unique_ptr<SEntry> failed = TakeEntry(document)) DestroyEntry(*failed);
    return nullptr;
  }
  // The path is set only after a successful open, so a failed document never matches FindDocument.
  document->m_path = path;
  if (addToRecent) m_recent.Add(path);
  if (CWindow* frame = document->m_frame) {
    CDispatchScope scope(m_loop);
    frame->InitialUpdateFrame();
  }
  return document;
}

CDocument* CDocManager::OpenRecentFile(size_t index) {
  std::string path = m_recent.Get(index);
  if (path.empty()) return nullptr;
  CDocument* document = OpenDocumentFile(path);
  if (!document) {
    const auto& entries = m_recent.Entries();
    // The list is searched by path because the open, which may open other files, can reorder it
    // and invalidate the index.
    auto it = std::find(entries.begin(), entries.end(), path);
    if (it != entries.end()) m_recent.Remove(static_cast<size_t>(it - entries.begin()));
  }
  return document;
}

CDocument* CDocManager::FindDocument(const std::string& path) const {
  // Callers may pass quoted or relative paths.
  std::string wanted = NormalisePath(StripQuotes(path));
  for (const auto& entry : m_entries) {
    CDocument* document = entry->document.get();
    if (document->m_opening || document->m_closing) continue;
    // equivalent reports an error for a missing file, which then counts as a different path.
    if (SamePath(document->m_path, wanted)) return document;
  }
  return nullptr;
}

bool CDocManager::CloseDocument(CDocument& document, bool askToSave) {
  // A document that is gone or already closing counts as closed.
  if (!Exists(&document) || document.m_closing) return true;
  if (askToSave) {
    CDispatchScope scope(m_loop);
    if (!document.SaveModified()) return false;
    // SaveModified ran under dispatch and may itself have closed the document.
    if (document.m_closing) return true;
  }
  document.m_closing = true;
  if (document.m_frame) document.m_frame->ShowWindow(SW_HIDE);
  // One callback at a time. It clears the flag before destroying anything, so closes made during
  // destruction schedule a new one.
  if (!m_destroyScheduled) {
    m_destroyScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    m_loop.CallWhenUnwound([this, alive] {
      if (alive.expired()) return;
      m_destroyScheduled = false;
      DestroyClosedDocuments();
    });
  }
  return true;
}

bool CDocManager::CloseAllDocuments(bool askToSave) {
  // The snapshot may hold documents destroyed while an earlier one was asked to save, so each is
  // checked first.
  for (CDocument* document : GetDocuments()) {
    if (!Exists(document)) continue;
    if (!CloseDocument(*document, askToSave)) return false;
  }
  return true;
}

bool CDocManager::SaveAllModified() {
  for (CDocument* document : GetDocuments()) {
    if (!Exists(document)) continue;
    CDispatchScope scope(m_loop);
    if (!document->SaveModified()) return false;
  }
  return true;
}

std::vector<CDocument*> CDocManager::GetDocuments() const {
  std::vector<CDocument*> documents;
  for (const auto& t : m_templates) {
    for (CDocument* document : GetDocuments(*t)) documents.push_back(document);
  }
  return documents;
}

std::vector<CDocument*> CDocManager::GetDocuments(const CDocTemplate& docTemplate) const {
  std::vector<CDocument*> documents;
  for (const auto& entry : m_entries) {
    CDocument* document = entry->document.get();
    if (document->m_template == &docTemplate && !document->m_opening && !document->m_closing) {
      documents.push_back(document);
    }
  }
  return documents;
}

CDocument* CDocManager::FindBySerial(uint64_t serial) const {
  for (const auto& entry : m_entries) {
    CDocument* document = entry->document.get();
    if (document->m_serial == serial) {
      // Serials are unique, so the first match decides.
      return document->m_opening || document->m_closing ? nullptr : document;
    }
  }
  return nullptr;
}

bool CDocManager::Exists(const CDocument* document) const {
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [document](const auto& entry) { return entry->document.get() == document; });
}

void CDocManager::DestroyClosedDocuments() {
  for (;;) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [](const auto& entry) {
      const CDocument& d = *entry->document;
      // A document with a step still running (m_stepDepth above 0) is left listed by this pass.
      return d.m_closing && !d.m_opening && d.m_stepDepth == 0;
    });
    if (it == m_entries.end()) break;
    // The entry leaves the list before DestroyEntry, and the search restarts each time because
    // destruction may change m_entries.
    std::unique_ptr<SEntry> entry = std::move(*it);
    m_entries.erase(it);
    DestroyEntry(*entry);
  }
}

std::string CDocManager::NormalisePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // On error the path is returned unchanged. Otherwise "." and ".." are removed: "dir/../x.mat"
  // becomes x.mat in the current folder.
  if (ec) return path;
  return absolute.lexically_normal().string();
}

bool CDocManager::SamePath(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

void CDocManager::ReportFailure(const std::string& path) {
  GetShell().Prompt(path, "Failed to open document.", EPromptKind::eError, eAnswerOk);
}

std::unique_ptr<CDocManager::SEntry> CDocManager::TakeEntry(const CDocument* document) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(),
                         [document](const auto& entry) { return entry->document.get() == document; });
  if (it == m_entries.end()) return nullptr;
  std::unique_ptr<SEntry> entry = std::move(*it);
  m_entries.erase(it);
  return entry;
}

void CDocManager::DestroyEntry(SEntry& entry) {
  // OnCloseDocument runs first, then the frame goes before the document it was made for.
  entry.document->OnCloseDocument();
  if (entry.frame) entry.frame->DestroyWindow();
  entry.frame.reset();
  entry.document.reset();
}
