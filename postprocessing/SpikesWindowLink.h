#pragma once

#include <functional>

#include "postprocessing/PostProcessingRun.h"

class CDlgSpikesShow;
class CWindow;

// The run's way to the segmentation-results window, and the window's owner:
// the window is made at the first run that shows segments, with the
// post-processing dialog as its parent, and lives until the user closes it
// (or the dialog goes); the link keeps the one pointer to it, which the
// window clears when it is destroyed.
class CSpikesWindowLink : public ISpikesWindow {
 public:
  explicit CSpikesWindowLink(CWindow& parent) : m_parent(parent) {}
  // A window left open goes with the dialog, even one that is not destroyed first.
  ~CSpikesWindowLink() override;
  CSpikesWindowLink(const CSpikesWindowLink&) = delete;
  CSpikesWindowLink& operator=(const CSpikesWindowLink&) = delete;

  // Gives each new window its face (the program's wx window); none headless.
  using FaceMaker = std::function<void(CDlgSpikesShow&)>;
  void SetFaceMaker(FaceMaker maker) { m_faceMaker = std::move(maker); }

  // Makes the window when there is none, then starts it on the run's channels.
  void Init(const CFilterRMSSpikeDetectionParams& rms, const CFilterContDigitSpikeDetectionParams& contDigit,
            const std::string& workspacePath) override;
  int OnDisplayRecord(const uint8_t* record) override;
  void OnDisplayRecords(const std::vector<const uint8_t*>& records) override;
  // The window's copy with the edited templates; empty without a window.
  const CFilterContDigitSpikeDetectionParams& GetEditedParams() const override;
  void OnRunEnded() override;
  bool IsOpen() const override { return m_pWindow != nullptr; }

  // The window, null when there is none.
  CDlgSpikesShow* Window() const { return m_pWindow; }

 private:
  CWindow& m_parent;
  FaceMaker m_faceMaker;
  CDlgSpikesShow* m_pWindow = nullptr;
};
