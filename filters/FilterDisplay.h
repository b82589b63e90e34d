#pragma once

#include <cstdint>

#include "filters/Filter.h"
#include "filters/Params.h"

// Watches the record stream of a display tap. Called on the pipeline's
// thread from within the tap's Process; records and texts belong to the
// pipeline and are valid only during the call.
class CFilterDisplayListener {
 public:
  virtual ~CFilterDisplayListener() = default;
  // The text of a statistics record ('M' 5).
  virtual void OnStatistics(const char* text) = 0;
  // A whole 'L' definition or 'd' record. For 'd', nonzero drops the record.
  virtual int OnDisplayRecord(const uint8_t* record) = 0;
};

class CFilterDisplayParams : public AParams {
 public:
  CFilterDisplayParams() : AParams(eParamsDisplay) {}
  void SetListener(CFilterDisplayListener* listener) { m_pListener = listener; }
  CFilterDisplayListener* GetListener() const { return m_pListener; }

 private:
  CFilterDisplayListener* m_pListener = nullptr;  // not owned
};

// Passes the stream on and shows it, as it goes by, to a listener: spike
// channel definitions ('L') and whole data records, and the statistics texts.
// Definitions ('T' too), 'h' and 'M' 3, 4, 5 pass; 'S' and other 'M'
// sub-types are dropped. A data record split across pipe blocks passes unseen.
class CFilterDisplay : public CFilter {
 public:
  // -2 for null, 51 for parameters of another kind (both stored).
  int Init(AParams* params) override;
  int Close() override { return eOK; }
  int ProcessRecord() override;

 private:
  enum class EShow { eNothing, eRecord, eText };

  int ProcessSystemRecord();
  // Shows the current record to the listener (once, however often its write
  // is refused) and writes it on.
  int ShowAndPass(EShow show);

  CFilterDisplayParams m_Params;
  bool m_bShownAndRefused = false;
};
