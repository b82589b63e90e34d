#include "fuzz/FuzzSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "dialogs/MatImportHelper.h"
#include "platform/ShellServices.h"
#include "recording/TraceFile.h"

namespace fuzzing {

namespace {

void RemoveWorkFolder() {
  std::error_code error;
  std::filesystem::remove_all(WorkFolder(), error);
}

std::string MakeTempFolder(const char* prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

std::string MakeWorkFolder() { return MakeTempFolder("sorvale_fuzz_"); }

void RemoveProgramFolder() {
  std::error_code error;
  std::filesystem::remove_all(ProgramFolder(), error);
}

// Whether this process is the MATLAB import's reader started by a target:
// it works in the program folder it inherits, which is its parent's (it
// may be ended at any time, so it could not remove one of its own).
bool IsImportReader() {
  std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
  if (!file) return false;
  char arguments[256] = {};
  const size_t got = std::fread(arguments, 1, sizeof arguments - 1, file);
  std::fclose(file);
  const size_t first = strnlen(arguments, got);
  return first < got && std::strcmp(arguments + first + 1, kMatImportHelperArgument) == 0;
}

// Removes the process's folders once it has ended, however it ends:
// libFuzzer leaves with _Exit at a finding (a crash, a check, a timeout, a
// memory limit) and at an interrupt, which runs no atexit handler. A child
// process waits for the end of a pipe only this process holds open (it is
// closed on exec, so the processes this one starts do not hold it), then
// removes them. Started while the process is loaded, before any thread.
void StartFolderReaper(const std::vector<std::string>& folders) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;  // the atexit handlers still remove them
  const pid_t reaper = fork();
  if (reaper != 0) {
    close(ends[0]);
    if (reaper < 0) close(ends[1]);
    return;
  }
  close(ends[1]);
  // Out of the terminal's process group: an interrupt there ends only the target.
  setsid();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_IGN);
  const int nothing = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) dup2(nothing, fd);
  if (ends[0] > 3) close_range(3, static_cast<unsigned>(ends[0]) - 1, 0);
  close_range(static_cast<unsigned>(ends[0]) + 1, ~0u, 0);
  char byte = 0;
  for (ssize_t got = 1; got != 0 && (got > 0 || errno == EINTR);) got = read(ends[0], &byte, 1);
  for (const std::string& folder : folders) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  _exit(0);
}

// Set while the target is loaded: nothing the code under test reads or
// writes in its program folder may come from or reach the user's. The
// import's reader makes no folder of its own.
const bool g_programFolderSet = [] {
  const std::string& home = ProgramFolder();
  if (!IsImportReader()) StartFolderReaper({home, WorkFolder()});
  SetTraceNotice(ShowOnShell);  // as the program does
  return true;
}();

}  // namespace

const std::string& ProgramFolder() {
  static const bool reader = IsImportReader() && std::getenv("SORVALE_HOME") && *std::getenv("SORVALE_HOME");
  static const std::string folder = [] {
    if (reader) return std::string(std::getenv("SORVALE_HOME")) + "/";
    std::string made = MakeTempFolder("sorvale_fuzz_home_");
    if (setenv("SORVALE_HOME", made.c_str(), 1) != 0) std::abort();
    return made + "/";
  }();
  static const bool registered = !reader && std::atexit(RemoveProgramFolder) == 0;
  (void)registered;
  return folder;
}

void ClearProgramFolder() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder(), error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written;
}

std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> parts;
  const size_t markerLength = std::strlen(kPartMarker);
  const uint8_t* at = data;
  size_t left = size;
  while (parts.size() + 1 < count && left > 0) {
    const void* found = memmem(at, left, kPartMarker, markerLength);
    if (!found) break;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(found) - at);
    parts.emplace_back(reinterpret_cast<const char*>(at), length);
    at += length + markerLength;
    left -= length + markerLength;
  }
  parts.emplace_back(reinterpret_cast<const char*>(at), left);
  parts.resize(count);
  return parts;
}

int CFuzzShell::Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int) {
  ++prompts;
  promptTexts.push_back(text);
  // SORVALE_FUZZ_VERBOSE=1 shows the prompts (when looking at one input).
  static const bool verbose = std::getenv("SORVALE_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fprintf(stderr, "prompt: %s: %s\n", caption.c_str(), text.c_str());
  return kind == EPromptKind::eYesNo || kind == EPromptKind::eYesNoCancel ? eAnswerYes : eAnswerOk;
}

std::optional<std::string> CFuzzShell::ChooseFile(const std::string&, const std::string& filter, bool) {
  std::string extension = ".out";
  const size_t star = filter.find("*.");
  if (star != std::string::npos) {
    const size_t end = filter.find_first_of(")|;", star);
    extension = filter.substr(star + 1, end == std::string::npos ? std::string::npos : end - star - 1);
  }
  return WorkFolder() + "/choice" + std::to_string(++m_choices) + extension;
}

std::optional<std::string> CFuzzShell::ChooseFolder(const std::string&) { return WorkFolder(); }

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

void RunMatImportReaderIfAsked(int argc, char** argv) {
  const int status = RunMatImportHelperIfAsked(argc, argv);
  if (status < 0) return;
  _exit(status);
}

void LimitOutputFiles(uint64_t bytes) {
  const rlimit limit{bytes, bytes};
  FUZZ_CHECK(setrlimit(RLIMIT_FSIZE, &limit) == 0);
}

void IgnoreOutputLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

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
