#include "app/SorvaleApp.h"

#include <cstdio>

#include "app/ListFileEntries.h"
#include "app/MainMenus.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/SorvaleView.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "recording/ListFile.h"

#include <filesystem>
#include <functional>
#include <utility>

namespace {

// How File Open takes a file, by its extension (in any case).
enum class EOpenRoad { eList, eRecording, eMatlabImport, eNone };

EOpenRoad OpenRoadOf(const std::string& path) {
  const std::string extension = AsciiLower(ExtensionOf(path));
  if (extension == ".lsm" || extension == ".lsx") return EOpenRoad::eList;
  if (extension == ".map" || extension == ".mpx") return EOpenRoad::eRecording;
  if (extension == ".mat") return EOpenRoad::eMatlabImport;
  return EOpenRoad::eNone;
}

// The frame of one document: it owns the document's view.
class CChildFrame : public CFrameWindow {
 public:
  using AttachFace = std::function<void(CFrameWindow&, CSorvaleDoc&)>;

  CChildFrame(CMainFrame& mainFrame, CSorvaleDoc& document, IEventLoop& loop, CDocManager& documents,
              CListsBeingOpened& lists, AttachFace attachFace)
      : CFrameWindow(static_cast<CWindow&>(mainFrame)),
        m_attachFace(std::move(attachFace)),
        m_view(*this, document),
        m_document(document),
        m_documents(documents) {
    SetActiveView(&m_view);
    document.SetHost(&mainFrame);
    document.SetProgramSettings(&mainFrame.m_settings);
    document.SetDocManager(&documents, &lists);
    document.SetLoop(&loop);
  }

  // The window's face is made once the document has opened: an open that
  // asks a question or fails leaves no window behind in the toolkit.
  void InitialUpdateFrame() override {
    if (AttachFace attach = std::exchange(m_attachFace, {})) attach(*this, m_document);
    CFrameWindow::InitialUpdateFrame();
  }

  // The recording opened again: its window becomes the active one.
  void ActivateFrame() override {
    if (auto* main = dynamic_cast<CFrameWindow*>(GetParent())) main->SetActiveChild(this);
    CFrameWindow::ActivateFrame();
  }

 protected:
  // Closing the window closes its document, which may ask first (a
  // conversion runs) and keep the window; the document manager destroys the
  // window with the document.
  void OnClose() override {
    // A step that pumps the window's events is on the stack (a matrix or
    // MATLAB file being written): the question is asked once it has
    // returned, so that the conversion goes on while it is up.
    if (m_documents.Exists(&m_document) && m_document.IsInStep()) {
      PostWhenUnwound(WM_CLOSE);
      return;
    }
    if (m_documents.Exists(&m_document))
      m_documents.CloseDocument(m_document, true);
    else
      DestroyWindow();
  }

 private:
  AttachFace m_attachFace;
  CSorvaleView m_view;
  CSorvaleDoc& m_document;
  CDocManager& m_documents;
};

struct STemplateEntry {
  int resource;
  const char* text;
};

const STemplateEntry kTemplates[] = {
    {10, "\nSorval\nSorval Document\nList Map files (*.lsm)\n.lsm\nSorval.Document\nSorval Document"},
    {3, "\nSorval\nSorval Document\nOstrel Map files (*.map)\n.map\nSorval.Document\nSorval Document"},
    {12, "\nSorval\nSorval Document\nList Map files (*.lsx)\n.lsx\nSorval.Document\nSorval Document"},
    {11, "\nSorval\nSorval Document\nOstrel Map files v4(*.mpx)\n.mpx\nSorval.Document\nSorval Document"},
};

}  // namespace

CSorvaleApp::CSorvaleApp(IEventLoop& loop) : m_loop(loop) {
  m_loop.SetAppName("Sorvale Windows Application");
  m_pDocuments = std::make_unique<CDocManager>(m_loop);
  m_pScheduler = std::make_unique<CStepScheduler>(*m_pDocuments);
  m_pMainFrame = std::make_unique<CMainFrame>(m_loop, *m_pDocuments);
  m_pMainFrame->SetWindowText("Sorvale Converter");
  RegisterTemplates();
  m_pMainFrame->SetFallbackTarget(this);
  m_pMainFrame->SetStepper([this] { return m_pScheduler->RunSlice(); });
  m_loop.SetIdleHandler([this](int idleCount) {
    if (m_pMainFrame->IsIdleSuspended()) return false;
    const bool busy = m_pScheduler->MakeIdleHandler()(idleCount);
    // While work is left (a conversion, a scan) the frame's stepping timer
    // gets its next tick.
    m_pMainFrame->OnIdleSlice(busy);
    return busy;
  });
}

CSorvaleApp::~CSorvaleApp() {
  m_loop.SetIdleHandler({});
  m_pMainFrame->SetFallbackTarget(nullptr);
  m_pMainFrame->SetStepper({});
  if (m_pDocuments) m_pDocuments->CloseAllDocuments(false);
}

void CSorvaleApp::RegisterTemplates() {
  for (const STemplateEntry& entry : kTemplates) {
    m_pDocuments->AddDocTemplate(std::make_unique<CDocTemplate>(
        entry.resource, entry.text, [] { return std::make_unique<CSorvaleDoc>(); },
        [this](CDocument& document) -> std::unique_ptr<CWindow> {
          auto* doc = dynamic_cast<CSorvaleDoc*>(&document);
          if (!doc) return nullptr;
          auto frame = std::make_unique<CChildFrame>(*m_pMainFrame, *doc, m_loop, *m_pDocuments, m_pMainFrame->ListsBeingOpened(),
                                                     [this](CFrameWindow& child, CSorvaleDoc& opened) {
                                                       m_pMainFrame->SetActiveChild(&child);
                                                       if (m_childFrameHook) m_childFrameHook(child, opened);
                                                     });
          return frame;
        }));
  }
}

void CSorvaleApp::InitInstance(const SCommandLine& commandLine) {
  m_pMainFrame->LoadSettings();
  switch (commandLine.mode) {
    case EStartMode::eBatch:
      m_pMainFrame->ShowWindow(SW_HIDE);
    {
      std::vector<SDroppedEntry> dropped;
      std::vector<std::string> fromLists;
      const std::vector<std::string> files = ExpandCommandLineFiles(commandLine.batchFiles, &dropped, &fromLists);
      m_pMainFrame->StartCommandLineBatch(files, commandLine.batchFormat, commandLine.batchFolder,
                                          commandLine.batchChannels, dropped, fromLists);
      m_pMainFrame->CreateStatusDialog();
    }
      break;
    case EStartMode::eSlashJob:
      m_pMainFrame->StartSlashJob(commandLine.slashLine);
      break;
    case EStartMode::eOpenFile:
      // A MATLAB file is imported, as File Open takes it.
      if (OpenRoadOf(commandLine.fileToOpen) == EOpenRoad::eMatlabImport) {
        ImportNamedMatFile(commandLine.fileToOpen);
        break;
      }
      // A list opens its entries and never becomes a document itself: only
      // a failure with a cause is shown.
      if (!m_pDocuments->OpenDocumentFile(commandLine.fileToOpen) && !m_pDocuments->LastOpenError().empty())
        ShowNotOpened(commandLine.fileToOpen, m_pDocuments->LastOpenError());
      break;
    case EStartMode::eInteractive:
      m_bAcceptDroppedFiles = true;
      break;
    default:
      break;
  }
}

// ---- commands ------------------------------------------------------------------

bool CSorvaleApp::OnCommand(uint32_t id) {
  switch (id) {
    case ID_FILE_OPEN: OnFileOpen(); return true;
    case ID_OPEN_CONTINUE: OnOpenContinue(); return true;
    default:
      if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + CRecentFileList::kDefaultSize) {
        OpenRecentFile(id - ID_FILE_MRU_FILE1);
        return true;
      }
      return false;
  }
}

bool CSorvaleApp::OnUpdateCommand(uint32_t id, SCommandState& state) {
  switch (id) {
    case ID_FILE_OPEN: state.enabled = !m_pMainFrame->IsMenuBatchRunning(); return true;
    case ID_OPEN_CONTINUE: state.enabled = !m_pMainFrame->IsMenuBatchRunning() && m_bListPending; return true;
    default:
      if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + CRecentFileList::kDefaultSize) {
        state.enabled =
            !m_pMainFrame->IsMenuBatchRunning() && id - ID_FILE_MRU_FILE1 < m_pDocuments->RecentFiles().GetCount();
        return true;
      }
      return false;
  }
}

bool CSorvaleApp::FileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

void CSorvaleApp::ComposeLinePath(const std::string& namePath, const std::string& folderPath) {
  m_szListLine = FolderOfPath(folderPath) + FileNameOfPath(namePath);
}

bool CSorvaleApp::OpenChosenFile(const std::string& path) {
  // A list opens its entries and never becomes a document itself.
  if (m_pDocuments->OpenDocumentFile(path) || ListOpenedWhole(path, m_pDocuments->LastOpenError())) return true;
  ShowNotOpened(path, LastOpenReason());
  return false;
}

void CSorvaleApp::OpenRecentFile(size_t index) {
  const std::string path = m_pDocuments->RecentFiles().Get(index);
  if (path.empty()) return;
  // The entry of a file that no longer opens leaves the list; the user hears why.
  if (!m_pDocuments->OpenRecentFile(index)) ShowNotOpened(path, LastOpenReason());
}

std::string CSorvaleApp::LastOpenReason() const {
  const std::string& reason = m_pDocuments->LastOpenError();
  return reason.empty() ? "it is not a recording" : reason;
}

void CSorvaleApp::ShowNotOpened(const std::string& path, const std::string& reason) {
  GetShell().Prompt(m_loop.GetAppName(), "(" + path + ")The file is not opened: " + reason, EPromptKind::eError,
                    eAnswerOk);
}

void CSorvaleApp::ImportNamedMatFile(const std::string& path) {
  if (const std::string problem = DescribeInputProblem(path); !problem.empty())
    ShowNotOpened(path, problem);
  else
    ConvertMatToMap(path);
}

void CSorvaleApp::OpenDroppedFiles(const std::vector<std::string>& paths) {
  if (!m_bAcceptDroppedFiles) return;
  for (const std::string& path : paths) {
    if (OpenRoadOf(path) == EOpenRoad::eMatlabImport)
      ImportNamedMatFile(path);  // as File Open takes it
    else
      OpenChosenFile(path);
  }
}

void CSorvaleApp::OnFileOpen() {
  if (m_pMainFrame->IsMenuBatchRunning()) return;
  // The first filter, shown first, takes every file the command opens.
  const std::optional<std::string> chosen = GetShell().ChooseFile("Open", kOpenFilter, false);
  if (!chosen) return;
  m_sListPath = *chosen;
  switch (OpenRoadOf(m_sListPath)) {
    case EOpenRoad::eList:
      OpenListEntries();
      break;
    case EOpenRoad::eRecording:
      OpenChosenFile(m_sListPath);
      break;
    case EOpenRoad::eMatlabImport:
      ConvertMatToMap(m_sListPath);
      break;
    case EOpenRoad::eNone:
      break;
  }
}

void CSorvaleApp::OpenListEntries() {
  const SListFile list = ReadListFile(m_sListPath);
  if (list.status == EListFileStatus::eCannotOpen) {
    ShowNotOpened(m_sListPath, list.problem);
    return;
  }
  const CListBeingOpened opening(m_pMainFrame->ListsBeingOpened(), m_sListPath);
  // A pending position belongs to the list that was left pending.
  if (m_sListPath != m_sPendingList) m_nListPos = 0;
  // Lines that can name no file are named once, when the list is begun.
  if (m_nListPos == 0) {
    for (const SRefusedListLine& line : list.refused) ShowNotOpened(line.shown, line.problem);
  }
  while (m_nListPos < list.entries.size()) {
    const std::string& entry = list.entries[m_nListPos++];
    std::string path = ListEntryInListFolder(m_sListPath, entry);
    if (!FileExists(path)) path = entry;
    if (!FileExists(path)) continue;
    // An entry that leads back to a list being opened is refused and passed
    // over: opening it again would only meet the same list again.
    if (m_pMainFrame->ListsBeingOpened().Contains(path)) {
      ShowNotOpened(path, m_pMainFrame->ListsBeingOpened().LoopReason(path));
      continue;
    }
    m_szListLine = path;
    if (m_pDocuments->OpenDocumentFile(path) || ListOpenedWhole(path, m_pDocuments->LastOpenError())) continue;
    if (IsListLoopReason(m_pDocuments->LastOpenError())) {
      ShowNotOpened(path, m_pDocuments->LastOpenError());
      continue;
    }
    if (AskContinueList(LastOpenReason())) {
      m_bListPending = true;
      m_sPendingList = m_sListPath;
      return;
    }
    break;
  }
  if (m_nListPos >= list.entries.size() && !list.problem.empty()) ShowNotOpened(m_sListPath, list.problem);
  m_bListPending = false;
  m_sPendingList.clear();
  m_nListPos = 0;
}

bool CSorvaleApp::AskContinueList(const std::string& reason) {
  return GetShell().Prompt(m_szListLine,
                           "The file is not opened: " + reason +
                               "\nYou can to continue opening this and next files from the list "
                               "\nafter closing any files ,which was opened.\nDo you want to continue?",
                           EPromptKind::eYesNo, eAnswerNo) == eAnswerYes;
}

void CSorvaleApp::OnOpenContinue() {
  if (m_szListLine.empty()) return;
  if (m_pDocuments->OpenDocumentFile(m_szListLine)) {
    OnFileOpen();
    return;
  }
  if (!AskContinueList(LastOpenReason())) {
    m_bListPending = false;
    m_sPendingList.clear();
    m_nListPos = 0;
  }
}

void CSorvaleApp::ConvertMatToMap(const std::string& matPath) { MainFrame().ConvertMatToMap(matPath); }

int CSorvaleApp::Run() { return m_loop.Run(); }

namespace {

constexpr const char* kMatlabNeedsTheWindow =
    "it is a MATLAB file: it is imported into a new map file in the main window (File > Open, or the same "
    "command with a display)";

void PrintNotOpened(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "(%s)The file is not opened: %s\n", path.c_str(),
               reason.empty() ? "it is not a recording" : reason.c_str());
}

// Opens the recording, scans it, prints its summary (after its path when
// named) and closes it again. 0 when it opened, 1 when not.
int PrintOneSummary(CSorvaleApp& app, CHeadlessEventLoop& loop, const std::string& path, bool named) {
  // A MATLAB file has no summary: it becomes a recording by the import,
  // whose questions need the window.
  if (OpenRoadOf(path) == EOpenRoad::eMatlabImport) {
    PrintNotOpened(path, kMatlabNeedsTheWindow);
    return 1;
  }
  auto* doc = dynamic_cast<CSorvaleDoc*>(app.Documents().OpenDocumentFile(path, false));
  if (!doc) {
    PrintNotOpened(path, app.Documents().LastOpenError());
    return 1;
  }
  // The scan pass runs to its end first (idle stepping): it finds the times
  // and erase rows that a header may lack.
  const uint64_t serial = doc->GetSerial();
  loop.RunPending();
  doc = dynamic_cast<CSorvaleDoc*>(app.Documents().FindBySerial(serial));
  if (!doc) return 1;
  if (named) std::printf("%s\n", path.c_str());
  for (const std::string& line : CSorvaleView::HeaderSummaryLines(*doc)) std::printf("%s\n", line.c_str());
  app.Documents().CloseDocument(*doc, false);
  return 0;
}

}  // namespace

int PrintRecordingSummary(const std::string& path) {
  CHeadlessEventLoop loop;
  CSorvaleApp app(loop);
  if (!OpensAsList(path)) return PrintOneSummary(app, loop, path, false);
  // A list: the summary of each recording it names, in its order.
  const SListRecordings list = ListRecordings(path);
  if (!list.problem.empty() || list.entries.empty()) {
    PrintNotOpened(path, list.problem.empty() ? "the list names no file" : list.problem);
    return 1;
  }
  int status = 0;
  for (const SListRecording& entry : list.entries) {
    if (!entry.refusal.empty()) {
      PrintNotOpened(entry.path, entry.refusal);
      status = 1;
    } else if (PrintOneSummary(app, loop, entry.path, true) != 0) {
      status = 1;
    }
  }
  return status;
}
