#include "postprocessing/SpikesWindowLink.h"

#include "display/DlgSpikesShow.h"

static_assert(kWmSpikesShowState == WM_SPIKES_SHOW_STATE, "the run and the window speak of one message");

CSpikesWindowLink::~CSpikesWindowLink() {
  if (g_pDlgSpikesShow && g_pDlgSpikesShow->GetParent() == &m_parent) g_pDlgSpikesShow->DestroyWindow();
}

void CSpikesWindowLink::Init(const CFilterRMSSpikeDetectionParams& rms,
                             const CFilterContDigitSpikeDetectionParams& contDigit, const std::string& workspacePath) {
  if (!g_pDlgSpikesShow) {
    // The window keeps the pointer up to date (it clears it when destroyed).
    g_pDlgSpikesShow = new CDlgSpikesShow(m_parent, &g_pDlgSpikesShow);
    if (m_faceMaker && g_pDlgSpikesShow) m_faceMaker(*g_pDlgSpikesShow);
  }
  if (g_pDlgSpikesShow) g_pDlgSpikesShow->Init(&rms, &contDigit, &m_parent, workspacePath);
}

int CSpikesWindowLink::OnDisplayRecord(const uint8_t* record) {
  if (g_pDlgSpikesShow) g_pDlgSpikesShow->OnDisplayRecord(record);
  return 0;
}

void CSpikesWindowLink::OnDisplayRecords(const std::vector<const uint8_t*>& records) {
  if (g_pDlgSpikesShow) g_pDlgSpikesShow->OnDisplayRecords(records);
}

const CFilterContDigitSpikeDetectionParams& CSpikesWindowLink::GetEditedParams() const {
  static const CFilterContDigitSpikeDetectionParams kNone;
  return g_pDlgSpikesShow ? g_pDlgSpikesShow->GetContDigitParams() : kNone;
}

void CSpikesWindowLink::OnRunEnded() {
  if (g_pDlgSpikesShow) g_pDlgSpikesShow->OnRunEnded();
}
