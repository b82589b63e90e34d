// Copies of channel definitions: the fields a kind's definition record
// carries. Group links are not copied: they belong to the source's model
// and are made again by the board set's copy of its groups.
#include "recording/Board.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/WindowDisc.h"

// The fields every kind shares; each override calls this first and then copies its own kind's
// fields, so the copy runs from the root down.
void AChannel::CopyFrom(const AChannel& other) {
  m_nAnalog = other.m_nAnalog;
  m_nInput = other.m_nInput;
  m_nNumber = other.m_nNumber;
  m_sName = other.m_sName;
  m_nSpikeColor = other.m_nSpikeColor;
}

void AChanAnalog::CopyFrom(const AChannel& other) {
  AChannel::CopyFrom(other);
  // A source of another kind stops the copy here: only the fields copied so far change, and the
  // rest keep this channel's values.
  const auto* source = dynamic_cast<const AChanAnalog*>(&other);
  if (!source) return;
  m_nMode = source->m_nMode;
  m_fAmplitude = source->m_fAmplitude;
  m_fRate = source->m_fRate;
  m_fExportRate = source->m_fExportRate;
  m_uItemLength = source->m_uItemLength;
  m_uPairing = source->m_uPairing;
  m_nAutoScale = source->m_nAutoScale;
}

void AChannelSpike::CopyFrom(const AChannel& other) {
  AChanAnalog::CopyFrom(other);
  const auto* source = dynamic_cast<const AChannelSpike*>(&other);
  if (!source) return;
  m_fPreWindow = source->m_fPreWindow;
  m_fPostWindow = source->m_fPostWindow;
  // The board sample counts come from this channel's board rate, not from the source: a 0.5 ms pre
  // window on a 40 kHz board gives 20.
  ComputeBoardSamples();
}

void CContinAnalog::CopyFrom(const AChannel& other) {
  AChanAnalog::CopyFrom(other);
  const auto* source = dynamic_cast<const CContinAnalog*>(&other);
  if (!source) return;
  m_fGain = source->m_fGain;
  m_fSegmentMs = source->m_fSegmentMs;
  m_nOldBlockCount = source->m_nOldBlockCount;
  m_nOldBlockSamples = source->m_nOldBlockSamples;
  // A pair stays a pair: the partner is the channel of the same index on
  // this channel's board.
  m_nInterleave = source->m_nInterleave;
  // m_nNumber already holds the source's number, set by the base copy. The partner keeps its last
  // four digits under that number's ten-thousands: number 20003 with partner 10005 gives 20005.
  // 0xFFFF, meaning no partner, stays as it is.
  m_uPartner = source->m_uPartner == 0xFFFF
                   ? 0xFFFF
                   : static_cast<uint16_t>((m_nNumber / 10000) * 10000 + source->m_uPartner % 10000);
}

void CChannelLevel::CopyFrom(const AChannel& other) {
  AChannelSpike::CopyFrom(other);
  const auto* source = dynamic_cast<const CChannelLevel*>(&other);
  if (!source) return;
  m_fGain = source->m_fGain;
  m_nLevel = source->m_nLevel;
  m_nLevelMode = source->m_nLevelMode;
  m_bRms = source->m_bRms;
}

void CChanAnalExtTrigger::CopyFrom(const AChannel& other) {
  AChannelSpike::CopyFrom(other);
  const auto* source = dynamic_cast<const CChanAnalExtTrigger*>(&other);
  if (!source) return;
  // The trigger object is not shared: the trigger with the source trigger's id is looked up on
  // this channel's board, and the pointer is null when the source has none or this channel has no
  // board.
  m_pTrigger = source->m_pTrigger && m_pBoard ? m_pBoard->FindTriggerById(source->m_pTrigger->m_nId) : nullptr;
}

void CWindowDisc::CopyFrom(const AChannel& other) {
  AChannelSpike::CopyFrom(other);
  const auto* source = dynamic_cast<const CWindowDisc*>(&other);
  if (!source) return;
  m_nLevel = source->m_nLevel;
  m_nLevelMode = source->m_nLevelMode;
  m_bRms = source->m_bRms;
  m_nX0 = source->m_nX0;
  m_nY1 = source->m_nY1;
  m_nY2 = source->m_nY2;
  m_uWindowFlags = source->m_uWindowFlags;
}

void CChanDigital::CopyFrom(const AChannel& other) {
  AChannel::CopyFrom(other);
  const auto* source = dynamic_cast<const CChanDigital*>(&other);
  if (!source) return;
  m_fRate = source->m_fRate;
  m_fExportRate = source->m_fExportRate;
  m_fDuration = source->m_fDuration;
  m_nSaveTrigger = source->m_nSaveTrigger;
  m_uStatus = source->m_uStatus;
}

std::unique_ptr<AChannel> MakeChannelLike(const AChannel& source, CBoard* board) {
  std::unique_ptr<AChannel> channel;
  const int16_t number = source.m_nNumber;
  // Kinds are tested in this order and the first match wins. The new channel gets the source's
  // number, the given board and the constructor defaults, which the copy then overwrites. Any
  // other kind gives null.
  if (dynamic_cast<const CContinAnalog*>(&source))
    channel = std::make_unique<CContinAnalog>(number, board);
  else if (dynamic_cast<const CChannelLevel*>(&source))
    channel = std::make_unique<CChannelLevel>(number, board);
  else if (dynamic_cast<const CChanAnalExtTrigger*>(&source))
    channel = std::make_unique<CChanAnalExtTrigger>(number, board);
  else if (dynamic_cast<const CWindowDisc*>(&source))
    channel = std::make_unique<CWindowDisc>(number, board);
  else if (dynamic_cast<const CChanDigital*>(&source))
    channel = std::make_unique<CChanDigital>(number, board);
  // The copy runs after construction, so the spike kinds work out their board sample counts from
  // the new board.
  if (channel) channel->CopyFrom(source);
  return channel;
}
