#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzzing {

namespace {

void RemoveWorkFolder() {
  std::error_code error;
  std::filesystem::remove_all(WorkFolder(), error);
}

std::string MakeWorkFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sorvale_fuzz_XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

}  // namespace

const std::string& WorkFolder() {
  static const std::string folder = [] {
    std::string made = MakeWorkFolder();
    return made;
  }();
  static const bool registered = std::atexit(RemoveWorkFolder) == 0;
  (void)registered;
  return folder;
}

void ClearWorkFolder() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(WorkFolder(), error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
}

std::string WriteInputFile(const std::string& name, const uint8_t* data, size_t size) {
  ClearWorkFolder();
  const std::string path = WorkFolder() + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return {};
  const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
  if (std::fclose(out) != 0 || !written) return {};
  return path;
}

}  // namespace fuzzing
