/*
 * File-system helpers built on std::filesystem and POSIX calls, plus message texts and a warning
 * box for program-launch error codes. Links are examined with symlink_status and never followed,
 * and each helper reports failure through its return value rather than by throwing.
 */
#include "ui/FileUtilities.h"

#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/ShellServices.h"

namespace fs = std::filesystem;

int DeleteDirectoryTree(const char* path) {
  std::error_code error;
  // symlink_status keeps a link to a folder from counting as a folder; a null path, a missing path
  // or a non-folder returns 0.
  if (!path || !fs::is_directory(fs::symlink_status(path, error))) return 0;
  // Read-only entries are no obstacle on this system: removal needs only the
  // folder's write permission, and remove_all removes links without following them.
  fs::remove_all(path, error);
  // The error code holds the first failure of remove_all.
  return error ? 0 : 1;
}

bool IsDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

bool PathExists(const std::string& path) {
  // Only '*' and '?' start a glob; any other path, including a dangling link, is checked
  // literally.
  if (path.find_first_of("*?") == std::string::npos) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
  }
  glob_t matches{};
  // glob returns non-zero when nothing matches, and order does not matter for a yes/no answer,
  // hence GLOB_NOSORT; globfree runs in both cases.
  bool found = glob(path.c_str(), GLOB_NOSORT, nullptr, &matches) == 0 && matches.gl_pathc > 0;
  globfree(&matches);
  return found;
}

bool IsFileWritable(const std::string& path) {
  // Opening for read and write tests the real permission and also fails for a directory; O_CLOEXEC
  // keeps the descriptor out of any child started meanwhile.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string GetModulePath() {
  std::error_code error;
  // A Linux /proc link; on failure the empty string also makes the folder and the file name
  // derived from it empty.
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

std::string GetModuleFolder() { return FolderOfPath(GetModulePath()); }

std::string GetModuleFileTitle() { return FileNameOfPath(GetModulePath()); }

// Codes 0 to 21 with gaps; any other code gives "Unknown Error.".
const char* GetShellExecuteErrorText(int code) {
  switch (code) {
    case 0:
      return "System was out of memory, executable file was corrupt, or relocations were invalid.";
    case 2:
      return "File was not found.";
    case 3:
      return "Path was not found.";
    case 5:
      return "Attempt was made to dynamically link to a task, or there was a sharing or network-protection error.";
    case 6:
      return "Library required separate data segments for each task.";
    case 8:
      return "There was insufficient memory to start the application.";
    case 10:
      return "Windows version was incorrect.";
    case 11:
      return "Executable file was invalid. Either it was not a Windows application or there was an error in the .EXE "
             "image.";
    case 12:
      return "Application was designed for a different operating system.";
    case 13:
      return "Application was designed for MS-DOS 4.0.";
    case 14:
      return "Type of executable file was unknown.";
    case 15:
      return "Attempt was made to load a real-mode application (developed for an earlier version of Windows).";
    case 16:
      return "Attempt was made to load a second instance of an executable file containing multiple data segments that "
             "were not marked read-only.";
    case 19:
      return "Attempt was made to load a compressed executable file. The file must be decompressed before it can be "
             "loaded.";
    case 20:
      return "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this application was "
             "corrupt.";
    case 21:
      return "Application requires Microsoft Windows 32-bit extensions.";
    default:
      return "Unknown Error.";
  }
}

int ShowShellExecuteError(int code, const char* text) {
  char caption[32];
  // 32 bytes hold "Code " plus any int value, which is at most 11 characters.
  std::snprintf(caption, sizeof caption, "Code %d", code);
  // A null text leaves only the newline after the code's message.
  std::string message = std::string(GetShellExecuteErrorText(code)) + "\n" + (text ? text : "");
  return GetShell().Prompt(caption, message, EPromptKind::eWarning, eAnswerOk);
}
