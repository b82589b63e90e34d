// The document's file choosers propose the recording's folder and name, and
// its folder choosers open in the recording's folder.

#include <gtest/gtest.h>

#include "app/SorvaleMessages.h"
#include "tests/doc/DocFixture.h"

TEST(DocChoosers, FileChoosersProposeTheRecordingsFolderAndName) {
  SDocRun run(BuildRecording({}), "data7.map");
  ASSERT_TRUE(run.opened);
  const std::string folder = run.dir.Path() + "/";
  const struct {
    uint32_t command;
    std::vector<std::string> proposals;  // one per file chooser, all cancelled
  } cases[] = {
      {ID_CONVERT_TO_TEXT, {folder + "data7.txt"}},
      {ID_CONVERT_TO_MATLAB, {folder + "data7.mat"}},
      {ID_SAVE_BINARY_MATRIX, {folder + "data7.mtc"}},
      {ID_MAP_TO_TEXT_MATRIX, {folder + "data7.mtc", folder + "mata7.txt"}},
      // The matrix file to read, then the text matrix to write.
      {ID_MATRIX_TO_TEXT, {folder + "data7.mtc", folder + "mata7.txt"}},
  };
  for (const auto& c : cases) {
    run.shell.fileStarts.clear();
    // The first chooser of a two-step command is answered, the rest cancelled.
    if (c.proposals.size() > 1) run.shell.QueueChoice(run.dir.File("chosen.mtc"));
    EXPECT_TRUE(run.doc.OnCommand(c.command)) << c.command;
    EXPECT_EQ(run.shell.fileStarts, c.proposals) << c.command;
    run.StepUntilIdle();
  }
}

TEST(DocChoosers, FolderChoosersOpenInTheRecordingsFolder) {
  SDocRun run(BuildRecording({}), "data7.map");
  ASSERT_TRUE(run.opened);
  for (uint32_t command : {ID_CONVERT_TO_PLEXON, ID_CONVERT_TO_WAVE, ID_SPLIT_CONVERT}) {
    run.shell.folderStarts.clear();
    EXPECT_TRUE(run.doc.OnCommand(command)) << command;
    EXPECT_EQ(run.shell.folderStarts, std::vector<std::string>{run.dir.Path() + "/"}) << command;
    run.StepUntilIdle();
  }
}
