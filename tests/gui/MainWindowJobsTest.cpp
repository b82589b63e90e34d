// The window's jobs meet dialogs and each other: a conversion goes on under
// a modal dialog or a file chooser, the menu batch and the multi-format
// converter never close each other's documents, a converter job leaves the
// user's own documents open and asks nobody about one file's failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
// After the toolkit's own message box, which it builds on.
#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>

#include "app/MainMenus.h"
#include "app/SorvaleMessages.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgBatchMode.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/gui/support/MainWindowRun.h"
#include "tests/gui/support/MenuState.h"
#include "tests/support/Files.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"

namespace {

// Runs the dialog's own modal loop until the document has stepped on by
// `steps` percent (or a generous bound passed), then cancels it. True when
// the document moved on while the dialog was up.
bool ConversionMovesUnder(wxDialog& dialog, CMainWindowRun& run, uint64_t serial, int steps = 3) {
  auto* doc = dynamic_cast<CSorvaleDoc*>(run.app.Documents().FindBySerial(serial));
  if (!doc) return false;
  const int before = doc->Run().Progress();
  bool moved = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    auto* now = dynamic_cast<CSorvaleDoc*>(run.app.Documents().FindBySerial(serial));
    moved = now && now->Run().Progress() >= before + steps;
    if (moved || std::chrono::steady_clock::now() > end) {
      watch.Stop();
      dialog.EndModal(wxID_CANCEL);
    }
  });
  watch.Start(20);
  dialog.ShowModal();
  watch.Stop();
  return moved;
}

// The menu command as the toolkit queues a chosen item (or its key).
void PostMenu(wxWindow& window, uint32_t id) {
  auto* command = new wxCommandEvent(wxEVT_MENU, MenuIdOfCommand(id));
  command->SetEventObject(&window);
  window.GetEventHandler()->QueueEvent(command);
}

}  // namespace

// Ctrl+O while a binary matrix is written (its steps pump the window's
// events, and the command comes in inside one): the Open dialog comes up
// once the step has returned, and the conversion goes on beneath it.
TEST(MainWindowJobs, AConversionGoesOnUnderTheOpenDialog) {
  CTempDir dir;
  const std::string source = dir.File("long.map");
  WriteRoadRecording(source, kLongRecording);
  CMainWindowRun run;
  CSorvaleDoc* doc = StartConversion(run, source, dir.File("long.mtc"), ID_SAVE_BINARY_MATRIX);
  ASSERT_NE(doc, nullptr) << "the conversion was not caught under way";
  const uint64_t serial = doc->GetSerial();
  bool shown = false;
  bool moved = false;
  run.otherDialog = [&](wxDialog& dialog) {
    shown = dynamic_cast<wxFileDialog*>(&dialog) != nullptr;
    moved = ConversionMovesUnder(dialog, run, serial);
    return static_cast<int>(wxID_CANCEL);
  };
  run.shell.realChoosers = true;
  run.shell.onPump = [&] { PostMenu(*run.face.Frame(), ID_FILE_OPEN); };
  ASSERT_TRUE(run.PumpUntil([&] { return shown; }, 60)) << "no file dialog came up";
  EXPECT_TRUE(moved) << "the conversion stood still under the Open dialog";
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsIdle(); }, 60));
  EXPECT_TRUE(std::filesystem::exists(dir.File("long.mtc")));
}

// The close box's question while a binary matrix is written: asked once the
// step has returned, the conversion going on while it is up (a box of the
// toolkit's own drawing stands for the system's, whose loop cannot be ended
// from here); No keeps it to a whole output.
TEST(MainWindowJobs, AConversionGoesOnUnderTheQuitQuestion) {
  CTempDir dir;
  const std::string source = dir.File("long.map");
  const std::string output = dir.File("long.mtc");
  WriteRoadRecording(source, kLongRecording);
  CMainWindowRun run;
  CSorvaleDoc* doc = StartConversion(run, source, output, ID_SAVE_BINARY_MATRIX);
  ASSERT_NE(doc, nullptr) << "the conversion was not caught under way";
  const uint64_t serial = doc->GetSerial();
  bool moved = false;
  std::string asked;
  run.shell.SetModalRunner([&](wxDialog& dialog) {
    auto* box = dynamic_cast<wxMessageDialog*>(&dialog);
    if (!box) return static_cast<int>(wxID_CANCEL);
    asked = box->GetMessage().utf8_string();
    wxGenericMessageDialog shown(run.face.Frame(), box->GetMessage(), box->GetCaption(), wxYES_NO);
    moved = ConversionMovesUnder(shown, run, serial);
    return static_cast<int>(wxID_NO);
  });
  wxWindow* view = run.ActiveView();
  run.shell.onPump = [&] { view->Close(); };
  ASSERT_TRUE(run.PumpUntil([&] { return !asked.empty(); }, 60));
  EXPECT_EQ(asked, "Do you wish to quit?");
  EXPECT_TRUE(moved) << "the conversion stood still under the question";
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsIdle(); }, 60));
  EXPECT_TRUE(std::filesystem::exists(output));
  EXPECT_EQ(run.app.Documents().GetDocumentCount(), 1u);
}

namespace {

// The converter's dialog filled as a user fills it (its face has tests of
// its own), every file to text into the folder, and closed with Start.
void StartConverter(CMainWindowRun& run, const std::vector<std::string>& files, const std::string& folder) {
  RegisterDialogRunner(typeid(CDlgBatchMode), [&](CDialog& dialog) {
    auto& converter = static_cast<CDlgBatchMode&>(dialog);
    for (const std::string& file : files) converter.AddConverterSource(file);
    converter.SetChannelChecked(0, true);
    converter.ExecuteCommand(CDlgBatchMode::IDC_TEXT);
    converter.m_sOutputFolder = folder;
    converter.ExecuteCommand(CDlgBatchMode::IDC_START);
  });
  run.Menu(*run.face.Frame(), ID_SHOW_MULTI_CONVERTER);
  UnregisterDialogRunner(typeid(CDlgBatchMode));
}

// Batch options of the recordings, each to text, into the folder.
void SetTextBatch(CMainWindowRun& run, const std::vector<std::string>& files, const std::string& folder) {
  auto options = std::make_unique<SBatchOptions>();
  options->AllocateItems(static_cast<int>(files.size()));
  for (size_t i = 0; i < files.size(); ++i) options->SetItem(static_cast<int>(i), files[i], "Yes", "No", "No");
  options->targetFolder = folder;
  run.app.MainFrame().SetBatchOptions(std::move(options));
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(part) != std::string::npos;
  }));
}

}  // namespace

// The menu batch started while the converter runs is refused with a word
// of why; the converter finishes every file of its own. The other way round
// the same: the converter started during the menu batch is refused, and the
// batch makes all its outputs.
TEST(MainWindowJobs, TheMenuBatchAndTheConverterNeverTakeEachOthersFiles) {
  CTempDir dir;
  CTempDir converterOut;
  CTempDir batchOut;
  const std::string big = dir.File("big.map");
  WriteRoadRecording(big, kLongRecording);
  std::vector<std::string> small;
  for (const char* name : {"a.map", "b.map", "c.map"}) {
    small.push_back(dir.File(name));
    WriteRoadRecording(small.back(), 30);
  }
  auto outputs = [](const CTempDir& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names)
      if (!std::filesystem::exists(folder.File(name))) return false;
    return true;
  };

  {
    SCOPED_TRACE("the batch started while the converter runs");
    CMainWindowRun run;
    SetTextBatch(run, small, batchOut.Path());
    StartConverter(run, {big, small[0], small[1]}, converterOut.Path());
    ASSERT_TRUE(run.PumpUntil([&] {
      CSorvaleDoc* doc = run.Document();
      return doc && doc->IsWriting(EOutputFamily::eText);
    }));
    run.Menu(*run.face.Frame(), ID_RUN_BATCH);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, "Batch mode");
    EXPECT_NE(run.boxes[0].text.find("the multi format converter is converting its files"), std::string::npos)
        << run.boxes[0].text;
    EXPECT_FALSE(run.app.MainFrame().IsMenuBatchRunning());
    ASSERT_TRUE(run.PumpUntil([&] { return !run.app.MainFrame().GetBatchJob(); }, 60)) << "the job did not end";
    EXPECT_TRUE(outputs(converterOut, {"big.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(CountLines(run.ReportLines(), "Batch mode started"), 0u);
    EXPECT_EQ(CountLines(run.ReportLines(), "not finished"), 0u) << ::testing::PrintToString(run.ReportLines());
    EXPECT_TRUE(std::filesystem::is_empty(batchOut.Path()));
    // Once it has finished, the batch runs.
    run.Menu(*run.face.Frame(), ID_RUN_BATCH);
    ASSERT_TRUE(run.PumpUntil([&] { return !run.app.MainFrame().IsMenuBatchRunning(); }, 60));
    EXPECT_TRUE(outputs(batchOut, {"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(run.boxes.size(), 1u);
  }
  std::filesystem::remove_all(converterOut.Path());
  std::filesystem::create_directory(converterOut.Path());
  std::filesystem::remove_all(batchOut.Path());
  std::filesystem::create_directory(batchOut.Path());
  {
    SCOPED_TRACE("the converter started during the batch");
    CMainWindowRun run;
    SetTextBatch(run, {big, small[0], small[1]}, batchOut.Path());
    run.Menu(*run.face.Frame(), ID_RUN_BATCH);
    ASSERT_TRUE(run.app.MainFrame().IsMenuBatchRunning());
    StartConverter(run, small, converterOut.Path());
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, "Multi Format Converter");
    EXPECT_NE(run.boxes[0].text.find("the batch mode is converting its files"), std::string::npos)
        << run.boxes[0].text;
    ASSERT_TRUE(run.PumpUntil([&] { return !run.app.MainFrame().IsMenuBatchRunning(); }, 60))
        << "the batch did not end";
    EXPECT_TRUE(outputs(batchOut, {"big.txt", "a.txt", "b.txt"}));
    EXPECT_TRUE(std::filesystem::is_empty(converterOut.Path()));
    const std::string log = ReadFileText(batchOut.File("convert.log"));
    EXPECT_NE(log.find("Batch mode finished"), std::string::npos) << log;
    EXPECT_EQ(log.find("not finished"), std::string::npos) << log;
    // The job was kept: Run starts it once the batch has finished.
    run.Menu(*run.face.Frame(), ID_RUN_MULTI_CONVERTER);
    ASSERT_TRUE(run.PumpUntil([&] { return !run.app.MainFrame().GetBatchJob(); }, 60));
    EXPECT_TRUE(outputs(converterOut, {"a.txt", "b.txt", "c.txt"}));
  }
}

// A recording the user has open is converted by the converter in its own
// window and stays open after the job; the converter's own file closes,
// and the tab left keeps its commands, toolbar and title.
TEST(MainWindowJobs, TheConverterLeavesTheUsersRecordingsOpen) {
  CTempDir dir;
  CTempDir out;
  const std::string mine = dir.File("mine.map");
  const std::string other = dir.File("other.map");
  WriteRoadRecording(mine, 30);
  WriteRoadRecording(other, 30);
  CMainWindowRun run;
  CSorvaleDoc* doc = run.Open(mine);
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle() && run.ActiveView(); }));
  const uint64_t serial = doc->GetSerial();

  StartConverter(run, {mine, other}, out.Path());
  ASSERT_TRUE(run.PumpUntil([&] { return !run.app.MainFrame().GetBatchJob(); })) << "the job did not end";
  run.Pump();
  EXPECT_TRUE(std::filesystem::exists(out.File("mine.txt")));
  EXPECT_TRUE(std::filesystem::exists(out.File("other.txt")));
  EXPECT_TRUE(run.boxes.empty());
  // Only the converter's own document went.
  ASSERT_EQ(run.app.Documents().GetDocumentCount(), 1u);
  EXPECT_EQ(run.app.Documents().FindBySerial(serial), doc);
  ASSERT_TRUE(run.PumpUntil([&] { return run.ChildCount() == 1 && run.ActiveView(); }));
  run.Pump();
  CSorvaleViewFace* view = run.ActiveView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(&view->Document(), doc);
  EXPECT_TRUE(MenuEnabled(*view, ID_FILE_CLOSE));
  EXPECT_EQ(run.app.MainFrame().GetToolBar(), kMenuMapDocument);
  EXPECT_NE(run.face.Frame()->GetTitle().utf8_string().find(mine), std::string::npos)
      << run.face.Frame()->GetTitle().utf8_string();
  SaveScreenshot(*run.face.Frame(), "ConverterLeavesTheUsersRecordingOpen");

  // It converts again from its own menu, and closes when the user says so.
  run.shell.choices.push_back(dir.File("again.txt"));
  run.Menu(*view, ID_CONVERT_TO_TEXT);
  ASSERT_TRUE(run.PumpUntil([&] { return doc->IsIdle() && std::filesystem::exists(dir.File("again.txt")); }));
  run.Menu(*view, ID_FILE_CLOSE);
  EXPECT_TRUE(run.PumpUntil([&] { return run.app.Documents().GetDocumentCount() == 0 && run.ChildCount() == 0; }));
}

// A full disk during one file's text and a damaged recording stop nobody:
// each is its file's report line, and the job goes on to its last file.
TEST(MainWindowJobs, TheConverterAsksNothingOfAFailedOrDamagedFile) {
  CTempDir dir;
  CTempDir out;
  const std::string big = dir.File("big.map");
  const std::string damaged = dir.File("damaged.map");
  const std::string last = dir.File("last.map");
  WriteRoadRecording(big, kLongRecording);
  WriteRoadRecording(damaged, 30, true, 1, 10);
  WriteRoadRecording(last, 30);
  CMainWindowRun run;
  // No file of this process may grow past 64 KiB meanwhile: the big text
  // meets a full disk, the small ones do not.
  {
    CFileSizeLimit limit(64 * 1024);
    StartConverter(run, {big, damaged, last}, out.Path());
    ASSERT_TRUE(run.PumpUntil([&] { return !run.app.MainFrame().GetBatchJob(); }, 60)) << "the job did not end";
  }
  run.Pump();
  EXPECT_TRUE(run.boxes.empty()) << run.boxes.front().caption << ": " << run.boxes.front().text;
  const std::vector<std::string> lines = run.ReportLines();
  EXPECT_EQ(CountLines(lines, "(" + out.File("big.txt") + ")Error in the output file (disk is full)"), 1u)
      << ::testing::PrintToString(lines);
  EXPECT_FALSE(std::filesystem::exists(out.File("big.txt")));
  EXPECT_EQ(CountLines(lines, "- incomplete: "), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(CountLines(lines, out.File("damaged.txt")), CountLines(lines, "(" + out.File("damaged.txt") + ")"));
  EXPECT_TRUE(std::filesystem::exists(out.File("damaged.txt")));
  EXPECT_TRUE(std::filesystem::exists(out.File("last.txt")));
  EXPECT_EQ(run.app.Documents().GetDocumentCount(), 0u);
}

