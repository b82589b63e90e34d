#pragma once

// CDlgSpikesShow: the modeless window "Segmentation results" (125). During
// a post-processing run it shows the segments cut by the two detection
// stages, one sorted-segment adapter per spike channel in a near-square
// grid; it pauses and resumes the run, lets the unit templates of the
// continuous-digital channels be dragged while paused, and hands the edited
// template offsets back to its parent with WM_SPIKES_SHOW_STATE.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/AdapterSortedSegments.h"
#include "display/WindowAdapterContainer.h"
#include "filters/FilterContDigitSpikeDetection.h"
#include "filters/FilterRMSSpikeDetection.h"
#include "ui/ModelessDialog.h"

class IPlacedWindow;

// Posted to the parent with wParam = lParam = one of ESpikesShowCode.
inline constexpr uint32_t WM_SPIKES_SHOW_STATE = 0x508;
enum ESpikesShowCode : int {
  eSpikesContinue = 0,
  eSpikesPause = 1,
  eSpikesStartStop = 2,       // a template was dropped, or Start was pressed
  eSpikesTemplatesReady = 3,  // the edited offsets are in the continuous-digital copy
  eSpikesClosedPaused = 4,
};

enum class ESpikesRunState : int { eRunning = 0, ePaused = 1, eTemplateDropped = 2 };

// What the window asks of its face.
class ISpikesShowView {
 public:
  virtual ~ISpikesShowView() = default;
  // The run-state caption or the Parameters button changed.
  virtual void RunStateChanged() = 0;
  // The adapters must be painted again (cheap: repaints are merged).
  virtual void RepaintGrid() = 0;
  // A run's record changed what the adapters show: painted again as well,
  // no more often than the cost of painting allows.
  virtual void SegmentsAdded() { RepaintGrid(); }
  // The window whose position is kept; null when it cannot be placed.
  virtual IPlacedWindow* Placement() = 0;
  // Places the window, which has no kept position yet, beside its owner.
  virtual void PlaceBesideOwner() {}
};

class CDlgSpikesShow : public CModelessDialog, public CWindowAdapterContainer {
 public:
  static constexpr uint32_t kTemplateId = 125;
  static constexpr uint32_t kRunButton = 2006, kParameters = 2007, kGroupBox = 2008;
  // Segments kept per unit when the settings file has no count.
  static constexpr int kDefaultDisplayCount = 8;

  // Made hidden; ownerRef is cleared when the window is destroyed.
  CDlgSpikesShow(CWindow& parent, CDlgSpikesShow** ownerRef);
  ~CDlgSpikesShow() override;

  // A new run's channels: one adapter per continuous-digital entry (with its
  // templates), then per RMS entry. -2 for a missing parameter object, 51
  // for one of another type; the adapters of the last run then stay.
  int Init(const AParams* rms, const AParams* contDigit, CWindow* parent, const std::string& settingsFile);
  // A record of the display tap: 'd' segments go to their channel's
  // adapter, an 'L' definition sets its times and counts. Always 0.
  int OnDisplayRecord(const uint8_t* record);
  // Records of the tap, oldest first, each as OnDisplayRecord takes it,
  // except a segment followed in them (before a new definition of its
  // channel) by as many of its unit as the adapter keeps: it would leave
  // again before any paint, and is passed over.
  void OnDisplayRecords(const std::vector<const uint8_t*>& records);

  void OnRunButton();
  void OnParameters();
  void OnTemplateDropped();
  // The run of the last Init has ended: nothing is left to pause or go on
  // with, and the continuous-digital templates can be moved for the next run.
  void OnRunEnded();
  // Pause and Continue while the run goes, Start after a template was dropped.
  bool IsRunButtonEnabled() const;
  void EnableTemplateDrag(bool enable);
  void ApplyTemplateEdits();

  // The area of the grid (the face's canvas); lays the adapters out again.
  void SetGridRect(const SRect& grid);
  void LayoutAdapters();
  // Every adapter in channel order.
  void Paint(IDisplayPainter& dc);

  // The mouse over the grid: to the adapter that has it captured, else to
  // the one under the point.
  // A button release that an adapter took (a template dropped) stops the run.
  void OnLButtonDown(unsigned flags, SPoint point);
  void OnLButtonUp(unsigned flags, SPoint point);
  void OnMouseMove(unsigned flags, SPoint point);
  // True when an adapter chose the cursor (the hand over a template).
  bool OnSetCursor(SPoint point);

  ESpikesRunState GetRunState() const { return m_eRunState; }
  // "Pause", "Continue" or "Start".
  const char* GetRunCaption() const;
  bool IsParametersEnabled() const { return m_bParametersEnabled; }
  // The continuous-digital copy, or an empty one before the first Init.
  const CFilterContDigitSpikeDetectionParams& GetContDigitParams() const;
  // The adapter of a spike channel, null when none.
  CAdapterSortedSegments* FindAdapter(uint16_t channel) const;

  void SetView(ISpikesShowView* view) { m_pView = view; }
  // Moves the window to its kept position.
  void OnInitDialog() override;
  bool OnCommand(uint32_t id) override;
  // Parameters is enabled while paused or once the run ended; the run
  // button as IsRunButtonEnabled says.
  bool OnUpdateCommand(uint32_t id, SCommandState& state) override;

 protected:
  // Close, Escape, the close box: a paused run is told to go on, the
  // position is kept, the window goes.
  void OnCancel() override;
  // OK (Enter) closes as Close does, so a paused run is never left without its window.
  void OnOK() override { OnCancel(); }

 private:
  void UpdateRunButton();
  void Post(int code);
  void RemoveAllAdapters();
  void AddAdapter(uint16_t channel, std::unique_ptr<CAdapterSortedSegments> adapter);
  // The display counts of the settings file, read once and again after the
  // parameters dialog changed them (level records ask for them often).
  void ReadDisplayCounts(CAdapterSortedSegmentsParams& params);
  std::optional<std::array<int, CAdapterSegmentedParams::kUnits>> m_displayCounts;
  // OnDisplayRecords' counts, kept for the next records: per record, the
  // segments of its unit after it; per channel, those of each unit.
  std::vector<int> m_newerOfUnit;
  std::map<uint16_t, std::array<int, CAdapterSegmentedParams::kUnits>> m_unitCounts;
  // The continuous-digital entry of the adapter's channel, null for an RMS channel.
  const SContDigitChannelOptions* ContDigitEntryOf(const CAdapterSortedSegments& adapter) const;

  std::string m_sSettingsFile;
  ESpikesRunState m_eRunState = ESpikesRunState::eRunning;
  WindowHandle m_hParent = kNoWindow;
  std::unique_ptr<CFilterRMSSpikeDetectionParams> m_pRms;
  std::unique_ptr<CFilterContDigitSpikeDetectionParams> m_pContDigit;
  // The adapter table: spike channel -> adapter, in channel order; owns them.
  std::map<uint16_t, std::unique_ptr<CAdapterSortedSegments>> m_adapters;
  SRect m_gridRect;
  bool m_bParametersEnabled = false;
  bool m_bRunGoing = false;  // from Init until the run ends
  ISpikesShowView* m_pView = nullptr;
};
