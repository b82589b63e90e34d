/*
 * Picks the settings folder from environment variables, creates it and appends a trailing '/';
 * every helper below calls GetProgramFolder again, so each call rereads the environment and
 * retries creation.
 */
#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ChooseProgramFolder() {
  if (const char* home = std::getenv("SORVALE_HOME"); home && *home) return home;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/sorvale";
  if (const char* user = std::getenv("HOME"); user && *user) return std::string(user) + "/.config/sorvale";
  // With none of the three variables set, the system temp folder is used.
  return std::filesystem::temp_directory_path().string() + "/sorvale";
}

std::string EnsureFolder(const std::string& folder) {
  std::error_code ec;
  // A creation error is dropped: the path is returned even when the folder could not be made.
  std::filesystem::create_directories(folder, ec);  // an existing folder is fine
  return WithTrailingSlash(folder);
}

}  // namespace

std::string GetProgramFolder() { return EnsureFolder(ChooseProgramFolder()); }

void GetProgramFolder(std::string& folder) { folder = GetProgramFolder(); }

std::string ProgramFilePath(const std::string& name) { return GetProgramFolder() + name; }

std::string RegistryFilePath() { return ProgramFilePath("registry.ini"); }

std::string TraceFolder() { return EnsureFolder(GetProgramFolder() + "traces"); }
