#include "app/wx/MainWindowFace.h"

#include <wx/listbox.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleView.h"
#include "platform/Paths.h"
#include "platform/wx/WxWindowFace.h"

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

// The child frame of one recording: its header summary, refreshed while the
// scan finds the times (checked when the window is idle).
class CSummaryFrame : public wxMDIChildFrame {
 public:
  CSummaryFrame(wxMDIParentFrame* parent, CSorvaleDoc& document, const std::string& title)
      : wxMDIChildFrame(parent, wxID_ANY, Wx(title)), m_document(document) {
    m_list = new wxListBox(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    SetMenuBar(BuildMenuBar(kMenuMapDocument));
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
      UpdateSummary();
      event.Skip();
    });
  }
  void UpdateSummary() {
    std::vector<std::string> lines = CSorvaleView::HeaderSummaryLines(m_document);
    if (lines == m_lines) return;
    SetTitle(Wx(FileNameOfPath(m_document.m_sSourcePath)));
    m_lines = lines;
    m_list->Clear();
    for (const std::string& line : lines) m_list->Append(Wx(line));
  }

 private:
  CSorvaleDoc& m_document;
  wxListBox* m_list = nullptr;
  std::vector<std::string> m_lines;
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

CReportWindowFace::CReportWindowFace(wxFrame* owner)
    : m_frame(new wxFrame(owner, wxID_ANY, "File creating report", wxDefaultPosition, wxSize(560, 240),
                          wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW)) {
  m_list = new wxListBox(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_HSCROLL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_list, 1, wxEXPAND);
  m_frame->SetSizer(sizer);
  // Closing the window hides it; the frame keeps it until it goes.
  m_frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (event.CanVeto()) {
      event.Veto();
      m_frame->Hide();
    } else {
      event.Skip();
    }
  });
}

void CReportWindowFace::AddLine(const std::string& line) {
  m_list->Append(Wx(line));
  m_list->SetSelection(static_cast<int>(m_list->GetCount()) - 1);
}

bool CReportWindowFace::IsShown() const { return m_frame->IsShown(); }
void CReportWindowFace::Show(bool show) { m_frame->Show(show); }

void CMainShell::ReportLine(const std::string& line) {
  CReportWindowFace& report = m_face.Report();
  report.AddLine(line);
  if (!report.IsShown()) report.Show(true);
}

void CMainShell::Progress(int percent) { m_face.SetProgressText(std::to_string(percent) + " %"); }

CMainFrameFace::CMainFrameFace(CSorvaleApp& app)
    : m_app(app),
      m_frame(new wxMDIParentFrame(nullptr, wxID_ANY, Wx(app.MainFrame().GetWindowText()), wxDefaultPosition,
                                   wxSize(900, 640))) {
  m_frame->SetMenuBar(BuildMenuBar(kMenuNoDocument));
  wxStatusBar* status = m_frame->CreateStatusBar(4);
  const int widths[] = {-1, 40, 40, 40};
  status->SetStatusWidths(4, widths);
  status->SetStatusText("Ready", 0);
  m_face = std::make_unique<CWxWindowFace>(app.MainFrame(), m_frame);
  app.MainFrame().SetFace(m_face.get());
  // Bound after the window face: runs first, and hands on what it leaves.
  m_frame->Bind(wxEVT_MENU, &CMainFrameFace::OnMenu, this);
  m_frame->Bind(wxEVT_UPDATE_UI, &CMainFrameFace::OnUpdateUI, this);
  app.SetChildFrameHook([this](CFrameWindow& child, CSorvaleDoc& doc) { AttachChild(child, doc); });
}

CMainFrameFace::~CMainFrameFace() {
  m_app.SetChildFrameHook({});
  m_app.MainFrame().SetFace(nullptr);
  m_face.reset();
  if (m_frame) m_frame->Destroy();
}

CReportWindowFace& CMainFrameFace::Report() {
  if (!m_report) m_report = std::make_unique<CReportWindowFace>(m_frame);
  return *m_report;
}

void CMainFrameFace::ToggleReportWindow() {
  CReportWindowFace& report = Report();
  report.Show(!report.IsShown());
}

void CMainFrameFace::SetProgressText(const std::string& text) {
  if (wxStatusBar* status = m_frame->GetStatusBar()) status->SetStatusText(Wx(text), 0);
}

void CMainFrameFace::AttachChild(CFrameWindow& childFrame, CSorvaleDoc& document) {
  auto* widget = new CSummaryFrame(m_frame, document, "Sorval");
  widget->Hide();
  auto* face = new CChildFace(childFrame, widget);
  childFrame.SetFace(face);
  // Bound after the window face: these run first.
  widget->Bind(wxEVT_MENU, &CMainFrameFace::OnMenu, this);
  widget->Bind(wxEVT_UPDATE_UI, &CMainFrameFace::OnUpdateUI, this);
  m_app.MainFrame().SetActiveChild(&childFrame);
}

void CMainFrameFace::OpenFile() {
  const std::optional<std::string> path = GetShell().ChooseFile(
      "Open", "Ostrel Map files (*.map)|*.map|Ostrel Map files v4(*.mpx)|*.mpx|List Map files (*.lsm)|*.lsm|"
              "List Map files (*.lsx)|*.lsx|All Files (*.*)|*.*||",
      false);
  if (!path) return;
  if (!m_app.Documents().OpenDocumentFile(*path)) {
    const std::string& reason = m_app.Documents().LastOpenError();
    GetShell().Prompt("Sorvale Windows Application",
                      "(" + *path + ")The file is not opened: " + (reason.empty() ? "it is not a recording" : reason),
                      EPromptKind::eError, eAnswerOk);
  }
}

void CMainFrameFace::OnMenu(wxCommandEvent& event) {
  const uint32_t id = CommandOfMenuId(event.GetId());
  switch (id) {
    case ID_FILE_OPEN: OpenFile(); return;
    case ID_VIEW_REPORT: ToggleReportWindow(); return;
    case ID_VIEW_STATUS_BAR:
      if (wxStatusBar* status = m_frame->GetStatusBar()) status->Show(!status->IsShown());
      m_frame->SendSizeEvent();
      return;
    case ID_APP_ABOUT: m_app.MainFrame().ShowAboutBox(); return;
    case ID_APP_EXIT: m_app.MainFrame().PostMessage(WM_CLOSE); return;
    case ID_FILE_CLOSE:
      if (CFrameWindow* child = m_app.MainFrame().GetActiveChild()) child->PostMessage(WM_CLOSE);
      return;
    case 57650: m_frame->Cascade(); return;
    case 57651: m_frame->Tile(); return;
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
  if (!IsCommandAvailable(id)) {
    event.Enable(false);
    return;
  }
  switch (id) {
    case ID_VIEW_REPORT: event.Check(m_report && m_report->IsShown()); return;
    case ID_VIEW_STATUS_BAR: event.Check(m_frame->GetStatusBar() && m_frame->GetStatusBar()->IsShown()); return;
    case ID_FILE_OPEN: case ID_APP_ABOUT: case ID_APP_EXIT: event.Enable(true); return;
    case ID_FILE_CLOSE: case 57650: case 57651:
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
