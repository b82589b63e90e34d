// What becomes of an output under its name, through the real program
// headless, in every format of the batch line: an output reported whole or
// " - incomplete: <cause>" takes its name; one reported as an error never
// does, and the file of that name from before stays byte for byte. No file
// being written is left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/MotorRecording.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace mapbuild;

constexpr int kBlocks = 4000;

// A block of A1 and D1 every 3 ticks, and a motor command before every 100th block.
CMapFileBuilder Recording(std::vector<int64_t>& blocks) { return BuildMotorRecording(kBlocks, 100, 1, &blocks); }

// The files a format makes for rec.map, each with the start of its report line.
std::map<std::string, std::string> OutputsOf(const std::string& format) {
  if (format == "BinMatrix") return {{"rec.mtc", "Matrix file"}};
  // The .mtc kept for a text matrix has a line of its own only with a loss.
  if (format == "TxtMatrix") return {{"mec.txt", "Text matrix"}, {"rec.mtc", "Matrix file"}};
  if (format == "Matlab") return {{"rec.mat", "MatLab file"}, {"recStream.txt", "Stream file"}};
  return {{"rec.txt", "Usual text"}, {"recStream.txt", "Stream file"}};
}

enum class EEnd { eWhole, eIncomplete, eError };

struct SCase {
  const char* name;
  EEnd end;
  const char* loss = "";  // the cause of an incomplete output
};

const SCase kCases[] = {
    {"whole", EEnd::eWhole},
    {"read failure", EEnd::eIncomplete, "the input file could not be read to its end (There was a hardware error)"},
    {"damage read past", EEnd::eIncomplete, "the input file is corrupted, damaged records were skipped"},
    {"full disk", EEnd::eError},
};

const char* const kFormats[] = {"Text", "TxtMatlab", "BinMatrix", "TxtMatrix", "Matlab"};

}  // namespace

TEST(OutputFateRun, ReportedOutputsTakeTheirNamesFailedOnesLeaveTheEarlierFile) {
  CTempDir dir;
  std::vector<int64_t> blocks;
  CMapFileBuilder good = Recording(blocks);
  for (const char* folder : {"good", "damaged"}) std::filesystem::create_directory(dir.File(folder));
  good.Save(dir.File("good/rec.map"));
  CMapFileBuilder damaged = good;
  damaged.PatchU16(blocks[2000], 0x7777);  // an odd length and no type: the record cannot be read
  damaged.PatchU8(blocks[2000] + 2, 0);
  damaged.Save(dir.File("damaged/rec.map"));

  for (const SCase& c : kCases) {
    for (const char* format : kFormats) {
      SCOPED_TRACE(std::string(c.name) + ", " + format);
      const std::string out = dir.File(std::string("out-") + c.name + "-" + format);
      std::filesystem::create_directories(out);
      const std::map<std::string, std::string> outputs = OutputsOf(format);
      for (const auto& [name, head] : outputs) WriteFileText(out + "/" + name, "earlier " + name);

      std::map<std::string, std::string> env = {{"SORVALE_HOME", dir.File("home")}};
      std::string source = dir.File("good/rec.map");
      if (std::string(c.name) == "read failure") {
        env["LD_PRELOAD"] = ReadFailureLibrary();
        env["SORVALE_FAIL_READS_OF"] = "/good/rec.map";
        env["SORVALE_FAIL_READS_FROM"] = std::to_string(blocks[3000]);
        env["SORVALE_FAIL_READS_TO"] = std::to_string(blocks[3000] + 64);
      } else if (std::string(c.name) == "damage read past") {
        source = dir.File("damaged/rec.map");
      }
      SProgramRun run;
      {
        // The outputs run to about 100 KB; the stream files to 2.5 KB.
        std::optional<CFileSizeLimit> limit;
        if (c.end == EEnd::eError) limit.emplace(8192);
        run = RunProgram(SorvaleBinary(), {"=" + source + "=" + format + "=" + out + "="}, env, 60);
      }
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, c.end == EEnd::eWhole ? 0 : 1) << run.out << run.err;

      for (const auto& [name, head] : outputs) {
        SCOPED_TRACE(name);
        const std::string path = out + "/" + name;
        const std::string content = ReadFileText(path);
        // The output's own line, if it has one.
        std::string line;
        for (size_t at = run.out.find("(" + path + ")"); at != std::string::npos;
             at = run.out.find("(" + path + ")", at + 1))
          line = run.out.substr(at, run.out.find('\n', at) - at);
        const std::string reported = line.empty() ? "" : line.substr(path.size() + 2);
        // Its line as made ("<head>" or "<head> - incomplete: <cause>"), not an error.
        const bool named = !head.empty() && (reported == head || reported == head + " " ||
                                             reported.rfind(head + " - incomplete: ", 0) == 0);
        if (named) {
          // Reported as the output: whole, or incomplete with the run's cause.
          EXPECT_NE(content, "earlier " + name);
          if (name == "recStream.txt" && c.end == EEnd::eError) continue;  // small enough to be written whole
          ASSERT_NE(c.end, EEnd::eError) << line;
          const std::string rest = reported.substr(head.size());
          const std::string expected = c.end == EEnd::eWhole ? "" : std::string(" - incomplete: ") + c.loss;
          EXPECT_TRUE(rest == expected || (expected.empty() && rest == " ")) << line;
        } else if (!line.empty() || c.end == EEnd::eError) {
          // Reported as an error, or gone with a failed conversion: never under the name.
          EXPECT_EQ(c.end, EEnd::eError) << line << "\n" << run.out;
          EXPECT_EQ(content, "earlier " + name) << line;
        } else {
          // The binary matrix of a whole text matrix has no line of its own.
          EXPECT_EQ(c.end, EEnd::eWhole);
          EXPECT_NE(content, "earlier " + name);
        }
      }
      for (const auto& entry : std::filesystem::directory_iterator(out))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
  }
}
