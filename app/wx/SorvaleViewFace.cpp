#include "app/wx/SorvaleViewFace.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "app/SorvaleDoc.h"
#include "app/SorvaleView.h"
#include "platform/Paths.h"
#include "ui/wx/ControlFace.h"
#include "ui/wx/ProgressBar.h"

namespace {

// The panes in order, each as wide as its sample text.
struct SPane {
  uint32_t id;
  const char* sample;
};
const SPane kPanes[] = {
    {CSorvaleView::kPaneProgress, "100 % "},
    {CSorvaleView::kPaneProgressBar, "99999999999999999999999999999999999999999"},
    {CSorvaleView::kPaneState, " 12345678.123 12345678.123    "},
    {CSorvaleView::kPaneChannel, "All Channels               "},
};
constexpr int kPaneCount = 4;
constexpr size_t kTabCaptionChars = 48;

// The tab shows the path, shortened from the left so two recordings of one
// name stay apart; the main window's title carries the whole path.
wxString TabTitle(const CSorvaleDoc& document) {
  const std::string caption = CSorvaleView::WindowCaption(document);
  return caption.empty() ? wxString("Sorval") : ToWx(ElidePathStart(caption, kTabCaptionChars));
}

}  // namespace

CSorvaleViewFace::CSorvaleViewFace(wxMDIParentFrame* parent, CSorvaleDoc& document, wxMenuBar* menuBar)
    : wxMDIChildFrame(parent, wxID_ANY, TabTitle(document)), m_document(document) {
  m_canvas = new wxScrolledCanvas(this, wxID_ANY);
  m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_canvas->SetBackgroundColour(*wxWHITE);
  m_canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintSummary(); });
  if (menuBar) SetMenuBar(menuBar);
  // The view's own status bar sits under the summary (child frames of the
  // toolkit's tabbed MDI have none of their own).
  m_status = new wxStatusBar(this, wxID_ANY, wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE);
  wxStatusBar* status = m_status;
  status->SetFieldsCount(kPaneCount);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_canvas, 1, wxEXPAND);
  sizer->Add(status, 0, wxEXPAND);
  SetSizer(sizer);
  int widths[kPaneCount];
  for (int i = 0; i < kPaneCount; ++i) widths[i] = status->GetTextExtent(kPanes[i].sample).GetWidth() + 8;
  status->SetStatusWidths(kPaneCount, widths);
  m_progress = new CProgressBar(status, 1, 100);
  status->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    PlaceProgressBar();
    event.Skip();
  });
  PlaceProgressBar();
  // Laid out before the toolkit first places the frame in its tab: the
  // canvas's scroll bars are never given less room than they take.
  Layout();
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    UpdateFromDocument();
    event.Skip();
  });
}

void CSorvaleViewFace::PlaceProgressBar() {
  wxStatusBar* status = m_status;
  wxRect rect;
  if (status && m_progress && status->GetFieldRect(1, rect)) m_progress->SetSize(rect.Deflate(1, 2));
}

std::string CSorvaleViewFace::PaneText(int pane) const {
  wxStatusBar* status = m_status;
  return status ? std::string(status->GetStatusText(pane).utf8_str()) : std::string();
}

void CSorvaleViewFace::UpdateFromDocument() {
  // The tab is named when the frame is made, before the recording's path
  // may be known.
  const wxString title = TabTitle(m_document);
  if (!CSorvaleView::WindowCaption(m_document).empty() && GetTitle() != title) SetTitle(title);

  std::vector<std::string> lines = CSorvaleView::HeaderSummaryLines(m_document);
  if (lines != m_lines || !m_scrollSet) {
    m_lines = std::move(lines);
    wxClientDC dc(m_canvas);
    const wxSize sample = dc.GetTextExtent(CSorvaleView::ScrollSampleLine());
    const CSorvaleView::SScrollSize size = CSorvaleView::ScrollSize(m_document, sample.GetWidth(), sample.GetHeight());
    m_canvas->SetVirtualSize(size.cx, size.cy);
    m_canvas->SetScrollRate(10, sample.GetHeight());
    m_scrollSet = true;
    m_canvas->Refresh();
  }

  if (wxStatusBar* status = m_status) {
    for (int pane : {0, 2, 3}) {
      const wxString text = ToWx(CSorvaleView::PaneText(m_document, kPanes[pane].id));
      if (status->GetStatusText(pane) != text) status->SetStatusText(text, pane);
    }
  }
  const int percent = std::clamp<int>(m_document.Run().Progress(), 0, 100);
  if (m_progress->GetValue() != percent) m_progress->SetValue(percent);

  const bool busy = CSorvaleView::IsDocumentBusy(m_document);
  if (busy != m_busy) {
    m_busy = busy;
    m_canvas->SetCursor(busy ? wxCursor(wxCURSOR_WAIT) : wxNullCursor);
  }
}

void CSorvaleViewFace::PaintSummary() {
  wxPaintDC dc(m_canvas);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const int h = dc.GetTextExtent("W").GetHeight();
  int sx = 0, sy = 0;
  m_canvas->CalcUnscrolledPosition(0, 0, &sx, &sy);
  dc.SetTextForeground(*wxBLACK);
  for (const CSorvaleView::SSummaryLine& line : CSorvaleView::HeaderSummaryLayout(m_document, h))
    dc.DrawText(ToWx(line.text), 2 - sx, line.y - sy);
}
