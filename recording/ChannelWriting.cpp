// Definition records and '5' data records written by the channels: each
// kind writes exactly the fields its ReadDefinition reads.
#include "recording/Board.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/DefinitionWriting.h"
#include "recording/WindowDisc.h"

namespace {

// The record is built for the output's version and written at offset, which is passed on to Write
// by reference.
void WriteChannelRecord(CDefinitionWriting& out, int64_t& offset, const maprec::SMapChannel& record) {
  maprec::RecordBytes bytes = maprec::BuildChannelRecord(record, out.Version());
  out.Write(bytes, offset);
}

// The level words of level and discriminator channels.
void WriteLevelTo(maprec::SMapChannel& r, int16_t level, int levelMode, int rms) {
  // The level is stored as its raw 16-bit pattern, so a negative level keeps its bits.
  r.level1 = static_cast<uint16_t>(level);
  r.level2 = levelMode;
  r.level3 = rms;
}

}  // namespace

int AChannel::WriteDataRecord(CRecordFile& file, const SMapWords& words, uint8_t unit) const {
  // A block with more words than a data record allows writes nothing and returns 0.
  if (words.count > maprec::kMaxDataWords) return 0;
  uint8_t head[maprec::kDataHeadSize];
  // The head holds the record type '5', the unit, the channel number and the word count.
  maprec::PutDataHead(head, '5', unit, m_nNumber, words.count);
  return file.WriteBlock(head, sizeof head, words.bytes, words.count);
}

maprec::SMapChannel AChanAnalog::AnalogDefinition(maprec::EMapChannelKind kind) const {
  maprec::SMapChannel r;
  r.kind = kind;
  r.analog = 1;
  r.input = 1;
  r.number = static_cast<uint16_t>(m_nNumber);
  r.spikeColor = m_nSpikeColor;
  r.name = m_sName;
  r.mode = static_cast<int16_t>(m_nMode);
  r.amplitude = m_fAmplitude;
  r.rateKHz = m_fRate;
  r.itemLength = m_uItemLength;
  r.pairing = m_uPairing;
  r.autoScale = m_nAutoScale;
  return r;
}

void AChanAnalog::WriteGainTo(maprec::SMapChannel& r) const {
  // The gain flag is set only for gains above 0.01: a gain of 0.005 gives 0.5, not above 1, so no
  // flag, though the gain value is still written.
  r.hasGain = m_fGain * 100.0f > 1.0f;
  r.gain = m_fGain;
}

void AChannelSpike::WriteWindowsTo(maprec::SMapChannel& r) const {
  r.preWindowMs = m_fPreWindow;
  r.postWindowMs = m_fPostWindow;
}

void CContinAnalog::WriteDefinition(CDefinitionWriting& out, int64_t& offset) const {
  maprec::SMapChannel r = AnalogDefinition(maprec::EMapChannelKind::eContinuous);
  // The mode word tells the kinds apart: 0 continuous, 1 level, 2 external trigger, 3 and above
  // window discriminator.
  r.mode = 0;
  r.cont = m_fSegmentMs;
  r.interleave = m_nInterleave;
  r.partner = m_uPartner;
  WriteGainTo(r);
  WriteChannelRecord(out, offset, r);
}

void CChannelLevel::WriteDefinition(CDefinitionWriting& out, int64_t& offset) const {
  maprec::SMapChannel r = AnalogDefinition(maprec::EMapChannelKind::eLevel);
  r.mode = 1;
  WriteWindowsTo(r);
  WriteLevelTo(r, m_nLevel, m_nLevelMode, m_bRms);
  WriteGainTo(r);
  WriteChannelRecord(out, offset, r);
}

void CChanAnalExtTrigger::WriteDefinition(CDefinitionWriting& out, int64_t& offset) const {
  maprec::SMapChannel r = AnalogDefinition(maprec::EMapChannelKind::eExternalTrigger);
  r.mode = 2;
  WriteWindowsTo(r);
  // A channel without a trigger writes trigger id 0.
  r.triggerId = m_pTrigger ? static_cast<uint16_t>(m_pTrigger->m_nId) : 0;
  WriteChannelRecord(out, offset, r);
}

void CWindowDisc::WriteDefinition(CDefinitionWriting& out, int64_t& offset) const {
  maprec::SMapChannel r = AnalogDefinition(maprec::EMapChannelKind::eWindowDiscriminator);
  // Modes 0, 1 and 2 would clash with the other kinds, so they are written as 3; other modes are
  // kept.
  r.mode = static_cast<int16_t>(m_nMode == 0 || m_nMode == 1 || m_nMode == 2 ? 3 : m_nMode);
  WriteWindowsTo(r);
  WriteLevelTo(r, m_nLevel, m_nLevelMode, m_bRms);
  r.x0 = m_nX0;
  r.y1 = m_nY1;
  r.y2 = m_nY2;
  r.windowValues = m_uWindowFlags;
  WriteChannelRecord(out, offset, r);
}

void CChanDigital::WriteDefinition(CDefinitionWriting& out, int64_t& offset) const {
  // Digital channels do not use AnalogDefinition, so no amplitude, mode, item length or gain
  // fields are set.
  maprec::SMapChannel r;
  r.kind = maprec::EMapChannelKind::eDigital;
  r.analog = 0;
  r.input = 1;
  r.number = static_cast<uint16_t>(m_nNumber);
  r.spikeColor = m_nSpikeColor;
  r.rateKHz = m_fRate;
  r.saveTrigger = m_nSaveTrigger;
  r.duration = m_fDuration;
  r.status = m_uStatus;
  r.name = m_sName;
  WriteChannelRecord(out, offset, r);
}
