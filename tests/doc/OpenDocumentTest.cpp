// Opening a recording: the header pass, refusals, channel filters, closing.

#include <gtest/gtest.h>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/BatchOptions.h"
#include "platform/ShellServices.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using SOpened = SRecipeDoc;

// Each case gives a header record length and the fields the header pass should yield; fields past
// the record's end are expected as -1, so a 28-byte record has no times or erase rows, 36 bytes
// brings the times 1.5 and 9.5, 40 adds 7 erase rows, and 60 also raises the map format to 3.
TEST(OpenDocument, HeaderFieldsByRecordLength) {
  struct {
    uint16_t length;
    int mapFormat;
    double start, end;
    int32_t eraseRows;
  } cases[] = {
      {28, 1, -1.0, -1.0, -1},
      {36, 1, 1.5, 9.5, -1},
      {40, 1, 1.5, 9.5, 7},
      {60, 3, 1.5, 9.5, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    SOpened o;
    SRecordingSpec spec;
    spec.headerLength = c.length;
    ASSERT_TRUE(o.Open(spec));
    EXPECT_TRUE(o.doc.Header().read);
    EXPECT_EQ(o.doc.Header().mapFormat, c.mapFormat);
    EXPECT_EQ(o.doc.Header().startTime, c.start);
    EXPECT_EQ(o.doc.Header().endTime, c.end);
    EXPECT_EQ(o.doc.Header().eraseRows, c.eraseRows);
    EXPECT_EQ(o.doc.Header().appVersion, 60);
    // A program name is expected only for records longer than 41 bytes, so only the 60-byte case
    // reads it.
    EXPECT_EQ(o.doc.Header().program, c.length > 41 ? "Ostra" : "");
    EXPECT_EQ(o.doc.ChannelTableCount(), 2);
    // Whatever the header length, the data start plus the run's data length must land exactly on
    // the file's last byte.
    EXPECT_EQ(o.doc.DataStart() + o.doc.Run().DataLength(), int64_t(ReadFileBytes(o.source).size()));
  }
}

TEST(OpenDocument, RefusesWhatIsNotARecording) {
  CScopedProgramHome home;
  CTempDir dir;
  CScriptedShell shell;
  CScopedShell scope(shell);
  mapbuild::CMapFileBuilder b;
  b.Board({});
  b.EndMark();
  b.Save(dir.File("board-first.map"));
  WriteFileText(dir.File("empty.map"), "");
  // A file whose board record comes with no header before it, an empty file, a missing file and an
  // empty path must all be refused and leave no record file open.
  for (const char* name : {"board-first.map", "empty.map", "missing.map", ""}) {
    SCOPED_TRACE(name);
    CSorvaleDoc doc;
    // The empty name passes an empty path itself instead of a path inside the temporary folder.
    EXPECT_FALSE(doc.OnOpenDocument(*name ? dir.File(name) : ""));
    EXPECT_EQ(doc.RecordFile(), nullptr);
  }
}

TEST(OpenDocument, CommandLineChannelListKeepsOnlyItsChannels) {
  SOpened o;
  ASSERT_TRUE(o.Open({}));
  // The scan must finish first, since the port's selection is checked only once the document is
  // idle.
  RunToIdle(o.doc);
  ASSERT_EQ(o.doc.Boards()->FindPort(12000)->m_bSelected, 1);
  // An empty list changes no selection, while a list naming 10001 clears every other channel and
  // the port 12000.
  o.doc.ApplyCommandLineChannels({});
  EXPECT_EQ(o.doc.Boards()->FindChannel(11001)->m_bSelected, 1);
  o.doc.ApplyCommandLineChannels({10001});
  EXPECT_EQ(o.doc.Boards()->FindChannel(10001)->m_bSelected, 1);
  EXPECT_EQ(o.doc.Boards()->FindChannel(11001)->m_bSelected, 0);
  EXPECT_EQ(o.doc.Boards()->FindPort(12000)->m_bSelected, 0);
}

TEST(OpenDocument, CancelWhileScanningStopsTheScanAndKeepsTheWindow) {
  SOpened o;
  ASSERT_TRUE(o.Open({}));
  o.doc.ConvertNextRecord();
  ASSERT_FALSE(o.doc.IsIdle());
  SCommandState state;
  // Answering No keeps the scan going; only Cancel stops it, without closing the document.
  o.shell.QueueAnswer(eAnswerNo);
  EXPECT_FALSE(o.doc.SaveModified());
  EXPECT_FALSE(o.doc.IsIdle());  // No: scanning goes on

  o.shell.QueueAnswer(eAnswerCancel);
  EXPECT_FALSE(o.doc.SaveModified());
  EXPECT_TRUE(o.doc.IsIdle());
  // After the cancel the scan is not done, so the binary matrix stays disabled while text
  // conversion is offered.
  EXPECT_FALSE(o.doc.IsScanDone());
  ASSERT_TRUE(o.doc.OnUpdateCommand(ID_SAVE_BINARY_MATRIX, state));
  EXPECT_FALSE(state.enabled);
  ASSERT_TRUE(o.doc.OnUpdateCommand(ID_CONVERT_TO_TEXT, state));
  EXPECT_TRUE(state.enabled);
  // Nothing is left modified now, so no third prompt is raised and exactly two are recorded.
  EXPECT_TRUE(o.doc.SaveModified());  // no longer modified
  ASSERT_EQ(o.shell.prompts.size(), 2u);
  EXPECT_EQ(o.shell.prompts[0].caption, "Scanning data of the file  " + o.source);
  EXPECT_TRUE(o.shell.reportLines.empty());
}

TEST(OpenDocument, CommandsFollowTheScanAndTheMenuBatch) {
  SOpened o;
  ASSERT_TRUE(o.Open({}));
  SCommandState state;
  o.doc.OnUpdateCommand(ID_CONVERT_TO_TEXT, state);
  // Conversions stay disabled until the scan reaches idle.
  EXPECT_FALSE(state.enabled);  // scanning
  RunToIdle(o.doc);
  for (uint32_t id : {ID_CONVERT_TO_TEXT, ID_SAVE_BINARY_MATRIX, ID_CONVERT_TO_MATLAB, ID_CONVERT_TO_PLEXON}) {
    state = {};
    ASSERT_TRUE(o.doc.OnUpdateCommand(id, state));
    EXPECT_TRUE(state.enabled) << id;
  }
  // While the batch mode object lives, analog input is disabled, and an id the document does not
  // know returns false.
  SScopedBatchMode batch(o.doc);
  o.doc.OnUpdateCommand(ID_ANALOG_INPUT, state);
  EXPECT_FALSE(state.enabled);
  EXPECT_FALSE(o.doc.OnUpdateCommand(12345, state));
}

}  // namespace

namespace {

// Reports a running menu batch with its own options, so the opened document's scan applies the pin
// lists.
class CPinListHost : public ISorvaleDocHost {
 public:
  const SBatchOptions* GetBatchOptions() const override { return &options; }
  bool IsMenuBatchRunning() const override { return true; }
  SBatchOptions options;
};

TEST(OpenDocument, MenuBatchScanAppliesThePinLists) {
  struct {
    std::vector<int> analog, digital;
    int keeps10001, keeps11001;
  } cases[] = {
      {{0}, {}, 1, 1},  // pin 0 is channel index 1; an empty list leaves its kind alone
      {{1, 2}, {}, 0, 1},
      {{}, {5}, 1, 0},
      // A pin no channel has, however large.
      {{}, {2147483647}, 1, 0},
      {{}, {}, 1, 1},
  };
  for (const auto& c : cases) {
    SOpened o;
    CPinListHost host;
    host.options.analogPins = c.analog;
    host.options.digitalPins = c.digital;
    o.doc.SetHost(&host);
    ASSERT_TRUE(o.Open({}));
    RunToIdle(o.doc);
    EXPECT_EQ(o.doc.GetLastBatchResult(), eBatchScanDone);
    EXPECT_EQ(o.doc.Boards()->FindChannel(10001)->m_bSelected, c.keeps10001);
    EXPECT_EQ(o.doc.Boards()->FindChannel(11001)->m_bSelected, c.keeps11001);
  }
}

}  // namespace
