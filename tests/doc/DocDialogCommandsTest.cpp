// The document's Options and Information commands hand its board set to the
// host's dialogs; the frame shows them without a face with their current
// values.

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/SorvaleMessages.h"
#include "dialogs/SoundOptions.h"
#include "dialogs/SplitterOptions.h"
#include "platform/window/HeadlessEventLoop.h"
#include "recording/Channel.h"
#include "tests/doc/DocFixture.h"

namespace {

// Logs each dialog the document opens, with the address of the board set it was handed; only the
// definition dialog gets a map format, so the others log -1.
class CDialogHost : public CTestDocHost {
 public:
  void RunScanInfoDialog(CSetBoards& boards) override { calls.push_back({"scan", &boards, -1}); }
  void RunMatlabOptionsDialog(CSetBoards& boards) override { calls.push_back({"matlab", &boards, -1}); }
  void RunAnalogInputDialog(CSetBoards& boards) override { calls.push_back({"analog", &boards, -1}); }
  void RunInputDefinitionDialog(int mapFormat, CSetBoards& boards) override {
    calls.push_back({"definition", &boards, mapFormat});
  }
  struct SCall {
    std::string dialog;
    CSetBoards* boards;
    int mapFormat;
    // The defaulted equality compares the board pointer itself, so a match proves the dialog got
    // the document's own set and not a copy.
    bool operator==(const SCall&) const = default;
  };
  std::vector<SCall> calls;
};

}  // namespace

TEST(DocDialogCommands, EachCommandOpensItsDialogOverTheDocumentsBoards) {
  SRecordingSpec spec;
  spec.mapFormat = 4;
  // Format 4 is expected to reach the definition dialog unchanged.
  SDocRun run(BuildRecording(spec), "rec.mpx");
  ASSERT_TRUE(run.opened);
  CDialogHost host;
  AttachHost(run.doc, host);
  // The log order must follow this command order for the comparison below.
  for (uint32_t id : {ID_SCANNING, ID_MATLAB_OPTIONS, ID_ANALOG_INPUT, ID_INPUT_DEFINITION})
    EXPECT_TRUE(run.doc.OnCommand(id)) << id;
  CSetBoards* boards = run.doc.Boards();
  EXPECT_EQ(host.calls, (std::vector<CDialogHost::SCall>{
                            {"scan", boards, -1}, {"matlab", boards, -1}, {"analog", boards, -1},
                            {"definition", boards, 4}}));
}

TEST(DocDialogCommands, WithoutAFaceTheSplitterRunsWithItsDefaultsAndTheSoundDialogIsCancelled) {
  SDocRun run(BuildRecording({}));
  ASSERT_TRUE(run.opened);
  CHeadlessEventLoop loop;
  CDocManager documents(loop);
  CMainFrame frame(loop, documents);
  CDlgSplitterData splitter;
  // Values away from the defaults (77 MB, CED on), so the check below shows the faceless frame
  // reset them to 4 MB, 4 minutes and map files only.
  splitter.m_uSizeMB = 77;
  splitter.m_bCedFiles = 1;
  EXPECT_TRUE(frame.RunSplitterDialog(splitter));
  EXPECT_EQ(std::tuple(splitter.m_uSizeMB, splitter.m_uTimeMinutes, splitter.m_bMapFiles, splitter.m_bPlexonFiles,
                       splitter.m_bCedFiles),
            std::tuple(4u, 4u, 1, 0, 0));
  CDlgSoundData sound(run.doc.Boards());
  // No choice is queued, so the file chooser OK opens is cancelled and the dialog returns false.
  EXPECT_FALSE(frame.RunSoundDialog(sound));  // no target can be chosen
  EXPECT_EQ(run.shell.fileStarts.size(), 1u);  // OK asked for one
  // A cancelled dialog leaves every channel's raw-dump flag at zero.
  for (const AChanAnalog* channel : sound.Channels()) EXPECT_EQ(channel->m_bDumpRaw, 0);
}
