#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

std::string ReadFileText(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);
// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> FolderContents(const std::string& folder);

// A small input kept in tests/fixtures/repro/ that once made the program
// hang, spin or take memory beyond its size.
std::string ReproFixturePath(const std::string& name);
