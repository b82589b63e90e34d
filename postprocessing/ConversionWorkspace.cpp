/*
 * Keeps a workspace's settings and two lists keyed by channel id: the records, which belong to the
 * workspace file, and the headers read from the map files. Header-level setters raise
 * m_nHeaderModified, and record changes go through SetChannelParams, which marks what it stores.
 * SetChannelHeader ties the two lists together by copying a header's sampling rate into the record
 * with the same id. Id 0 is never found in either list. The mapping checks walk the headers and
 * count the digital records that point at each continuous one.
 */
#include "postprocessing/ConversionWorkspace.h"

#include <new>

#include "postprocessing/IniValues.h"

// Returns the fields to the constructor's state, with the defaults taken from
// WorkspaceResetDefaults. The save and load texts and notes are left as they were.
void CConversionWorkspace::Reset() {
  m_sPath.clear();
  m_sInputFolder.clear();
  m_sOutputFolder.clear();
  m_nSaveAsMap = 1;
  m_nSaveAsPlx = 0;
  m_nSaveAsSmr = 0;
  m_nPassContinuousInfo = 1;
  m_nPassSegmentedInfo = 1;
  m_uStrobedPort = 0;
  m_nHeaderModified = 0;
  m_channels.clear();
  m_headers.clear();
  m_defaults = WorkspaceResetDefaults();
}

// The header is marked even when the path is the same. Only a different path marks every record as
// well.
void CConversionWorkspace::SetPath(const std::string& path) {
  m_nHeaderModified = 1;
  if (path != m_sPath)
    for (SConversionChannelParams& c : m_channels) c.SetModified(1);
  m_sPath = path;
}

void CConversionWorkspace::SetInputFolder(const std::string& folder) {
  m_sInputFolder = folder;
  m_nHeaderModified = 1;
}

void CConversionWorkspace::SetOutputFolder(const std::string& folder) {
  m_sOutputFolder = folder;
  m_nHeaderModified = 1;
}

void CConversionWorkspace::SetSaveAsMap(int on) {
  m_nSaveAsMap = on;
  m_nHeaderModified = 1;
}

void CConversionWorkspace::SetSaveAsPlx(int on) {
  m_nSaveAsPlx = on;
  m_nHeaderModified = 1;
}

void CConversionWorkspace::SetSaveAsSmr(int on) {
  m_nSaveAsSmr = on;
  m_nHeaderModified = 1;
}

void CConversionWorkspace::SetStrobedPort(uint32_t id) {
  if (id != m_uStrobedPort) m_nHeaderModified = 1;
  m_uStrobedPort = id;
}

void CConversionWorkspace::SetDefaults(const SPostProcessingParams& defaults) {
  m_defaults = defaults;
  // The stored defaults hold the cut segmented name, so ResetChannelParams hands records a name
  // that is already cut.
  m_defaults.sSegmentedChannelName = CutName(defaults.sSegmentedChannelName);
  m_nHeaderModified = 1;
}

SConversionChannelParams CConversionWorkspace::GetChannelParams(int i) const {
  // An out-of-range index gives a record with Convert 0, which cannot be told apart from a stored
  // record that is all zero.
  if (i < 0 || i >= GetChannelParamsCount()) return SConversionChannelParams::AllZero();
  return m_channels[static_cast<size_t>(i)];
}

int CConversionWorkspace::FindChannelParams(uint32_t id) const {
  // Id 0 is never matched, even when a record holds it, so SetChannelParams appends a new record
  // every time it gets id 0.
  if (id == 0) return -1;
  for (size_t i = 0; i < m_channels.size(); ++i)
    if (m_channels[i].GetChannelId() == id) return static_cast<int>(i);
  return -1;
}

int CConversionWorkspace::SetChannelParams(SConversionChannelParams& params, int store) {
  const int found = FindChannelParams(params.GetChannelId());
  if (found < 0) {
    m_nHeaderModified = 1;
    // The caller's copy is marked too, so it matches the stored one.
    params.SetModified(1);
    m_channels.push_back(params);
    return GetChannelParamsCount() - 1;
  }
  // store picks the direction. With 1, params overwrites the stored record; with 0, the stored
  // record is copied into params, so filling in only the id fetches the whole record.
  if (store) {
    params.SetModified(1);
    m_channels[static_cast<size_t>(found)] = params;
  } else {
    // The copy brings the stored modified flag with it.
    params = m_channels[static_cast<size_t>(found)];
  }
  return found;
}

// Works through the setters, so fields are marked where values change. Id, type, rate, the T1, T2,
// T3 and L offsets, segment length, keep overlap and detection option are never touched. Types
// other than digital and continuous get only the common part.
void CConversionWorkspace::ResetChannelParams(SConversionChannelParams& params) const {
  params.SetConvert(1);
  params.SetSort(0);
  params.SetChannelName("");
  // The channel name was just emptied, so the output name becomes empty too. This setter always
  // marks, so any reset leaves the record modified.
  params.SetOutputChannelName("");
  params.SetMaxBlockSize(0);
  if (IsDigitalType(params.GetChannelType())) {
    params.SetAnalogChannelId(0);
    params.SetAnalogChannelName("");
  } else if (IsContinuousType(params.GetChannelType())) {
    params.SetDeadTime(m_defaults.fDeadTime);
    params.SetPostTime(m_defaults.fPostTime);
    params.SetPreTime(m_defaults.fPreTime);
    params.SetRMSFactor(m_defaults.dRMSFactor);
    params.SetTestTime(m_defaults.fTestTime);
    params.SetShiftTime(m_defaults.fShiftTime);
    // Also sets Sort from the default name, which overrides the Sort 0 set above when that name is
    // non-empty.
    params.SetSegmentedChannelName(m_defaults.sSegmentedChannelName);
  }
}

SInfoChannelHeader CConversionWorkspace::GetChannelHeader(int i) const {
  // Out of range gives a default header, with id 0 and an empty name.
  if (i < 0 || i >= GetChannelHeaderCount()) return SInfoChannelHeader();
  return m_headers[static_cast<size_t>(i)];
}

int CConversionWorkspace::FindChannelHeader(uint32_t id) const {
  if (id == 0) return -1;
  for (size_t i = 0; i < m_headers.size(); ++i)
    if (m_headers[i].uChannelId == id) return static_cast<int>(i);
  return -1;
}

int CConversionWorkspace::SetChannelHeader(const SInfoChannelHeader& header) {
  const int found = FindChannelHeader(header.uChannelId);
  if (found < 0) {
    // Room is reserved before anything changes. A failed allocation therefore returns -1 with the
    // record and the headers untouched, and the push_back below cannot fail to grow.
    try {
      m_headers.reserve(m_headers.size() + 1);
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }
  // The record takes the header's rate. Storing with store 1 marks it modified even when the rate
  // was the same.
  const int record = FindChannelParams(header.uChannelId);
  if (record >= 0) {
    SConversionChannelParams params = m_channels[static_cast<size_t>(record)];
    params.SetSamplingRate(header.fSamplingRate);
    SetChannelParams(params, 1);
  }
  SInfoChannelHeader stored = header;
  stored.sChannelName = CutName(header.sChannelName);
  if (found >= 0) {
    m_headers[static_cast<size_t>(found)] = stored;
    return found;
  }
  m_headers.push_back(stored);
  return GetChannelHeaderCount() - 1;
}

int CConversionWorkspace::AddChannelHeaderFromParams(const SConversionChannelParams& params) {
  SInfoChannelHeader header;
  header.sChannelName = params.GetChannelName();
  header.uChannelId = params.GetChannelId();
  header.nChannelType = params.GetChannelType();
  header.fSamplingRate = params.GetSamplingRate();
  header.nMaxBlockSize = params.GetMaxBlockSize();
  return SetChannelHeader(header);
}

// Walks the headers, so only channels in the selected map files count, and headers without a
// record are skipped. Id 0 always counts as 0.
int CConversionWorkspace::CountDigitalChannelsMappedTo(uint32_t analogId) const {
  if (analogId == 0) return 0;
  int count = 0;
  for (const SInfoChannelHeader& h : m_headers) {
    const int r = FindChannelParams(h.uChannelId);
    if (r < 0) continue;
    const SConversionChannelParams& c = m_channels[static_cast<size_t>(r)];
    if (IsDigitalType(c.GetChannelType()) && c.GetAnalogChannelId() == analogId) ++count;
  }
  return count;
}

// For each header whose record is continuous, counts the digital records mapped to it: 9 fails, 8
// passes. Each count walks all headers again, so the work grows with the square of the header
// count.
bool CConversionWorkspace::CheckMappingLimit() const {
  for (const SInfoChannelHeader& h : m_headers) {
    const int r = FindChannelParams(h.uChannelId);
    if (r < 0 || !IsContinuousType(m_channels[static_cast<size_t>(r)].GetChannelType())) continue;
    if (CountDigitalChannelsMappedTo(h.uChannelId) > 8) return false;
  }
  return true;
}
