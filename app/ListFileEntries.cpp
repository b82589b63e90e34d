#include "app/ListFileEntries.h"

#include "platform/window/DocManager.h"
#include "recording/ListFile.h"

int OpenListFileEntries(CDocManager& documents, const std::string& listPath) {
  const SListFile list = ReadListFile(listPath);
  int opened = 0;
  for (const std::string& entry : list.entries) {
    if (documents.OpenDocumentFile(ListEntryInListFolder(listPath, entry))) ++opened;
  }
  return opened;
}
