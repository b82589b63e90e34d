#pragma once

// The faults an output's disk can meet, for the tables of outputs that fail.

#include <map>
#include <string>
#include <vector>

enum class EDiskFault { eFullDisk, eReadOnly, eFolderInTheWay, eIoError };

inline constexpr EDiskFault kDiskFaults[] = {EDiskFault::eFullDisk, EDiskFault::eReadOnly,
                                             EDiskFault::eFolderInTheWay, EDiskFault::eIoError};

const char* DiskFaultName(EDiskFault fault);

// text holds one of the words, without regard to case.
bool HoldsAnyWord(const std::string& text, const std::vector<std::string>& words);

// The names of a folder's entries with the contents of its files ("/" for a folder).
std::map<std::string, std::string> FolderFiles(const std::string& folder);
