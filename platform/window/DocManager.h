#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Document.h"
#include "platform/window/EventLoop.h"
#include "platform/window/RecentFileList.h"
#include "platform/window/Window.h"

// A kind of document: the file extension it opens and how to make the
// document and its frame. The template string has the seven '\n'-separated
// fields of a document type: window title, document name, new-file name,
// filter name, filter extension, file type id, file type name.
class CDocTemplate {
 public:
  enum EDocString { eWindowTitle, eDocName, eFileNewName, eFilterName, eFilterExt, eRegFileTypeId, eRegFileTypeName };

  using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
  // Makes the frame (with its view) of a new document; it stays hidden until
  // the document has opened.
  using FrameFactory = std::function<std::unique_ptr<CWindow>(CDocument&)>;

  CDocTemplate(int resourceId, const std::string& templateString, DocumentFactory makeDocument,
               FrameFactory makeFrame = {});

  int GetResourceId() const { return m_resourceId; }
  // One field of the template string (empty when absent).
  std::string GetDocString(EDocString index) const;
  // The path ends in the template's extension (case ignored).
  bool MatchesExtension(const std::string& path) const;

  std::unique_ptr<CDocument> CreateDocument() const { return m_makeDocument ? m_makeDocument() : nullptr; }
  std::unique_ptr<CWindow> CreateFrame(CDocument& document) const {
    return m_makeFrame ? m_makeFrame(document) : nullptr;
  }

 private:
  int m_resourceId;
  std::vector<std::string> m_strings;
  std::string m_extension;
  DocumentFactory m_makeDocument;
  FrameFactory m_makeFrame;
};

// The open documents, by template in registration order, and the
// open-document operation. Closes are deferred: a closed document disappears
// from every list at once, and is destroyed (frame first) when no message
// handler or step is on the stack.
class CDocManager {
 public:
  // The recent-file list lives in the given profile file (the registry file
  // of the program by default; empty keeps it in memory).
  explicit CDocManager(IEventLoop& loop, const std::string& recentFileProfile = DefaultRecentFileProfile());
  ~CDocManager();
  CDocManager(const CDocManager&) = delete;
  CDocManager& operator=(const CDocManager&) = delete;

  static std::string DefaultRecentFileProfile();

  IEventLoop& Loop() const { return m_loop; }

  CDocTemplate& AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
  std::vector<CDocTemplate*> GetTemplates() const;
  // The template for a path: the first whose extension matches, else the first registered.
  CDocTemplate* FindTemplateFor(const std::string& path) const;

  // Opens a file as a document, or returns the document already open on it
  // (one document per file), whose window is brought to the front. Surrounding double quotes are removed and the
  // path is made absolute. Null when the document did not open; a failure
  // the document cannot report itself (no template, no document made) is
  // reported through the shell services. A document opened here goes to the
  // top of the recent-file list when addToRecent is set.
  CDocument* OpenDocumentFile(const std::string& path, bool addToRecent = true);
  // Why the last OpenDocumentFile gave no document ("" when unknown).
  const std::string& LastOpenError() const { return m_lastOpenError; }
  // Opens the entry of the recent-file list; an entry that fails is removed.
  CDocument* OpenRecentFile(size_t index);

  // The open document on the path, or null.
  CDocument* FindDocument(const std::string& path) const;

  // Closes the document. With askToSave the document's SaveModified may
  // refuse (false). The document leaves the lists at once and is destroyed
  // when nothing of it is on the stack.
  bool CloseDocument(CDocument& document, bool askToSave = false);
  // Closes every document; with askToSave stops at the first refusal.
  bool CloseAllDocuments(bool askToSave = false);
  // Asks every document's SaveModified; false at the first refusal.
  bool SaveAllModified();

  // Open documents: templates in registration order, each in opening order.
  // Documents that are opening or closing are left out.
  std::vector<CDocument*> GetDocuments() const;
  std::vector<CDocument*> GetDocuments(const CDocTemplate& docTemplate) const;
  size_t GetDocumentCount() const { return GetDocuments().size(); }
  // The open document with the serial, or null.
  CDocument* FindBySerial(uint64_t serial) const;
  // Whether a document object (open or closing) still exists.
  bool Exists(const CDocument* document) const;

  CRecentFileList& RecentFiles() { return m_recent; }

 private:
  struct SEntry {
    std::unique_ptr<CDocument> document;
    std::unique_ptr<CWindow> frame;
  };

  static std::string NormalisePath(const std::string& path);
  static bool SamePath(const std::string& a, const std::string& b);
  void ReportFailure(const std::string& path);
  std::unique_ptr<SEntry> TakeEntry(const CDocument* document);
  static void DestroyEntry(SEntry& entry);
  // Destroys the closed documents that no step holds; runs when the dispatch
  // that closed them unwinds.
  void DestroyClosedDocuments();

  IEventLoop& m_loop;
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
  std::vector<std::unique_ptr<SEntry>> m_entries;  // in opening order
  CRecentFileList m_recent;
  uint64_t m_nextSerial = 1;
  std::string m_lastOpenError;
  bool m_destroyScheduled = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
