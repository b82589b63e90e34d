// The real program, headless, on good and bad inputs: every run ends, its
// exit status says whether every file gave all its outputs complete, and
// every failure is one report line naming the file and the cause.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "platform/FileCause.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

namespace {

using namespace mapbuild;

// One board: continuous channel A1 (10001, three samples per item) and
// digital line D1, then `blocks` board blocks. Offsets of the blocks go to
// blockOffsets when given.
CMapFileBuilder BuildRecording(int blocks, bool headerTimes = true, std::vector<int64_t>* blockOffsets = nullptr,
                               std::vector<int64_t>* channelOffsets = nullptr) {
  CMapFileBuilder b;
  SHeaderFields header;
  if (!headerTimes) {
    header.startTime = -1.0;
    header.endTime = -1.0;
    header.eraseRows = -1;
  }
  b.Header(header);
  b.System({.boards = 1, .groups = 1});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  const int64_t a1 = b.Channel(Continuous(10001, "A1", 5));
  const int64_t d1 = b.Channel(Digital(11001, "D1"));
  if (channelOffsets) *channelOffsets = {a1, d1};
  b.Group({.subGroupRecords = 1});
  b.SubGroup({.members = {10001}});
  for (int i = 0; i < blocks; ++i) {
    const auto t = static_cast<uint32_t>(400 + 3 * i);
    const int64_t offset = b.BoardData(1, CBoardItems().Analog(10001, {int16_t(i), 2, 3}, t).Digital(11001, t, 1));
    if (blockOffsets) blockOffsets->push_back(offset);
  }
  b.EndMark();
  return b;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

class UnattendedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRecording(20).Save(dir.File("good.map"));
    BuildRecording(5).Save(dir.File("good2.map"));

    std::vector<int64_t> blocks;
    CMapFileBuilder damaged = BuildRecording(20, true, &blocks);
    damaged.PatchU16(blocks[10], 0x7777);  // an odd length and no type: the record cannot be read
    damaged.PatchU8(blocks[10] + 2, 0);
    damaged.Save(dir.File("damaged.map"));

    CMapFileBuilder unclosed = BuildRecording(20);
    unclosed.Truncate(unclosed.Bytes().size() - 5);
    unclosed.Save(dir.File("unclosed.map"));
    CMapFileBuilder truncated = BuildRecording(20);
    truncated.Truncate(truncated.Bytes().size() * 2 / 3);
    truncated.Save(dir.File("truncated.map"));

    std::mt19937 random(21);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    noise[2] = 'x';  // whatever the seed, not a header record
    WriteFileBytes(dir.File("random.map"), noise);
    WriteFileText(dir.File("empty.map"), "");
    std::filesystem::create_directory(dir.File("folder.map"));
    WriteFileText(dir.File("list.lsm"), dir.File("good.map") + "\n" + dir.File("missing.map") + "\n");

    // A channel definition whose length cannot be right: the file is refused.
    std::vector<int64_t> definitions;
    CMapFileBuilder badDefinitions = BuildRecording(5, true, nullptr, &definitions);
    badDefinitions.PatchU16(definitions[0], 3);
    badDefinitions.Save(dir.File("definitions.map"));
  }

  // A run that hangs is killed and fails the test.
  SProgramRun Sorvale(const std::string& line) {
    SProgramRun run = RunProgram(SorvaleBinary(), {line}, {{"SORVALE_HOME", dir.File("home")}}, kTimeoutSeconds);
    EXPECT_FALSE(run.timedOut) << line << "\n" << run.out << run.err;
    return run;
  }
  static constexpr int kTimeoutSeconds = 60;

  // A fresh output folder.
  std::string NewOutput(const std::string& name) {
    const std::string folder = dir.File(name);
    std::filesystem::create_directory(folder);
    return folder;
  }

  CTempDir dir;
};

}  // namespace

namespace {

// One row of the table: a batch line's files and format, and what the run gives.
struct SRunCase {
  const char* name;
  std::string files;  // the files field, "DIR/" standing for the inputs' folder
  const char* format;
  int exitCode;
  std::vector<std::string> report;  // fragments of the report, "OUT/" for the output folder
  std::set<std::string> left;       // what the output folder holds afterwards
  const char* channels = "";        // the channel list, when the line has one
};

const SRunCase kRunCases[] = {
    {"GoodText", "DIR/good.map", "Text", 0, {"(OUT/good.txt)Usual text"}, {"good.txt"}},
    {"GoodMatlab", "DIR/good.map", "Matlab", 0, {"(OUT/good.mat)MatLab file "}, {"good.mat"}},
    {"Missing", "DIR/missing.map", "Text", 1, {"(DIR/missing.map)The file is not opened: the file does not exist"}, {}},
    {"Directory", "DIR/folder.map", "Text", 1,
     {"(DIR/folder.map)The file is not opened: it is a folder, not a file"}, {}},
    {"Empty", "DIR/empty.map", "Text", 1, {"(DIR/empty.map)The file is not opened: the file is empty"}, {}},
    {"RandomBytes", "DIR/random.map", "Text", 1, {"(DIR/random.map)The file is not opened: it is not a map file"}, {}},
    {"Truncated", "DIR/truncated.map", "Text", 1,
     {"(DIR/truncated.map)The file is not opened: Error in the input file (the file is not closed)"}, {}},
    {"Unclosed", "DIR/unclosed.map", "Matlab", 1,
     {"(DIR/unclosed.map)The file is not opened: Error in the input file (the file is not closed)"}, {}},
    {"DamagedBoardBlockText", "DIR/damaged.map", "Text", 1,
     {"(OUT/damaged.txt)Usual text - incomplete: the input file is corrupted, damaged records were skipped"},
     {"damaged.txt"}},
    {"DamagedBoardBlockMatlab", "DIR/damaged.map", "Matlab", 1,
     {"(OUT/damaged.mat)MatLab file - incomplete: the input file is corrupted, damaged records were skipped"},
     {"damaged.mat"}},
    {"DamagedBoardBlockTextMatrix", "DIR/damaged.map", "TxtMatrix", 1,
     {"(OUT/damaged.mtc)Matrix file - incomplete: the input file is corrupted",
      "(OUT/mamaged.txt)Text matrix - incomplete: the input file is corrupted"},
     {"damaged.mtc", "mamaged.txt"}},
    {"DamagedDefinitionsMatlab", "DIR/definitions.map", "Matlab", 1,
     {"(DIR/definitions.map)The file is not opened: the definitions of the recording are damaged: damaged "
      "definition record"},
     {}},
    {"ChannelListNamingNoChannel", "DIR/good.map", "Text", 1,
     {"(DIR/good.map)No channel of the channel list is in the file"}, {}, "99999"},
    {"ChannelListAboveSixteenBits", "DIR/good.map", "Matlab", 1,
     {"(DIR/good.map)No channel of the channel list is in the file"}, {}, "70000-80000,12"},
    {"ChannelListNamingAChannel", "DIR/good.map", "Text", 0, {"(OUT/good.txt)Usual text"}, {"good.txt"}, "99999,10001"},
    {"ListWithABadEntry", "DIR/list.lsm", "Text", 1,
     {"(DIR/missing.map)The file is not opened: the file does not exist", "(OUT/good.txt)Usual text"},
     {"good.txt"}},
    {"GoodAndBadFiles",
     "DIR/good.map#DIR/missing.map#DIR/folder.map#DIR/empty.map#DIR/random.map#DIR/damaged.map#DIR/notes.txt#"
     "DIR/good2.map",
     "Text",
     1,
     {"(OUT/good.txt)Usual text", "(OUT/good2.txt)Usual text", "(DIR/missing.map)The file is not opened",
      "(DIR/folder.map)The file is not opened", "(DIR/empty.map)The file is not opened",
      "(DIR/random.map)The file is not opened", "(OUT/damaged.txt)Usual text - incomplete",
      "(DIR/notes.txt)The file is not opened: the file does not exist"},
     {"good.txt", "good2.txt", "damaged.txt"}},
};

class UnattendedRunTable : public UnattendedRun, public ::testing::WithParamInterface<SRunCase> {};

}  // namespace

TEST_P(UnattendedRunTable, EndsWithItsStatusReportAndFiles) {
  const SRunCase& c = GetParam();
  const std::string out = NewOutput("out");
  // One pass from the left: a folder name may itself end in "DIR" or "OUT".
  auto expand = [&](const std::string& text) {
    std::string expanded;
    for (size_t at = 0; at < text.size();) {
      if (text.compare(at, 4, "DIR/") == 0) {
        expanded += dir.Path() + "/";
        at += 4;
      } else if (text.compare(at, 4, "OUT/") == 0) {
        expanded += out + "/";
        at += 4;
      } else {
        expanded += text[at++];
      }
    }
    return expanded;
  };
  std::string line = "=" + expand(c.files) + "=" + c.format + "=" + out + "=";
  if (*c.channels) line += std::string(c.channels) + "=";
  SProgramRun run = Sorvale(line);
  EXPECT_EQ(run.exitCode, c.exitCode) << line << "\n" << run.out << run.err;
  for (const std::string& fragment : c.report)
    EXPECT_NE(run.out.find(expand(fragment)), std::string::npos) << expand(fragment) << "\n" << run.out;
  EXPECT_EQ(FilesIn(out), c.left);
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnattendedRunTable, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<SRunCase>& info) { return std::string(info.param.name); });

TEST_F(UnattendedRun, UnwritableFolderFailsEveryFile) {
  const CUnwritableFolder locked(NewOutput("locked"));
  if (!locked.Ready()) GTEST_SKIP() << locked.Problem();
  const std::string& folder = locked.Path();
  SProgramRun run = Sorvale("=" + dir.File("good.map") + "#" + dir.File("good2.map") + "=Text=" + folder + "=");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const std::string cause = GetFileExceptionText(FileCauseFromErrno(locked.CreateError()));
  EXPECT_NE(run.out.find("(" + folder + "/good.txt)Can't create file: " + cause), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(" + folder + "/good2.txt)Can't create file: " + cause), std::string::npos) << run.out;
  EXPECT_TRUE(FilesIn(folder).empty());
}

// A full disk while the text is written: the item ends with a failure, its
// partial files go (an earlier file of the name stays), the next file
// converts and the run exits 1.
TEST_F(UnattendedRun, FullFileSystemEndsTheItemAndGoesOn) {
  CScopedTmpfs small(16 * 1024, false);
  if (!small.Mounted()) GTEST_SKIP() << "no small file system to fill: " << small.Problem();
  BuildRecording(3000).Save(dir.File("big.map"));  // its text is far larger than the file system
  for (const char* format : {"Text", "TxtMatlab"}) {
    SCOPED_TRACE(format);
    // An earlier run's output of that name stays as it was.
    WriteFileText(small.Path() + "/big.txt", "earlier output\n");
    SProgramRun run = Sorvale("=" + dir.File("big.map") + "#" + dir.File("good2.map") + "=" + format + "=" +
                              small.Path() + "=");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("(" + small.Path() + "/big.txt)Error in the output file (disk is full)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("(" + small.Path() + "/good2.txt)Usual text"), std::string::npos) << run.out;
    EXPECT_EQ(FilesIn(small.Path()), (std::set<std::string>{"big.txt", "good2.txt"}));
    EXPECT_EQ(ReadFileText(small.Path() + "/big.txt"), "earlier output\n");
    std::filesystem::remove(small.Path() + "/good2.txt");
  }
}

// A run that fails leaves a file of its output's name from before as it
// was, byte for byte: an output takes its name only when written whole.
TEST_F(UnattendedRun, FailedOutputLeavesTheEarlierFileAsItWas) {
  // Definitions and no data: no channel to export.
  BuildRecording(0).Save(dir.File("nodata.map"));
  // A channel forty thousand times slower than the other (the slowest rate a
  // recording may have): too slow for a matrix's rows.
  CMapFileBuilder slow;
  slow.Header();
  slow.System({.boards = 1, .groups = 0});
  slow.Board({.channelRecords = 2, .analogIn = 2});
  SChannelFields a1 = Continuous(10001, "A1", 5);
  a1.rateKHz = 40.0f;
  slow.Channel(a1);
  SChannelFields a2 = Continuous(10002, "A2", 5);
  a2.rateKHz = 0.001f;
  slow.Channel(a2);
  slow.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3}, 400).Analog(10002, {4, 5, 6}, 400));
  slow.EndMark();
  slow.Save(dir.File("slow.map"));

  const std::string tooSlow = "Matrix file is not created: Sampling rate of channel 10002 too low for a matrix file";
  struct SCase {
    const char* file;
    const char* format;
    std::string report;
    std::vector<std::string> earlier;
  };
  const SCase cases[] = {
      {"nodata.map", "Matlab", "(OUT/nodata.mat)MatLab file is not created: no channel to export", {"nodata.mat"}},
      {"slow.map", "BinMatrix", "(OUT/slow.mtc)" + tooSlow, {"slow.mtc"}},
      {"slow.map", "TxtMatrix", "(OUT/slow.mtc)" + tooSlow, {"slow.mtc", "mlow.txt"}},
  };
  int index = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string out = NewOutput("earlier" + std::to_string(index++));
    std::set<std::string> names;
    for (const std::string& name : c.earlier) {
      WriteFileBytes(out + "/" + name, {'e', 0, 'a', 1, 'r', 0xFF, '\n'});
      names.insert(name);
    }
    const SProgramRun run = Sorvale("=" + dir.File(c.file) + "=" + c.format + "=" + out + "=");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string line = "(" + out + c.report.substr(4) + "\n";
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    EXPECT_EQ(FilesIn(out), names);
    for (const std::string& name : c.earlier)
      EXPECT_EQ(ReadFileBytes(out + "/" + name), (std::vector<uint8_t>{'e', 0, 'a', 1, 'r', 0xFF, '\n'})) << name;
  }
}

// The same for a MATLAB file and a matrix: the earlier file of the output's
// name stays byte for byte.
TEST_F(UnattendedRun, FullFileSystemLeavesTheEarlierMatlabFileAndMatrix) {
  CScopedTmpfs small(16 * 1024, false);
  if (!small.Mounted()) GTEST_SKIP() << "no small file system to fill: " << small.Problem();
  // Samples of noise: even compressed, its MATLAB file outgrows the file system.
  CMapFileBuilder big;
  big.Header();
  big.System({.boards = 1, .groups = 0});
  big.Board({.channelRecords = 1, .analogIn = 1});
  big.Channel(Continuous(10001, "A1", 5));
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    const auto sample = [&random] { return static_cast<int16_t>(random()); };
    big.BoardData(1, CBoardItems().Analog(10001, {sample(), sample(), sample()}, static_cast<uint32_t>(400 + 3 * i)));
  }
  big.EndMark();
  big.Save(dir.File("big.map"));
  const std::vector<uint8_t> earlier = {'e', 0, 'a', 1, 'r', 0xFF, '\n'};
  struct SCase {
    const char* format;
    const char* output;
    const char* report;
  };
  for (const SCase& c : {SCase{"Matlab", "big.mat", "MatLab file is not created: "},
                         SCase{"BinMatrix", "big.mtc", "Matrix file is not created: "}}) {
    SCOPED_TRACE(c.format);
    const std::string path = small.Path() + "/" + c.output;
    WriteFileBytes(path, earlier);
    SProgramRun run = Sorvale("=" + dir.File("big.map") + "=" + c.format + "=" + small.Path() + "=");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("(" + path + ")" + c.report), std::string::npos) << run.out;
    EXPECT_EQ(FilesIn(small.Path()), std::set<std::string>{c.output});
    EXPECT_EQ(ReadFileBytes(path), earlier);
    std::filesystem::remove(path);
  }
}

// The same through the file layer's failure path on any system: the output
// name leads to a device that is always full.
TEST_F(UnattendedRun, OutputThatCannotBeWrittenEndsTheItemAndGoesOn) {
  const std::string out = NewOutput("out");
  std::filesystem::create_symlink("/dev/full", out + "/good.txt");
  SProgramRun run = Sorvale("=" + dir.File("good.map") + "#" + dir.File("good2.map") + "=Text=" + out + "=");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(" + out + "/good.txt)Error in the output file (disk is full)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("(" + out + "/good2.txt)Usual text"), std::string::npos) << run.out;
  // The device behind the name is left alone.
  EXPECT_TRUE(std::filesystem::is_symlink(out + "/good.txt"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}


// The summary of a file given alone comes after the scan: a header without
// times gets them from the data (first time stamp 400 at 40 kHz: 0.010 s).
TEST_F(UnattendedRun, FileGivenAloneIsScannedBeforeItsSummary) {
  BuildRecording(20, false).Save(dir.File("notimes.map"));
  SProgramRun run = Sorvale(dir.File("notimes.map"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\n--------Start Time=0.010 sec,End Time="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Total number of boards - 1  Total erase rows - 0\n"), std::string::npos) << run.out;

  struct SCase {
    const char* file;
    const char* cause;
  };
  const SCase cases[] = {
      {"missing.map", "the file does not exist"},   {"empty.map", "the file is empty"},
      {"random.map", "it is not a map file"},       {"folder.map", "it is a folder, not a file"},
      {"unclosed.map", "(the file is not closed)"},
  };
  for (const SCase& c : cases) {
    run = Sorvale(dir.File(c.file));
    EXPECT_EQ(run.exitCode, 1) << c.file;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("(" + dir.File(c.file) + ")The file is not opened: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
  }
}

// Erase rows count the samples missing between a channel's blocks: a last
// block shorter than the others (as an imported MATLAB file ends) misses
// nothing; a block left out misses its samples.
TEST_F(UnattendedRun, EraseRowsCountOnlyMissingSamples) {
  struct SCase {
    const char* file;
    std::vector<std::pair<uint32_t, int>> blocks;  // first time stamp, samples
    int eraseRows;
  };
  const SCase cases[] = {
      {"short-last.map", {{400, 10}, {410, 10}, {420, 10}, {430, 4}}, 0},
      {"short-middle.map", {{400, 10}, {410, 4}, {414, 10}}, 0},
      {"missing.map", {{400, 10}, {410, 10}, {430, 10}}, 1},
      {"missing-after-short.map", {{400, 10}, {410, 4}, {420, 10}}, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.file);
    CMapFileBuilder b;
    b.Header({});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0});
    b.Channel(Continuous(10001, "A1", 12));
    // Blocks of their own, as an imported MATLAB file is written.
    for (const auto& [stamp, samples] : c.blocks)
      b.AnalogData(10001, std::vector<int16_t>(static_cast<size_t>(samples), 7), stamp);
    b.EndMark();
    b.Save(dir.File(c.file));
    const SProgramRun run = Sorvale(dir.File(c.file));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Total erase rows - " + std::to_string(c.eraseRows) + "\n"), std::string::npos) << run.out;
  }
}

TEST_F(UnattendedRun, SlashJobNamesTheFileAndTheReason) {
  const std::string out = NewOutput("out");
  struct SCase {
    std::string pins;
    std::string report;
  };
  // The cause ends the line, before the time of day every report line gets.
  const std::string head = "(" + dir.File("good.map") + ")Error in the pin list: ";
  const SCase cases[] = {
      {"5-3\\", head + "analog pins \"5-3\": the range 5-3 does not go up (its first pin must be below its last): "},
      {"0\\7-3", head + "digital pins \"7-3\": the range 7-3 does not go up (its first pin must be below its last): "},
      {"1;2\\", head + "analog pins \"1;2\": ';' is not allowed: only digits, ',' and '-': "},
      {"-4\\", head + "analog pins \"-4\": the range -4 has no first pin: "},
      {",\\", head + "analog pins \",\": it names no pin: "},
      {"0-1000\\", head + "analog pins \"0-1000\": it names more than 1000 pins: "},
      // Pin p is the channel whose number modulo 1000 is p + 1.
      {"0-999\\", head + "analog pins \"0-999\": pin 999 is beyond any channel (pins go from 0 to 998): "},
      {"\\66666666666666669",
       head + "digital pins \"66666666666666669\": pin 2147483647 is beyond any channel (pins go from 0 to 998): "},
  };
  for (const SCase& c : cases) {
    SProgramRun run = Sorvale(dir.File("good.map") + "\\" + out + "/job.mat\\" + c.pins);
    EXPECT_EQ(run.exitCode, 1) << c.pins;
    EXPECT_NE(run.out.find(c.report), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Error in the pin list"), std::string::npos) << run.err;
  }
  SProgramRun run = Sorvale(dir.File("missing.map") + "\\" + out + "/job.mat\\\\");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("(" + dir.File("missing.map") + ")The file is not opened: the file does not exist"),
            std::string::npos)
      << run.out;

  // A good job leaves its MATLAB file and no log beside it.
  run = Sorvale(dir.File("good.map") + "\\" + out + "/job.mat\\\\");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(FilesIn(out), std::set<std::string>{"job.mat"});
}

// A count in the settings file larger than the stream-command table does not
// hold up the start.
TEST_F(UnattendedRun, HugeCountInTheSettingsFile) {
  std::filesystem::create_directory(dir.File("home"));
  WriteFileText(dir.File("home/Sorvale.ini"), "[Convert To Text Options]\nCMD Count=2000000000\nCMD0=1,1\n");
  const std::string out = NewOutput("out");
  SProgramRun run = Sorvale("=" + dir.File("good.map") + "=Text=" + out + "=");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(FilesIn(out), std::set<std::string>{"good.txt"});
}
