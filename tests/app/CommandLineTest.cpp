/*
 * Checks how ParseCommandLine sorts one command line into a start mode and fills the batch and
 * slash-job fields, and how BatchLineProblem words a refused batch line. It also checks how
 * ExpandCommandLineFiles replaces list files by their entries, and how JoinArguments rebuilds a
 * line from argv. Every test parses strings in memory and compares fields; only the list expansion
 * reads files, from a temporary folder.
 */
#include <gtest/gtest.h>

#include <utility>

#include "app/CommandLine.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

TEST(CommandLine, StartModes) {
  struct Case {
    const char* line;
    EStartMode mode;
  };
  // Blank lines start interactively, a trailing '/' names a folder, a backslash makes a slash job,
  // and a leading '=' or '|' delimiter makes a batch line.
  const Case cases[] = {
      {"", EStartMode::eInteractive},
      {"   ", EStartMode::eInteractive},
      {"/data/x.map", EStartMode::eOpenFile},
      {"/data/session1/", EStartMode::ePostProcessingFolder},
      {"/data/x.map\\/out/x.mat\\0-3\\", EStartMode::eSlashJob},
      {"=a.map=Text=/o=", EStartMode::eBatch},
      {"|a.map|Text|/o|", EStartMode::eBatch},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCommandLine(c.line).mode, c.mode) << '"' << c.line << '"';

  // Trailing blanks are trimmed from the file to open.
  EXPECT_EQ(ParseCommandLine("/data/x.map   ").fileToOpen, "/data/x.map");
  EXPECT_EQ(ParseCommandLine("/data/session1/").postProcessingFolder, "/data/session1/");
}

TEST(CommandLine, BatchGrammar) {
  // '#' separates the files, each closing delimiter ends a field, and ranges in the channel list
  // are expanded to every number they span.
  SCommandLine cl = ParseCommandLine("=/d/a.map#/d/b.lsm=Matlab=/out=10001-10003,20001=");
  EXPECT_EQ(cl.batchFiles, (std::vector<std::string>{"/d/a.map", "/d/b.lsm"}));
  EXPECT_EQ(cl.batchFormat, eBatchMatlab);
  EXPECT_EQ(cl.batchFolder, "/out");
  EXPECT_EQ(cl.batchChannels, (std::vector<uint32_t>{10001, 10002, 10003, 20001}));

  // The format name matches whatever its case.
  cl = ParseCommandLine("=a.map#b.lsm#c.txt=TXTMATRIX=/o=");
  EXPECT_EQ(cl.batchFormat, eBatchTxtMatrix);
  EXPECT_EQ(cl.batchFiles.size(), 3u);
  EXPECT_TRUE(cl.batchChannels.empty());

  // An unknown format name falls back to Text, and '|' works as the delimiter as '=' does.
  EXPECT_EQ(ParseCommandLine("=a.map=Bogus=/o=").batchFormat, eBatchText);
  EXPECT_EQ(ParseCommandLine("|a.map|plexon|/o|").batchFormat, eBatchPlexon);

  // Without a closing delimiter the folder is dropped, though the closed format before it is kept.
  cl = ParseCommandLine("=a.map=Matlab=/o");  // folder not closed
  EXPECT_EQ(cl.batchFormat, eBatchMatlab);
  EXPECT_EQ(cl.batchFolder, "");
  EXPECT_TRUE(cl.batchChannels.empty());

  // With the format unclosed, no file list is taken either, since "=a.map" alone yields no files.
  cl = ParseCommandLine("=a.map=Matlab");  // format not closed: stays Text
  EXPECT_EQ(cl.batchFormat, eBatchText);
  EXPECT_EQ(ParseCommandLine("=a.map").batchFiles.size(), 0u);
}

TEST(CommandLine, ChannelLists) {
  struct Case {
    const char* list;
    std::vector<uint32_t> channels;
  };
  // A reversed range such as 5-3 gives nothing but is not refused while another item names a
  // channel; 99999999999 in a range is capped at 65535.
  const Case cases[] = {
      {"5-3,7=", {7}},
      {"1-3=", {1, 2, 3}},
      {"1-3-5=", {3, 4, 5}},  // a second '-' replaces the start
      {"1,,2=", {1, 2}},
      {"65534-99999999999=", {65534, 65535}},  // ranges are bounded
  };
  for (const Case& c : cases) {
    const SCommandLine cl = ParseCommandLine(std::string("=a.map=Text=/o=") + c.list);
    EXPECT_EQ(cl.batchChannels, c.channels) << c.list;
    // An empty string means the line is accepted.
    EXPECT_EQ(BatchLineProblem(cl), "") << c.list;
  }
  // Blanks after the folder are no channel list.
  EXPECT_EQ(BatchLineProblem(ParseCommandLine("=a.map=Text=/o=  ")), "");
}

// A channel list with an item that is no number or range, one that names no
// channel, or one left unclosed is refused with the item or the list named:
// it would restrict the conversion to what the user did not ask for.
TEST(CommandLine, MalformedChannelListsAreRefused) {
  // Each refusal names the first character that is not a digit, ',' or '-', or the malformed item,
  // or says the list names no channel; a list without a closing delimiter is refused as unclosed.
  const std::pair<const char*, const char*> cases[] = {
      {"10002x=",
       "the channel list \"10002x\" is refused: 'x' in the item \"10002x\" is not allowed: only digits, "
       "',' and '-'"},
      {"10001;10002=",
       "the channel list \"10001;10002\" is refused: ';' in the item \"10001;10002\" is not allowed: "
       "only digits, ',' and '-'"},
      {"10001,abc=",
       "the channel list \"10001,abc\" is refused: 'a' in the item \"abc\" is not allowed: only digits, "
       "',' and '-'"},
      {"1OOO1=",
       "the channel list \"1OOO1\" is refused: 'O' in the item \"1OOO1\" is not allowed: only digits, ',' "
       "and '-'"},
      {"10001, 10002=",
       "the channel list \"10001, 10002\" is refused: ' ' in the item \" 10002\" is not allowed: only "
       "digits, ',' and '-'"},
      {"-5=", "the channel list \"-5\" is refused: the item \"-5\" is not a channel number or a range a-b"},
      {"7,5-=", "the channel list \"7,5-\" is refused: the item \"5-\" is not a channel number or a range a-b"},
      {"1--3=", "the channel list \"1--3\" is refused: the item \"1--3\" is not a channel number or a range a-b"},
      {"5-3=", "the channel list \"5-3\" is refused: it names no channel"},
      {",=", "the channel list \",\" is refused: it names no channel"},
      {"10002", "the channel list \"10002\" is not closed by '=' or '|'"},
  };
  for (const auto& [list, problem] : cases) {
    const SCommandLine cl = ParseCommandLine(std::string("=a.map=Text=/o=") + list);
    EXPECT_EQ(BatchLineProblem(cl), problem) << list;
    // A refused list leaves no channels, so nothing is converted with a partial list.
    EXPECT_TRUE(cl.batchChannels.empty()) << list;
  }
  EXPECT_EQ(BatchLineProblem(ParseCommandLine("=a.map=Text=")),
            "the batch line needs files, a format and an output folder");
}

// The channels named are a set: repeated and overlapping ranges give each
// number once, so the list never outgrows the 65,536 channel numbers.
TEST(CommandLine, ChannelListIsASet) {
  // Results come back sorted without duplicates; a single number above 65535, such as 70000, is
  // kept although ranges are capped.
  EXPECT_EQ(ParseCommandLine("=a.map=Text=/o=9,3-5,4-6,3,70000,70000=").batchChannels,
            (std::vector<uint32_t>{3, 4, 5, 6, 9, 70000}));
  std::string list;
  // 200 copies of the full range still give 65,536 numbers, one each.
  for (int i = 0; i < 200; ++i) list += "0-65535,";
  const std::vector<uint32_t> channels = ParseCommandLine("=a.map=Text=/o=" + list + "=").batchChannels;
  ASSERT_EQ(channels.size(), 65536u);
  EXPECT_EQ(channels.front(), 0u);
  EXPECT_EQ(channels.back(), 65535u);
}

TEST(CommandLine, ExpandListFiles) {
  CTempDir dir;
  WriteFileText(dir.File("b.lsm"), "c:\\rec\\one.map\r\n/d/two.mpx\n\n/d/three.map");
  // Lines of an existing list replace it in place, with CRLF and blank lines dropped; empty names,
  // .txt files and a missing list vanish, and the .mpx extension matches in any case.
  std::vector<std::string> expanded =
      ExpandCommandLineFiles({"/d/a.map", dir.File("b.lsm"), "/d/c.txt", "", "/d/e.MPX", dir.File("none.lsm")});
  EXPECT_EQ(expanded, (std::vector<std::string>{"/d/a.map", "c:\\rec\\one.map", "/d/two.mpx", "/d/three.map",
                                                "/d/e.MPX"}));
}

TEST(CommandLine, SlashJobFields) {
  // Fields after the digital pins are ignored.
  SSlashJob job = ParseSlashJob("/d/a.map\\/o/a.mat\\0-3\\5\\extra");
  EXPECT_EQ(job.sourceFile, "/d/a.map");
  EXPECT_EQ(job.outputFile, "/o/a.mat");
  EXPECT_EQ(job.analogPins, "0-3");
  EXPECT_EQ(job.digitalPins, "5");

  // A trailing backslash with nothing after it leaves the digital pins empty.
  job = ParseSlashJob("/d/a.map\\/o/a.mat\\-1\\");
  EXPECT_EQ(job.analogPins, "-1");
  EXPECT_EQ(job.digitalPins, "");

  // Fields that are not given stay empty.
  job = ParseSlashJob("/d/a.map\\/o/a.mat");
  EXPECT_EQ(job.outputFile, "/o/a.mat");
  EXPECT_EQ(job.analogPins, "");
}

TEST(CommandLine, JoinArguments) {
  const char* argv[] = {"sorvale", "/data/my", "file.map"};
  // Arguments after the program name are joined with single spaces.
  EXPECT_EQ(JoinArguments(3, const_cast<char**>(argv)), "/data/my file.map");
}
