/*
 * Implements the spike display adapter. Records for its channel are copied into FIFOs, and the
 * plot area and amplitude mapping are derived from the cell and the spike parameters. Mouse events
 * go first to a captured graph object, then to the graph objects, then to the horizontal axis and
 * finally the vertical axis. SetParams copies the parameters, creates scales and unit buffers, and
 * registers events, the title and the drag objects. CopyParams derives the points per segment from
 * the duration span and sampling rate and writes the block sizes back. Draw recomputes the X and Y
 * mappings only after SetRect has marked them dirty.
 */
#include "display/AdapterDisplaySpike.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/GraphDragObject.h"
#include "display/HostWindowPainter.h"
#include "display/XmlStore.h"
#include "filters/PipeRecords.h"

// A null record is passed on to the base Push unchanged.
uint8_t* CFifoStreamData::Push(const void* record) {
  if (!record) return CFifo::Push(nullptr);
  const auto* bytes = static_cast<const uint8_t*>(record);
  const uint16_t size = piperec::GetSize(bytes);
  // Whole 16-bit words only, so a cut record stays a record.
  const size_t kept = std::min<size_t>(size, static_cast<size_t>(GetElementSize()) & ~size_t{1});
  uint8_t* slot = TakeSlot();
  // When no slot is free, the record is dropped and null is returned.
  if (!slot) return nullptr;
  std::memcpy(slot, bytes, kept);
  // For a cut record, the first two bytes are rewritten with the kept length, low byte first: 100
  // gives 100 and 0. A length below 2 leaves those bytes as copied.
  if (kept < size && kept >= 2) {
    slot[0] = static_cast<uint8_t>(kept & 0xFF);
    slot[1] = static_cast<uint8_t>(kept >> 8);
  }
  return slot;
}

CAdapterDisplaySpike::CAdapterDisplaySpike() { SetIdentity("CAdapterDisplaySpike", kType); }

CAdapterDisplaySpike::~CAdapterDisplaySpike() {
  CGraphObjectsContainer::RemoveAll();
  m_hScale.reset();
  m_vScale.reset();
}

// Reset only empties the FIFOs; their memory stays allocated until Clear destroys them.
void CAdapterDisplaySpike::Reset() {
  for (auto& fifo : m_recordFifos) fifo.Reset();
}

void CAdapterDisplaySpike::Save(const std::string& p, const std::string& n, CXmlStore& s) const {
  CAdapter::Save(p, n, s);
}

void CAdapterDisplaySpike::Load(const std::string& p, const std::string& n, CXmlStore& s) { CAdapter::Load(p, n, s); }

CAdapterDisplaySpikeParams* CAdapterDisplaySpike::GetSpikeParams() const {
  return dynamic_cast<CAdapterDisplaySpikeParams*>(m_params.get());
}

int CAdapterDisplaySpike::GetChannelID() const {
  const CAdapterDisplaySpikeParams* params = GetSpikeParams();
  return params ? params->ChannelID : 0;
}

bool CAdapterDisplaySpike::HorizontalShown() const {
  const CAdapterDisplaySpikeParams* params = GetSpikeParams();
  // An axis counts as shown only when parameters exist, its scale flag is 1 and its scale object
  // was created. Every mouse and drawing path checks this before using the scale.
  return params && params->DurationScale == 1 && m_hScale;
}

bool CAdapterDisplaySpike::VerticalShown() const {
  const CAdapterDisplaySpikeParams* params = GetSpikeParams();
  return params && params->AmplitudeScale == 1 && m_vScale;
}

bool CAdapterDisplaySpike::IsUnitShownFlag(int unit) const {
  // Any unit outside 0 to kUnits-1 counts as not shown.
  return unit >= 0 && unit < kUnits && m_unitShown[static_cast<size_t>(unit)] != 0;
}

void CAdapterDisplaySpike::SetUnitShown(int unit, bool shown) {
  if (unit >= 0 && unit < kUnits) m_unitShown[static_cast<size_t>(unit)] = shown ? 1 : 0;
}

// Mouse.

int CAdapterDisplaySpike::AskAxes(IAdapterHost* window, int (CKVScaleEx::*handler)(SPoint), SPoint point) {
  // The horizontal axis is asked before the vertical one, and a hidden axis appears as null and is
  // skipped. The first axis whose handler takes the point wins, and only its rectangle is
  // invalidated, and only when it needs a redraw.
  for (CKVScaleEx* scale : {static_cast<CKVScaleEx*>(HorizontalShown() ? m_hScale.get() : nullptr),
                            static_cast<CKVScaleEx*>(VerticalShown() ? m_vScale.get() : nullptr)}) {
    if (!scale || !(scale->*handler)(point)) continue;
    if (scale->NeedsRedraw() && window) window->InvalidateRect(scale->GetRect(), true);
    return 1;
  }
  return 0;
}

int CAdapterDisplaySpike::OnLButtonDown(IAdapterHost* window, unsigned flags, SPoint point) {
  CHostWindowPainter painter(window);
  // Capture is cleared before routing, so a capture left over from an earlier press does not
  // survive this press.
  SetCaptured(nullptr);
  if (RouteLButtonDown(painter.Window(), flags, point)) return 1;
  return AskAxes(window, &CKVScaleEx::OnLButtonDown, point);
}

int CAdapterDisplaySpike::OnLButtonUp(IAdapterHost* window, unsigned flags, SPoint point) {
  CHostWindowPainter painter(window);
  // While an object holds the capture, the release goes to it and counts as taken whatever the
  // object does with it.
  if (GetCaptured()) {
    RouteLButtonUp(painter.Window(), flags, point);
    return 1;
  }
  int taken = 0;
  if (HorizontalShown()) taken = m_hScale->OnLButtonUp(point);
  if (!taken && VerticalShown()) taken = m_vScale->OnLButtonUp(point);
  // An uncaptured release invalidates the whole window, whether an axis took it or not.
  if (window) window->InvalidateAll(true);
  return taken ? 1 : 0;
}

int CAdapterDisplaySpike::OnMouseMove(IAdapterHost* window, unsigned flags, SPoint point) {
  CHostWindowPainter painter(window);
  if (CGraphObject* object = GetCaptured()) {
    // A captured object that returns zero from OnMouseMove loses the capture, yet the move still
    // counts as taken.
    if (!object->OnMouseMove(painter.Window(), flags, point)) SetCaptured(nullptr);
    return 1;
  }
  return AskAxes(window, &CKVScaleEx::OnMouseMove, point);
}

int CAdapterDisplaySpike::OnSetCursor(IAdapterHost* window, unsigned flags, SPoint point) {
  // During a capture the cursor is left to the host.
  if (GetCaptured()) return 0;
  // Graph objects are tested first and get the hand cursor. After them, a zoomable shown axis gets
  // the horizontal or vertical resize cursor.
  for (size_t i = 0; i < GetCount(); ++i) {
    if (GetAt(i)->HitTest(point)) {
      if (window) window->SetCursor(IAdapterHost::kCursorHand);
      return 1;
    }
  }
  if (HorizontalShown() && m_hScale->IsZoomEnabled() && m_hScale->GetRect().Contains(point)) {
    if (window) window->SetCursor(IAdapterHost::kCursorSizeWE);
    return 1;
  }
  if (VerticalShown() && m_vScale->IsZoomEnabled() && m_vScale->GetRect().Contains(point)) {
    if (window) window->SetCursor(IAdapterHost::kCursorSizeNS);
    return 1;
  }
  return 0;
}

void CAdapterDisplaySpike::CancelDrag() {
  // EndDrag runs only when the captured object is a drag object, but the capture is cleared in
  // every case.
  if (auto* dragged = dynamic_cast<CGraphDragObject*>(GetCaptured())) dragged->EndDrag();
  SetCaptured(nullptr);
}

// Not routed by the window: the axes alone, the graph objects first for the right button.

int CAdapterDisplaySpike::OnLButtonDblClk(IAdapterHost* window, unsigned flags, SPoint point) {
  if (HorizontalShown() && m_hScale->OnLButtonDblClk(point)) return 1;
  return VerticalShown() && m_vScale->OnLButtonDblClk(point) ? 1 : 0;
}

int CAdapterDisplaySpike::OnRButtonDown(IAdapterHost* window, unsigned flags, SPoint point) {
  CHostWindowPainter painter(window);
  // The right press goes to the graph objects in container order, and the first one that takes it
  // ends the search before any axis is asked.
  for (size_t i = 0; i < GetCount(); ++i) {
    if (GetAt(i)->OnRButtonDown(painter.Window(), flags, point)) return 1;
  }
  if (HorizontalShown() && m_hScale->OnRButtonDown(point)) return 1;
  return VerticalShown() && m_vScale->OnRButtonDown(point) ? 1 : 0;
}

int CAdapterDisplaySpike::OnRButtonUp(IAdapterHost* window, unsigned flags, SPoint point) {
  CHostWindowPainter painter(window);
  // With a capture, the right release returns the captured object's own result.
  if (CGraphObject* object = GetCaptured()) return object->OnRButtonUp(painter.Window(), flags, point);
  if (HorizontalShown() && m_hScale->OnRButtonUp(point)) return 1;
  return VerticalShown() && m_vScale->OnRButtonUp(point) ? 1 : 0;
}

int CAdapterDisplaySpike::OnRButtonDblClk(IAdapterHost* window, unsigned flags, SPoint point) {
  if (HorizontalShown() && m_hScale->OnRButtonDblClk(point)) return 1;
  return VerticalShown() && m_vScale->OnRButtonDblClk(point) ? 1 : 0;
}

// Drawing.

void CAdapterDisplaySpike::PrepareDraw() {
  // Every graph object is marked and each shown axis is invalidated, so the next Draw repaints all
  // of them. The title is rebuilt from the current state.
  for (size_t i = 0; i < GetCount(); ++i) GetAt(i)->MarkForDraw();
  if (VerticalShown()) m_vScale->Invalidate();
  if (HorizontalShown()) m_hScale->Invalidate();
  BuildTitle();
}

void CAdapterDisplaySpike::Draw(IAdapterHost* window, IDisplayPainter& dc) {
  // A dirty flag is cleared only when its computation succeeds, so a failed computation is tried
  // again on the next Draw.
  if (m_xDirty && ComputeX()) m_xDirty = 0;
  if (m_yDirty && ComputeY()) m_yDirty = 0;
  // Items are painted in this order, each over the last: frame, axes, segments, objects, title.
  DrawFrame(window, dc);
  if (HorizontalShown()) m_hScale->Draw(dc);
  if (VerticalShown()) m_vScale->Draw(dc);
  DrawSegments(window, dc);
  DrawObjects(dc);
  DrawTitle(window, dc);
}

void CAdapterDisplaySpike::SetRect(IAdapterHost* window, const SRect& cell) {
  m_full = cell;
  const CAdapterDisplaySpikeParams* params = GetSpikeParams();
  // Without parameters the plot is the whole cell, and the scales and amplitude mapping are left
  // unchanged.
  if (!params) {
    m_plot = cell;
    return;
  }
  // b is the height of the bottom axis band and a the width of the left band; each is 0 when its
  // scale is off. With both scales on and text shown, a cell of (0,0,200,100) gives a=26 and b=17,
  // the vertical scale (0,1,26,82), the horizontal scale (27,83,199,100) and the plot
  // (27,1,199,82).
  const int b = params->DurationScale == 0 ? 0 : (params->DurationText ? 17 : 12);
  const int a = params->AmplitudeScale == 0 ? 0 : (params->AmplitudeText ? 26 : 10);
  if (m_vScale) m_vScale->SetRect({cell.left, cell.top + 1, cell.left + a, cell.bottom - 1 - b});
  if (m_hScale) m_hScale->SetRect({cell.left + a + 1, cell.bottom - b, cell.right - 1, cell.bottom});
  const SRect plot{cell.left + a + 1, cell.top + 1, cell.right - 1, cell.bottom - 1 - b};

  const double height = plot.Height();
  // The scale is the plot height divided by the display span in AD units, where ad over the value
  // span is AD units per value unit. With a height of 80, an AD span of 4095, a value span of 20
  // and a display span of 10, the divisor is 2047.5 and the scale is about 0.039.
  const double ad = static_cast<double>(params->AmplitudeMaxAD) - params->AmplitudeMinAD;
  const double scale = height / (ad / (params->AmplitudeMaxValue - params->AmplitudeMinValue) *
                                 (params->AmplitudeMaxDisplay - params->AmplitudeMinDisplay));
  const double offset =
      params->AmplitudeMaxAD / params->AmplitudeMaxValue * params->AmplitudeMaxDisplay * scale + plot.top;
  // A degenerate amplitude range draws at one pixel per unit, never at inf or NaN.
  m_yScale = std::isfinite(scale) && scale != 0 ? static_cast<float>(scale) : 1.0f;
  m_yOffset = std::isfinite(offset) ? static_cast<float>(offset) : static_cast<float>(plot.top);

  // The new plot is compared with the previous m_plot before replacing it. A horizontal change
  // marks X for recomputation and a vertical change marks Y.
  if (plot.left != m_plot.left || plot.right != m_plot.right) m_xDirty = 1;
  if (plot.top != m_plot.top || plot.bottom != m_plot.bottom) m_yDirty = 1;
  m_plot = plot;
  CHostWindowPainter painter(window);
  // The objects receive the address of the member m_plot, not of the local plot, so the pointer
  // remains valid after this call.
  for (size_t i = 0; i < GetCount(); ++i) GetAt(i)->SetRect(painter.Window(), &m_plot);
}

// Records.

bool CAdapterDisplaySpike::IsDisplayRecord(const uint8_t* record) const {
  // A 'd' record shorter than its header has no channel or unit to read.
  return record && piperec::GetType(record) == 'd' && piperec::GetSize(record) >= piperec::kDataHeaderSize;
}

bool CAdapterDisplaySpike::IsOwnChannel(const uint8_t* record) const {
  // Channel ids compare as 16-bit values (the record's is signed).
  return record && static_cast<int16_t>(piperec::ReadDataHeader(record).number) == static_cast<int16_t>(GetChannelID());
}

bool CAdapterDisplaySpike::IsUnitShown(const uint8_t* record) const {
  // Byte 6 is read as a signed unit number, so any value above 127 turns negative and is never
  // shown.
  return record && IsUnitShownFlag(static_cast<int8_t>(record[6]));
}

void CAdapterDisplaySpike::AddData(const uint8_t* record) {
  // m_dataEnabled starts at 1, is set again by AcquisitionStarted and is cleared by
  // AcquisitionStopped, so records are ignored between a stop and the next start.
  if (!IsDisplayRecord(record) || !IsOwnChannel(record) || !m_dataEnabled) return;
  // OnRecordAdded receives the stored copy, which may be cut to the element size, not the caller's
  // buffer.
  if (const uint8_t* stored = PushRecord(record)) OnRecordAdded(stored);
}

void CAdapterDisplaySpike::AcquisitionStarted() {
  // The base call runs Reset, which empties the FIFOs, before data is enabled.
  CAdapterDisplay::AcquisitionStarted();
  m_dataEnabled = 1;
}

void CAdapterDisplaySpike::AcquisitionStopped() {
  CAdapterDisplay::AcquisitionStopped();
  m_dataEnabled = 0;
}

// Parameters.

void CAdapterDisplaySpike::Clear() {
  // After Clear, both axes read as hidden, because the scales are gone and the base frees the
  // parameters last.
  m_hScale.reset();
  m_vScale.reset();
  for (auto& fifo : m_recordFifos) fifo.Destroy();
  CAdapterDisplay::Clear();
}

int CAdapterDisplaySpike::SetParams(CAdapterParams* params) {
  // On the first call this creates spike-type parameters. Any other type is refused with
  // kWrongParams while no parameters exist yet.
  if (const int result = EnsureParams<CAdapterDisplaySpikeParams>(params)) return result;
  CAdapterDisplaySpikeParams* own = GetSpikeParams();
  auto* given = dynamic_cast<CAdapterDisplaySpikeParams*>(params);
  if (!own || !given) return kWrongParams;
  // The copy comes first, so that the sampling rate and block sizes read into the members come
  // from the given object.
  CAdapterDisplaySpikeParams::Copy(*own, *given);
  m_samplingRate = own->Samplingrate;
  m_samplesPerBlock = own->MaxSamplesInBlock;
  m_blocksToHandle = own->MaxBlocksToHandle;
  // CopyParams writes the sampling rate and the possibly enlarged block sizes back into the given
  // object.
  CopyParams(*given);
  if (const int result = CreateScales()) return result;
  own = GetSpikeParams();
  if (const int result = AllocateUnitBuffers(own->MaxSamplesInBlock, own->MaxBlocksToHandle)) return result;
  // The display level then copies the ID, position and server ID when the two objects differ, and
  // the base sets the adapter's ID.
  if (const int result = CAdapterDisplay::SetParams(params)) return result;
  Create();
  BuildTitle();
  // A failure to create the drag objects returns kGraphObjectsFailed after the events and title
  // have already been set.
  return CreateDragObjects() ? 0 : kGraphObjectsFailed;
}

void CAdapterDisplaySpike::CopyParams(CAdapterParams& params) {
  CAdapterDisplay::CopyParams(params);
  CAdapterDisplaySpikeParams* own = GetSpikeParams();
  auto* given = dynamic_cast<CAdapterDisplaySpikeParams*>(&params);
  if (!own || !given) return;
  CAdapterDisplaySpikeParams::Copy(*own, *given);
  given->Samplingrate = m_samplingRate;
  // The span times the rate over 1000, rounded to the nearest whole number, gives the point count:
  // a span of 2 at a rate of 40000 gives 80 points. The count is capped at 32767.
  const double points = std::floor((given->DurationMaxTime - given->DurationMinTime) * (m_samplingRate / 1000.0) + 0.5);
  // A span or rate that gives no sensible count draws nothing.
  m_pointsPerSegment = std::isfinite(points) && points > 0 ? static_cast<int>(std::min(points, 65534.0 / 2)) : 0;
  // The block size grows to hold a whole segment but never shrinks, and the caller sees the result
  // through given.
  m_samplesPerBlock = std::max(m_samplesPerBlock, m_pointsPerSegment);
  given->MaxSamplesInBlock = m_samplesPerBlock;
  given->MaxBlocksToHandle = m_blocksToHandle;
}

void CAdapterDisplaySpike::Create() {
  // Each call registers the same eleven event numbers with the bus, and SetParams makes this call
  // on every successful parameter set.
  for (int event : {101, 103, 2, 3, 4, 5, 6, 7, 13, 401, 22}) KVEventBus::RegisterEvent(this, event);
}
