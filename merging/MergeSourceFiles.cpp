/*
 * Finds the files the merging dialog offers from an input folder, and reads the list files among
 * them. FitsMergeInputType and MergeSourceFilesOf use the same extensions for each input type. For
 * type 2, MergeSourceFilesOf first collects the .lsm lists and reads each one with
 * ReadMergeListFile. It then offers only the .map files whose normalised path no list names.
 * Folder errors are caught in error codes, so they give fewer files or none, not an exception.
 */
#include "merging/MergeSourceFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "recording/ListFile.h"

namespace {

// Regular files of the folder whose extension is ext (lower case, any case
// in the name), sorted by name.
std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& ext) {
  std::vector<std::string> files;
  // A folder that cannot be opened leaves ec set and the loop empty.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code typeError;
    // An entry whose type cannot be read counts as not regular and is skipped.
    if (!entry.is_regular_file(typeError)) continue;
    const std::string name = entry.path().filename().string();
    if (AsciiLower(ExtensionOf(name)) == ext) files.push_back(JoinPath(folder, name));
  }
  // All paths share the folder prefix, so this sorts by file name, byte-wise and case-sensitive.
  std::sort(files.begin(), files.end());
  return files;
}

std::string Normalised(const std::string& path) {
  // The normalisation is lexical and lower-cased, so "./A.MAP" and "a.map" match; the disk is not
  // consulted.
  return AsciiLower(std::filesystem::path(path).lexically_normal().string());
}

}  // namespace

bool FitsMergeInputType(const std::string& path, int inputType) {
  const std::string ext = AsciiLower(ExtensionOf(path));
  switch (inputType) {
    case kMergeInputListFiles: return ext == ".lsm" || ext == ".lsx";
    case kMergeInputMapFiles: return ext == ".map" || ext == ".mpx";
    // Type 2 takes only .map and .lsm; .mpx and .lsx files fit neither part of it.
    case kMergeInputListAndMapFiles: return ext == ".map" || ext == ".lsm";
    default: return false;
  }
}

std::vector<std::string> MergeSourceFilesOf(const std::string& folder, int inputType) {
  std::vector<std::string> files;
  auto append = [&](const char* ext) {
    for (std::string& file : FilesWithExtension(folder, ext)) files.push_back(std::move(file));
  };
  switch (inputType) {
    case kMergeInputListFiles:
      append(".lsm");
      append(".lsx");
      break;
    case kMergeInputMapFiles:
      append(".map");
      append(".mpx");
      break;
    case kMergeInputListAndMapFiles: {
      append(".lsm");
      std::vector<std::string> named;
      // At this point files holds only the .lsm lists, so every list is read before any map is
      // judged; an unreadable list names nothing.
      for (const std::string& list : files) {
        for (const SListedFile& entry : ReadMergeListFile(list).files) named.push_back(Normalised(entry.path));
      }
      // A map that any list names is left out, while the list itself stays offered.
      for (std::string& map : FilesWithExtension(folder, ".map"))
        if (std::find(named.begin(), named.end(), Normalised(map)) == named.end()) files.push_back(std::move(map));
      break;
    }
    default:
      break;
  }
  return files;
}

SMergeListFile ReadMergeListFile(const std::string& listPath) {
  SMergeListFile out;
  const SListFile list = ReadListFile(listPath);
  // An unreadable list returns read false, with no files and no refusals.
  if (list.status != EListFileStatus::eOk) return out;
  out.read = true;
  out.refused = CListLineRefusals(listPath, list);
  const std::string folder = FolderOfPath(listPath);
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const std::string& line = list.entries[i];
    std::error_code ec;
    // The line's bare file name is tried in the list's own folder first, and the line as written
    // only when that is absent: a line "D:\old\a.map" finds "a.map" beside the list if it is
    // there.
    std::string file = JoinPath(folder, FileNameOfPath(line));
    // With an error code, a failed check counts as the file not existing instead of throwing.
    if (!std::filesystem::exists(file, ec)) file = line;
    if (std::filesystem::exists(file, ec))
      out.files.push_back({file, list.entryLines[i]});
    else
      out.refused.Add(list.entryLines[i], line, "the file does not exist");
  }
  return out;
}
