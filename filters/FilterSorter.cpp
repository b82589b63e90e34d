/*
 * Passes or drops each record by its type and its channel's entry in the blocked table:
 * definitions and 'd' records of blocked channels are dropped, other listed kinds pass, and
 * unlisted kinds are dropped.
 */
#include "filters/FilterSorter.h"

#include "filters/PipeRecords.h"
#include "platform/LeBytes.h"

int CFilterSorterParams::GetBlockDefinition(uint32_t channel) const {
  const auto it = m_blocked.find(channel);
  return it == m_blocked.end() ? 0 : it->second.m_bBlockDefinition;
}

int CFilterSorterParams::GetBlockData(uint32_t channel) const {
  const auto it = m_blocked.find(channel);
  return it == m_blocked.end() ? 0 : it->second.m_bBlockData;
}

// Merges rather than replaces: channels present in source are overwritten, others keep their pair.
void CFilterSorterParams::CopyFrom(const CFilterSorterParams& source) {
  for (const auto& [channel, pair] : source.m_blocked) m_blocked[channel] = pair;
}

int CFilterSorter::Init(AParams* params) {
  if (params == nullptr) return eNullPointer;
  if (params->GetType() != eParamsSorter) return eInvalidType;
  m_Params.CopyFrom(static_cast<const CFilterSorterParams&>(*params));
  return eOK;
}

// Clearing the table means a later Init starts from the new parameters only.
int CFilterSorter::Close() {
  m_Params.RemoveAllBlocked();
  return eOK;
}

int CFilterSorter::ProcessRecord() {
  const uint8_t* record = GetCurrentRecord();
  // Channel number (read unsigned) of definitions and data records.
  const uint16_t channel = GetCurrentRecordSize() >= 6 ? le::GetU16(record, 4) : 0;
  switch (piperec::GetType(record)) {
    case 'C':
    case 'E':
    case 'L':
    case 'W':
      return m_Params.GetBlockDefinition(channel) != 0 ? eOK : PassCurrentRecord();
    case 'd':
      // A dropped record split across blocks has its samples skipped by the base.
      return m_Params.GetBlockData(channel) != 0 ? eOK : PassCurrentRecord();
    case 'D':
    case 'P':
    case 'T':
    case 'M':
    case 'h':
      return PassCurrentRecord();
    default:
      return eOK;  // dropped
  }
}
