#pragma once

#include <cstdint>

#include "filters/FilterMultiInputPipes.h"
#include "filters/PipeRecords.h"

class CFilterMergingParams : public CFilterMultiInputPipesParams {};

// Merges the record streams of several recordings into one. Every channel
// is renumbered and every data record shifted by its channel's entry in its
// input's channel map; the data records of all inputs go out in time order.
// One workspace header (the channel totals summed), one start record (the
// earliest shifted start) and one stop record (the latest shifted end, after
// the expected number of stop records) are written per run.
class CFilterMerging : public CFilterMultiInputPipes {
 public:
  int Init(AParams* params) override;
  int ProcessRecord() override;

 protected:
  // 'M' and 'S' records and definitions go at once; otherwise the input
  // whose next data record has the smallest shifted time (the first input in
  // binding order on a tie). Waits (none) while an input that has not ended
  // has no record ready; drops data records of channels outside the maps.
  int SelectNextInput(CPipeInfo*& chosen) override;

 private:
  int ProcessData();
  int ProcessHeader();
  int ProcessSavingRecord(bool start);
  // The shift of the current input in seconds: that of its first channel.
  double InputShiftSeconds() const;

  uint8_t m_MergedHeader[piperec::kWorkspaceHeaderSize] = {};
  uint32_t m_uHeaderCount = 0;
  uint32_t m_uStartCount = 0;
  uint32_t m_uStopCount = 0;
  double m_dLatestEnd = 0;      // s
  double m_dEarliestStart = 0;  // s
  piperec::Bytes m_record;
};
