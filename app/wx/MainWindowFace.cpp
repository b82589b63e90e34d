#include "app/wx/MainWindowFace.h"

#include <wx/listbox.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "app/AboutDlg.h"
#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleView.h"
#include "app/wx/MainWindowMatImport.h"
#include "platform/ProgramVersion.h"
#include "platform/Paths.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/wx/DlgPostProcessingFace.h"
#include "app/wx/SorvaleViewFace.h"
#include "app/wx/SorvaleViewPrintout.h"
#include "app/wx/ToolIcons.h"
#include "merging/DlgMerging.h"
#include "merging/wx/DlgMergingFace.h"
#include "platform/ShellServices.h"
#include "platform/ProgramFolder.h"
#include "platform/wx/WxWindowFace.h"
#include "ui/DialogRunner.h"
#include "ui/wx/KVResources.h"
#include "ui/wx/WxPlacedWindow.h"

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

wxMenuBar* BuildMenuBar(int resource) {
  auto* bar = new wxMenuBar;
  for (const SMenu& menu : MainMenu(resource)) {
    auto* popup = new wxMenu;
    for (const SMenuItem& item : menu.items) {
      if (item.id == 0) {
        popup->AppendSeparator();
      } else if (item.id == ID_VIEW_REPORT || item.id == ID_VIEW_STATUS_BAR || item.id == ID_VIEW_TOOLBAR) {
        popup->AppendCheckItem(MenuIdOfCommand(item.id), Wx(item.text));
      } else {
        popup->Append(MenuIdOfCommand(item.id), Wx(item.text));
      }
    }
    bar->Append(popup, Wx(menu.title));
  }
  return bar;
}

// A recent file as a menu item: "&1 path", '&' in the path doubled.
wxString RecentLabel(size_t index, const std::string& path) {
  wxString escaped = Wx(path);
  escaped.Replace("&", "&&");
  return wxString::Format("&%zu %s", index + 1, escaped);
}

// The main window. The toolkit's first top-level window of a program would
// wait with its showing until the window manager has told the size of its
// decorations, realized meanwhile at a size of a pixel or two: its toolbar
// and tabs then warn of negative sizes, and the window may keep that pixel
// size as its own and come up as small as its menu and toolbar allow. It is
// shown at once, at its own size.
class CMainFrameWidget : public wxMDIParentFrame {
 public:
  CMainFrameWidget(const wxString& title, const wxSize& size)
      : wxMDIParentFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size) {
#ifdef __WXGTK__
    m_deferShow = false;
#endif
    m_holdLimit.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndHold(); });
  }
  ~CMainFrameWidget() override {
    if (m_holdingDrawing) Thaw();
  }

#ifdef __WXGTK__
  // At the idle time after a page was added the toolkit brings the last page
  // to the front and attaches its menus. A page added and closed again
  // before then (a converter's file made at once) leaves that to a page
  // whose menus are attached already, and the toolkit asserts: the pages
  // then keep the menus they have, and the active one's are shown as usual.
  // (A page still hidden until it opens has no menus attached yet.)
  void OnInternalIdle() override {
    if (m_justInserted) {
      wxMDIChildFrame* last = nullptr;
      if (wxWindow* client = GetClientWindow())
        for (wxWindow* child : client->GetChildren())
          if (auto* page = dynamic_cast<wxMDIChildFrame*>(child); page && !page->IsBeingDeleted()) last = page;
      const wxMenuBar* bar = last ? last->GetMenuBar() : nullptr;
      if (bar && bar->IsAttached()) m_justInserted = false;
    }
    wxMDIParentFrame::OnInternalIdle();
  }
#endif

  // A page just added to the tab strip is laid out, with its tab and the
  // strip's arrows, only some idle times later: drawn before, they have no
  // size yet (the toolkit warns of negative sizes). The frame is not drawn
  // until the page has its size, or a second has passed.
  void HoldDrawingUntilPlaced(wxWindow& page) {
#ifdef __WXGTK__
    const wxSize unplaced = page.GetSize();
    page.Bind(wxEVT_SIZE, [this, unplaced, placed = false](wxSizeEvent& event) mutable {
      event.Skip();
      if (placed || event.GetSize() == unplaced) return;
      placed = true;
      EndHold();
    });
    if (m_holdingDrawing) return;
    m_holdingDrawing = true;
    Freeze();
    m_holdLimit.StartOnce(1000);
#endif
  }

 private:
  void EndHold() {
    m_holdLimit.Stop();
    if (!m_holdingDrawing) return;
    m_holdingDrawing = false;
    Thaw();
  }

  bool m_holdingDrawing = false;
  wxTimer m_holdLimit;
};

// Keeps the wx face of a child frame alive as long as the frame object.
class CChildFace : public CWxWindowFace {
 public:
  using CWxWindowFace::CWxWindowFace;
  void WindowDestroyed() override {
    CWxWindowFace::WindowDestroyed();
    delete this;
  }
};

}  // namespace

void CMainShell::ReportLine(const std::string& line) {
  m_face.Report().AddLine(line);
}

// Each recording's window shows its own progress; the frame's first pane
// shows the running percent and "Ready" when it is done.
void CMainShell::Progress(int percent) {
  m_face.SetProgressText(percent >= 100 ? "Ready" : std::to_string(percent) + " %");
}

CMainFrameFace::CMainFrameFace(CSorvaleApp& app)
    : m_app(app), m_frame(new CMainFrameWidget(Wx(app.MainFrame().GetWindowText()), wxSize(900, 640))) {
  m_frame->SetMenuBar(BuildMenuBar(kMenuNoDocument));
  wxStatusBar* status = m_frame->CreateStatusBar(4);
  const int widths[] = {-1, 40, 40, 40};
  status->SetStatusWidths(4, widths);
  status->SetStatusText("Ready", 0);
  m_face = std::make_unique<CWxWindowFace>(app.MainFrame(), m_frame);
  app.MainFrame().SetFace(m_face.get());
  // Bound after the window face: runs first, and hands on what it leaves.
  m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnMenuOf(*m_frame, event); });
  m_frame->Bind(wxEVT_UPDATE_UI, &CMainFrameFace::OnUpdateUI, this);
  m_frame->Bind(wxEVT_DROP_FILES, &CMainFrameFace::OnDropFiles, this);
  m_frame->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    FollowShownTab();
    UpdateToolBar();
    UpdateRecentFiles();
    // A conversion that was stopped or closed sends no last percent.
    if (m_sProgressText != "Ready" && !m_app.AnyDocumentBusy()) SetProgressText("Ready");
    UpdateTitle();
    event.Skip();
  });
  app.SetChildFrameHook([this](CFrameWindow& child, CSorvaleDoc& doc) { AttachChild(child, doc); });
  BuildToolBar(kMenuNoDocument);
  UpdateRecentFiles();
  RestoreWindowPosition("Main Frame", "Position", *m_frame, RegistryFilePath());
  app.MainFrame().SetCommandUpdater([this] {
    FollowShownTab();
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    ShowKeyStates();
  });
  ShowKeyStates();
  app.MainFrame().StartTimers();
  InstallMatImportFace(app.MainFrame(), m_frame);
}

CMainFrameFace::~CMainFrameFace() {
  m_alive.reset();
  m_postFace.reset();
  m_postModel.reset();
  m_pMergingFace.reset();
  m_pMerging.reset();
  m_app.SetChildFrameHook({});
  m_app.MainFrame().SetCommandUpdater({});
  if (m_frame) SaveWindowPosition("Main Frame", "Position", *m_frame, RegistryFilePath());
  m_app.MainFrame().SetFace(nullptr);
  m_face.reset();
  if (m_frame) m_frame->Destroy();
  ReleaseGlobalResources();
}

CReportWindowFace& CMainFrameFace::Report() {
  if (!m_report) m_report = std::make_unique<CReportWindowFace>(m_app.MainFrame().Loop(), m_frame);
  return *m_report;
}

void CMainFrameFace::ToggleReportWindow() {
  CReportWindowFace& report = Report();
  report.Show(!report.IsShown());
}

void CMainFrameFace::SetProgressText(const std::string& text) {
  if (text == m_sProgressText) return;
  m_sProgressText = text;
  if (wxStatusBar* status = m_frame->GetStatusBar()) status->SetStatusText(Wx(text), 0);
}

void CMainFrameFace::AttachChild(CFrameWindow& childFrame, CSorvaleDoc& document) {
  const CDocTemplate* docTemplate = document.GetDocTemplate();
  const int resource = docTemplate ? docTemplate->GetResourceId() : kMenuMapDocument;
  auto* widget = new CSorvaleViewFace(m_frame, document,
                                      BuildMenuBar(resource == kMenuMpxDocument ? kMenuMpxDocument : kMenuMapDocument));
  static_cast<CMainFrameWidget*>(m_frame)->HoldDrawingUntilPlaced(*widget);
  widget->Hide();
  auto* face = new CChildFace(childFrame, widget);
  childFrame.SetFace(face);
  // Bound after the window face: these run first.
  widget->Bind(wxEVT_MENU, [this, widget](wxCommandEvent& event) { OnMenuOf(*widget, event); });
  widget->Bind(wxEVT_UPDATE_UI, &CMainFrameFace::OnUpdateUI, this);
  // The frame's active child follows the tab the user picks.
  const WindowHandle handle = childFrame.GetHandle();
  widget->Bind(wxEVT_ACTIVATE, [this, handle](wxActivateEvent& event) {
    if (event.GetActive())
      if (auto* child = dynamic_cast<CFrameWindow*>(m_app.MainFrame().Loop().FindWindow(handle)))
        m_app.MainFrame().SetActiveChild(child);
    event.Skip();
  });
  m_app.MainFrame().SetActiveChild(&childFrame);
  ShowRecentFiles(widget->GetMenuBar());
}

void CMainFrameFace::AcceptDroppedFiles() { m_frame->DragAcceptFiles(m_app.AcceptsDroppedFiles()); }

void CMainFrameFace::OnDropFiles(wxDropFilesEvent& event) {
  std::vector<std::string> paths;
  for (int i = 0; i < event.GetNumberOfFiles(); ++i) paths.push_back(std::string(event.GetFiles()[i].utf8_str()));
  m_app.OpenDroppedFiles(paths);
}

void CMainFrameFace::ShowAboutBox() {
  CAboutDlg about(m_app.MainFrame().Loop());
  DoModal(about);
}

void CMainFrameFace::FollowShownTab() {
  // The active recording closed (a job's file, say) while another tab was
  // left: the tab the toolkit shows now is the active one, with its commands.
  if (m_app.MainFrame().GetActiveChild()) return;
  auto* shown = dynamic_cast<CSorvaleViewFace*>(m_frame->GetActiveChild());
  if (!shown || shown->IsBeingDeleted() || !shown->IsShown()) return;
  if (auto* child = dynamic_cast<CFrameWindow*>(shown->Document().GetFrame())) m_app.MainFrame().SetActiveChild(child);
}

CSorvaleView* CMainFrameFace::ActiveView() const {
  CFrameWindow* child = m_app.MainFrame().GetActiveChild();
  return child ? dynamic_cast<CSorvaleView*>(child->GetActiveView()) : nullptr;
}

void CMainFrameFace::UpdateTitle() {
  const CSorvaleView* view = ActiveView();
  const std::string caption = view ? CSorvaleView::WindowCaption(view->GetSorvaleDocument()) : std::string();
  const wxString title = Wx(CSorvaleView::MainTitle(m_app.MainFrame().GetWindowText(), caption));
  if (m_frame->GetTitle() != title) m_frame->SetTitle(title);
}

void CMainFrameFace::PrintActiveView() {
  const CSorvaleView* view = ActiveView();
  if (!view) return;
  CSorvaleViewPrintout printout(*view, false);
  wxPrinter printer;
  printer.Print(m_frame, &printout, true);
}

void CMainFrameFace::PreviewActiveView() {
  const CSorvaleView* view = ActiveView();
  if (!view) return;
  auto* preview = new wxPrintPreview(new CSorvaleViewPrintout(*view, true), new CSorvaleViewPrintout(*view, false));
  if (!preview->IsOk()) {
    delete preview;
    m_app.MainFrame().MessageBox("The print preview cannot be shown: no printer is set up.", "Print Preview",
                                 EPromptKind::eError, eAnswerOk);
    return;
  }
  auto* frame = new wxPreviewFrame(preview, m_frame, "Print Preview", wxDefaultPosition, wxSize(700, 800));
  frame->Initialize();
  frame->Show();
}

void CMainFrameFace::ShowPostProcessing(const std::string& folder) {
  if (m_postModel) return;
  m_postModel = std::make_unique<CDlgPostProcessing>(m_app.MainFrame().Loop(), folder);
  m_postModel->LoadSettings(ProgramFilePath("Sorvale.ini"));
  m_postFace = std::make_unique<CDlgPostProcessingFace>(*m_postModel, m_frame);
  m_postModel->ShowWindow(SW_SHOW);
  // The frame waits for the dialog; a segmentation window stays usable.
  m_frame->Enable(false);
  wxDialog* dialog = m_postFace->Widget();
  // Over the frame, also when the frame itself came up just before.
  dialog->CallAfter([dialog] {
    dialog->Raise();
    dialog->SetFocus();
  });
  // The dialog's widget may go after this face (its destruction is deferred).
  dialog->Bind(wxEVT_DESTROY, [this, dialog, alive = std::weak_ptr<int>(m_alive)](wxWindowDestroyEvent& event) {
    event.Skip();
    if (alive.expired() || event.GetEventObject() != dialog) return;
    if (m_frame) m_frame->Enable(true);
    m_frame->CallAfter([this] {
      m_postFace.reset();
      m_postModel.reset();
    });
  });
}

wxDialog* CMainFrameFace::MergingDialog() const { return m_pMergingFace ? m_pMergingFace->Widget() : nullptr; }

void CMainFrameFace::ShowMerging() {
  if (m_pMergingFace) {
    if (wxDialog* dialog = m_pMergingFace->Widget()) dialog->Raise();
    return;
  }
  m_pMerging = std::make_unique<CDlgMerging>(m_app.MainFrame().Loop(), GetShell(), &m_mergeRunSlot);
  m_pMerging->LoadOptions(ProgramFilePath("Sorvale.ini"));
  m_pMergingFace = std::make_unique<CDlgMergingFace>(*m_pMerging, m_frame);
  wxDialog* dialog = m_pMergingFace->Widget();
  dialog->Bind(wxEVT_DESTROY, [this, dialog](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetWindow() != dialog) return;
    m_frame->Enable(true);
    m_frame->CallAfter([this] {
      m_pMergingFace.reset();
      m_pMerging.reset();
    });
  });
  m_frame->Enable(false);
  m_pMerging->ShowWindow(SW_SHOW);
}

void CMainFrameFace::ShowKeyStates() {
  wxStatusBar* status = m_frame->GetStatusBar();
  if (!status) return;
  const struct {
    wxKeyCode key;
    const char* text;
  } indicators[] = {{WXK_CAPITAL, "CAP"}, {WXK_NUMLOCK, "NUM"}, {WXK_SCROLL, "SCRL"}};
  for (int i = 0; i < 3; ++i) {
    const wxString text = wxGetKeyState(indicators[i].key) ? indicators[i].text : "";
    if (status->GetStatusText(i + 1) != text) status->SetStatusText(text, i + 1);
  }
}

wxToolBar* CMainFrameFace::ToolBar() const { return m_frame->GetToolBar(); }

void CMainFrameFace::BuildToolBar(int resource) {
  wxToolBar* bar = m_frame->GetToolBar();
  const bool shown = !bar || bar->IsShown();
  if (!bar) bar = m_frame->CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
  bar->ClearTools();
  for (uint32_t id : MainToolBar(resource)) {
    if (id == 0) {
      bar->AddSeparator();
      continue;
    }
    const SCommandHelp help = CommandHelp(id);
    bar->AddTool(MenuIdOfCommand(id), Wx(help.toolTip), ToolIcon(id), Wx(help.toolTip), wxITEM_NORMAL);
    bar->SetToolLongHelp(MenuIdOfCommand(id), Wx(help.prompt));
  }
  bar->Realize();
  bar->Show(shown);
  m_nShownToolBar = resource;
  m_frame->SendSizeEvent();
}

void CMainFrameFace::UpdateToolBar() {
  m_app.MainFrame().SelectToolBar(m_app.MainFrame().ActiveDocumentResource());
  if (m_app.MainFrame().GetToolBar() != m_nShownToolBar) BuildToolBar(m_app.MainFrame().GetToolBar());
}

void CMainFrameFace::ShowRecentFiles(wxMenuBar* bar) const {
  if (!bar) return;
  const int first = MenuIdOfCommand(ID_FILE_MRU_FILE1);
  wxMenu* menu = nullptr;
  wxMenuItem* item = bar->FindItem(first, &menu);
  if (!item || !menu) return;
  for (int i = 1; i < static_cast<int>(CRecentFileList::kDefaultSize); ++i)
    if (menu->FindItem(first + i)) menu->Destroy(first + i);
  if (m_shownRecent.empty()) {
    item->SetItemLabel("Recent File");
    return;
  }
  item->SetItemLabel(RecentLabel(0, m_shownRecent[0]));
  size_t position = 0;
  menu->FindChildItem(first, &position);
  for (size_t i = 1; i < m_shownRecent.size(); ++i)
    menu->Insert(position + i, first + static_cast<int>(i), RecentLabel(i, m_shownRecent[i]));
}

void CMainFrameFace::UpdateRecentFiles() {
  const std::vector<std::string>& entries = m_app.Documents().RecentFiles().Entries();
  if (m_recentShown && entries == m_shownRecent) return;
  m_shownRecent = entries;
  m_recentShown = true;
  ShowRecentFiles(m_frame->GetMenuBar());
  // Child frames live in the frame's client window.
  if (wxWindow* client = m_frame->GetClientWindow())
    for (wxWindow* child : client->GetChildren())
      if (auto* view = dynamic_cast<CSorvaleViewFace*>(child)) ShowRecentFiles(view->GetMenuBar());
}

void CMainFrameFace::OnMenuOf(wxWindow& receiver, wxCommandEvent& event) {
  if (!m_app.MainFrame().AnyDocumentInStep()) return OnMenu(event);
  // Chosen while a recording's step pumps the window's events (a matrix or
  // MATLAB file being written): the command runs once that step has
  // returned, so that a dialog it opens leaves the conversion going on.
  wxWeakRef<wxWindow> target(&receiver);
  const int menuId = event.GetId();
  m_app.MainFrame().Loop().CallWhenUnwound([target, menuId] {
    if (!target || target->IsBeingDeleted()) return;
    wxCommandEvent again(wxEVT_MENU, menuId);
    again.SetEventObject(target.get());
    target->GetEventHandler()->ProcessEvent(again);
  });
}

void CMainFrameFace::OnMenu(wxCommandEvent& event) {
  const uint32_t id = CommandOfMenuId(event.GetId());
  switch (id) {
    case ID_VIEW_REPORT: ToggleReportWindow(); return;
    case ID_VIEW_STATUS_BAR:
      if (wxStatusBar* status = m_frame->GetStatusBar()) status->Show(!status->IsShown());
      m_frame->SendSizeEvent();
      return;
    case ID_APP_ABOUT: ShowAboutBox(); return;
    case CSorvaleView::ID_FILE_PRINT: PrintActiveView(); return;
    case CSorvaleView::ID_FILE_PRINT_PREVIEW: PreviewActiveView(); return;
    case kShowPostProcessing: ShowPostProcessing(""); return;
    case kShowMerging: ShowMerging(); return;
    case ID_VIEW_TOOLBAR:
      if (wxToolBar* bar = m_frame->GetToolBar()) bar->Show(!bar->IsShown());
      m_frame->SendSizeEvent();
      return;
    case ID_APP_EXIT: m_app.MainFrame().PostMessage(WM_CLOSE); return;
    case ID_FILE_CLOSE:
      if (CFrameWindow* child = m_app.MainFrame().GetActiveChild()) child->PostMessage(WM_CLOSE);
      return;
    case ID_WINDOW_CASCADE: m_frame->Cascade(); return;
    case ID_WINDOW_TILE: m_frame->Tile(); return;
    case ID_WINDOW_ARRANGE: m_frame->ArrangeIcons(); return;
    default:
      if (!m_app.MainFrame().ExecuteCommand(id)) event.Skip();
      return;
  }
}

void CMainFrameFace::OnUpdateUI(wxUpdateUIEvent& event) {
  if (event.GetId() < 0) {
    event.Skip();
    return;
  }
  const uint32_t id = CommandOfMenuId(event.GetId());
  if (id == CSorvaleView::ID_FILE_PRINT || id == CSorvaleView::ID_FILE_PRINT_PREVIEW) {
    event.Enable(ActiveView() != nullptr);
    return;
  }
  if (!IsCommandAvailable(id)) {
    event.Enable(false);
    return;
  }
  switch (id) {
    case ID_VIEW_REPORT: event.Check(m_report && m_report->IsShown()); return;
    case ID_VIEW_STATUS_BAR: event.Check(m_frame->GetStatusBar() && m_frame->GetStatusBar()->IsShown()); return;
    case ID_VIEW_TOOLBAR: event.Check(m_frame->GetToolBar() && m_frame->GetToolBar()->IsShown()); return;
    case ID_APP_ABOUT: case ID_APP_EXIT: event.Enable(true); return;
    case ID_FILE_CLOSE: case ID_WINDOW_CASCADE: case ID_WINDOW_TILE: case ID_WINDOW_ARRANGE:
      event.Enable(m_app.MainFrame().GetActiveChild() != nullptr);
      return;
    default: {
      const SCommandState state = m_app.MainFrame().QueryCommand(id);
      event.Enable(state.enabled);
      if (state.checked) event.Check(*state.checked);
      return;
    }
  }
}
