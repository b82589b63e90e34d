// The "Matlab file" import dialog on the virtual display, and the main
// window's File Open of a .mat file through it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/mdi.h>
#include <wx/textctrl.h>

#include "app/CommandLine.h"
#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/wx/MainWindowFace.h"
#include "dialogs/DlgMatlabFile.h"
#include "dialogs/wx/DlgMatlabFileFace.h"
#include "platform/AddressSanitizer.h"
#include "platform/wx/WxEventLoop.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/support/Files.h"
#include "tests/support/MatFixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kChannels =
    "{'ch_name': np.array(['Left', 'Right']), 'sizes': np.array([[1000.0], [500.0]]),"
    " 'data': np.arange(1500.0).reshape(1, -1), 'samplingrate': np.array([[1.0], [0.5]]),"
    " 'starttime': np.array([[0.0], [1.0]])}";

// Holds the worker after its first data record until released.
class CWorkerGate {
 public:
  void Arrive() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_reached) return;
    m_reached = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_released; });
  }
  bool WaitReached() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only a guard against a hang: a loaded machine may take long to start the reader.
    return m_changed.wait_for(lock, std::chrono::minutes(10), [this] { return m_reached; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_released = true;
    }
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_reached = false, m_released = false;
};

// Answers the import's question with OK and its save chooser with a path.
class CImportShell : public CMainShell {
 public:
  CImportShell(CMainFrameFace& face, std::string target) : CMainShell(face), m_target(std::move(target)) {}
  std::optional<std::string> ChooseFile(const std::string&, const std::string&, bool) override { return opened; }
  std::optional<std::string> ChooseFileFrom(const std::string&, const std::string&, bool,
                                            const std::string& proposed) override {
    proposals.push_back(proposed);
    return m_target;
  }
  int Prompt(const std::string& caption, const std::string& text, EPromptKind, int) override {
    prompts.push_back(caption + ": " + text);
    return eAnswerOk;
  }
  std::optional<std::string> opened;
  std::vector<std::string> prompts;
  std::vector<std::string> proposals;

 private:
  std::string m_target;
};

}  // namespace

TEST(MatImportDialog, ShowsChannelsAndProgressAndCancelStopsTheImport) {
  CTempDir dir;
  const std::string mat = dir.File("two.mat"), map = dir.File("two.map");
  ASSERT_EQ(SaveMatWithScipy(mat, kChannels), "");

  CWxEventLoop loop;
  CWorkerGate gate;
  CDlgMatlabFile dialog(loop, mat, map);
  // A test that stops early must not leave the worker waiting for ever.
  struct SReleaseAtEnd {
    CWorkerGate& gate;
    ~SReleaseAtEnd() { gate.Release(); }
  } releaseAtEnd{gate};
  dialog.SetBlockWrittenHook([&gate] { gate.Arrive(); });
  auto face = std::make_unique<CDlgMatlabFileFace>(dialog, nullptr);
  dialog.ShowWindow(SW_SHOW);
  dialog.OnInitDialog();
  ASSERT_TRUE(gate.WaitReached());

  // The rows arrive with the next poll; the worker is held after its first block.
  wxListCtrl* list = face->List();
  ASSERT_TRUE(PumpUntil(loop, [&] { return list->GetItemCount() == 2 && face->Progress()->GetValue() == 62; }));
  EXPECT_EQ(list->GetColumnCount(), 4);
  wxListItem column;
  column.SetMask(wxLIST_MASK_TEXT);
  list->GetColumn(0, column);
  EXPECT_EQ(column.GetText(), "Channel Name");
  EXPECT_EQ(list->GetItemText(1, 0), "Right");
  EXPECT_EQ(list->GetItemText(1, 1), "0.500000");
  EXPECT_EQ(list->GetItemText(1, 3), "2.000000");
  auto* source = dynamic_cast<wxTextCtrl*>(face->Widget()->FindWindow(CDlgMatlabFile::kSourceEdit));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetValue(), mat);
  EXPECT_FALSE(source->IsEditable());
  EXPECT_EQ(face->Widget()->FindWindow(wxID_OK), nullptr);
  ASSERT_NE(face->CancelButton(), nullptr);
  EXPECT_EQ(face->CancelButton()->GetLabel(), "Cancel");
  EXPECT_EQ(face->Progress()->GetRange(), 1000);
  SaveScreenshot(*face->Widget(), "DlgMatlabFile");

  // Enter does nothing; Cancel only asks the worker to stop.
  wxKeyEvent enter(wxEVT_CHAR_HOOK);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(face->Widget());
  face->Widget()->HandleWindowEvent(enter);
  wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
  cancel.SetEventObject(face->CancelButton());
  face->CancelButton()->HandleWindowEvent(cancel);
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_TRUE(dialog.IsAbortSet());

  gate.Release();
  ASSERT_TRUE(PumpUntil(loop, [&] { return !dialog.IsWindow(); }));
  EXPECT_EQ(dialog.GetResult(), IDCANCEL);
  EXPECT_FALSE(std::filesystem::exists(map));
  face.reset();
  SettleGui(2);
}

TEST(MatImportDialog, FileOpenOfAMatFileImportsAndOpensTheMapFile) {
  CTempDir dir;
  const std::string mat = dir.File("two.mat"), map = dir.File("imported.map");
  ASSERT_EQ(SaveMatWithScipy(mat, kChannels), "");

  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  CImportShell shell(face, map);
  shell.opened = mat;
  CScopedShell scoped(shell);
  face.Frame()->Show();

  wxCommandEvent open(wxEVT_MENU, MenuIdOfCommand(ID_FILE_OPEN));
  face.Frame()->GetEventHandler()->ProcessEvent(open);
  ASSERT_TRUE(PumpUntil(loop, [&] { return app.Documents().GetDocumentCount() == 1; }));
  EXPECT_EQ(app.MainFrame().GetMatImportDialog(), nullptr);
  EXPECT_TRUE(app.MainFrame().IsWindowEnabled());
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0],
            "Question: Matlab format files must be converted to map format files to be opened.\n"
            "Do you want to proceed with this operation?");
  EXPECT_EQ(shell.proposals, std::vector<std::string>{dir.File("two.map")});
  auto* doc = dynamic_cast<CSorvaleDoc*>(app.Documents().GetDocuments().front());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetSourcePath(), map);
}

// `sorvale FILE.mat` with a display takes the file to the import as File
// Open does: the same question, the map file's name proposed beside it, and
// the imported recording opened in its window. A MAT file that is not there
// is named with its cause before anything is asked.
TEST(MatImportDialog, TheCommandLineImportsAMatFileAsFileOpenDoes) {
  CTempDir dir;
  const std::string mat = dir.File("two.mat"), map = dir.File("imported.map");
  ASSERT_EQ(SaveMatWithScipy(mat, kChannels), "");
  for (const auto& [there, dropped] : {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}}) {
    SCOPED_TRACE(std::string(there ? "a MAT file" : "no file") + (dropped ? ", dropped on the window" : ""));
    std::filesystem::remove(map);
    const std::string source = there ? mat : dir.File("gone.mat");
    CWxEventLoop loop;
    CSorvaleApp app(loop);
    CMainFrameFace face(app);
    CImportShell shell(face, map);
    CScopedShell scoped(shell);
    face.Frame()->Show();
    if (dropped) {
      app.InitInstance(SCommandLine{});
      face.AcceptDroppedFiles();
      wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, new wxString[1]{wxString::FromUTF8(source)});
      face.Frame()->GetEventHandler()->ProcessEvent(drop);
    } else {
      app.InitInstance(ParseCommandLine(source));
    }
    if (!there) {
      SettleGui(2);
      EXPECT_EQ(shell.prompts,
                std::vector<std::string>{"Sorvale Windows Application: (" + source +
                                                       ")The file is not opened: the file does not exist"});
      EXPECT_TRUE(shell.proposals.empty());
      EXPECT_EQ(app.Documents().GetDocumentCount(), 0u);
      continue;
    }
    ASSERT_TRUE(PumpUntil(loop, [&] { return app.Documents().GetDocumentCount() == 1; }));
    EXPECT_EQ(shell.prompts, std::vector<std::string>{"Question: Matlab format files must be converted to map format "
                                                      "files to be opened.\nDo you want to proceed with this operation?"});
    EXPECT_EQ(shell.proposals, std::vector<std::string>{dir.File("two.map")});
    auto* doc = dynamic_cast<CSorvaleDoc*>(app.Documents().GetDocuments().front());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetSourcePath(), map);
    SettleGui(2);
    SaveScreenshot(*face.Frame(), "CommandLineMatImport");
  }
}

// The window program with a recording open, importing MAT files that crash,
// hang or swell the libraries reading them, and one whose reader crashes:
// each ends in one message naming the file, the main window is usable again
// and the recording stays open; a file whose five variables are whole beside
// a damaged structure imports and opens.
TEST(MatImportDialog, HostileMatFilesLeaveTheOpenRecordingAlone) {
  CTempDir dir;
  const std::string recording = std::string(SORVALE_SOURCE_DIR) + "/examples/demo.map";
  const std::string two = dir.File("two.mat");
  ASSERT_EQ(SaveMatWithScipy(two, kChannels), "");

  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  CImportShell shell(face, dir.File("out.map"));
  CScopedShell scoped(shell);
  face.Frame()->Show();
  auto open = [&](const std::string& path) {
    shell.opened = path;
    wxCommandEvent command(wxEVT_MENU, MenuIdOfCommand(ID_FILE_OPEN));
    face.Frame()->GetEventHandler()->ProcessEvent(command);
  };
  open(recording);
  ASSERT_TRUE(PumpUntil(loop, [&] { return app.Documents().GetDocumentCount() == 1; }));

  struct Case {
    std::string source;
    const char* fault;       // of the reader, or null
    const char* endOfError;  // the last message's end
    bool named = true;       // the file by its path in it
  };
  const Case cases[] = {
      // Its looping cell and damaged dataset are none of the five variables:
      // passed over unopened, and the five are missing.
      {ReproFixturePath("matfuzz-h5hg-hang.mat"), nullptr, "\nThe file doesn't contain valid data.", false},
      {ReproFixturePath("matimport-h5c-1tb.mat"), nullptr, " cannot be read: its name cannot be read"},
      {ReproFixturePath("matfuzz-mat5-30gb.mat"), nullptr, " is damaged: its name is missing or of no known type"},
      {ReproFixturePath("matfuzz-mat5-152gb.mat"), nullptr, " is damaged: its field names are cut short"},
#ifdef SORVALE_ADDRESS_SANITIZER
      // AddressSanitizer catches the reader's crash and ends it with status 1.
      {two, "crash", " ended with status 1."},
#else
      {two, "crash", " crashed (Segmentation fault)."},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    shell.prompts.clear();
    if (c.fault) {
      setenv("LD_PRELOAD", ReadFailureLibrary().c_str(), 1);
      setenv("SORVALE_FAULT_ON_OPEN_OF", "/two.mat", 1);
      setenv("SORVALE_FAULT", c.fault, 1);
    }
    open(c.source);
    const bool ended = PumpUntil(
        loop, [&] { return app.MainFrame().GetMatImportDialog() == nullptr && app.MainFrame().IsWindowEnabled(); }, 20);
    for (const char* name : {"LD_PRELOAD", "SORVALE_FAULT_ON_OPEN_OF", "SORVALE_FAULT"}) unsetenv(name);
    ASSERT_TRUE(ended);
    ASSERT_EQ(shell.prompts.size(), 2u);  // the question, then what the import says
    const std::string& last = shell.prompts.back();
    EXPECT_EQ(last.rfind("Error: ", 0), 0u) << last;
    if (c.named) {
      EXPECT_NE(last.find(c.source), std::string::npos) << last;
    }
    EXPECT_EQ(last.substr(last.size() - std::strlen(c.endOfError)), c.endOfError) << last;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.map")));
    ASSERT_EQ(app.Documents().GetDocumentCount(), 1u);
    EXPECT_EQ(dynamic_cast<CSorvaleDoc*>(app.Documents().GetDocuments().front())->GetSourcePath(), recording);
  }
  face.Frame()->Raise();
  SettleGui(2);
  SaveScreenshot(*face.Frame(), "MatImportRefusedBesideARecording");

  shell.prompts.clear();
  open(ReproFixturePath("h73_vlenidx.mat"));
  ASSERT_TRUE(PumpUntil(
      loop, [&] { return app.Documents().GetDocumentCount() == 2; }, 20));
  EXPECT_EQ(shell.prompts.back(), "Error: Unknown array <Info>");
  EXPECT_TRUE(std::filesystem::exists(dir.File("out.map")));
}

// Save As given the MAT file itself, or a recording open in a window: the
// import is refused before it starts, with a message naming both, and the
// file stays byte for byte.
TEST(MatImportDialog, TheImportNeverWritesOverWhatIsBeingRead) {
  CTempDir dir;
  const std::string mat = dir.File("two.mat"), recording = dir.File("open.map");
  ASSERT_EQ(SaveMatWithScipy(mat, kChannels), "");
  std::filesystem::copy_file(std::string(SORVALE_SOURCE_DIR) + "/examples/demo.map", recording);
  for (const std::string& target : {mat, recording}) {
    SCOPED_TRACE(target);
    const std::string bytes = ReadFileText(target);
    CWxEventLoop loop;
    CSorvaleApp app(loop);
    CMainFrameFace face(app);
    CImportShell shell(face, target);
    CScopedShell scoped(shell);
    face.Frame()->Show();
    const size_t open = target == recording ? 1 : 0;
    if (open) {
      ASSERT_NE(app.Documents().OpenDocumentFile(recording), nullptr);
    }
    shell.opened = mat;
    wxCommandEvent command(wxEVT_MENU, MenuIdOfCommand(ID_FILE_OPEN));
    face.Frame()->GetEventHandler()->ProcessEvent(command);
    SettleGui(2);
    EXPECT_EQ(app.MainFrame().GetMatImportDialog(), nullptr);
    EXPECT_TRUE(app.MainFrame().IsWindowEnabled());
    ASSERT_EQ(shell.prompts.size(), 2u);
    EXPECT_EQ(shell.prompts[1], "Can't create file: " + target + "\nit is the same file as " + target +
                                    (open ? ", which is open in a window" : ", which the run reads"));
    EXPECT_EQ(app.Documents().GetDocumentCount(), open);
    EXPECT_EQ(ReadFileText(target), bytes);
    app.Documents().CloseAllDocuments(false);
    SettleGui(2);
  }
}
