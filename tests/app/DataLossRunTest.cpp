// Conversions that cannot read all of a recording's data, run through the
// real program headless: each output is reported incomplete with its cause
// and the run ends with status 1; definitions that cannot describe the data
// refuse the file when it is opened.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/support/MapFileBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace mapbuild;

struct SLayout {
  std::vector<int64_t> blocks;  // offsets of the board blocks
  int64_t board = 0;            // of the board record
  int64_t continuous = 0;       // of A1's definition
};

// One board: continuous A1 (10001, three samples per item, 40 kHz) and
// digital D1, then `blocks` board blocks and the end mark.
CMapFileBuilder BuildRecording(int blocks, SLayout* layout = nullptr, int32_t portRecords = 0) {
  SLayout where;
  CMapFileBuilder b;
  b.Header();
  b.System({.boards = 1, .groups = 1});
  where.board = b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .portRecords = portRecords});
  where.continuous = b.Channel(Continuous(10001, "A1", 5));
  b.Channel(Digital(11001, "D1"));
  b.Group({.subGroupRecords = 1});
  b.SubGroup({.members = {10001}});
  for (int i = 0; i < blocks; ++i) {
    const auto t = static_cast<uint32_t>(400 + 3 * i);
    where.blocks.push_back(b.BoardData(1, CBoardItems().Analog(10001, {int16_t(i), 2, 3}, t).Digital(11001, t, 1)));
  }
  b.EndMark();
  if (layout) *layout = where;
  return b;
}

const char* const kFormats[] = {"Text", "TxtMatlab", "BinMatrix", "TxtMatrix", "Matlab"};

// What each format reports for the file, before " - incomplete: ...".
std::string ReportHead(const std::string& format, const std::string& out, const std::string& base) {
  if (format == "Text" || format == "TxtMatlab") return "(" + out + "/" + base + ".txt)Usual text";
  if (format == "BinMatrix") return "( )Matrix file";
  if (format == "TxtMatrix") return "(" + out + "/m" + base.substr(1) + ".txt)Text matrix";
  return "(" + out + "/" + base + ".mat)MatLab file";
}

class DataLossRun : public ::testing::Test {
 protected:
  SProgramRun Convert(const std::string& file, const std::string& format, std::map<std::string, std::string> env = {}) {
    out = dir.File("out-" + format);
    std::filesystem::create_directories(out);
    env["SORVALE_HOME"] = dir.File("home");
    const std::string line = "=" + dir.File(file) + "=" + format + "=" + out + "=";
    SProgramRun run = RunProgram(SorvaleBinary(), {line}, env, 60);
    EXPECT_FALSE(run.timedOut) << line;
    return run;
  }

  // Every format of the file ends with status 1 and reports its output
  // incomplete with the cause.
  void ExpectIncompleteInEveryFormat(const std::string& file, const std::string& cause,
                                     const std::map<std::string, std::string>& env = {}) {
    const std::string base = file.substr(0, file.find('.'));
    for (const char* format : kFormats) {
      SCOPED_TRACE(format);
      const SProgramRun run = Convert(file, format, env);
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      const std::string line = ReportHead(format, out, base) + " - incomplete: " + cause;
      EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
  }

  CTempDir dir;
  std::string out;
};

}  // namespace

TEST_F(DataLossRun, GoodRecordingIsCompleteInEveryFormat) {
  BuildRecording(20).Save(dir.File("good.map"));
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const SProgramRun run = Convert("good.map", format);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("incomplete"), std::string::npos) << run.out;
  }
}

// A closed recording whose block is cut off by the end of the file (the end
// mark written after the cut).
TEST_F(DataLossRun, RecordCutByTheEndOfAClosedFile) {
  SLayout layout;
  CMapFileBuilder cut = BuildRecording(20, &layout);
  cut.Truncate(static_cast<size_t>(layout.blocks[10] + 8));
  cut.EndMark();
  cut.Save(dir.File("cut.map"));
  ExpectIncompleteInEveryFormat("cut.map",
                                "the input file is corrupted, its last record is cut off by the end of the file");
}

// A read failure in the middle of the data section (a bad sector): the
// conversion cannot go on, and says so.
TEST_F(DataLossRun, ReadFailureInTheDataSection) {
  SLayout layout;
  // Past the reader's first window, which holds the definitions.
  BuildRecording(4000, &layout).Save(dir.File("sector.map"));
  const std::map<std::string, std::string> env = {{"LD_PRELOAD", ReadFailureLibrary()},
                                                  {"SORVALE_FAIL_READS_OF", "/sector.map"},
                                                  {"SORVALE_FAIL_READS_FROM", std::to_string(layout.blocks[3000])},
                                                  {"SORVALE_FAIL_READS_TO", std::to_string(layout.blocks[3000] + 64)}};
  ExpectIncompleteInEveryFormat("sector.map",
                                "the input file could not be read to its end (There was a hardware error)", env);
}

// A definition that misdescribes its blocks (an item length of 3 for blocks
// of 3 samples and a time stamp): the walk of the blocks meets items it
// cannot decode.
TEST_F(DataLossRun, ItemsThatCannotBeDecoded) {
  SLayout layout;
  CMapFileBuilder damaged = BuildRecording(20, &layout);
  damaged.PatchU16(layout.continuous + 28, 3);
  damaged.Save(dir.File("items.map"));
  ExpectIncompleteInEveryFormat("items.map",
                                "the input file is corrupted, data blocks hold items that could not be decoded");
}

TEST_F(DataLossRun, DefinitionsThatCannotDescribeTheDataRefuseTheFile) {
  const uint32_t nan = 0x7FC00000u;
  struct SCase {
    const char* name;
    std::function<void(CMapFileBuilder&, const SLayout&)> damage;
    std::string cause;
  };
  const SCase cases[] = {
      {"item length below its time stamp",
       [](CMapFileBuilder& b, const SLayout& l) { b.PatchU16(l.continuous + 28, 1); },
       "channel 10001 of board 1 has blocks shorter than their time stamp (item length 1)"},
      {"mode -32768: windows from the continuous fields",
       [](CMapFileBuilder& b, const SLayout& l) { b.PatchU16(l.continuous + 18, 0x8000); },
       "channel 10001 of board 1 has no usable spike window"},
      {"level channel with a NaN pre window",
       [&](CMapFileBuilder& b, const SLayout& l) {
         b.PatchU16(l.continuous + 18, 1);
         b.PatchI32(l.continuous + 32, static_cast<int32_t>(nan));
       },
       "channel 10001 of board 1 has no usable spike window"},
      {"rate 0", [](CMapFileBuilder& b, const SLayout& l) { b.PatchI32(l.continuous + 24, 0); },
       "channel 10001 of board 1 has no usable sampling rate"},
      {"pairing word of interleave count 7",
       [](CMapFileBuilder& b, const SLayout& l) { b.PatchU16(l.continuous + 30, 7 * 4096 + 2); },
       "channel 10001 of board 1 has a pairing word that cannot be decoded"},
  };
  int index = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SLayout layout;
    CMapFileBuilder damaged = BuildRecording(20, &layout);
    c.damage(damaged, layout);
    const std::string file = "definition" + std::to_string(index++) + ".map";
    damaged.Save(dir.File(file));
    const SProgramRun run = Convert(file, "Text");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string line =
        "(" + dir.File(file) + ")The file is not opened: the definitions of the recording are damaged: " + c.cause;
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    EXPECT_TRUE(std::filesystem::is_empty(out));
  }

  // A board tail that announces thousands of port records would take the
  // data section for them.
  BuildRecording(20, nullptr, 3000).Save(dir.File("ports.map"));
  const SProgramRun run = Convert("ports.map", "Matlab");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + dir.File("ports.map") +
                         ")The file is not opened: the definitions of the recording are damaged: board 1 announces "
                         "3000 port records, 0 follow"),
            std::string::npos)
      << run.out;
}
