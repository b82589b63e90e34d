/*
 * Routes each record of a spike-detection stage: definitions pass renamed, configured continuous
 * channels get a FIFO and a spike 'L' definition, and their data goes to the subclass instead of
 * downstream. ProcessRecord first retries a spike definition the output refused, then dispatches
 * by type. ProcessData copies the samples, whole or across input blocks, before AddChannelData
 * sees them. A stop-of-saving record is passed, the output flushed and every FIFO reset, so the
 * next recording starts a fresh detection.
 */
#include "filters/FilterSpikeDetection.h"

#include <algorithm>
#include <cstring>

#include "platform/LeBytes.h"

int CFilterSpikeDetection::Close() {
  CloseChannels();
  m_pendingDefinition.clear();
  return eOK;
}

void CFilterSpikeDetection::ResetChannels() {
  for (int i = 0; i < GetFifoCount(); ++i) GetFifoAt(i)->Reset();
}

bool CFilterSpikeDetection::ReplaceName(piperec::Bytes& record) const {
  const uint16_t number = le::GetU16(record.data(), 4);
  const std::string* name = nullptr;
  if (const SDetectionChannelOptions* entry = GetParams().FindChannelOptions(number)) {
    name = &entry->channelName;
  } else if (const SPassChannelOptions* pass = GetParams().FindPassChannel(number)) {
    name = &pass->name;
  }
  // A record shorter than the definition head is left unchanged.
  if (name == nullptr || record.size() < piperec::kDefinitionHeadSize) return false;
  uint8_t* field = record.data() + piperec::kNameOffset;
  // The field is zeroed and at most width - 1 bytes copied, so the name always ends in a zero
  // byte.
  std::memset(field, 0, piperec::kNameWidth);
  std::memcpy(field, name->data(), std::min<size_t>(name->size(), piperec::kNameWidth - 1));
  return true;
}

void CFilterSpikeDetection::BuildSpikeDefinition(piperec::Bytes& out, const SDetectionChannelOptions& entry,
                                                 const uint8_t* continuous, const piperec::SLevelTail& tail) {
  piperec::SDefinitionHead head;
  head.number = entry.spikeChannel;
  head.sourceChannelId = entry.sourceChannel;
  head.samplingRate = piperec::ReadDefinitionHead(continuous).samplingRate;
  head.name = entry.spikeName.substr(0, piperec::kNameWidth - 1);
  piperec::BuildLevelDefinition(out, head, tail);
}

int CFilterSpikeDetection::ProcessRecord() {
  // A spike definition refused for want of room goes out before anything else.
  if (!m_pendingDefinition.empty()) {
    const int rc = WriteRecord(m_pendingDefinition.data());
    if (rc != eOK) return rc;
    m_pendingDefinition.clear();
  }
  const uint8_t* record = GetCurrentRecord();
  switch (piperec::GetType(record)) {
    case 'h': {
      m_record.assign(record, record + GetCurrentRecordSize());
      // The value at offset 4 is raised by the stage's channel capacity.
      le::PutU16(m_record.data(), 4,
                 static_cast<uint16_t>(le::GetU16(m_record.data(), 4) + GetParams().GetChannelCapacity()));
      return WriteRecord(m_record.data());
    }
    case 'C':
      return ProcessContinuousDefinition();
    case 'D':
    case 'E':
    case 'L':
    case 'P':
    case 'W':
      if (piperec::GetType(record) == 'D') OnDigitalDefinition(record);
      m_record.assign(record, record + GetCurrentRecordSize());
      ReplaceName(m_record);
      return WriteRecord(m_record.data());
    case 'T':
      return PassCurrentRecord();
    case 'M':
      return ProcessSystemRecord();
    case 'd':
      return ProcessData();
    default:
      return eOK;  // dropped
  }
}

int CFilterSpikeDetection::ProcessContinuousDefinition() {
  m_record.assign(GetCurrentRecord(), GetCurrentRecord() + GetCurrentRecordSize());
  const uint16_t number = le::GetU16(m_record.data(), 4);
  const SDetectionChannelOptions* entry = GetParams().FindChannelOptions(number);
  ReplaceName(m_record);
  // Configured channels get the spike channel number written at offset 8 of the passed definition.
  if (entry != nullptr) le::PutU16(m_record.data(), 8, entry->spikeChannel);
  const int rc = WriteRecord(m_record.data());
  // The 'C' record goes out first; no FIFO is made when that write failed, the channel is not
  // configured, or a FIFO already exists from an earlier definition.
  if (rc != eOK || entry == nullptr || FindFifo(number) != nullptr) return rc;

  piperec::Bytes spike;
  std::unique_ptr<CChannelDetectionFifo> fifo;
  const int made = CreateChannel(*entry, GetCurrentRecord(), spike, fifo);
  if (made != eOK) {
    // The channel is not detected on; its data is dropped.
    if (GetError() == eOK) m_uRefusedChannel = number;
    SetError(made);
    return eOK;
  }
  AddChannelFifo(number, std::move(fifo));
  // Kept when the output is full and written at the start of the next ProcessRecord.
  if (WriteRecord(spike.data()) != eOK) m_pendingDefinition = spike;
  return eOK;
}

int CFilterSpikeDetection::ProcessSystemRecord() {
  switch (piperec::GetSubType(GetCurrentRecord())) {
    case piperec::kStartOfSaving:
    case piperec::kDisplayText:
      return PassCurrentRecord();
    case piperec::kStopOfSaving: {
      const int rc = PassCurrentRecord();
      if (rc != eOK) return rc;
      // Flushing commits the stop record's block before the FIFOs are reset.
      FlushOutput();
      ResetChannels();
      return eOK;
    }
    default:
      return eOK;  // dropped
  }
}

int CFilterSpikeDetection::ProcessData() {
  const uint8_t* record = GetCurrentRecord();
  const piperec::SDataHeader header = piperec::ReadDataHeader(record);
  if (GetParams().FindChannelOptions(header.number) == nullptr) return OnOtherData();

  const size_t n = piperec::GetSampleCount(record);
  const int16_t* samples = nullptr;
  // A data record split across input blocks is read through CopyPayload, which advances the input
  // past it; a whole record is copied from its buffer.
  if (m_bFragment && m_bDataRecord) {
    m_staging.resize(n);
    const int rc = CopyPayload(m_staging.data(), n * sizeof(int16_t));
    if (rc != eOK) return rc;
    samples = m_staging.data();
  } else {
    m_staging.resize(n);
    if (n > 0) std::memcpy(m_staging.data(), record + piperec::kDataHeaderSize, n * sizeof(int16_t));
    samples = m_staging.data();
  }
  // Data of a channel whose definition has not passed (or could not be
  // detected on) is dropped.
  if (CChannelDetectionFifo* fifo = FindFifo(header.number)) {
    AddChannelData(*fifo, samples, static_cast<uint32_t>(n), header.timeStamp, header.overflows);
  }
  return eOK;
}
