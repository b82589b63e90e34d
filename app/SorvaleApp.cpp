#include "app/SorvaleApp.h"

#include <cstdio>

#include "app/ShellGlobals.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/SorvaleView.h"
#include "platform/window/HeadlessEventLoop.h"

namespace {

// The frame of one document: it owns the document's view.
class CChildFrame : public CFrameWindow {
 public:
  CChildFrame(CMainFrame& mainFrame, CSorvaleDoc& document, IEventLoop& loop, CDocManager& documents)
      : CFrameWindow(static_cast<CWindow&>(mainFrame)), m_view(*this, document, &mainFrame) {
    SetActiveView(&m_view);
    document.SetHost(&mainFrame);
    document.SetDocManager(&documents);
    document.SetViewWindow(&loop, m_view.GetHandle());
  }

 private:
  CSorvaleView m_view;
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
  m_loop.SetIdleHandler([this](int idleCount) {
    if (g_bSuspendIdle) return false;
    return m_pScheduler->MakeIdleHandler()(idleCount);
  });
}

CSorvaleApp::~CSorvaleApp() {
  m_loop.SetIdleHandler({});
  if (m_pDocuments) m_pDocuments->CloseAllDocuments(false);
}

void CSorvaleApp::RegisterTemplates() {
  for (const STemplateEntry& entry : kTemplates) {
    m_pDocuments->AddDocTemplate(std::make_unique<CDocTemplate>(
        entry.resource, entry.text, [] { return std::make_unique<CSorvaleDoc>(); },
        [this](CDocument& document) -> std::unique_ptr<CWindow> {
          auto* doc = dynamic_cast<CSorvaleDoc*>(&document);
          if (!doc) return nullptr;
          auto frame = std::make_unique<CChildFrame>(*m_pMainFrame, *doc, m_loop, *m_pDocuments);
          if (m_childFrameHook) m_childFrameHook(*frame, *doc);
          return frame;
        }));
  }
}

void CSorvaleApp::InitInstance(const SCommandLine& commandLine) {
  g_bSlashCommandLine = 0;
  m_pMainFrame->LoadSettings();
  switch (commandLine.mode) {
    case EStartMode::eBatch:
      m_pMainFrame->ShowWindow(SW_HIDE);
    {
      std::vector<SDroppedEntry> dropped;
      const std::vector<std::string> files = ExpandCommandLineFiles(commandLine.batchFiles, &dropped);
      m_pMainFrame->StartCommandLineBatch(files, commandLine.batchFormat, commandLine.batchFolder,
                                          commandLine.batchChannels, dropped);
    }
      break;
    case EStartMode::eSlashJob:
      g_bSlashCommandLine = 1;
      m_pMainFrame->PostMessage(WM_COMMAND_LINE_SLASH, 0, 0, commandLine.slashLine);
      break;
    case EStartMode::eOpenFile:
      m_pDocuments->OpenDocumentFile(commandLine.fileToOpen);
      break;
    default:
      break;
  }
}

int CSorvaleApp::Run() { return m_loop.Run(); }

int PrintRecordingSummary(const std::string& path) {
  CHeadlessEventLoop loop;
  CSorvaleApp app(loop);
  auto* doc = dynamic_cast<CSorvaleDoc*>(app.Documents().OpenDocumentFile(path, false));
  if (!doc) {
    const std::string& reason = app.Documents().LastOpenError();
    std::fprintf(stderr, "(%s)The file is not opened: %s\n", path.c_str(),
                 reason.empty() ? "it is not a recording" : reason.c_str());
    return 1;
  }
  // The scan pass runs to its end first (idle stepping): it finds the times
  // and erase rows that a header may lack.
  const uint64_t serial = doc->GetSerial();
  loop.RunPending();
  doc = dynamic_cast<CSorvaleDoc*>(app.Documents().FindBySerial(serial));
  if (!doc) return 1;
  for (const std::string& line : CSorvaleView::HeaderSummaryLines(*doc)) std::printf("%s\n", line.c_str());
  return 0;
}
