/*
 * Forwards the run's calls to the segmentation window when one exists, and does nothing otherwise.
 * Init creates the window on its first call and again after the user has closed it.
 */
#include "postprocessing/SpikesWindowLink.h"

#include "display/DlgSpikesShow.h"

// The run and the window must use the same message number for the show state.
static_assert(kWmSpikesShowState == WM_SPIKES_SHOW_STATE, "the run and the window speak of one message");

CSpikesWindowLink::~CSpikesWindowLink() {
  // Destroys a window that is still open when the link goes.
  if (m_pWindow) m_pWindow->DestroyWindow();
}

void CSpikesWindowLink::Init(const CFilterRMSSpikeDetectionParams& rms,
                             const CFilterContDigitSpikeDetectionParams& contDigit, const std::string& workspacePath) {
  if (!m_pWindow) {
    // The window keeps the pointer up to date (it clears it when destroyed).
    m_pWindow = new CDlgSpikesShow(m_parent, &m_pWindow);
    // The face maker is applied only to a newly made window, never to one that is reused.
    if (m_faceMaker && m_pWindow) m_faceMaker(*m_pWindow);
  }
  if (m_pWindow) m_pWindow->Init(&rms, &contDigit, &m_parent, workspacePath);
}

int CSpikesWindowLink::OnDisplayRecord(const uint8_t* record) {
  if (m_pWindow) m_pWindow->OnDisplayRecord(record);
  // The result is 0 whether or not a window exists.
  return 0;
}

void CSpikesWindowLink::OnDisplayRecords(const std::vector<const uint8_t*>& records) {
  if (m_pWindow) m_pWindow->OnDisplayRecords(records);
}

const CFilterContDigitSpikeDetectionParams& CSpikesWindowLink::GetEditedParams() const {
  // Without a window, a single default-constructed parameter set is returned by reference.
  static const CFilterContDigitSpikeDetectionParams kNone;
  return m_pWindow ? m_pWindow->GetContDigitParams() : kNone;
}

void CSpikesWindowLink::OnRunEnded() {
  if (m_pWindow) m_pWindow->OnRunEnded();
}
