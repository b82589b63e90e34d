#pragma once

// Helpers shared by the fuzz targets: a private work folder for the input
// written as a file and for whatever the code under test writes, and a check
// that aborts (a finding for libFuzzer) when a promise is broken.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition)                                                             \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

namespace fuzzing {

// The process's own folder under the temporary folder (made on first use,
// removed at exit).
const std::string& WorkFolder();

// Empties the work folder (what the previous input left behind).
void ClearWorkFolder();

// Writes bytes as the file `name` in the emptied work folder; returns its
// path, or "" when the file could not be written.
std::string WriteInputFile(const std::string& name, const uint8_t* data, size_t size);

}  // namespace fuzzing
