#pragma once

#include <functional>
#include <string>

#include "platform/BoundedView.h"

// Reads the definition section of a map file record by record, up to the
// first data record ('5' or '7'), and hands every other record, whole, to
// visit. A record shorter than its 6-byte head or longer than 32000 bytes, a
// record cut by the end of the file and a read error end the walk quietly.
// False when the file cannot be opened.
bool ForEachDefinitionRecord(const std::string& path, const std::function<void(const le::SBoundedView&)>& visit);
