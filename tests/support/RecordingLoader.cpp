/*
 * Opens the file for reading, then walks its records from offset 0 by their links until a '0'
 * record, taking the map version and recording program from an 'h' record only when it sits at
 * offset 0. That '0' record is copied, and the board set reads its definitions from it. Any
 * failure returns early with opened false; file and boards are made either way.
 */
#include "tests/support/RecordingLoader.h"

#include "platform/ShellServices.h"
#include "recording/MapRecords.h"

SLoadedRecording LoadRecording(const std::string& path, int windowWords) {
  SLoadedRecording loaded;
  loaded.file = std::make_unique<CRecordFile>(path, 100, 0, windowWords, ShowOnShell);
  loaded.boards = std::make_unique<CSetBoards>();
  if (loaded.file->OpenForRead() != 0) return loaded;

  maprec::SMapVersion version;
  int64_t offset = 0;
  // At most 1000 records are walked. A chain that never reaches '0' ends here, and the lookup
  // below then fails unless that offset holds a '0' record.
  for (int steps = 0; steps < 1000; ++steps) {
    const SRecordResult record = loaded.file->GetRecordAt(offset);
    if (!record) return loaded;
    if (record.view.Type() == '0') break;
    if (record.view.Type() == 'h' && offset == 0) {
      version = maprec::VersionOfHeader(&record.view);
      loaded.boards->Context().SetRecordingProgram(maprec::ReadHeaderRecord(record.view).program);
    }
    const int64_t next = maprec::NextByLink(record.view);
    // A link that IsForwardStep refuses ends the load unopened instead of walking on.
    if (!maprec::IsForwardStep(offset, next, loaded.file->FileLength())) return loaded;
    offset = next;
  }
  CRecordCopy system;
  {
    const SRecordResult found = loaded.file->GetRecordAt(offset);
    if (!found || found.view.Type() != '0') return loaded;
    system.Take(found.view);
  }
  loaded.opened = true;
  loaded.mapFormat = version.mapFormat;
  loaded.boards->SetAppVersion(version.appVersion);
  loaded.boardCount = loaded.boards->ReadDefinitions(system, *loaded.file, loaded.dataOffset, version.mapFormat);
  return loaded;
}
