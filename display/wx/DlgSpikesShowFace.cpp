#include "display/wx/DlgSpikesShowFace.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <chrono>

#include "display/RepaintPacer.h"
#include "display/wx/PathBatchingPainter.h"
#include "display/wx/UnitLegendFace.h"
#include "ui/wx/KVResources.h"

// The grid of adapters: painted from the window model, with the mouse
// routed to it. Repaints asked for between two paints are merged into one,
// and a run's records repaint it as often as the pacer allows, so the
// window does not slow the run it shows. The grid is drawn into a bitmap
// the canvas keeps, then copied to the screen in one piece: drawing there
// takes a fraction of the display server's work that drawing each line on
// the window does.
class CSpikesGridCanvas : public wxWindow {
 public:
  CSpikesGridCanvas(wxWindow* parent, CDlgSpikesShow& model)
      : wxWindow(parent, static_cast<int>(CDlgSpikesShow::kGroupBox), wxDefaultPosition, wxDefaultSize,
                 wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
        m_model(&model), m_paintTimer(this) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Refresh(false); }, m_paintTimer.GetId());
    Bind(wxEVT_PAINT, &CSpikesGridCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &CSpikesGridCanvas::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CSpikesGridCanvas::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CSpikesGridCanvas::OnMouse, this);
    Bind(wxEVT_MOTION, &CSpikesGridCanvas::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
      if (m_model) m_model->OnCaptureLost();
    });
  }

  void Forget() { m_model = nullptr; }
  // A repaint no later than spacing after the last paint (an earlier one
  // already asked for stands).
  void RequestRepaint(std::chrono::milliseconds spacing) {
    const auto due = m_lastPaint + spacing;
    if (m_repaintPending && due >= m_repaintDue) return;
    m_repaintPending = true;
    m_repaintDue = due;
    const auto now = std::chrono::steady_clock::now();
    if (due <= now) {
      m_paintTimer.Stop();
      Refresh(false);
    } else {
      m_paintTimer.StartOnce(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count()));
    }
  }
  void RequestRepaint() { RequestRepaint(CRepaintPacer::kMinSpacing); }
  // (Asked for at every record: a repaint already coming shows them too.)
  void RequestSegmentsRepaint() {
    if (!m_repaintPending) RequestRepaint(m_pacer.SegmentSpacing());
  }
  // Draws the grid into the context, as the paint handler does.
  void Render(wxDC& dc) {
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (!m_model) return;
    CPathBatchingPainter painter(dc, this);
    m_model->Paint(painter);
  }

 private:
  void OnPaint(wxPaintEvent&) {
    const auto began = std::chrono::steady_clock::now();
    m_repaintPending = false;
    m_paintTimer.Stop();
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    if (!m_buffer.IsOk() || m_buffer.GetLogicalSize() != size) m_buffer.CreateWithDIPSize(size, GetDPIScaleFactor());
    {
      wxMemoryDC memory(m_buffer);
      Render(memory);
    }
    dc.DrawBitmap(m_buffer, 0, 0);
    m_lastPaint = std::chrono::steady_clock::now();
    m_pacer.NotePaint(m_lastPaint - began);
  }
  void OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = GetClientSize();
    if (m_model) m_model->SetGridRect({0, 0, size.x, size.y});
  }
  void OnMouse(wxMouseEvent& event) {
    event.Skip();
    if (!m_model) return;
    const SPoint point{event.GetX(), event.GetY()};
    const unsigned flags = event.LeftIsDown() ? 1u : 0u;
    if (event.GetEventType() == wxEVT_LEFT_DOWN)
      m_model->OnLButtonDown(flags, point);
    else if (event.GetEventType() == wxEVT_LEFT_UP)
      m_model->OnLButtonUp(flags, point);
    else
      m_model->OnMouseMove(flags, point);
    // The hand over a template the mouse can take; the arrow elsewhere.
    if (m_model && !m_model->OnSetCursor(point)) SetCursor(wxNullCursor);
  }

  CDlgSpikesShow* m_model;
  bool m_repaintPending = false;
  std::chrono::steady_clock::time_point m_repaintDue;
  std::chrono::steady_clock::time_point m_lastPaint;
  CRepaintPacer m_pacer;
  wxTimer m_paintTimer;
  wxBitmap m_buffer;  // the grid as last drawn
};

CDlgSpikesShowFace::CDlgSpikesShowFace(CDlgSpikesShow& model, wxWindow* parent, wxWindow* inSight)
    : CDialogFace(model, parent), m_inSight(inSight) {
  wxDialog* d = Widget();
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_canvas = new CSpikesGridCanvas(d, model);
  top->Add(m_canvas, 1, wxEXPAND | wxBOTTOM, 5);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_runButton = new wxButton(d, static_cast<int>(CDlgSpikesShow::kRunButton), "Stop");
  m_parameters = new wxButton(d, static_cast<int>(CDlgSpikesShow::kParameters), "Parameters");
  row->Add(m_runButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  row->Add(m_parameters, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  row->Add(new wxButton(d, wxID_CANCEL, "Close"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  for (const SUnitLegendEntry& unit : kUnitLegend) {
    row->AddSpacer(5);
    row->Add(new wxStaticText(d, static_cast<int>(unit.textId), unit.label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(MakeUnitColourBox(d, unit), 0, wxALIGN_CENTER_VERTICAL);
  }
  top->Add(row, 0, wxEXPAND);
  d->SetMinSize(d->ConvertDialogToPixels(wxSize(300, 150)));
  Finish(top, 0);
  d->SetSize(d->ConvertDialogToPixels(wxSize(481, 252)));
  m_placed = std::make_unique<CWxPlacedWindow>(*d);
  // Bound to this face (a handler the toolkit forgets when the face goes
  // first), after the base's, so it runs while the model is still known.
  d->Bind(wxEVT_DESTROY, &CDlgSpikesShowFace::OnWidgetGone, this);
  model.SetView(this);
  model.SetHost(this);
  model.LayoutAdapters();
  RunStateChanged();
  model.OnInitDialog();
}

CDlgSpikesShowFace::~CDlgSpikesShowFace() {
  if (CDlgSpikesShow* window = SpikesModel()) {
    window->SetView(nullptr);
    window->SetHost(nullptr);
  }
  if (Widget()) m_canvas->Forget();
}

void CDlgSpikesShowFace::OnWidgetGone(wxWindowDestroyEvent& event) {
  event.Skip();
  if (event.GetEventObject() != Widget()) return;
  m_canvas->Forget();
  if (CDlgSpikesShow* window = SpikesModel()) {
    window->SetView(nullptr);
    window->SetHost(nullptr);
  }
}

wxWindow* CDlgSpikesShowFace::Canvas() const { return m_canvas; }

void CDlgSpikesShowFace::Render(wxDC& dc) { m_canvas->Render(dc); }

void CDlgSpikesShowFace::RunStateChanged() {
  CDlgSpikesShow* model = SpikesModel();
  if (!model || !Widget()) return;
  m_runButton->SetLabel(model->GetRunCaption());
  m_runButton->Enable(model->IsRunButtonEnabled());
  m_parameters->Enable(model->IsParametersEnabled());
}

void CDlgSpikesShowFace::RepaintGrid() {
  if (Widget()) m_canvas->RequestRepaint();
}

void CDlgSpikesShowFace::SegmentsAdded() {
  if (Widget()) m_canvas->RequestSegmentsRepaint();
}

IPlacedWindow* CDlgSpikesShowFace::Placement() { return Widget() ? m_placed.get() : nullptr; }

void CDlgSpikesShowFace::PlaceBesideOwner() {
  if (Widget()) PlaceWindowBesideOwner(*Widget(), Widget()->GetParent(), m_inSight.get());
}

bool CDlgSpikesShowFace::IsAlive() const { return Widget() != nullptr; }

void CDlgSpikesShowFace::InvalidateRect(const SRect& rect, bool) {
  if (Widget()) m_canvas->RefreshRect(wxRect(rect.left, rect.top, rect.Width(), rect.Height()), false);
}

void CDlgSpikesShowFace::InvalidateAll(bool) { RepaintGrid(); }

void CDlgSpikesShowFace::TakeCapture() {
  if (Widget() && !m_canvas->HasCapture()) m_canvas->CaptureMouse();
}

void CDlgSpikesShowFace::ReleaseCapture() {
  if (Widget() && m_canvas->HasCapture()) m_canvas->ReleaseMouse();
}

bool CDlgSpikesShowFace::HasCapture() const { return Widget() && m_canvas->HasCapture(); }

bool CDlgSpikesShowFace::AnyWindowHasCapture() const { return wxWindow::GetCapture() != nullptr; }

void CDlgSpikesShowFace::SetCursor(uint32_t cursorId) {
  if (!Widget()) return;
  const wxStockCursor stock = cursorId == kCursorSizeNS   ? wxCURSOR_SIZENS
                              : cursorId == kCursorSizeWE ? wxCURSOR_SIZEWE
                                                          : wxCURSOR_HAND;
  m_canvas->SetCursor(wxCursor(stock));
}
