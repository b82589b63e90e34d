#include "dialogs/wx/DlgCreateFace.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "platform/wx/WxWindowFace.h"
#include "ui/wx/WxPlacedWindow.h"

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// Long enough for the toolkit to have laid the list out after a line came.
constexpr int kScrollAgainMs = 100;

}  // namespace

CDlgCreateFace::CDlgCreateFace(CDlgCreate& model, wxWindow* owner) : m_model(model) {
  auto* frame = new wxFrame(owner, wxID_ANY, Wx(model.GetWindowText()), wxDefaultPosition, wxSize(560, 260),
                            wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW);
  m_frame = frame;
  auto* panel = new wxPanel(frame);
  auto* list = new CReportList(panel, CDlgCreate::IDC_REPORT_LIST);
  m_list = list;
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(panel, CDlgCreate::IDC_CLEAR_AND_CLOSE, "Clear List and Close Window"), 0, wxRIGHT, 10);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(panel, wxID_CANCEL, "Close"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list, 1, wxEXPAND | wxALL, 8);
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  panel->SetSizer(sizer);
  panel->Bind(wxEVT_BUTTON, &CDlgCreateFace::OnButton, this);
  m_scrollLater.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowNewestLine(); });
  // Laid out first, so that the lines take the rows of the list's width.
  frame->Layout();
  panel->Layout();
  for (const std::string& line : model.GetLines()) list->Append(line);
  model.SetView(this);
  // Beside the owner's window, never over its menus.
  PlaceWindowBesideOwner(*frame, owner);
  // Shown and hidden as the model says; the close box asks the model.
  m_face = std::make_unique<CWxWindowFace>(model, frame);
}

CDlgCreateFace::~CDlgCreateFace() {
  m_scrollLater.Stop();
  m_model.SetView(nullptr);
  m_face.reset();
  // The window goes with its face (an owner would take it only when it goes).
  if (m_frame) m_frame->Destroy();
}

void CDlgCreateFace::LineAdded(const std::string& line) {
  if (!m_list) return;
  m_list->Append(line);
  ShowNewestLine();
  // The list takes its new height when the toolkit lays it out again, after
  // this: the newest line is brought into view once more a moment later.
  m_scrollLater.StartOnce(kScrollAgainMs);
}

void CDlgCreateFace::ShowNewestLine() {
  if (m_list && m_list->GetCount() > 0) m_list->EnsureVisible(m_list->GetCount() - 1);
}

void CDlgCreateFace::LinesCleared() {
  if (m_list) m_list->Clear();
}

void CDlgCreateFace::OnButton(wxCommandEvent& event) {
  const int id = event.GetId();
  m_model.ExecuteCommand(id == wxID_CANCEL ? IDCANCEL : static_cast<uint32_t>(id));
}
