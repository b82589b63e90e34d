#pragma once

// The MATLAB import's reading, done in a helper process: the program's own
// executable started with kMatImportHelperArgument reads the MAT file under
// limits of memory and processor time and hands the channels back as frames
// (MatImportFrames). Whatever the file does to the libraries that read it,
// it can only end the helper, which the import then reports.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/AddressSanitizer.h"

inline constexpr const char* kMatImportHelperArgument = "--sorvale-mat-import-reader";

// Every program that runs the import calls this first thing in main: when
// the process is such a helper, it does the helper's work and gives its
// exit status, with which the program then ends at once (_exit: nothing
// of it is to be flushed or checked); otherwise -1, and the program goes on.
int RunMatImportHelperIfAsked(int argc, char** argv);

// The helper's work, also run on a thread of this process for the fuzz
// targets: reads path and writes the frames to fd. declared, when given, is
// told the elements the five variables declare so far, before their data
// are read (CMatImportReading::SetDeclaredSamples). False when the other
// end went away.
bool WriteMatImportFrames(const std::string& path, int fd,
                          const std::function<void(uint64_t elements)>& declared = {});

// The limits the helper reads a file of fileBytes under: processor seconds
// for any file of its size (its variables listed and looked at), and the
// most the samples its five variables declare may raise them to (as many
// as the file's bytes can hold, compressed, and memory can take), memory
// above what the helper holds when it starts, and how long it may go
// without using the processor (stuck on what never comes) while the import
// waits for its next frame. None depends on the machine's load: a busy
// machine slows the reading, but the helper's processor time stays what its
// file takes, and a helper that works is never stuck. A build with
// sanitizers, whose every step takes longer, gets its processor time
// scaled.
#ifdef SORVALE_ADDRESS_SANITIZER
inline constexpr unsigned kMatImportBuildSlowdown = 4;
#else
inline constexpr unsigned kMatImportBuildSlowdown = 1;
#endif
struct SMatImportLimits {
  unsigned cpuSeconds = 0;
  unsigned cpuCeilingSeconds = 0;
  uint64_t memoryBytes = 0;
  unsigned idleSeconds = 0;
};
SMatImportLimits MatImportLimits(uint64_t fileBytes);
// The processor seconds a reading under limits may take once the five
// variables declared elements: what the file's size gives, and as much
// again as reading, checking and handing on that many samples takes on a
// busy machine, up to the ceiling.
unsigned MatImportCpuSeconds(const SMatImportLimits& limits, uint64_t elements);
