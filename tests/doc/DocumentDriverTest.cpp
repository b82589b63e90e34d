// The document among the program's parts: opened through the document
// manager, stepped by the scheduler, reporting to a main frame window and
// posting batch results to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/ListFileEntries.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/DocManager.h"
#include "platform/window/HeadlessEventLoop.h"
#include "platform/window/StepScheduler.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"
#include "tests/platform/WindowTestHelpers.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

namespace {

using Log = std::vector<std::string>;

// The main frame, and a converter job's list of the file's formats.
class CTestHost : public ISorvaleDocHost, public IConversionQueue {
 public:
  WindowHandle GetMainFrameWindow() const override { return frame; }
  bool IsMenuBatchRunning() const override { return menuBatch; }
  std::optional<SConversionRequest> NextRequest() override {
    if (formats.empty()) return std::nullopt;
    const EOutputFormat format = formats.front();
    formats.erase(formats.begin());
    return SConversionRequest{format, EOutputStart::eConverter, outputFolder, {}};
  }
  void ListDone() override { loop->PostMessage(frame, WM_MULTI_CONVERTER_NEXT, 0, 0); }
  void ListStopped() override { loop->PostMessage(frame, WM_MULTI_CONVERTER_NEXT, 1, 0); }

  IEventLoop* loop = nullptr;
  WindowHandle frame = kNoWindow;
  bool converterJob = false;
  bool menuBatch = false;
  std::vector<EOutputFormat> formats;
  std::string outputFolder;
};

class DocumentDriver : public ::testing::Test {
 protected:
  CScopedProgramHome home;
  CTempDir dir;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CManualClock clock;
  CHeadlessEventLoop loop{clock};
  Log log;  // outlives the windows that write to it
  CDocManager manager{loop, ""};
  CStepScheduler scheduler{manager};
  CListsBeingOpened lists;
  CLogWindow mainFrame{loop, log, "main"};
  CTestHost host;

  void SetUp() override {
    host.frame = mainFrame.GetHandle();
    host.loop = &loop;
    for (const char* ext : {".lsm", ".map", ".lsx", ".mpx"}) {
      const std::string strings = std::string("\nSorval\nSorval Document\nfiles\n") + ext + "\nSorval.Document\nSorval";
      manager.AddDocTemplate(std::make_unique<CDocTemplate>(
          1, strings,
          [this]() -> std::unique_ptr<CDocument> {
            auto doc = std::make_unique<CSorvaleDoc>();
            doc->SetHost(&host);
            doc->SetDocManager(&manager, &lists);
            if (host.converterJob) doc->SetConversionQueue(&host);
            return doc;
          },
          [this](CDocument& doc) -> std::unique_ptr<CWindow> {
            auto frame = std::make_unique<CLogWindow>(loop, log, "view");
            static_cast<CSorvaleDoc&>(doc).SetLoop(&loop);
            return frame;
          }));
    }
  }

  void RunAll() {
    for (int i = 0; i < 100; ++i) {
      const bool busy = scheduler.RunSlice();
      bool pumped = false;
      while (loop.PumpOnce()) pumped = true;
      if (!busy && !pumped) return;
    }
  }

  std::string Write(const std::string& name) {
    BuildRecording({}).Save(dir.File(name));
    return dir.File(name);
  }
};

TEST_F(DocumentDriver, ListFileOpensEachEntryAndNeverItself) {
  Write("rec1.map");
  Write("Rec2.map");
  WriteFileText(dir.File("runs.LSM"), "rec1.map\r\nC:\\data\\REC2.MAP\r\n");
  EXPECT_EQ(manager.OpenDocumentFile(dir.File("runs.LSM")), nullptr);
  ASSERT_EQ(manager.GetDocumentCount(), 2u);
  RunAll();
  for (CDocument* doc : manager.GetDocuments()) EXPECT_TRUE(static_cast<CSorvaleDoc*>(doc)->IsScanDone());
  EXPECT_EQ(manager.GetDocuments()[1]->GetPathName(), dir.File("Rec2.map"));
  EXPECT_TRUE(shell.prompts.empty());
}

TEST_F(DocumentDriver, ConverterJobRunsTextThenAsksForTheNextFileAndCloses) {
  host.converterJob = true;
  host.formats = {EOutputFormat::eText, EOutputFormat::eMatlab};
  host.outputFolder = dir.Path();
  ASSERT_NE(manager.OpenDocumentFile(Write("rec.map")), nullptr);
  RunAll();
  EXPECT_EQ(manager.GetDocumentCount(), 0u);
  EXPECT_TRUE(host.formats.empty());
  const std::string out = dir.File("rec.txt");
  EXPECT_NE(ReadFileText(out).find("Mark\t10001\t103\n"), std::string::npos);
  // The close is done when the slice unwinds, before the posted messages are
  // handled: the text's result (the first since the scan), then the next file.
  EXPECT_EQ(log, (Log{"main msg=0x503 w=0 (" + out + ")Usual text",
                      "main msg=0x503 w=0 (" + dir.File("rec.mat") + ")MatLab file ", "view destroyed",
                      "main msg=0x505 w=2", "main msg=0x502 w=0", "main msg=0x507 w=0"}));
  EXPECT_TRUE(shell.reportLines.empty());
  // Scan, text and MATLAB each ran from 0 to 100; each value is shown once.
  EXPECT_EQ(std::count(shell.progress.begin(), shell.progress.end(), 0), 3);
  EXPECT_EQ(shell.progress.back(), 100);
}

TEST_F(DocumentDriver, MenuBatchPostsOneResultPerStepToTheMainFrame) {
  host.menuBatch = true;
  auto* doc = static_cast<CSorvaleDoc*>(manager.OpenDocumentFile(Write("rec.map")));
  ASSERT_NE(doc, nullptr);
  RunAll();
  doc->Run().Target(dir.File("rec.txt"));
  EXPECT_TRUE(doc->OnCommand(ID_BATCH_CONVERT_TEXT));
  RunAll();
  EXPECT_EQ(log, (Log{"main msg=0x505 w=1", "main msg=0x503 w=0 (" + dir.File("rec.txt") + ")Usual text",
                      "main msg=0x505 w=2"}));
}

}  // namespace

TEST_F(DocumentDriver, ConverterJobRunsWaveAndPlexonThroughTheirConversions) {
  host.converterJob = true;
  host.formats = {EOutputFormat::eWave, EOutputFormat::eCED, EOutputFormat::ePlexon};
  host.outputFolder = dir.Path();
  ASSERT_NE(manager.OpenDocumentFile(Write("rec.map")), nullptr);
  RunAll();
  EXPECT_EQ(manager.GetDocumentCount(), 0u);
  EXPECT_TRUE(host.formats.empty());
  auto count = [this](const std::string& text) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  EXPECT_GE(count(")Wave data file"), 1);
  EXPECT_EQ(count("CED data file is not created"), 1);
  EXPECT_EQ(count("(" + dir.File("rec.plx") + ")Plexon data file"), 1);
  EXPECT_EQ(log.back(), "main msg=0x507 w=0");
  EXPECT_TRUE(std::filesystem::exists(dir.File("rec.plx")));
}

// A format of a converter job whose disk fills: the document ends the run
// (at once when the writer stops mid-run, else at the end of the data) and
// hands on the job's next format (CED, which only says that it is not
// written), then closes, and the job goes on with its next file.
TEST_F(DocumentDriver, ConverterGoesOnAfterAFormatMeetsAFullDisk) {
  const struct {
    EOutputFormat format;
    const char* line;  // a report line of the failure holds it
  } rows[] = {
      {EOutputFormat::eText, "disk is full"},
      {EOutputFormat::eBinMatrix, "Matrix file is not created"},
      {EOutputFormat::eMatlab, "MatLab file is not created"},
      {EOutputFormat::eWave, "Error in the output file"},
      {EOutputFormat::ePlexon, "Plexon data file could not be written"},
  };
  // Text enough to fill the text writer's buffer before the end.
  const std::string source = dir.File("rec.map");
  BuildEngineRecording(1500).Save(source);
  for (const auto& row : rows) {
    SCOPED_TRACE(OutputFormat(row.format).name);
    log.clear();
    CScopedTmpfs disk(size_t{16} << 10, false);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
    host.outputFolder = disk.Path();
    host.converterJob = true;
    host.formats = {row.format, EOutputFormat::eCED};
    ASSERT_NE(manager.OpenDocumentFile(source), nullptr);
    RunAll();
    EXPECT_EQ(manager.GetDocumentCount(), 0u);
    EXPECT_TRUE(host.formats.empty());
    const auto failed = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(row.line) != std::string::npos;
    });
    const auto next = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.find("CED data file is not created") != std::string::npos;
    });
    EXPECT_LT(failed, next) << ::testing::PrintToString(log);
    EXPECT_NE(next, log.end()) << ::testing::PrintToString(log);
    EXPECT_EQ(log.back(), "main msg=0x507 w=0");
    // A document left waiting would hold the next row's file.
    manager.CloseAllDocuments();
    RunAll();
  }
}

// A converter job's document closed before its list is done, by the user
// (who answers the close question Yes) or by the program: the job hears that
// the file stopped, at any point of the list, and the output being written
// is gone.
TEST_F(DocumentDriver, ConverterFileClosedBeforeItsListIsDoneTellsTheJob) {
  const std::string source = dir.File("rec.map");
  BuildEngineRecording(1500).Save(source);
  const struct {
    const char* name;
    bool scanned;    // closed after its scan, while the text is written
    bool askToSave;  // the user closes it; else the program does
  } rows[] = {
      {"scanning, user", false, true},
      {"converting, user", true, true},
      {"converting, program", true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    log.clear();
    host.converterJob = true;
    host.formats = {EOutputFormat::eText, EOutputFormat::eMatlab};
    host.outputFolder = dir.Path();
    auto* doc = static_cast<CSorvaleDoc*>(manager.OpenDocumentFile(source));
    ASSERT_NE(doc, nullptr);
    if (row.scanned) {
      while (!doc->IsWriting(EOutputFamily::eText)) ASSERT_EQ(scheduler.StepDocument(*doc), 1);
      for (int i = 0; i < 50; ++i) scheduler.StepDocument(*doc);
      ASSERT_TRUE(doc->IsWriting(EOutputFamily::eText));
    }
    if (row.askToSave) shell.QueueAnswer(eAnswerYes);
    ASSERT_TRUE(manager.CloseDocument(*doc, row.askToSave));
    RunAll();
    EXPECT_EQ(manager.GetDocumentCount(), 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "main msg=0x507 w=1"), 1) << ::testing::PrintToString(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "main msg=0x507 w=0"), 0) << ::testing::PrintToString(log);
    // The formats not yet handed over stay the job's.
    EXPECT_EQ(host.formats.size(), row.scanned ? 1u : 2u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "only the recording";
  }
}
