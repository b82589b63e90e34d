/*
 * Provides path-string helpers that treat both '/' and '\' as separators. Only
 * FindFileIgnoringCase and AbsolutePath consult the file system.
 */
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

std::string FileNameOfPath(std::string_view path) {
  size_t pos = LastSeparator(path);
  // Without a separator the whole path is the name; a path ending in a separator gives "".
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string FolderOfPath(std::string_view path) {
  size_t pos = LastSeparator(path);
  // The trailing separator is kept, so folder + name rebuilds the path, as FindFileIgnoringCase
  // does.
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string ExtensionOf(std::string_view path) {
  std::string name = FileNameOfPath(path);
  size_t dot = name.rfind('.');
  // "a.tar.gz" gives ".gz", and ".profile" gives ".profile" itself.
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string WithoutExtension(std::string_view path) {
  size_t sep = LastSeparator(path);
  size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder, so "a.d/file" comes back unchanged.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string MakeSafeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    bool bad = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
               c == '<' || c == '>' || c == '|';
    out += bad ? '_' : static_cast<char>(c);
  }
  // The result is never empty, ".", or "..".
  if (out.empty() || out == "." || out == "..") out.assign(1, '_');
  return out;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  // Only '/' is checked, so a folder ending in '\' still gets a '/' appended.
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string FindFileIgnoringCase(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An error from exists counts as the path being absent.
  if (fs::exists(path, ec)) return path;
  std::string folder = FolderOfPath(path);
  std::string name = FileNameOfPath(path);
  fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  // The first match in directory order wins, and iteration stops at the first error.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (EqualsNoCase(candidate, name)) return folder + candidate;
  }
  return std::string();
}

std::string ElidePathStart(std::string_view path, size_t maxChars) {
  static constexpr std::string_view kEllipsis = "...";
  // A budget of 3 or fewer leaves the path uncut, even when it is longer than maxChars.
  if (path.size() <= maxChars || maxChars <= kEllipsis.size()) return std::string(path);
  // For a 20-byte path and maxChars 10, cut is 13, which keeps 7 bytes after "...".
  size_t cut = path.size() - (maxChars - kEllipsis.size());
  // Start the kept tail at a separator when there is one, else at the start
  // of a character (never inside a multi-byte sequence).
  const size_t separator = path.find('/', cut);
  // Jumping ahead to a separator keeps less than the budget allows. Otherwise, UTF-8 continuation
  // bytes (10xxxxxx) are skipped to reach the start of a character.
  if (separator != std::string_view::npos && separator + 1 < path.size())
    cut = separator;
  else
    while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) ++cut;
  return std::string(kEllipsis) + std::string(path.substr(cut));
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If the current folder cannot be read, the path is returned as given.
  return error ? path : absolute.string();
}
