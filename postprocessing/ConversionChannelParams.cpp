/*
 * Implements the channel record's setters. Each one stores its value through Assign, which raises
 * the modified flag only when the stored value differs, so a caller can set a whole record and
 * then ask IsModified whether anything changed. Names pass through CutName before they are
 * compared and stored. SetParams routes every field of a parameter set through its own setter, so
 * it marks the record the same way single edits do. SetOutputChannelName and
 * SetSegmentedChannelName break the pattern: the first always marks, and the second also derives
 * Sort from the name.
 */
#include "postprocessing/ConversionChannelParams.h"

#include "postprocessing/IniValues.h"

namespace {

// Stores the value, marking the record modified when it changes. A float
// that is not a number never equals anything, so it always counts as a change.
template <class T>
void Assign(T& field, const T& value, int& modified) {
  // Only operator== is needed of T. The flag is raised here and never cleared, so an earlier
  // change stays marked until SetModified clears it.
  if (!(field == value)) modified = 1;
  field = value;
}

}  // namespace

// Fields are written directly rather than through the setters, so Init never marks the record.
// Convert starts at 1, unlike in AllZero.
void SConversionChannelParams::Init() {
  m_nModified = 0;
  m_uChannelId = 0;
  m_nConvert = 1;
  m_nSort = 0;
  m_nChannelType = 0;
  m_sChannelName.clear();
  m_sOutputChannelName.clear();
  m_fSamplingRate = 0;
  m_nMaxBlockSize = 0;
  m_uAnalogChannelId = 0;
  m_sAnalogChannelName.clear();
  // The parameter part is replaced wholesale rather than through SetParams, so this also leaves
  // the flag at 0.
  m_params = SPostProcessingParams();
}

// The constructor already ran Init, so only Convert differs from a fresh record. It is set
// directly, so the flag stays 0.
SConversionChannelParams SConversionChannelParams::AllZero() {
  SConversionChannelParams zero;
  zero.m_nConvert = 0;
  return zero;
}

void SConversionChannelParams::SetChannelId(uint32_t id) { Assign(m_uChannelId, id, m_nModified); }
void SConversionChannelParams::SetConvert(int convert) { Assign(m_nConvert, convert, m_nModified); }
void SConversionChannelParams::SetSort(int sort) { Assign(m_nSort, sort, m_nModified); }
void SConversionChannelParams::SetChannelType(int type) { Assign(m_nChannelType, type, m_nModified); }
void SConversionChannelParams::SetChannelName(const std::string& name) {
  // The cut name, not the given one, is what gets compared, so a longer name that cuts to the
  // stored one leaves the flag as it was.
  Assign(m_sChannelName, CutName(name), m_nModified);
}

void SConversionChannelParams::SetOutputChannelName(const std::string& name) {
  // Marks the record even when the name is unchanged.
  m_nModified = 1;
  // The empty-text fallback reads the current channel name, so SetChannelName has to run first for
  // the fallback to pick up a new name.
  m_sOutputChannelName = name.empty() ? m_sChannelName : CutName(name);
}

void SConversionChannelParams::SetSamplingRate(float rate) { Assign(m_fSamplingRate, rate, m_nModified); }
void SConversionChannelParams::SetMaxBlockSize(int size) { Assign(m_nMaxBlockSize, size, m_nModified); }
void SConversionChannelParams::SetAnalogChannelId(uint32_t id) { Assign(m_uAnalogChannelId, id, m_nModified); }
void SConversionChannelParams::SetAnalogChannelName(const std::string& name) {
  Assign(m_sAnalogChannelName, CutName(name), m_nModified);
}

void SConversionChannelParams::SetT1Offset(float v) { Assign(m_params.fT1Offset, v, m_nModified); }
void SConversionChannelParams::SetT2Offset(float v) { Assign(m_params.fT2Offset, v, m_nModified); }
void SConversionChannelParams::SetT3Offset(float v) { Assign(m_params.fT3Offset, v, m_nModified); }
void SConversionChannelParams::SetLOffset(float v) { Assign(m_params.fLOffset, v, m_nModified); }
void SConversionChannelParams::SetSegmentLength(float v) { Assign(m_params.fSegmentLength, v, m_nModified); }
void SConversionChannelParams::SetKeepOverlap(int v) { Assign(m_params.nKeepOverlap, v, m_nModified); }
void SConversionChannelParams::SetDetectionOption(int v) { Assign(m_params.nDetectionOption, v, m_nModified); }
void SConversionChannelParams::SetDeadTime(float v) { Assign(m_params.fDeadTime, v, m_nModified); }
void SConversionChannelParams::SetPostTime(float v) { Assign(m_params.fPostTime, v, m_nModified); }
void SConversionChannelParams::SetPreTime(float v) { Assign(m_params.fPreTime, v, m_nModified); }
void SConversionChannelParams::SetRMSFactor(double v) { Assign(m_params.dRMSFactor, v, m_nModified); }
void SConversionChannelParams::SetTestTime(float v) { Assign(m_params.fTestTime, v, m_nModified); }
void SConversionChannelParams::SetShiftTime(float v) { Assign(m_params.fShiftTime, v, m_nModified); }

void SConversionChannelParams::SetSegmentedChannelName(const std::string& name) {
  Assign(m_params.sSegmentedChannelName, CutName(name), m_nModified);
  // Sort is set directly rather than through SetSort, so a change of Sort alone does not mark the
  // record.
  m_nSort = name.empty() ? 0 : 1;
}

// The record ends up marked only if some field differs. The segmented name, set last, also sets
// Sort from itself.
void SConversionChannelParams::SetParams(const SPostProcessingParams& p) {
  SetT1Offset(p.fT1Offset);
  SetT2Offset(p.fT2Offset);
  SetT3Offset(p.fT3Offset);
  SetLOffset(p.fLOffset);
  SetSegmentLength(p.fSegmentLength);
  SetKeepOverlap(p.nKeepOverlap);
  SetDetectionOption(p.nDetectionOption);
  SetDeadTime(p.fDeadTime);
  SetPostTime(p.fPostTime);
  SetPreTime(p.fPreTime);
  SetRMSFactor(p.dRMSFactor);
  SetTestTime(p.fTestTime);
  SetShiftTime(p.fShiftTime);
  SetSegmentedChannelName(p.sSegmentedChannelName);
}
