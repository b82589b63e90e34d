/*
 * Implements the segmentation-results window. Init copies both detection parameter sets and builds
 * one sorted-segment adapter per spike channel, keyed and laid out in channel order. Records of
 * the display tap then flow through OnDisplayRecords and OnDisplayRecord into those adapters. The
 * run state (running, paused, template dropped) drives the run button's caption, template dragging
 * and the Parameters button, and changes are posted to the parent as WM_SPIKES_SHOW_STATE. Start
 * after a drop writes the edited offsets back into the copied continuous-digital parameters;
 * display counts come from the settings file and stay cached until the next Init or a confirmed
 * Parameters dialog.
 */
#include "display/DlgSpikesShow.h"

#include <cmath>

#include "display/DisplaySpikesCounts.h"
#include "display/DlgSpikeshowParams.h"
#include "filters/PipeRecords.h"
#include "platform/LeBytes.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "recording/TraceFile.h"
#include "ui/DialogRunner.h"
#include "ui/WindowPosition.h"

namespace {

// The window position is kept under this section and key in RegistryFilePath(), not in the run's
// settings file.
constexpr char kPositionSection[] = "WINDOWS";
constexpr char kPositionKey[] = "DlgSpikesShow";
// 'L' definition: rate (f64) at 18, pre and post windows (f32, ms) at 72 and 76.
constexpr size_t kLevelRateOffset = 18, kLevelPreOffset = 72, kLevelPostOffset = 76, kLevelMinSize = 80;
// Byte offset of the little-endian 16-bit spike channel, read the same way for 'd' and 'L'
// records.
constexpr size_t kChannelOffset = 4;

// A detection entry's name as the adapter shows it: at most 30 characters.
std::string ChannelNameOf(const std::string& name) { return name.substr(0, piperec::kNameWidth); }

// The caller must already have checked that the record is long enough to hold the channel.
uint16_t ChannelOf(const uint8_t* record) { return le::GetU16(record, kChannelOffset); }

bool IsDefinition(const uint8_t* record) {
  // Only the bytes up to the channel are required here; OnDisplayRecord still ignores an 'L'
  // record shorter than kLevelMinSize.
  return record && piperec::GetType(record) == 'L' && piperec::GetSize(record) >= piperec::kHeadSize + 2;
}

// The unit of a segment ('d') record, false for any other record.
bool SegmentUnit(const uint8_t* record, int& unit) {
  if (!record || piperec::GetType(record) != 'd' || piperec::GetSize(record) < piperec::kDataHeaderSize) return false;
  // Byte 6 is read as signed, so a raw value of 128 or more becomes negative and is rejected
  // below.
  unit = static_cast<int8_t>(record[6]);
  return unit >= 0 && unit < CAdapterSegmentedParams::kUnits;
}

}  // namespace

// The parent's handle is taken now so Post works even if Init is never given a parent.
CDlgSpikesShow::CDlgSpikesShow(CWindow& parent, CDlgSpikesShow** ownerRef)
    : CModelessDialog(parent, kTemplateId, ownerRef), CWindowAdapterContainer(nullptr), m_hParent(parent.GetHandle()) {
  SetWindowText("Segmentation results");
}

// Adapters are unregistered from the container before the map destroys them.
CDlgSpikesShow::~CDlgSpikesShow() { RemoveAllAdapters(); }

const CFilterContDigitSpikeDetectionParams& CDlgSpikesShow::GetContDigitParams() const {
  // A single empty object, built on first use, stands in until Init has copied real parameters.
  static const CFilterContDigitSpikeDetectionParams kNone;
  return m_pContDigit ? *m_pContDigit : kNone;
}

CAdapterSortedSegments* CDlgSpikesShow::FindAdapter(uint16_t channel) const {
  const auto it = m_adapters.find(channel);
  return it == m_adapters.end() ? nullptr : it->second.get();
}

// ---- runs and records ----

int CDlgSpikesShow::Init(const AParams* rms, const AParams* contDigit, CWindow* parent,
                         const std::string& settingsFile) {
  // The settings file and cache are replaced even when Init fails below.
  m_sSettingsFile = settingsFile;
  m_displayCounts.reset();  // each run reads them anew
  if (parent) m_hParent = parent->GetHandle();
  // An RMS failure returns before anything else changes. A continuous-digital failure returns
  // after m_pRms has already been replaced, but the adapters are untouched in both cases.
  if (!rms) return -2;
  if (rms->GetType() != eParamsRMSSpikeDetection) return 51;
  m_pRms = std::make_unique<CFilterRMSSpikeDetectionParams>(*static_cast<const CFilterRMSSpikeDetectionParams*>(rms));
  if (!contDigit) return -2;
  if (contDigit->GetType() != eParamsContDigitSpikeDetection) return 51;
  m_pContDigit = std::make_unique<CFilterContDigitSpikeDetectionParams>(
      *static_cast<const CFilterContDigitSpikeDetectionParams*>(contDigit));

  RemoveAllAdapters();
  // Both kinds share channel, name, rate and time window; pre and post are in ms relative to the
  // detection point.
  auto makeAdapter = [&](const SDetectionChannelOptions& entry, double pre, double post) {
    auto adapter = std::make_unique<CAdapterSortedSegments>();
    adapter->Reset();
    CAdapterSortedSegmentsParams params;
    params.ChannelID = static_cast<int16_t>(entry.spikeChannel);
    params.ChannelName = ChannelNameOf(entry.spikeName);
    params.Samplingrate = entry.frontEnd;
    params.DurationMinTime = pre;
    params.DurationMaxTime = post;
    adapter->SetParams(&params);
    return adapter;
  };
  for (const SContDigitChannelOptions& entry : m_pContDigit->Channels()) {
    // Continuous-digital segments start at the detection point, so their window is 0 to lengthMs.
    auto adapter = makeAdapter(entry, 0.0, entry.lengthMs);
    adapter->SetTemplateKind(CAdapterSortedSegments::eKindContDigit);
    adapter->SetOffsets({entry.t1Ms, entry.t2Ms, entry.t3Ms, entry.lMs});
    AddAdapter(entry.spikeChannel, std::move(adapter));
  }
  for (const SRMSChannelOptions& entry : m_pRms->Channels()) {
    // RMS windows start before the detection: preMs 2 and postMs 3 give -2 to 3 ms.
    auto adapter = makeAdapter(entry, -static_cast<double>(entry.preMs), entry.postMs);
    adapter->SetTemplateKind(CAdapterSortedSegments::eKindRms);
    AddAdapter(entry.spikeChannel, std::move(adapter));
  }
  // Done once all adapters are registered, so the grid size matches the final count.
  LayoutAdapters();

  m_eRunState = ESpikesRunState::eRunning;
  m_bRunGoing = true;
  UpdateRunButton();
  // Dragging starts disabled because the new run is going.
  EnableTemplateDrag(false);
  ShowWindow(SW_SHOW);
  return 0;
}

void CDlgSpikesShow::AddAdapter(uint16_t channel, std::unique_ptr<CAdapterSortedSegments> adapter) {
  // The container only gets the raw pointer; the map owns the adapter.
  Add(adapter.get());
  m_adapters[channel] = std::move(adapter);
}

void CDlgSpikesShow::RemoveAllAdapters() {
  // Each adapter is removed from the container before its map entry, and with it the adapter, is
  // erased, so the container never holds a destroyed adapter.
  while (!m_adapters.empty()) {
    auto last = std::prev(m_adapters.end());
    Remove(last->second.get());
    m_adapters.erase(last);
  }
}

void CDlgSpikesShow::ReadDisplayCounts(CAdapterSortedSegmentsParams& params) {
  // Only the first call after a reset reads the file; later calls copy the cached counts.
  if (!m_displayCounts) {
    m_displayCounts.emplace();
    for (int unit = 0; unit < CAdapterSegmentedParams::kUnits; ++unit)
      (*m_displayCounts)[static_cast<size_t>(unit)] =
          ReadDisplaySpikesCount(m_sSettingsFile, unit, kDefaultDisplayCount);
  }
  for (size_t unit = 0; unit < m_displayCounts->size(); ++unit)
    params.DisplaySpikesCount[unit] = (*m_displayCounts)[unit];
}

int CDlgSpikesShow::OnDisplayRecord(const uint8_t* record) {
  // Anything too short to carry the channel is ignored; every path returns 0.
  if (!record || piperec::GetSize(record) < piperec::kHeadSize + 2) return 0;
  const char type = piperec::GetType(record);
  if (type != 'd' && type != 'L') return 0;
  // Records of a channel without an adapter are dropped.
  CAdapterSortedSegments* adapter = FindAdapter(le::GetU16(record, kChannelOffset));
  if (!adapter) return 0;
  if (type == 'd') {
    adapter->AddData(record);
    // The view is told after each added segment.
    if (m_pView) m_pView->SegmentsAdded();
    return 0;
  }
  // A short definition leaves the adapter's times and counts as they were.
  if (piperec::GetSize(record) < kLevelMinSize) return 0;
  CAdapterSortedSegmentsParams params;
  // Starting from the adapter's current settings keeps its channel ID and name; only rate, window
  // and counts change.
  CAdapterSegmentedParams::Copy(params, *adapter->GetSegmentedParams());
  params.Samplingrate = le::GetF64(record, kLevelRateOffset);
  // The stored pre window is positive ms before the detection, so pre 1.5 gives a window starting
  // at -1.5 ms.
  params.DurationMinTime = -static_cast<double>(le::GetF32(record, kLevelPreOffset));
  params.DurationMaxTime = le::GetF32(record, kLevelPostOffset);
  ReadDisplayCounts(params);
  adapter->CopyParams(params);
  // Layout runs again because the adapter's settings changed.
  LayoutAdapters();
  return 0;
}

void CDlgSpikesShow::OnDisplayRecords(const std::vector<const uint8_t*>& records) {
  // From the newest: how many segments of the same channel and unit follow
  // each record before a new definition of the channel.
  m_newerOfUnit.assign(records.size(), 0);
  // Scanning backwards, a definition resets its channel's counts, so segments older than a
  // definition are not counted against newer ones. For segments A, B, C of one unit, oldest first,
  // C gets 0, B 1 and A 2.
  m_unitCounts.clear();
  // The loop index counts down from size to 0 without going below zero on the unsigned type.
  for (size_t i = records.size(); i-- > 0;) {
    int unit = 0;
    if (IsDefinition(records[i]))
      m_unitCounts[ChannelOf(records[i])].fill(0);
    else if (SegmentUnit(records[i], unit))
      m_newerOfUnit[i] = m_unitCounts[ChannelOf(records[i])][static_cast<size_t>(unit)]++;
  }
  // The adapter's count is read when the record's turn comes: the
  // definitions before it have changed it by then.
  bool passedOver = false;
  // With a kept count of 2, segment A above has 2 newer of its unit and is skipped, while B and C
  // are shown.
  for (size_t i = 0; i < records.size(); ++i) {
    int unit = 0;
    if (SegmentUnit(records[i], unit)) {
      const CAdapterSortedSegments* adapter = FindAdapter(ChannelOf(records[i]));
      // Without an adapter the record is still passed on, and OnDisplayRecord drops it.
      if (adapter && m_newerOfUnit[i] >= adapter->KeptCount(unit)) {
        passedOver = true;
        continue;
      }
    }
    OnDisplayRecord(records[i]);
  }
  // Skipped segments still make the view repaint once, since the adapters' contents are treated as
  // changed.
  if (passedOver && m_pView) m_pView->SegmentsAdded();
}

// ---- run state ----

const char* CDlgSpikesShow::GetRunCaption() const {
  switch (m_eRunState) {
    case ESpikesRunState::eRunning:
      return "Pause";
    case ESpikesRunState::ePaused:
      return "Continue";
    case ESpikesRunState::eTemplateDropped:
      return "Start";
  }
  // Reached only for a value outside the three states.
  return "Pause";
}

void CDlgSpikesShow::Post(int code) {
  // Nothing is posted while the parent's handle is unknown.
  if (m_hParent != kNoWindow) Loop().PostMessage(m_hParent, WM_SPIKES_SHOW_STATE, code, code);
}

void CDlgSpikesShow::UpdateRunButton() {
  if (m_pView) {
    m_pView->RunStateChanged();
    m_pView->RepaintGrid();
  }
}

void CDlgSpikesShow::OnRunEnded() {
  // Only the first call after Init acts.
  if (!m_bRunGoing) return;
  m_bRunGoing = false;
  EnableTemplateDrag(true);
  UpdateRunButton();
}

bool CDlgSpikesShow::IsRunButtonEnabled() const {
  // After the run ended, only Start after a drop remains possible.
  return m_bRunGoing || m_eRunState == ESpikesRunState::eTemplateDropped;
}

void CDlgSpikesShow::OnRunButton() {
  if (!IsRunButtonEnabled()) return;
  switch (m_eRunState) {
    // Each state's numeric value matches a code: running 0 is eSpikesContinue, paused 1
    // eSpikesPause, template dropped 2 eSpikesStartStop, and the state is posted as that code.
    case ESpikesRunState::eRunning:
      m_eRunState = ESpikesRunState::ePaused;
      EnableTemplateDrag(true);
      break;
    case ESpikesRunState::ePaused:
      m_eRunState = ESpikesRunState::eRunning;
      EnableTemplateDrag(false);
      break;
    case ESpikesRunState::eTemplateDropped:
      // The state stays template dropped, so eSpikesTemplatesReady is posted before
      // eSpikesStartStop.
      ApplyTemplateEdits();
      break;
  }
  UpdateRunButton();
  Post(static_cast<int>(m_eRunState));
}

void CDlgSpikesShow::OnTemplateDropped() {
  // Only the first drop changes the state and posts; later drops just refresh the button.
  if (m_eRunState != ESpikesRunState::eTemplateDropped) {
    m_eRunState = ESpikesRunState::eTemplateDropped;
    Post(eSpikesStartStop);
  }
  UpdateRunButton();
}

void CDlgSpikesShow::EnableTemplateDrag(bool enable) {
  for (auto& [channel, adapter] : m_adapters) {
    // Only adapters whose channel is among the continuous-digital entries get editable templates.
    adapter->SetTemplatesEditable(enable && ContDigitEntryOf(*adapter));
  }
  // Parameters follows the same switch: enabled while paused or after the run.
  m_bParametersEnabled = enable;
  if (m_pView) m_pView->RunStateChanged();
}

const SContDigitChannelOptions* CDlgSpikesShow::ContDigitEntryOf(const CAdapterSortedSegments& adapter) const {
  const CAdapterSegmentedParams* params = adapter.GetSegmentedParams();
  // ChannelID is stored as int16 and converted back to the uint16 channel for the lookup.
  return m_pContDigit && params ? m_pContDigit->FindSpikeChannel(static_cast<uint16_t>(params->ChannelID)) : nullptr;
}

void CDlgSpikesShow::ApplyTemplateEdits() {
  if (!m_pContDigit) return;
  for (auto& [channel, adapter] : m_adapters) {
    const SContDigitChannelOptions* entry = ContDigitEntryOf(*adapter);
    if (!entry) continue;
    // Channels without unit templates keep their old offsets.
    if (!adapter->HasUnitTemplates()) {
      TraceWriteTimed("Wrong m_pDragObjUnitSpikes1");
      TraceWrite("Wrong m_pDragObjUnitSpikes1");
      continue;
    }
    // Moved from the offsets the adapter was given, so a second Start gives the same values.
    const CAdapterSortedSegments::SOffsets edited = adapter->EditedOffsets(entry->lengthMs);
    // Looked up again through the non-const copy so its offsets can be written.
    SContDigitChannelOptions& e = *m_pContDigit->FindSpikeChannel(entry->spikeChannel);
    e.t1Ms = edited.T1;
    e.t2Ms = edited.T2;
    e.t3Ms = edited.T3;
    e.lMs = edited.L;
  }
  // Posted even when no entry changed.
  Post(eSpikesTemplatesReady);
}

// ---- layout, painting, mouse ----

void CDlgSpikesShow::SetGridRect(const SRect& grid) {
  m_gridRect = grid;
  LayoutAdapters();
  if (m_pView) m_pView->RepaintGrid();
}

// The grid is perRow = floor(sqrt(count)) columns by ceil(count / perRow) rows. For 5 adapters in
// 400×300, that is 2 columns of 200 and 3 rows of 100, so adapter 4 sits at row 2, column 0.
// Remainder pixels from the integer division stay unused.
void CDlgSpikesShow::LayoutAdapters() {
  const size_t count = static_cast<size_t>(GetCount());
  const int width = m_gridRect.Width(), height = m_gridRect.Height();
  // A grid squeezed to nothing (or less) lays nothing out.
  if (count == 0 || height <= 0 || width <= 0) return;
  const int perRow = std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(count)))));
  const int rows = static_cast<int>((count + static_cast<size_t>(perRow) - 1) / static_cast<size_t>(perRow));
  const int rowHeight = height / rows, cellWidth = width / perRow;
  for (size_t i = 0; i < count; ++i) {
    const int row = static_cast<int>(i) / perRow, column = static_cast<int>(i) % perRow;
    const SRect cell{m_gridRect.left + column * cellWidth, m_gridRect.top + row * rowHeight,
                     m_gridRect.left + (column + 1) * cellWidth, m_gridRect.top + (row + 1) * rowHeight};
    // The adapter and the container's hit-test record both get the same cell.
    GetAt(static_cast<int>(i))->SetRect(GetHost(), cell);
    SetRectAt(static_cast<int>(i), cell);
  }
}

void CDlgSpikesShow::Paint(IDisplayPainter& dc) {
  for (auto& [channel, adapter] : m_adapters) {
    // Each adapter prepares, then draws, in map order, which is channel order.
    adapter->PrepareDraw();
    adapter->Draw(GetHost(), dc);
  }
}

void CDlgSpikesShow::OnLButtonDown(unsigned flags, SPoint point) { RouteLButtonDown(flags, point); }

void CDlgSpikesShow::OnMouseMove(unsigned flags, SPoint point) { RouteMouseMove(flags, point); }

void CDlgSpikesShow::OnLButtonUp(unsigned flags, SPoint point) {
  // A release that an adapter took counts as a dropped template.
  if (RouteLButtonUp(flags, point)) {
    OnTemplateDropped();
    return;
  }
  // Nothing is dragged once the button is up: an adapter that took the
  // press (a click on its time axis) lets the mouse go.
  SetCapturedAdapter(nullptr);
}

// The flags argument is always 0 here.
bool CDlgSpikesShow::OnSetCursor(SPoint point) { return RouteSetCursor(0, point) != 0; }

// ---- commands and closing ----

bool CDlgSpikesShow::OnCommand(uint32_t id) {
  switch (id) {
    case kRunButton:
      OnRunButton();
      return true;
    case kParameters:
      OnParameters();
      return true;
    default:
      // Other commands go to the base dialog.
      return CModelessDialog::OnCommand(id);
  }
}

bool CDlgSpikesShow::OnUpdateCommand(uint32_t id, SCommandState& state) {
  if (id == kRunButton) {
    state.enabled = IsRunButtonEnabled();
    return true;
  }
  // Everything else goes to the base dialog.
  if (id != kParameters) return CModelessDialog::OnUpdateCommand(id, state);
  state.enabled = m_bParametersEnabled;
  return true;
}

void CDlgSpikesShow::OnParameters() {
  CDlgSpikeshowParams dialog(Loop(), m_sSettingsFile);
  // A cancelled dialog changes nothing.
  if (DoModal(dialog) != IDOK) return;
  // The cache is dropped, so the first adapter below rereads the file and the rest reuse it.
  m_displayCounts.reset();
  for (auto& [channel, adapter] : m_adapters) {
    CAdapterSortedSegmentsParams params;
    CAdapterSegmentedParams::Copy(params, *adapter->GetSegmentedParams());
    ReadDisplayCounts(params);
    adapter->CopyParams(params);
  }
}

void CDlgSpikesShow::OnInitDialog() {
  IPlacedWindow* placed = m_pView ? m_pView->Placement() : nullptr;
  if (!placed) return;
  // Where the user left it; the first time beside the post-processing
  // dialog, whose Start/Stop it would hide if it came over it.
  const bool kept = !GetPrivateProfileString(kPositionSection, kPositionKey, "", RegistryFilePath()).empty();
  // A failed restore also falls back to placing the window beside its owner.
  if (!kept || !RestoreWindowPosition(kPositionSection, kPositionKey, *placed, RegistryFilePath()))
    m_pView->PlaceBesideOwner();
}

void CDlgSpikesShow::OnCancel() {
  // Only a paused run is told, so the parent can resume it.
  if (m_eRunState == ESpikesRunState::ePaused) Post(eSpikesClosedPaused);
  if (IPlacedWindow* placed = m_pView ? m_pView->Placement() : nullptr)
    SaveWindowPosition(kPositionSection, kPositionKey, *placed, RegistryFilePath());
  CModelessDialog::OnCancel();
}
