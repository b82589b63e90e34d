#pragma once

#include <functional>
#include <string>

#include "platform/BoundedView.h"
#include "recording/DefinitionReading.h"
#include "recording/MapRecords.h"

class CMapRecordWalk;

// Reads the definition section of a map file as the record reader does (the
// header records through their links, then boards, channels, triggers,
// ports and groups by their counts) and hands every record to visit with the
// part it plays and the walk, which gives the file's layouts as the reader
// takes them from its header (Version()) and the code the reader gives a port
// (VisitedPortCode()). Damaged definitions end the walk quietly with what came
// before.
// False when the file cannot be opened.
bool ForEachDefinitionRecord(
    const std::string& path,
    const std::function<void(EMapDefinition, const SRecordView&, const CMapRecordWalk&)>& visit);
