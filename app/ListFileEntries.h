#pragma once

#include <string>

class CDocManager;

// Opens every entry of a .lsm list file as a document: each line's file name
// in the list file's own folder (found ignoring case). A list that cannot be
// read opens nothing. Returns the number of documents opened.
int OpenListFileEntries(CDocManager& documents, const std::string& listPath);
