// WAVE and writer-engine conversions of a recording whose data they cannot
// read whole: their report lines say the output is incomplete.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/SplitterOptions.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"

namespace {

constexpr const char* kUndecoded =
    " - incomplete: the input file is corrupted, data blocks hold items that could not be decoded";

// The engine recording with a last board block whose items name no channel
// or port of the board.
mapbuild::CMapFileBuilder RecordingWithUndecodableItems() {
  mapbuild::CMapFileBuilder b = BuildEngineRecording(40);
  b.Truncate(b.Bytes().size() - 5);  // the end mark
  b.BoardData(1, mapbuild::CBoardItems().Code(10009, {1, 2, 3}));
  b.EndMark();
  return b;
}

class CMapOnlyHost : public CTestDocHost {
 public:
  bool RunSplitterDialog(CDlgSplitterData& data) override {
    data.m_uSizeMB = 0;
    data.m_uTimeMinutes = 0;
    return true;
  }
};

}  // namespace

TEST(DocDataLoss, WaveFilesAreReportedIncomplete) {
  SDocRun run(RecordingWithUndecodableItems());
  ASSERT_TRUE(run.opened);
  run.shell.QueueChoice(run.dir.Path());
  ASSERT_TRUE(run.doc.OnCommand(ID_CONVERT_TO_WAVE));
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(run.shell.reportLines,
            (std::vector<std::string>{"(" + run.dir.File("recA1.wav") + ")Wave data file" + kUndecoded,
                                      "(" + run.dir.File("recA2.wav") + ")Wave data file" + kUndecoded}));
}

TEST(DocDataLoss, MapRewriteIsReportedIncomplete) {
  SDocRun run(RecordingWithUndecodableItems());
  ASSERT_TRUE(run.opened);
  CMapOnlyHost host;
  AttachHost(run.doc, host);
  std::filesystem::create_directory(run.dir.File("out"));
  run.shell.QueueChoice(run.dir.File("out"));
  ASSERT_TRUE(run.doc.OnCommand(ID_SPLIT_CONVERT));
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(run.shell.reportLines,
            std::vector<std::string>{"(" + run.dir.File("out/rec0001.map") + ")Corvent data file" + kUndecoded});
}
