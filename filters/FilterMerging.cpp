/*
 * Merges several input pipes into one output. The next record is taken from whichever input holds
 * the earliest data, while records without a time stamp go out at once. Channels are renumbered
 * and their time stamps shifted. Workspace headers are combined, and their channel counts summed.
 * The start and stop saving records of all inputs become one of each, carrying the earliest start
 * and the latest stop. Init resets this shared state, so each merge starts fresh.
 */
#include "filters/FilterMerging.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/LeBytes.h"

int CFilterMerging::Init(AParams* params) {
  const int rc = CFilterMultiInputPipes::Init(params);
  if (rc != eOK) return rc;
  std::memset(m_MergedHeader, 0, sizeof m_MergedHeader);
  m_uHeaderCount = m_uStartCount = m_uStopCount = 0;
  m_dLatestEnd = m_dEarliestStart = 0;
  return eOK;
}

// Leaves chosen null when an unfinished input has nothing yet or every input is gone. Otherwise it
// picks the data record with the smallest time in seconds. For example, stamp 1000, shift 200 and
// 1000 Hz give 1.2 s. On a tie, the earlier input in the list wins.
int CFilterMerging::SelectNextInput(CPipeInfo*& chosen) {
  chosen = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (auto it = m_pInputs->begin(); it != m_pInputs->end();) {
    const uint8_t* record = nullptr;
    const int rc = Peek(*it, record);
    if (rc != eOK) return rc;
    if (record == nullptr) {
      if (!it->m_bFinished) {
        chosen = nullptr;  // the merge waits for every input that may still deliver
        return eOK;
      }
      // RemoveInput returns the next position, so the loop goes on without advancing.
      it = RemoveInput(it);
      continue;
    }
    if (piperec::GetType(record) != 'd') {
      // System records and definitions carry no time: they go at once.
      chosen = &*it;
      return eOK;
    }
    const piperec::SDataHeader header = piperec::ReadDataHeader(record);
    const ChannelNewNumAndSamplingRate* channel = FindChannel(header.number);
    // The negated comparison also rejects a NaN rate.
    if (channel == nullptr || !(channel->m_dSamplingRate > 0)) {
      Skip(*it);  // a channel that is not merged: its record is dropped
      continue;   // and the input's next record is looked at
    }
    // With a negative shift the unsigned sum wraps, which subtracts the shift.
    const uint32_t shifted = header.timeStamp + static_cast<uint32_t>(channel->m_nShiftSamples);
    const double key = shifted / channel->m_dSamplingRate;
    if (key < best) {
      best = key;
      chosen = &*it;
    }
    ++it;
  }
  return eOK;
}

int CFilterMerging::ProcessRecord() {
  const uint8_t* record = GetCurrentRecord();
  switch (piperec::GetType(record)) {
    case 'C':
    case 'D':
    case 'E':
    case 'L':
    case 'P':
    case 'W':
    case 'T': {
      // A definition of a channel that is not merged would come out as a
      // channel 0 of its own: it is dropped.
      const ChannelNewNumAndSamplingRate* channel =
          GetCurrentRecordSize() >= 6 ? FindChannel(le::GetU16(record, 4)) : nullptr;
      if (channel == nullptr) return eOK;
      // The copy keeps the input's record unchanged.
      m_record.assign(record, record + GetCurrentRecordSize());
      le::PutU16(m_record.data(), 4, channel->m_uNewNumber);
      return WriteRecord(m_record.data());
    }
    case 'd':
      return ProcessData();
    case 'h':
      return ProcessHeader();
    case 'M':
      if (GetCurrentRecordSize() >= 14 && piperec::GetSubType(record) == piperec::kStartOfSaving)
        return ProcessSavingRecord(true);
      if (GetCurrentRecordSize() >= 14 && piperec::GetSubType(record) == piperec::kStopOfSaving)
        return ProcessSavingRecord(false);
      return PassCurrentRecord();
    default:
      return PassCurrentRecord();
  }
}

// Records the time stamp of the block's last sample only once the write succeeded. For example,
// shifted 1200 with 50 samples gives 1249; zero samples give 1200.
int CFilterMerging::ProcessData() {
  const uint8_t* record = GetCurrentRecord();
  const piperec::SDataHeader header = piperec::ReadDataHeader(record);
  ChannelNewNumAndSamplingRate* found = FindChannel(header.number);
  if (found == nullptr) return eOK;
  ChannelNewNumAndSamplingRate& channel = *found;
  const uint32_t shifted = header.timeStamp + static_cast<uint32_t>(channel.m_nShiftSamples);
  m_record.assign(record, record + GetCurrentRecordSize());
  le::PutU16(m_record.data(), 4, channel.m_uNewNumber);
  le::PutU32(m_record.data(), 8, shifted);
  const int rc = WriteRecord(m_record.data());
  if (rc != eOK) return rc;
  const size_t n = piperec::GetSampleCount(record);
  channel.m_uLastTimeStamp = shifted + static_cast<uint32_t>(n > 0 ? n - 1 : 0);
  channel.m_uLastOverflows = header.overflows;
  return eOK;
}

// The first header becomes the base, truncated or zero-padded to the fixed size. Each later header
// adds its channel count. Only the header completing the bound count is written: inputs with 4, 2
// and 3 channels are held as 4, then 6, and 9 is written.
int CFilterMerging::ProcessHeader() {
  const uint8_t* record = GetCurrentRecord();
  const size_t size = std::min<size_t>(GetCurrentRecordSize(), piperec::kWorkspaceHeaderSize);
  const uint16_t channels = size >= 6 ? le::GetU16(record, 4) : 0;
  uint8_t merged[piperec::kWorkspaceHeaderSize];
  if (m_uHeaderCount == 0) {
    std::memset(merged, 0, sizeof merged);
    std::memcpy(merged, record, size);
    le::PutU16(merged, 0, piperec::kWorkspaceHeaderSize);
  } else {
    std::memcpy(merged, m_MergedHeader, sizeof merged);
    le::PutU16(merged, 4, static_cast<uint16_t>(le::GetU16(merged, 4) + channels));
  }
  // The counts change only once the record is taken, so a refused write
  // leaves everything as it was for the next offer.
  if (m_uHeaderCount + 1 == static_cast<uint32_t>(GetBoundCount())) {
    const int rc = WriteRecord(merged);
    if (rc != eOK) return rc;
  }
  std::memcpy(m_MergedHeader, merged, sizeof merged);
  ++m_uHeaderCount;
  return eOK;
}

double CFilterMerging::InputShiftSeconds() const {
  const CMergeChannelMap* map = CurrentChannelMap();
  // The shift is in milliseconds and is read from the map's first entry, so 250 becomes 0.25 s.
  return map == nullptr || map->empty() ? 0.0 : map->begin()->second.m_dShift / 1000.0;
}

int CFilterMerging::ProcessSavingRecord(bool start) {
  const uint8_t* record = GetCurrentRecord();
  const double t = piperec::ReadSavingTime(record) + InputShiftSeconds();
  uint32_t& count = start ? m_uStartCount : m_uStopCount;
  double& extreme = start ? m_dEarliestStart : m_dLatestEnd;
  const bool replaces = count == 0 || (start ? t < extreme : t > extreme);
  const double value = replaces ? t : extreme;
  const uint32_t expected =
      start ? static_cast<uint32_t>(GetBoundCount()) : static_cast<uint32_t>(GetParams().m_uExpectedStopRecords);
  if (count + 1 == expected) {
    m_record.assign(record, record + GetCurrentRecordSize());
    le::PutF64(m_record.data(), 6, value);
    const int rc = WriteRecord(m_record.data());
    if (rc != eOK) return rc;
  }
  // Updated only after a successful write, so a refused record can be offered again.
  extreme = value;
  ++count;
  return eOK;
}
