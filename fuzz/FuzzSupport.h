#pragma once

// Helpers shared by the fuzz targets: a private work folder for the input
// written as a file and for whatever the code under test writes, a private
// program folder (settings and traces never reach the user's own), a shell
// that answers like a user who goes on, and a check that aborts (a finding
// for libFuzzer) when a promise is broken.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/ShellServices.h"

#define FUZZ_CHECK(condition)                                                             \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

namespace fuzzing {

// The process's own folder under the temporary folder (made when the
// target is loaded, removed when the process ends, however it ends).
const std::string& WorkFolder();

// Empties the work folder (what the previous input left behind).
void ClearWorkFolder();

// Output files are bounded like a small disk (a write past `bytes` fails, as
// on a full disk). Call from LLVMFuzzerInitialize.
void LimitOutputFiles(uint64_t bytes);
// Keeps a write past that bound a write error instead of a signal; call at
// every input (libFuzzer installs its own handler after the initialisation).
void IgnoreOutputLimitSignal();

// Writes bytes as the file `name` in the emptied work folder; returns its
// path, or "" when the file could not be written.
std::string WriteInputFile(const std::string& name, const uint8_t* data, size_t size);

// Writes text as a file at path; false when it could not be written.
bool WriteFile(const std::string& path, const std::string& text);

// The process's own program folder ($SORVALE_HOME, set when the target is
// loaded, before any input; removed when the process ends, however it ends).
// The MATLAB import's reader started by a target takes its parent's. Ends
// with '/'.
const std::string& ProgramFolder();

// Empties the program folder.
void ClearProgramFolder();

// Inputs made of several files hold them one after another, each ended by
// this marker; the last part runs to the end.
inline constexpr char kPartMarker[] = "\n@@@@\n";

// The input cut at the markers into exactly count parts (missing ones empty).
std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t count);

// A target that runs the MATLAB import may be started again as its reader
// (the program's own executable): call first thing in LLVMFuzzerInitialize.
// When this process is such a reader, it does the reader's work and ends
// here, leaving nothing behind (it made no folder of its own).
void RunMatImportReaderIfAsked(int argc, char** argv);

// A user who goes on after every warning and saves where asked, each file
// under a new name in the work folder with the first extension of the filter.
class CFuzzShell : public IShellServices {
 public:
  int Prompt(const std::string&, const std::string&, EPromptKind kind, int) override;
  std::optional<std::string> ChooseFile(const std::string&, const std::string& filter, bool) override;
  std::optional<std::string> ChooseFolder(const std::string&) override;
  void ReportLine(const std::string&) override { ++reports; }
  void Progress(int) override {}
  bool PumpOnce() override { return true; }

  int prompts = 0;
  int reports = 0;
  std::vector<std::string> promptTexts;

 private:
  int m_choices = 0;
};

}  // namespace fuzzing
