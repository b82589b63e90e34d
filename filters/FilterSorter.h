#pragma once

#include <cstdint>
#include <unordered_map>

#include "filters/Filter.h"
#include "filters/Params.h"

// The channels a sorter stage removes: for each blocked channel whether its
// definitions, its data records or both are dropped (nonzero = drop).
class CFilterSorterParams : public AParams {
 public:
  struct SBlockedChannel {
    bool m_bBlockDefinition = false;
    bool m_bBlockData = false;
  };

  CFilterSorterParams() : AParams(eParamsSorter) {}

  // Sets or replaces the channel's pair.
  void SetBlocked(uint32_t channel, int blockDefinition, int blockData) {
    m_blocked[channel] = {blockDefinition != 0, blockData != 0};
  }
  // 0 for a channel that is not blocked.
  int GetBlockDefinition(uint32_t channel) const;
  int GetBlockData(uint32_t channel) const;
  virtual void RemoveAllBlocked() { m_blocked.clear(); }
  // Sets every pair of source here; pairs of other channels stay.
  void CopyFrom(const CFilterSorterParams& source);

 private:
  std::unordered_map<uint32_t, SBlockedChannel> m_blocked;
};

// Removes the channels the user chose not to keep: definitions ('C', 'E',
// 'L', 'W') of channels blocked for definitions, 'd' records of channels
// blocked for data. 'D', 'P', 'T', 'M' and 'h' always pass; any other kind
// ('S') is dropped.
class CFilterSorter : public CFilter {
 public:
  ~CFilterSorter() override { Close(); }

  // -2 for null, 51 for parameters of another kind; stores no error.
  int Init(AParams* params) override;
  int Close() override;
  int ProcessRecord() override;

  const CFilterSorterParams& GetParams() const { return m_Params; }

 private:
  CFilterSorterParams m_Params;
};
