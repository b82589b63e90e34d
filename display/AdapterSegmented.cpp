/*
 * Keeps the latest records of each unit and draws them as polylines over the plot. PushRecord
 * stores a record in the unit's record FIFO and takes a point item from the pool into the unit's
 * item queue. The two stay paired, so index j of one matches index j of the other. ComputeX lays
 * the item's x positions across the plot, ComputeY turns samples into y positions, and
 * DrawSegments draws pending items. Items move between the pool, the unit queues and the erase
 * queue, and each item points at its own slice of the point store made by AllocateUnitBuffers.
 * When EraseOldSpikes is set, retired items are drawn once in the erase pen before returning to
 * the pool.
 */
#include "display/AdapterSegmented.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "display/GraphObjectLevelLine.h"
#include "display/PixelMath.h"
#include "common/DebugInfo.h"
#include "filters/PipeRecords.h"

namespace {

// More blocks than this per FIFO is not a display setting but a mistake.
constexpr int kMaxBlocks = 100000;
// The most 16-bit samples that fit after a data header in a record of the largest size.
constexpr int kMaxSamples = (piperec::kMaxRecordSize - piperec::kDataHeaderSize) / 2;
constexpr int kLevelLineId = CGraphObjectLevelLine::kOwnerId;

// Reads sample k as a signed little-endian 16-bit value placed after the header; the bytes 0x34
// and 0x12 give 0x1234.
int16_t SampleAt(const uint8_t* record, int k) {
  const uint8_t* p = record + piperec::kDataHeaderSize + 2 * k;
  return static_cast<int16_t>(p[0] | (p[1] << 8));
}

}  // namespace

// Point-item FIFOs.

bool CAdapterSegmented::CItemFifo::PopItem(SPointItem& item) {
  // Copies the popped element out as an SPointItem; returns false when the FIFO is empty.
  const uint8_t* element = Pop();
  if (!element) return false;
  item = *reinterpret_cast<const SPointItem*>(element);
  return true;
}

CAdapterSegmented::SPointItem* CAdapterSegmented::CItemFifo::ItemAt(int32_t index) {
  // Returns null for any index outside 0..count-1.
  return index >= 0 && index < GetCount() ? reinterpret_cast<SPointItem*>(GetAt(index)) : nullptr;
}

const CAdapterSegmented::SPointItem* CAdapterSegmented::CItemFifo::ItemAt(int32_t index) const {
  return const_cast<CItemFifo*>(this)->ItemAt(index);
}

// Construction.

CAdapterSegmented::CAdapterSegmented() {
  SetIdentity("CAdapterSegmented", kType);
  // All nine units are shown, where the spike base shows only unit 0.
  m_unitShown.fill(1);
}

// Frees this class's buffers, then the base class's resources through its Clear.
CAdapterSegmented::~CAdapterSegmented() { CAdapterSegmented::Clear(); }

void CAdapterSegmented::Save(const std::string& p, const std::string& n, CXmlStore& s) const {
  CAdapterDisplaySpike::Save(p, n, s);
}

void CAdapterSegmented::Load(const std::string& p, const std::string& n, CXmlStore& s) {
  CAdapterDisplaySpike::Load(p, n, s);
}

CAdapterSegmentedParams* CAdapterSegmented::GetSegmentedParams() const {
  // Null when there are no parameters or they are not segmented parameters.
  return dynamic_cast<CAdapterSegmentedParams*>(m_params.get());
}

bool CAdapterSegmented::IsUnitDrawn(int unit) const {
  // An out-of-range unit counts as not drawn.
  return unit >= 0 && unit < kUnits && m_unitDrawn[static_cast<size_t>(unit)] != 0;
}

CKVToolButton* CAdapterSegmented::LevelButton(int index) const {
  return index >= 0 && index < kLevelButtons ? m_levelButtons[static_cast<size_t>(index)] : nullptr;
}

// Item movements.

int CAdapterSegmented::KeptCount(int unit) const {
  // The unit's DisplaySpikesCount, or 1 without parameters, clamped to 0..queue capacity. A count
  // of 50 with a capacity of 20 keeps 20, and a negative count keeps none.
  const CAdapterSegmentedParams* params = GetSegmentedParams();
  const int count = params ? params->DisplaySpikesCount[static_cast<size_t>(unit)] : 1;
  return std::clamp(count, 0, m_unitQueues[static_cast<size_t>(unit)].GetCapacity());
}

// The points per segment limited to the allocated per-item capacity, and never below 0.
int CAdapterSegmented::PointSlots() const { return std::max(0, std::min(m_pointsPerSegment, m_pointCapacity)); }

// When all points fit, point k reads sample k. Otherwise the slots spread over the samples: with
// 1000 points per segment and 250 slots, point k reads sample 4k.
int CAdapterSegmented::SampleOfPoint(int k) const {
  const int slots = PointSlots();
  return slots == m_pointsPerSegment ? k : static_cast<int>(static_cast<int64_t>(k) * m_pointsPerSegment / slots);
}

// Records can be shorter than a segment, so only the points whose sample exists are drawn.
int CAdapterSegmented::DrawnPoints(const SPointItem& item) const {
  const int slots = PointSlots();
  const int samples = std::min(item.count, m_pointsPerSegment);
  if (slots <= 0 || samples <= 0) return 0;
  // Point k is drawn while its sample k * pps / slots lies in the record.
  const int64_t points = (static_cast<int64_t>(samples) * slots + m_pointsPerSegment - 1) / m_pointsPerSegment;
  return static_cast<int>(std::min<int64_t>(points, slots));
}

void CAdapterSegmented::PlaceFrom(SPointItem& item, int left) const {
  if (!item.points || m_pointsPerSegment <= 0) return;
  // Pixels per sample across the plot; a plot 500 pixels wide with 1000 points per segment gives
  // 0.5.
  const double step = static_cast<double>(m_plot.right - m_plot.left) / m_pointsPerSegment;
  const int slots = PointSlots();
  // SampleOfPoint's arithmetic, with the slots read once (every record is placed).
  const bool everySample = slots == m_pointsPerSegment;
  for (int k = 0; k < slots; ++k) {
    const int sample = everySample ? k : static_cast<int>(static_cast<int64_t>(k) * m_pointsPerSegment / slots);
    item.points[k].x = TruncToInt(sample * step + left);
  }
}

// The flags and the count are cleared, but the points pointer is kept, so the item's slice of the
// point store is reused.
void CAdapterSegmented::ToPool(const SPointItem& item) {
  SPointItem freed = item;
  freed.drawPending = 0;
  freed.yPending = 0;
  freed.count = 0;
  m_pool.PushItem(freed);
}

// When the erase queue is full, its oldest item goes to the pool without ever being drawn in the
// erase pen.
void CAdapterSegmented::ToEraseQueue(const SPointItem& item) {
  SPointItem oldest;
  if (m_eraseQueue.IsFull() && m_eraseQueue.PopItem(oldest)) ToPool(oldest);
  SPointItem erased = item;
  erased.drawPending = 0;
  m_eraseQueue.PushItem(erased);
}

void CAdapterSegmented::EmptyEraseQueue() {
  SPointItem item;
  while (m_eraseQueue.PopItem(item)) ToPool(item);
}

void CAdapterSegmented::ReturnUnitItems(int unit) {
  SPointItem item;
  while (m_unitQueues[static_cast<size_t>(unit)].PopItem(item)) ToPool(item);
}

// The item and the record are popped together to keep the pair; the record goes even when the
// queue had no item.
void CAdapterSegmented::RetireOldest(int unit) {
  SPointItem item;
  const bool had = m_unitQueues[static_cast<size_t>(unit)].PopItem(item);
  m_recordFifos[static_cast<size_t>(unit)].Pop();
  if (!had) return;
  if (m_eraseOldSpikes)
    ToEraseQueue(item);
  else
    ToPool(item);
}

void CAdapterSegmented::TrimToDisplayCounts() {
  for (int u = 0; u < kUnits; ++u) {
    const int keep = KeptCount(u);
    while (m_unitQueues[static_cast<size_t>(u)].GetCount() > keep) RetireOldest(u);
  }
}

void CAdapterSegmented::PlaceAtPlotLeft(SPointItem& item) const { PlaceFrom(item, m_plot.left); }

int CAdapterSegmented::UnitSegmentCount(int unit) const {
  return unit >= 0 && unit < kUnits ? m_unitQueues[static_cast<size_t>(unit)].GetCount() : 0;
}

const CAdapterSegmented::SPointItem* CAdapterSegmented::UnitItem(int unit, int index) const {
  return unit >= 0 && unit < kUnits ? m_unitQueues[static_cast<size_t>(unit)].ItemAt(index) : nullptr;
}

const uint8_t* CAdapterSegmented::UnitRecord(int unit, int index) const {
  if (unit < 0 || unit >= kUnits) return nullptr;
  auto& fifo = const_cast<CFifoStreamData&>(m_recordFifos[static_cast<size_t>(unit)]);
  return index >= 0 && index < fifo.GetCount() ? fifo.GetAt(index) : nullptr;
}

int CAdapterSegmented::EraseQueueCount() const { return m_eraseQueue.GetCount(); }

int CAdapterSegmented::PoolCount() const { return m_pool.GetCount(); }

// Storage.

int CAdapterSegmented::AllocateUnitBuffers(int samplesPerBlock, int blocks) {
  // Returns 1 on failure and 0 on success. The block count must be between 1 and kMaxBlocks, and
  // the samples are clamped to 0..kMaxSamples. Each record slot holds 2 * samples + header bytes,
  // so 123 samples give 246 bytes plus the header.
  if (blocks <= 0 || blocks > kMaxBlocks) return 1;
  const int samples = std::clamp(samplesPerBlock, 0, kMaxSamples);
  const int slot = 2 * samples + piperec::kDataHeaderSize;
  for (int u = 0; u < kUnits; ++u) {
    if (!m_recordFifos[static_cast<size_t>(u)].Create(slot, blocks)) return 1;
    if (!m_unitQueues[static_cast<size_t>(u)].Create(blocks)) return 1;
  }
  // Room for every unit's FIFO full and the erase queue full: the pool never
  // runs dry, so every kept record has its points.
  const int items = (kUnits + 1) * blocks;
  if (!m_pool.Create(items) || !m_eraseQueue.Create(blocks)) return 1;
  // The per-item capacity comes from the current points per segment, clamped to kMaxDrawnPoints.
  // This is why CopyParams rebuilds the storage when that number grows.
  const int capacity = std::clamp(m_pointsPerSegment, 0, kMaxDrawnPoints);
  const size_t points = static_cast<size_t>(items) * static_cast<size_t>(capacity);
  static_assert(std::is_trivially_copyable_v<SPoint>, "a point of zero bytes is the point {0, 0}");
  // calloc zeroes the store, so every point starts at {0, 0}.
  m_pointStore.reset(points > 0 ? static_cast<SPoint*>(std::calloc(points, sizeof(SPoint))) : nullptr);
  // On failure the capacity stays 0 and PointSlots gives no points.
  if (points > 0 && !m_pointStore) {
    m_pointCapacity = 0;
    return 1;
  }
  m_pointCapacity = capacity;
  // Item i gets the points from i * capacity; with 100 blocks there are 1000 items and 1000
  // slices.
  for (int i = 0; i < items; ++i) {
    SPointItem item;
    item.points = capacity > 0 ? &m_pointStore[static_cast<size_t>(i) * static_cast<size_t>(capacity)] : nullptr;
    m_pool.PushItem(item);
  }
  // Forces both positions to be recomputed on the next draw.
  m_xDirty = m_yDirty = 1;
  return 0;
}

void CAdapterSegmented::FreeUnitBuffers() {
  for (int u = 0; u < kUnits; ++u) {
    m_unitQueues[static_cast<size_t>(u)].Destroy();
    m_recordFifos[static_cast<size_t>(u)].Destroy();
  }
  m_eraseQueue.Destroy();
  m_pool.Destroy();
  m_pointStore.reset();
  m_pointCapacity = 0;
}

// This class's buffers are freed first, then the base class's axes, FIFOs and parameters.
void CAdapterSegmented::Clear() {
  FreeUnitBuffers();
  CAdapterDisplaySpike::Clear();
}

// Records.

const uint8_t* CAdapterSegmented::PushRecord(const uint8_t* record) {
  // Records of units not shown, and records shorter than a data header, are not kept.
  if (!IsUnitShown(record)) return nullptr;
  if (piperec::GetSize(record) < piperec::kDataHeaderSize) return nullptr;
  // The unit number is the signed byte at offset 6 of the record.
  const int unit = static_cast<int8_t>(record[6]);
  CItemFifo& queue = m_unitQueues[static_cast<size_t>(unit)];
  CFifoStreamData& records = m_recordFifos[static_cast<size_t>(unit)];
  // Without allocated buffers nothing is kept.
  if (queue.GetCapacity() == 0 || records.GetCapacity() == 0) return nullptr;
  // Room first, so that no push overwrites a kept segment unseen.
  while (queue.IsFull() || records.IsFull()) RetireOldest(unit);
  // The stored copy may be cut to the element size, so the sample count below is read from it
  // rather than from the input.
  const uint8_t* stored = records.Push(record);
  if (!stored) return nullptr;
  SPointItem item;
  if (!m_pool.PopItem(item)) {
    records.RemoveAt(records.GetCount() - 1);  // a record is kept only with its points
    return nullptr;
  }
  item.drawPending = 0;
  // The y positions wait for ComputeY, and setting m_yDirty makes that happen.
  item.yPending = 1;
  // A stored size of header + 200 bytes gives 100 samples.
  item.count = (piperec::GetSize(stored) - piperec::kDataHeaderSize) / 2;
  PlaceAtPlotLeft(item);
  m_yDirty = 1;
  queue.PushItem(item);
  // After the push the unit is trimmed again, in case its kept count is below the queue capacity.
  const int keep = KeptCount(unit);
  while (queue.GetCount() > keep) RetireOldest(unit);
  return stored;
}

// Positions.

bool CAdapterSegmented::ComputeX() {
  // Every kept item of a shown unit is placed again from the plot's left edge and marked for
  // drawing.
  for (int u = 0; u < kUnits; ++u) {
    if (!IsUnitShownFlag(u)) continue;
    CItemFifo& queue = m_unitQueues[static_cast<size_t>(u)];
    for (int j = 0; j < queue.GetCount(); ++j) {
      SPointItem* item = queue.ItemAt(j);
      PlaceAtPlotLeft(*item);
      item->drawPending = 1;
    }
  }
  return true;
}

// Only items with yPending get new y values, computed as y = yOffset - sample * yScale and clamped
// to the plot's top..bottom. With an offset of 200, a scale of 0.05 and a sample of 1000, y is
// 150.
bool CAdapterSegmented::ComputeY() {
  for (int u = 0; u < kUnits; ++u) {
    if (!IsUnitShownFlag(u)) continue;
    CItemFifo& queue = m_unitQueues[static_cast<size_t>(u)];
    CFifoStreamData& records = m_recordFifos[static_cast<size_t>(u)];
    // The index is bounded by both counts, so only whole item-record pairs are read.
    for (int j = 0; j < queue.GetCount() && j < records.GetCount(); ++j) {
      SPointItem* item = queue.ItemAt(j);
      const uint8_t* record = records.GetAt(j);
      if (!item || !record || !item->yPending) continue;
      const int n = item->points ? DrawnPoints(*item) : 0;
      for (int k = 0; k < n; ++k) {
        const int y = TruncToInt(m_yOffset - SampleAt(record, SampleOfPoint(k)) * static_cast<double>(m_yScale));
        item->points[k].y = std::clamp(y, m_plot.top, std::max(m_plot.top, m_plot.bottom));
      }
      item->drawPending = 1;
      item->yPending = 0;
    }
  }
  return true;
}

// Drawing.

void CAdapterSegmented::Reset() {
  // The erase queue is emptied without drawing, and the items of every unit go back to the pool
  // before the base Reset empties the record FIFOs.
  EmptyEraseQueue();
  // Every unit, so that items and records stay in pairs once the records go.
  for (int u = 0; u < kUnits; ++u) ReturnUnitItems(u);
  // The next DrawFrame fills the whole rectangle with the frame brush.
  m_frameErasePending = 1;
  CAdapterDisplaySpike::Reset();
  // The bus gives no level event, so nobody hears of the reset.
  if (CKVEvent* event = KVEventBus::CreateEvent(kLevelLineId)) KVEventBus::SendEvent(event);
}

// Pending erasures are dropped and every kept item of a shown unit is marked for drawing.
void CAdapterSegmented::PrepareDraw() {
  CAdapterDisplaySpike::PrepareDraw();
  EmptyEraseQueue();
  for (int u = 0; u < kUnits; ++u) {
    if (!IsUnitShownFlag(u)) continue;
    CItemFifo& queue = m_unitQueues[static_cast<size_t>(u)];
    for (int j = 0; j < queue.GetCount(); ++j) queue.ItemAt(j)->drawPending = 1;
  }
}

// After the base class lays out the plot and scale, a dirty y sends the erase queue to the pool
// and marks every item of a shown unit that has points for new y values.
void CAdapterSegmented::SetRect(IAdapterHost* window, const SRect& cell) {
  CAdapterDisplaySpike::SetRect(window, cell);
  if (m_yDirty) {
    EmptyEraseQueue();
    for (int u = 0; u < kUnits; ++u) {
      if (!IsUnitShownFlag(u)) continue;
      CItemFifo& queue = m_unitQueues[static_cast<size_t>(u)];
      for (int j = 0; j < queue.GetCount(); ++j) {
        SPointItem* item = queue.ItemAt(j);
        if (item->points) item->yPending = 1;
      }
    }
  }
  const CAdapterSegmentedParams* params = GetSegmentedParams();
  // The buttons exist only while the level line is shown.
  if (params && params->GetShowLevelLine()) PlaceLevelButtons();
}

void CAdapterSegmented::PlaceLevelButtons() {
  // The buttons are laid right to left along the top edge of the full rectangle. Each gets a
  // corner rectangle whose left equals its right and whose top equals its bottom; with right at
  // 600 and buttons 20 wide, they sit at 580, 560 and so on.
  int right = m_full.right;
  for (CKVToolButton* button : m_levelButtons) {
    if (!button) continue;
    const SRect size = button->ImageRect();
    const SRect corner{right - size.Width(), m_full.top, right - size.Width(), m_full.top};
    button->SetRect(nullptr, &corner);
    right -= size.Width();
  }
  // The container's bounds follow the moved buttons.
  m_levelButtonContainer.UpdateBounds();
}

void CAdapterSegmented::DrawFrame(IAdapterHost* window, IDisplayPainter& dc) {
  // The frame is filled only once for each pending request set by Reset.
  if (!m_frameErasePending) return;
  dc.FillRect(m_full, kBrushFrame);
  m_frameErasePending = 0;
}

void CAdapterSegmented::DrawSegments(IAdapterHost* window, IDisplayPainter& dc) {
  // Retired items are drawn first, in the erase pen, and then returned to the pool; the pen in use
  // before is restored at the end.
  const uint32_t previous = dc.SelectPen(kPenErase);
  SPointItem erased;
  while (m_eraseQueue.PopItem(erased)) {
    if (erased.points) dc.Polyline(erased.points, DrawnPoints(erased));
    ToPool(erased);
  }
  for (int u = 0; u < kUnits; ++u) {
    if (!IsUnitDrawn(u)) continue;
    if (u < kUnits - 1) dc.SelectPen(kPenUnit0 + static_cast<uint32_t>(u));
    CItemFifo& queue = m_unitQueues[static_cast<size_t>(u)];
    for (int j = 0; j < queue.GetCount(); ++j) {
      SPointItem* item = queue.ItemAt(j);
      // Only pending items are drawn, and their flag is cleared, so a later draw repaints only
      // changed segments.
      if (!item->drawPending || !item->points) continue;
      dc.Polyline(item->points, DrawnPoints(*item));
      item->drawPending = 0;
    }
  }
  dc.SelectPen(previous);
}

void CAdapterSegmented::DrawTitle(IAdapterHost* window, IDisplayPainter& dc) {
  // The title sits at the plot's bottom-right corner, 2 pixels in, and the font and colours are
  // restored afterwards.
  if (!m_titleVisible) return;
  const uint32_t font = dc.SelectFont(kFontTitle);
  const uint32_t text = dc.SetTextColor(kColorTitleText);
  const uint32_t back = dc.SetBackColor(kColorTitleBack);
  const IDisplayPainter::Extent extent = dc.TextExtent(m_title);
  dc.Text(m_plot.right - 2 - extent.width, m_plot.bottom - 2 - extent.height, m_title);
  dc.SelectFont(font);
  dc.SetTextColor(text);
  dc.SetBackColor(back);
}

// Parameters.

int CAdapterSegmented::SetParams(CAdapterParams* params) {
  // A nonzero result of EnsureParams is returned as it is. Otherwise the given values are copied
  // into this adapter's own object before the base class takes the parameters.
  if (const int result = EnsureParams<CAdapterSegmentedParams>(params)) return result;
  auto* given = dynamic_cast<CAdapterSegmentedParams*>(params);
  if (CAdapterSegmentedParams* own = GetSegmentedParams(); own && given) CAdapterSegmentedParams::Copy(*own, *given);
  return CAdapterDisplaySpike::SetParams(params);
}

void CAdapterSegmented::CopyParams(CAdapterParams& params) {
  // Kept so that a change to the points per segment made by the base CopyParams can be detected.
  const int pointsBefore = m_pointsPerSegment;
  CAdapterDisplaySpike::CopyParams(params);
  CAdapterSegmentedParams* own = GetSegmentedParams();
  auto* given = dynamic_cast<CAdapterSegmentedParams*>(&params);
  if (own && given) {
    CAdapterSegmentedParams::Copy(*own, *given);
    // The erase setting is cached for RetireOldest.
    m_eraseOldSpikes = given->GetEraseOldSpikes();
  }
  // A new definition may ask for more points than the arrays hold: the
  // storage is made again (the kept segments go).
  if (m_pool.GetCapacity() > 0 && std::min(m_pointsPerSegment, kMaxDrawnPoints) > m_pointCapacity) {
    // A pool capacity above 0 means the buffers exist. All items are returned before the storage
    // is rebuilt with the current block sizes, and on failure everything is freed.
    EmptyEraseQueue();
    for (int u = 0; u < kUnits; ++u) ReturnUnitItems(u);
    if (AllocateUnitBuffers(m_samplesPerBlock, m_blocksToHandle) != 0) FreeUnitBuffers();  // shows nothing
  } else if (m_pointsPerSegment != pointsBefore) {
    // More or fewer points of the same records: all of them placed again.
    for (CItemFifo& queue : m_unitQueues) {
      // Every unit is marked, shown or not, so hidden units are correct once shown again.
      for (int j = 0; j < queue.GetCount(); ++j) queue.ItemAt(j)->yPending = 1;
    }
    m_xDirty = m_yDirty = 1;
  }
  // Applies any lowered per-unit counts from the new parameters.
  TrimToDisplayCounts();
}

int CAdapterSegmented::CreateScales() {
  // The old axes are freed first. The function returns 1 when either new axis or the parameters
  // are missing.
  m_hScale.reset();
  m_vScale.reset();
  m_hScale.reset(new (std::nothrow) CKVHorizontalScaleEx());
  m_vScale.reset(new (std::nothrow) CKVVerticalScaleEx());
  const CAdapterSegmentedParams* p = GetSegmentedParams();
  if (!m_hScale || !m_vScale || !p) return 1;

  CKVVerticalScaleEx& v = *m_vScale;
  v.SetLabelsShown(p->AmplitudeText != 0);
  v.SetLimits(p->AmplitudeMinValue, p->AmplitudeMaxValue);
  v.SetBaseStep(0.01);
  v.SetMajorEvery(5);
  v.SetUnit(0, 0, "uV", 1000.0, 0, 2000.0);
  v.SetPanEnabled(true);
  v.SetZoomEnabled(true);
  // Floating division: the labels show microvolts of the volt values.
  v.SetDivisor(p->Gain / 1000.0);
  v.SetStart(p->AmplitudeMinDisplay);
  v.SetEnd(p->AmplitudeMaxDisplay);

  CKVHorizontalScaleEx& h = *m_hScale;
  h.SetLabelsShown(p->DurationText != 0);
  // The upper limit is at least 5.0 while start and end are set. The call after them then replaces
  // both limits with 0..5000.
  h.SetLimits(p->DurationMinTime, std::max(p->DurationMaxTime, 5.0));
  h.SetBaseStep(0.001);
  h.SetMajorEvery(3);
  h.SetUnit(0, 3, "Sec", 1.0, 0, 1000.0);
  h.SetPanEnabled(false);
  h.SetZoomEnabled(false);
  h.SetStart(p->DurationMinTime);
  h.SetEnd(p->DurationMaxTime);
  h.SetLimits(0, 5000);

  v.SetColors({257, 513, 514, 516, 515, 518, 517, 258, 770});
  h.SetColors({257, 769, 770, 772, 771, 774, 773, 258, 770});
  return 0;
}

// Returns true without doing anything when the level line is off. Four buttons get IDs 1 to 4 and
// images named after the base name, for example "Images/ButtonLevelUp.bmp". AddGraphObject takes
// each unique_ptr, and only raw pointers are kept here.
bool CAdapterSegmented::CreateDragObjects() {
  CAdapterSegmentedParams* params = GetSegmentedParams();
  if (!params || !params->GetShowLevelLine()) return true;
  static const char* const kNames[kLevelButtons] = {"Up", "Down", "UpDown", "Change"};
  for (int i = 0; i < kLevelButtons; ++i) {
    auto button = std::make_unique<CKVToolButton>();
    CKVToolButton* raw = button.get();
    raw->SetButtonID(i + 1);
    raw->SetOwnerAdapter(this);
    if (AddGraphObject(std::move(button)) != 0) {
      LogFileError(__LINE__, __FILE__, "Function CreateDragObjects - Error %u : Could not add drag object, %s.\n", 0u,
                   "button");
      return false;
    }
    // The raw pointer is recorded only after the object was added.
    m_levelButtons[static_cast<size_t>(i)] = raw;
    const std::string base = std::string("Images/ButtonLevel") + kNames[i];
    if (!raw->LoadImages(base + ".bmp", base + "Focus.bmp", base + "Disable.bmp", base + "Selected.bmp",
                         m_imageSizer)) {
      LogFileError(__LINE__, __FILE__, "Function CreateDragObjects - Error %u : Could Load images.\n", -66666u);
      return false;
    }
    m_levelButtonContainer.Add(raw);
  }
  auto line = std::make_unique<CGraphObjectLevelLine>();
  CGraphObjectLevelLine* raw = line.get();
  if (AddGraphObject(std::move(line)) != 0) return false;
  m_levelLine = raw;
  if (!raw->Attach(this)) {
    LogFileError(__LINE__, __FILE__, "Function CreateDragObjects - Error %u : Could not create drag object, %s.\n", 8u,
                 "level line");
    return false;
  }
  const double range = params->AmplitudeMaxValue - params->AmplitudeMinValue;
  // The level's position is measured from the top: with limits of ±1.24 and a level of 1.0, it is
  // 0.24 / 2.48, about 0.097. A zero range gives 0.
  raw->SetRelative(0, range != 0 ? (params->AmplitudeMaxValue - params->GetLevelValue()) / range : 0);
  raw->SetMode(params->GetLevelDirection());
  raw->SetRect(nullptr, &m_plot);
  // The selected button's index is the level direction; direction 0 selects the first button, ID
  // 1. Directions outside 0..3 select none.
  if (CKVToolButton* selected = LevelButton(params->GetLevelDirection())) selected->SetSelected();
  return true;
}

// Turns the level line's relative y back into a level value, the inverse of CreateDragObjects; a y
// of 0.5 with limits of ±1.24 gives 0.
void CAdapterSegmented::OnObjectNotify(int objectId) {
  CAdapterSegmentedParams* params = GetSegmentedParams();
  if (objectId != kLevelLineId || !m_levelLine || !params) return;
  params->SetLevelValue(params->AmplitudeMaxValue -
                        (params->AmplitudeMaxValue - params->AmplitudeMinValue) * m_levelLine->RelativeY());
}
