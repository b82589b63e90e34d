#pragma once

// Stages for tests of the stage base: a pass-through stage and one that
// records every record it is offered and can refuse chosen offers.

#include <cstdint>
#include <set>
#include <vector>

#include "filters/Filter.h"
#include "filters/PipeRecords.h"
#include "tests/support/PipeRecordBuilder.h"

namespace teststage {

using pipebuild::Bytes;

// Writes every record on unchanged.
class CPassThroughStage : public CFilter {
 public:
  int Init(AParams*) override { return eOK; }
  int Close() override { return eOK; }
  int ProcessRecord() override { return PassCurrentRecord(); }
};

struct SOffer {
  Bytes record;  // the whole record (samples of a reassembled 'd' record included)
  bool fragment = false;
};

// Records every offer. The offers whose numbers (from 0) are in refuse get
// the code refusal; accepted records are passed on when an output pipe is set.
class CRecordingStage : public CFilter {
 public:
  int Init(AParams*) override { return eOK; }
  int Close() override { return eOK; }

  int ProcessRecord() override {
    const int offer = m_nOffers++;
    const uint8_t* record = GetCurrentRecord();
    SOffer seen;
    seen.fragment = m_bFragment != 0;
    seen.record.assign(record,
                       record + (seen.fragment && m_bDataRecord ? piperec::kDataHeaderSize : piperec::GetSize(record)));
    if (refuse.count(offer) != 0) {
      refused.push_back(seen);
      return refusal;
    }
    if (m_pOutputPipe != nullptr) {
      const int rc = PassCurrentRecord();
      if (rc != eOK) return rc;
    } else if (seen.fragment && m_bDataRecord) {
      const size_t payload = piperec::GetSize(record) - piperec::kDataHeaderSize;
      seen.record.resize(piperec::kDataHeaderSize + payload);
      const int rc = CopyPayload(seen.record.data() + piperec::kDataHeaderSize, payload);
      if (rc != eOK) return rc;
    }
    accepted.push_back(seen);
    return eOK;
  }

  std::set<int> refuse;
  int refusal = eNoEnoughSpaceInPipe;
  std::vector<SOffer> accepted;
  std::vector<SOffer> refused;

 private:
  int m_nOffers = 0;
};

}  // namespace teststage
