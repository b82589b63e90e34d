/*
 * Opens the map file once on its own, so that a file that cannot be opened returns false, then
 * lets the record walk read its definitions into the visitor.
 */
#include "postprocessing/DefinitionRecords.h"

#include "platform/BinaryFile.h"
#include "platform/ShellServices.h"
#include "recording/MapRecordWalk.h"

bool ForEachDefinitionRecord(
    const std::string& path,
    const std::function<void(EMapDefinition, const SRecordView&, const CMapRecordWalk&)>& visit) {
  {
    CBinaryFile file;
    if (file.Open(path, CBinaryFile::eRead) != eCauseNone) return false;
  }
  CMapRecordWalk walk;
  // If the walk itself cannot open the file, the result is still true.
  if (walk.Open(path, ShowOnShell))
    walk.ReadDefinitions([&](EMapDefinition role, const SRecordView& view) { visit(role, view, walk); });
  return true;
}
