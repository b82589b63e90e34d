// A conversion from the menus never writes over the recording it reads, and
// its outputs never share a file: what Save As, the WAVE files of channels of
// one name and the pieces of a split would make of one is refused before it
// is written, named with the file it would replace.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/SplitterOptions.h"
#include "recording/Channel.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"
#include "tests/support/Files.h"
#include "tests/support/SoxRead.h"

// Save As given the recording itself, or a link to it: the conversion is
// refused with a message and a line naming both, and nothing is written.
TEST(OutputIdentity, SaveAsNeverChoosesTheRecordingItself) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to the recording" : "the recording");
    SDocRun run(BuildEngineRecording(20));
    ASSERT_TRUE(run.opened);
    const std::string bytes = ReadFileText(run.source);
    std::string target = run.source;
    if (link) {
      target = run.dir.File("link.txt");
      std::filesystem::create_symlink(run.source, target);
    }
    run.shell.QueueChoice(target);
    run.doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
    ASSERT_TRUE(run.StepUntilIdle());
    const std::string why = "it is the same file as " + run.source + ", which the run reads";
    EXPECT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + target + ")Can't create file: " + why});
    ASSERT_EQ(run.shell.prompts.size(), 1u);
    EXPECT_EQ(run.shell.prompts[0].text, target + "\n" + why);
    EXPECT_EQ(ReadFileText(run.source), bytes);
    EXPECT_TRUE(std::filesystem::is_symlink(target) || !link);
  }
}

// Two channels of one name would both be <name><channel>.wav: the first
// keeps the file, the second is refused with a line naming the clash.
TEST(OutputIdentity, WaveFilesOfChannelsOfOneNameNeverShareAFile) {
  SDocRun run(BuildEngineRecording(40));
  ASSERT_TRUE(run.opened);
  run.doc.Boards()->FindChannel(10002)->m_sName = "A1";
  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_WAVE));
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string a1 = run.dir.File("recA1.wav");
  EXPECT_EQ(run.shell.reportLines,
            (std::vector<std::string>{"(" + a1 + ")Can't create file: an earlier output of the run took the name (" +
                                          a1 + ", from " + run.source + ")",
                                      "(" + a1 + ")Wave data file"}));
  const SCollectedData source = CollectBlocks(run.source);
  std::vector<int16_t> first;
  for (const auto& [ts, value] : source.samples.at(10001)) first.push_back(value);
  EXPECT_EQ(SoxSamples(a1), first);
}

// A piece of a split whose name leads to the recording (a link left in the
// folder) fails the split when the writer comes to make it: no piece takes
// its name, and the recording and the link stay as they were.
TEST(OutputIdentity, ASplitPieceNeverWritesOverTheRecording) {
  // About 3 MB: pieces of 1 MB.
  SDocRun run(BuildEngineRecording(7500));
  ASSERT_TRUE(run.opened);
  CSplitterHost host;
  host.splitter.m_uSizeMB = 1;
  AttachHost(run.doc, host);
  std::filesystem::create_directory(run.dir.File("out"));
  const std::string second = run.dir.File("out/rec0002.map");
  std::filesystem::create_symlink(run.source, second);
  const std::string bytes = ReadFileText(run.source);
  run.shell.QueueChoice(run.dir.File("out"));
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  ASSERT_TRUE(run.StepUntilIdle(1000000));
  EXPECT_EQ(run.shell.reportLines,
            std::vector<std::string>{"(" + second +
                                     ")Error in the output file: Corvent data file could not be written (it is the "
                                     "same file as " +
                                     run.source + ", which the run reads)"});
  EXPECT_EQ(ReadFileText(run.source), bytes);
  EXPECT_TRUE(std::filesystem::is_symlink(second));
  // Nothing else is left in the folder, not even a hidden file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.dir.File("out")), {}), 1);
}
