#include "recording/ListFile.h"

#include "platform/Paths.h"
#include "platform/TextLines.h"

SListFile ReadListFile(const std::string& path) {
  SListFile list;
  CTextLineReader reader;
  if (!reader.Open(path)) {
    list.status = EListFileStatus::eCannotOpen;
    return list;
  }
  std::string line;
  for (;;) {
    switch (reader.ReadLine(line, kMaxListLineLength)) {
      case CTextLineReader::eLine:
        if (!line.empty()) list.entries.push_back(line);
        break;
      case CTextLineReader::eEnd:
        return list;
      case CTextLineReader::eTooLong:
        list.status = EListFileStatus::eLineTooLong;
        list.badLine = reader.LineNumber();
        return list;
      case CTextLineReader::eReadError:
        list.status = EListFileStatus::eReadError;
        return list;
    }
  }
}

std::string ListEntryInListFolder(const std::string& listPath, const std::string& entry) {
  const std::string path = JoinPath(FolderOfPath(listPath), FileNameOfPath(entry));
  std::string found = FindFileIgnoringCase(path);
  return found.empty() ? path : found;
}

bool IsListFilePath(const std::string& path) {
  const std::string ext = AsciiLower(ExtensionOf(path));
  return ext == ".lsm" || ext == ".lsx";
}
