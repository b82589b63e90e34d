/*
 * Constructs a digital input channel and copies its parsed definition record into the channel's
 * fields.
 */
#include "recording/ChanDigital.h"

CChanDigital::CChanDigital(int16_t number, CBoard* board) : AChannel(number, board) {
  m_nAnalog = 0;
  m_nInput = 1;
}

void CChanDigital::ReadDefinition(const maprec::SMapChannel& r) {
  m_nAnalog = r.analog;
  m_nInput = r.input;
  m_nNumber = static_cast<int16_t>(r.number);
  m_nSpikeColor = r.spikeColor;
  m_fRate = m_fExportRate = r.rateKHz;
  // Without digital fields, trigger and duration keep their values: 0 on a new channel.
  if (r.hasDigitalFields) {
    m_nSaveTrigger = r.saveTrigger;
    m_fDuration = r.duration;
  }
  m_uStatus = r.status;
  m_sName = r.name;
}
