// Conversions that cannot read all of a recording's data, run through the
// real program headless: each output is reported incomplete with its cause
// and the run ends with status 1; definitions that cannot describe the data
// refuse the file when it is opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/MatPython.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using namespace mapbuild;

struct SLayout {
  std::vector<int64_t> blocks;  // offsets of the board blocks
  int64_t board = 0;            // of the board record
  int64_t continuous = 0;       // of A1's definition
  int64_t digital = 0;          // of D1's definition
};

// One board: continuous A1 (10001, three samples per item, 40 kHz) and
// digital D1, then `blocks` board blocks and the end mark; with streamEvery,
// a stream record before every streamEvery-th block.
CMapFileBuilder BuildRecording(int blocks, SLayout* layout = nullptr, int32_t portRecords = 0, int streamEvery = 0) {
  SLayout where;
  CMapFileBuilder b;
  b.Header();
  b.System({.boards = 1, .groups = 1});
  where.board = b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .portRecords = portRecords});
  where.continuous = b.Channel(Continuous(10001, "A1", 5));
  where.digital = b.Channel(Digital(11001, "D1"));
  b.Group({.subGroupRecords = 1});
  b.SubGroup({.members = {10001}});
  for (int i = 0; i < blocks; ++i) {
    const auto t = static_cast<uint32_t>(400 + 3 * i);
    if (streamEvery && i % streamEvery == 0)
      b.StreamEvent(t, CMapFileBuilder::StreamRecord('M', 0, {100, 2, 0xFF6A, 0xFFFF}));  // a motor command
    where.blocks.push_back(b.BoardData(1, CBoardItems().Analog(10001, {int16_t(i), 2, 3}, t).Digital(11001, t, 1)));
  }
  b.EndMark();
  if (layout) *layout = where;
  return b;
}

int32_t FloatBits(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

const char* const kFormats[] = {"Text", "TxtMatlab", "BinMatrix", "TxtMatrix", "Matlab"};

// What each format reports for the file, before " - incomplete: ...".
std::string ReportHead(const std::string& format, const std::string& out, const std::string& base) {
  if (format == "Text" || format == "TxtMatlab") return "(" + out + "/" + base + ".txt)Usual text";
  if (format == "BinMatrix") return "(" + out + "/" + base + ".mtc)Matrix file";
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

// The same failure in a recording with stream records: the stream file
// lacks what the text or MATLAB file lacks, and its line says so.
TEST_F(DataLossRun, StreamFileOfAReadFailureIsIncompleteToo) {
  SLayout layout;
  BuildRecording(4000, &layout, 0, 100).Save(dir.File("stream.map"));
  const std::map<std::string, std::string> env = {{"LD_PRELOAD", ReadFailureLibrary()},
                                                  {"SORVALE_FAIL_READS_OF", "/stream.map"},
                                                  {"SORVALE_FAIL_READS_FROM", std::to_string(layout.blocks[3000])},
                                                  {"SORVALE_FAIL_READS_TO", std::to_string(layout.blocks[3000] + 64)}};
  const std::string loss = " - incomplete: the input file could not be read to its end (There was a hardware error)";
  for (const char* format : {"Text", "Matlab"}) {
    SCOPED_TRACE(format);
    const SProgramRun run = Convert("stream.map", format, env);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string line = "(" + out + "/streamStream.txt)Stream file" + loss + "\n";
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    // Some of the 40 motor commands, one line each: those before the failure.
    const std::string stream = ReadFileText(out + "/streamStream.txt");
    EXPECT_LT(std::count(stream.begin(), stream.end(), '\n'), 40) << stream;
  }
}

// A read failure where the end mark is: the file is refused for that cause,
// not as a file that is not closed.
TEST_F(DataLossRun, ReadFailureAtTheEndMark) {
  BuildRecording(4000).Save(dir.File("end.map"));
  const auto size = static_cast<int64_t>(std::filesystem::file_size(dir.File("end.map")));
  const std::map<std::string, std::string> env = {{"LD_PRELOAD", ReadFailureLibrary()},
                                                  {"SORVALE_FAIL_READS_OF", "/end.map"},
                                                  {"SORVALE_FAIL_READS_FROM", std::to_string(size - 5)},
                                                  {"SORVALE_FAIL_READS_TO", std::to_string(size)}};
  const SProgramRun run = Convert("end.map", "Matlab", env);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const std::string line = "(" + dir.File("end.map") +
                           ")The file is not opened: Error in the input file (its end could not be read: There was a "
                           "hardware error)\n";
  EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  EXPECT_TRUE(std::filesystem::is_empty(out));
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
      // Times made from such rates run to 1e31 s and beyond.
      {"rate 1e-30 kHz", [](CMapFileBuilder& b, const SLayout& l) { b.PatchI32(l.continuous + 24, FloatBits(1e-30f)); },
       "channel 10001 of board 1 has a sampling rate of 1e-30 kHz; a sampling rate must be at least 0.001 kHz"},
      {"digital rate 0.0009 kHz",
       [](CMapFileBuilder& b, const SLayout& l) { b.PatchI32(l.digital + 18, FloatBits(0.0009f)); },
       "channel 11001 of board 1 has a sampling rate of 0.0009 kHz; a sampling rate must be at least 0.001 kHz"},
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

namespace {

// A1 alone at 1 kHz, three samples per block: 100 blocks from stamp 1000
// (1.0 s), those from block 50 on after a pause of pauseSamples; the header
// times cover the data.
CMapFileBuilder SpanRecording(uint32_t pauseSamples, std::vector<int64_t>* blocks) {
  CMapFileBuilder b;
  const double end = (1000.0 + 299 + pauseSamples) / 1000.0;
  b.Header({.startTime = 1.0, .endTime = end});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  SChannelFields a1 = Continuous(10001, "A1", 5);
  a1.rateKHz = 1.0f;
  b.Channel(a1);
  for (int i = 0; i < 100; ++i) {
    const uint32_t t = 1000 + 3 * uint32_t(i) + (i >= 50 ? pauseSamples : 0);
    blocks->push_back(b.BoardData(1, CBoardItems().Analog(10001, {int16_t(i), int16_t(i), int16_t(i)}, t)));
  }
  b.EndMark();
  return b;
}

}  // namespace

// A damaged time stamp far beyond the recording makes neither the matrix nor
// the MATLAB series grow to it: its block is left out and the output is
// reported incomplete. A real pause inside the header's times is kept.
TEST_F(DataLossRun, MatrixAndMatlabFollowTheRecordingsSpanNotADamagedStamp) {
  struct SCase {
    const char* name;
    uint32_t pause;
    uint32_t damagedStamp;  // of block 50's A1 item; 0: none
    int rows;
  };
  const SCase cases[] = {
      {"stamp 1e8", 0, 100000000u, 300},
      {"stamp 0x7FFFFFF0", 0, 0x7FFFFFF0u, 300},
      {"a real pause of 10 s", 10000, 0, 10300},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int64_t> blocks;
    CMapFileBuilder recording = SpanRecording(c.pause, &blocks);
    // The stamp follows the code and the three samples of the block's item.
    if (c.damagedStamp) recording.PatchI32(blocks[50] + 6 + 2 + 6, static_cast<int32_t>(c.damagedStamp));
    recording.Save(dir.File("span.map"));
    const int exitCode = c.damagedStamp ? 1 : 0;
    const std::string loss =
        " - incomplete: the input file is corrupted, blocks whose time stamps lie outside the recording were left out";

    SProgramRun run = Convert("span.map", "BinMatrix");
    EXPECT_EQ(run.exitCode, exitCode) << run.out << run.err;
    EXPECT_NE(run.out.find("(" + out + "/span.mtc)Matrix file" + (c.damagedStamp ? loss : "\n")), std::string::npos)
        << run.out;
    // Header and one column's entry, then per row the sample and its two bit words.
    EXPECT_EQ(std::filesystem::file_size(out + "/span.mtc"), 20u + 24u + 6u * uint64_t(c.rows));

    run = Convert("span.map", "Matlab");
    EXPECT_EQ(run.exitCode, exitCode) << run.out << run.err;
    EXPECT_NE(run.out.find(std::string("MatLab file") + (c.damagedStamp ? loss : " \n")), std::string::npos) << run.out;
    const std::string shape = RunOnMat(out + "/span.mat", "a = m['CA1']\nprint(a.size, a[0, 49 * 3], a[0, -1])");
    EXPECT_EQ(shape, std::to_string(c.rows) + " 49 99\n");
  }
}
