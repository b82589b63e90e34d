/*
 * Prepares the three sources of a menu batch and checks what the batch left. MakeMenuBatchSources
 * runs the recording tool twice and writes plain text as the damaged source.
 * ExpectMenuBatchOutputs reads each recording's outputs and the conversion log, and uses
 * CompareMatWithSines to have scipy check the .mat channels.
 */
#include "tests/support/MenuBatchRecordings.h"

#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/MatPython.h"
#include "tests/support/RunProgram.h"

SMenuBatchSources MakeMenuBatchSources(const std::string& folder) {
  SMenuBatchSources sources{folder + "/rec1.map", folder + "/bad.map", folder + "/rec2.map"};
  // Only the two recordings come from the tool. A failure there is an expectation, not a stop, so
  // the sources are returned regardless.
  for (const std::string& path : {sources.first, sources.second}) {
    const SProgramRun run =
        RunProgram(MakeRecordingBinary(), {path, "--channels", "2", "--seconds", "0.05", "--rate-khz", "10"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  WriteFileText(sources.damaged, "this is not a recording\n");
  return sources;
}

std::string CompareMatWithSines(const std::string& matPath) {
  // Prints each channel's sample count and its largest absolute difference from the expected sine,
  // or -1 when the counts differ. At 50 Hz and 10 kHz, one period spans 200 samples.
  return RunOnMat(matPath, R"(
n = np.arange(448)
for name, f in (('CElec1', 50.0), ('CElec2', 100.0)):
    a = np.asarray(m[name]).flatten().astype(float)
    e = np.round(8000.0 * np.sin(2 * np.pi * f * n / 10000.0))
    print(name, a.size, int(np.abs(a - e).max()) if a.size == e.size else -1)
)");
}

void ExpectMenuBatchOutputs(const SMenuBatchSources& sources, const std::string& target) {
  for (const char* base : {"rec1", "rec2"}) {
    SCOPED_TRACE(base);
    const std::string source = base == std::string("rec1") ? sources.first : sources.second;
    const std::string text = ReadFileText(target + "/" + base + ".txt");
    // rfind from position 0 tests that the text begins with the source path followed by a space.
    EXPECT_EQ(text.rfind(source + " ", 0), 0u) << text.substr(0, 200);
    // The text matrix is named after the source with its first letter made 'm'.
    const std::string matrix = ReadFileText(target + "/m" + std::string(base).substr(1) + ".txt");
    EXPECT_FALSE(matrix.empty());
    // 448 samples a channel: round(8000 sin(2 pi f n / 10 kHz)) at 50 and 100 Hz.
    EXPECT_EQ(CompareMatWithSines(target + "/" + base + ".mat"), "CElec1 448 0\nCElec2 448 0\n");
  }
  const std::string log = ReadFileText(target + "/convert.log");
  // The "(1 of 3)" and "(3 of 3)" lines tie the order to first, damaged, second. Only rec1.mat's
  // MatLab line is required.
  for (const std::string& line :
       std::vector<std::string>{"Batch mode started(", sources.first + "(1 of 3)", "(" + sources.damaged + ")The file is not opened",
        sources.second + "(3 of 3)", "(" + target + "/rec1.mat)MatLab file", "Batch mode finished"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}
