/*
 * Drives the program's real main window for tests. It writes small recordings, opens them through
 * the File menu with answers queued for the choosers, and records message boxes instead of showing
 * them. Menu commands arrive as toolkit menu events, and pumping mixes the program's loop with the
 * toolkit's events and idle work.
 */
#include "tests/gui/support/MainWindowRun.h"

#include <wx/app.h>
#include <wx/mdi.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "app/MainMenus.h"
#include "app/SorvaleMessages.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/support/MapFileBuilder.h"

using namespace mapbuild;

// Stamps start at 100 and grow by 3 per item across blocks, so 2 blocks of 2 items get 100, 103
// and then 106, 109.
void WriteRoadRecording(const std::string& path, int blocks, bool closed, int items, int damagedAt) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
  b.Channel(Continuous(10001, "A1", 5));
  b.Channel(Digital(11001, "D1"));
  uint32_t stamp = 100;
  for (int i = 0; i < blocks; ++i) {
    // The raw record goes just before block damagedAt, so -1, or any value of at least blocks,
    // adds none.
    if (i == damagedAt) b.Raw({8, 0, 'R', 0, 0, 0, 0, 0});
    CBoardItems block;
    for (int k = 0; k < items; ++k, stamp += 3) block.Analog(10001, {static_cast<int16_t>(i), -22, 33}, stamp);
    b.BoardData(1, block);
  }
  if (closed) b.EndMark();
  b.Save(path);
}

std::optional<std::string> CMainWindowRun::CShell::Next() {
  if (choices.empty()) return std::nullopt;
  std::string next = choices.front();
  choices.pop_front();
  return next;
}

// Members are built in declaration order (loop, app, face, shell, scoped), and each one takes the
// one before it.
CMainWindowRun::CMainWindowRun() : app(loop), face(app), shell(face), scoped(shell) {
  shell.SetModalRunner([this](wxDialog& dialog) {
    // A user who answers at once: no step is made while the box is up.
    const bool suspended = app.MainFrame().IsIdleSuspended();
    // The earlier suspension state is restored afterwards instead of being cleared, so a caller
    // that had suspended idle keeps it suspended.
    app.MainFrame().SuspendIdle(true);
    for (int i = 0; i < 5; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessIdle();
    }
    app.MainFrame().SuspendIdle(suspended);
    auto* box = dynamic_cast<wxMessageDialog*>(&dialog);
    if (!box) return otherDialog ? otherDialog(dialog) : static_cast<int>(wxID_CANCEL);
    // A long caption is shortened in the title and shown whole under the text.
    const wxString caption = box->GetExtendedMessage().empty() ? box->GetCaption() : box->GetExtendedMessage();
    boxes.push_back({caption.utf8_string(), box->GetMessage().utf8_string()});
    // Yes/no boxes get the test's answer, which is Yes unless the test changed it; every other
    // message box gets OK.
    return static_cast<int>((box->GetMessageDialogStyle() & wxYES_NO) ? answer : wxID_OK);
  });
  face.Frame()->Show();
  app.InitInstance(SCommandLine{});
}

bool CMainWindowRun::PumpUntilFor(const std::function<bool()>& done, int seconds) {
  return ::PumpUntil(loop, done, seconds);
}

void CMainWindowRun::Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    loop.PumpOnce();
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
    wxMilliSleep(2);
  }
}

void CMainWindowRun::Menu(wxWindow& window, uint32_t id) {
  wxCommandEvent command(wxEVT_MENU, MenuIdOfCommand(id));
  command.SetEventObject(&window);
  window.GetEventHandler()->ProcessEvent(command);
}

CSorvaleDoc* CMainWindowRun::Open(const std::string& path) {
  shell.choices.push_back(path);
  Menu(*face.Frame(), ID_FILE_OPEN);
  return Document();
}

CSorvaleDoc* CMainWindowRun::Document() const {
  const std::vector<CDocument*> docs = app.Documents().GetDocuments();
  // This returns null when no document is open; otherwise the last entry in the manager's list is
  // taken as the newest.
  return docs.empty() ? nullptr : dynamic_cast<CSorvaleDoc*>(docs.back());
}

CSorvaleViewFace* CMainWindowRun::ActiveView() const {
  return dynamic_cast<CSorvaleViewFace*>(face.Frame()->GetActiveChild());
}

size_t CMainWindowRun::ChildCount() const {
  size_t count = 0;
  if (wxWindow* client = face.Frame()->GetClientWindow())
    for (wxWindow* child : client->GetChildren())
      if (dynamic_cast<CSorvaleViewFace*>(child) && !child->IsBeingDeleted()) ++count;
  return count;
}

std::string CMainWindowRun::MainPane() const {
  return face.Frame()->GetStatusBar()->GetStatusText(0).utf8_string();
}

std::vector<std::string> CMainWindowRun::ReportLines() {
  return face.HasReport() ? face.Report().Model().GetLines() : std::vector<std::string>{};
}

CSorvaleDoc* StartConversion(CMainWindowRun& run, const std::string& source, const std::string& output,
                             uint32_t command) {
  CSorvaleDoc* doc = run.Open(source);
  // The conversion starts only once the scan has finished and the document is idle; if that takes
  // longer than PumpUntil's default 20 seconds, the result is null.
  if (!doc || !run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle(); })) return nullptr;
  run.shell.choices.push_back(output);
  // With idle suspended, the frame's idle work makes no steps, so only the loop below advances the
  // conversion.
  run.app.MainFrame().SuspendIdle(true);
  run.Menu(*run.ActiveView(), command);
  while (doc->Run().Progress() < 5 && !doc->IsIdle()) doc->ConvertNextRecord();
  doc->OnStepsEnd();
  run.app.MainFrame().SuspendIdle(false);
  // A document that has gone idle either finished or never started within those steps, so it
  // counts as not caught under way.
  return doc->IsIdle() ? nullptr : doc;
}
