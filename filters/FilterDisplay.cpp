/*
 * Routes each record by type, shows some of them to the listener, and passes them on. Definitions
 * ('L') and whole data records are shown as records, statistics texts are shown as text, and the
 * listed definition types pass unseen. Start and stop records pass, and a stop that was written is
 * followed by a flush. Every other type, and every other 'M' sub-type, is dropped.
 */
#include "filters/FilterDisplay.h"

#include <string>

#include "filters/PipeRecords.h"

int CFilterDisplay::Init(AParams* params) {
  ClearError();
  if (params == nullptr) return Fail(eNullPointer);
  if (params->GetType() != eParamsDisplay) return Fail(eInvalidType);
  // Only the listener pointer is taken; the params object is not copied.
  m_Params.SetListener(static_cast<CFilterDisplayParams*>(params)->GetListener());
  return eOK;
}

int CFilterDisplay::ProcessRecord() {
  const uint8_t* record = GetCurrentRecord();
  switch (piperec::GetType(record)) {
    case 'L':
      return ShowAndPass(EShow::eRecord);
    case 'd':
      // A fragment passes without being shown.
      return ShowAndPass(m_bFragment ? EShow::eNothing : EShow::eRecord);
    case 'M':
      return ProcessSystemRecord();
    case 'C':
    case 'D':
    case 'E':
    case 'P':
    case 'T':
    case 'W':
    case 'h':
      return PassCurrentRecord();
    default:
      return eOK;  // dropped
  }
}

int CFilterDisplay::ShowAndPass(EShow show) {
  CFilterDisplayListener* listener = m_Params.GetListener();
  // A record whose write was refused comes again: it has been shown already.
  if (listener != nullptr && !m_bShownAndRefused) {
    const uint8_t* record = GetCurrentRecord();
    if (show == EShow::eText) {
      listener->OnStatistics(piperec::ReadDisplayText(record).c_str());
    } else if (show == EShow::eRecord) {
      // A data record the listener keeps is consumed here: returning its
      // answer would have the record offered again, and shown again.
      if (listener->OnDisplayRecord(record) != 0 && piperec::GetType(record) == 'd') return eOK;
    }
  }
  const int rc = PassCurrentRecord();
  // The flag is set only when a shown record was refused. The retry of that record then skips the
  // listener, and the next successful write clears the flag.
  m_bShownAndRefused = rc != eOK && show != EShow::eNothing;
  return rc;
}

int CFilterDisplay::ProcessSystemRecord() {
  // Records too short to carry a sub-type are dropped.
  if (GetCurrentRecordSize() < 6) return eOK;
  switch (piperec::GetSubType(GetCurrentRecord())) {
    case piperec::kDisplayText:
      return ShowAndPass(EShow::eText);
    case piperec::kStartOfSaving:
      return PassCurrentRecord();
    case piperec::kStopOfSaving: {
      const int rc = PassCurrentRecord();
      // Flushing after the stop record delivers the recording's last block at once.
      if (rc == eOK) FlushOutput();
      return rc;
    }
    default:
      return eOK;  // dropped
  }
}
