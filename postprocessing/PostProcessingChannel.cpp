/*
 * Holds one channel row of the post-processing list, built by factory functions. Each factory
 * starts from Port, which gives a default-constructed row its id, cut name and rate, and then sets
 * its own kind and its kind's fields. The getters and setters check the kind, so one row's fields
 * never leak into another kind. m_nKindData2 is shared: it is the Sort flag for continuous rows
 * and the mapped analog id for digital ones. Only continuous rows keep their segmentation values
 * and segmented name.
 */
#include "postprocessing/PostProcessingChannel.h"

#include <cmath>

#include "engine/ChannelParams.h"
#include "postprocessing/IniValues.h"

CPostProcessingChannel::CPostProcessingChannel() {
  // A new workspace's dead, post, pre, test times and RMS factor.
  m_params = WorkspaceResetDefaults();
  m_params.fT1Offset = m_params.fT2Offset = m_params.fT3Offset = m_params.fLOffset = 1.0f;
  m_params.fSegmentLength = 3.0f;
  m_params.nDetectionOption = 1;
  // Every factory starts from here, so a continuous row begins with Sort set.
  m_nKindData2 = 1;  // the Sort flag of a continuous row
}

CPostProcessingChannel CPostProcessingChannel::Port(uint32_t id, const std::string& name, double rateHz) {
  CPostProcessingChannel row;
  row.m_eKind = ERowKind::ePort;
  row.m_uChannelId = id;
  row.m_sName = CutName(name, kNameLength);
  row.m_dSamplingRate = rateHz;
  return row;
}

CPostProcessingChannel CPostProcessingChannel::Continuous(uint32_t id, const std::string& name, double rateHz,
                                                          int32_t itemLength) {
  CPostProcessingChannel row = Port(id, name, rateHz);
  row.m_eKind = ERowKind::eContinuous;
  row.m_nKindData1 = itemLength;
  return row;
}

CPostProcessingChannel CPostProcessingChannel::Windowed(ERowKind kind, uint32_t id, const std::string& name,
                                                        double rateHz, float firstMs, float secondMs) {
  CPostProcessingChannel row = Port(id, name, rateHz);
  row.m_eKind = kind;
  row.m_fWindow1 = firstMs;
  row.m_fWindow2 = secondMs;
  return row;
}

CPostProcessingChannel CPostProcessingChannel::Digital(uint32_t id, const std::string& name, double rateHz) {
  CPostProcessingChannel row = Port(id, name, rateHz);
  row.m_eKind = ERowKind::eDigital;
  // This clears the constructor's Sort value of 1, which would otherwise read as a mapped analog
  // channel id of 1.
  row.m_nKindData2 = 0;
  return row;
}

int CPostProcessingChannel::GetWriterCode() const {
  switch (m_eKind) {
    case ERowKind::ePort: return eChannelPort;
    case ERowKind::eContinuous: return eChannelContinuous;
    case ERowKind::eLevel: return eChannelLevel;
    case ERowKind::eWinDis: return eChannelWindowDiscriminator;
    case ERowKind::eDigital: return eChannelDigital;
    case ERowKind::eExtTrigger: return eChannelExternalTrigger;
    default: return eChannelNone;
  }
}

// Non-continuous rows get a fresh struct with only the offsets, length and option set. The dead,
// post and pre times stay 0, unlike the constructor's.
SPostProcessingParams CPostProcessingChannel::GetParams() const {
  if (IsContinuous()) {
    SPostProcessingParams p = m_params;
    p.sSegmentedChannelName = m_sSegmentedName;
    return p;
  }
  SPostProcessingParams p;  // dead, post, pre, test, shift time and RMS factor 0
  p.fT1Offset = p.fT2Offset = p.fT3Offset = p.fLOffset = 1.0f;
  p.fSegmentLength = 3.0f;
  p.nDetectionOption = 1;
  return p;
}

int CPostProcessingChannel::GetMaxBlockSize() const {
  if (IsContinuous()) return m_nKindData1;
  if (m_eKind == ERowKind::eLevel || m_eKind == ERowKind::eWinDis || m_eKind == ERowKind::eExtTrigger) {
    // The block is the two windows in samples, truncated. For example, 1 ms and 2 ms at 40000 Hz
    // give 3 × 40000 / 1000 = 120. A non-finite result, or one at or past 2e9, returns 0 rather
    // than converting out of int range.
    const double samples = std::trunc((double(m_fWindow1) + double(m_fWindow2)) * m_dSamplingRate / 1000.0);
    return std::isfinite(samples) && std::fabs(samples) < 2e9 ? static_cast<int>(samples) : 0;
  }
  return 0;
}

void CPostProcessingChannel::SetSegmentedName(const std::string& name) {
  if (IsContinuous()) m_sSegmentedName = CutName(name, kNameLength);
}

void CPostProcessingChannel::SetParams(const SPostProcessingParams& params) {
  if (!IsContinuous()) return;
  // The name that GetParams reports comes from m_sSegmentedName, so the params passed in cannot
  // change it.
  const std::string keep = m_params.sSegmentedChannelName;
  m_params = params;
  m_params.sSegmentedChannelName = keep;
}

// Each name is padded with spaces to the same 11 characters.
const char* WriterCodeName(int code) {
  switch (code) {
    case eChannelPort: return "Port       ";
    case eChannelContinuous: return "Continuous ";
    case eChannelLevel: return "Level      ";
    case eChannelWindowDiscriminator: return "Win.Dis.   ";
    case eChannelDigital: return "Digital    ";
    case eChannelExternalTrigger: return "Ext.Trigger";
    default: return "Unknown    ";
  }
}
