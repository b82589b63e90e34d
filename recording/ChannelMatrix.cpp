// The channel kinds' cells of the binary matrix: each sample at its sample
// index. A result of 0 means the matrix asked to stop.

#include "recording/BoardBlockItems.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/WindowDisc.h"

namespace {

SMapWords ItemWords(const SMapWords& item, int itemLength) {
  return item.Sub(0, itemLength > 0 ? static_cast<uint32_t>(itemLength) : 0u);
}

// Every step-th sample from 'first', at index t, t + 1, ...
int WriteRun(IMatrixSink& matrix, int channel, const SMapWords& samples, uint32_t first, uint32_t step, uint32_t t) {
  for (uint32_t i = first; i < samples.count; i += step, ++t)
    if (matrix.WriteChannelSamples(channel, t, samples.I16(i), 0) == 0) return 0;
  return 1;
}

}  // namespace

int AChannelSpike::WriteSpikeMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) {
  if (!m_bSelected) return 1;
  const SMapWords block = ItemWords(item, itemLength);
  if (block.count < 2) return 1;
  const uint32_t t = maprec::AnalogItemTimeStamp(block);
  if (SRecordingContext* context = Context()) context->lastTimeStamp = t;
  const SMapWords samples = maprec::AnalogItemSamples(block);
  uint32_t index = t - static_cast<uint32_t>(GetPreTriggerCount());
  for (uint32_t i = 0; i < samples.count; ++i, ++index)
    if (matrix.WriteChannelSamples(m_nNumber, index, samples.I16(i), index == t ? 1 : 0) == 0) return 0;
  return 1;
}

int CContinAnalog::WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) {
  if (!m_bSelected) return 1;
  if (!(AppVersion() > 10 || MapFormat() > 3)) return 1;  // old files have no time stamps to place by
  const SMapWords block = ItemWords(item, itemLength);
  if (block.count < 2) return 1;
  const uint32_t t = maprec::AnalogItemTimeStamp(block);
  if (SRecordingContext* context = Context()) context->lastTimeStamp = t;
  const SMapWords samples = maprec::AnalogItemSamples(block);
  if (m_nInterleave == 0) return WriteRun(matrix, m_nNumber, samples, 0, 1, t);
  if (WriteRun(matrix, m_nNumber, samples, 0, 2, t) == 0) return 0;
  const AChannel* partner = FindPartner();
  if (!partner || !partner->m_bSelected) return 1;
  return WriteRun(matrix, partner->m_nNumber, samples, 1, 2, t);
}

int CChannelLevel::WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) {
  return WriteSpikeMatrixSamples(matrix, item, itemLength);
}

int CChanAnalExtTrigger::WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) {
  return WriteSpikeMatrixSamples(matrix, item, itemLength);
}

int CWindowDisc::WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) {
  return WriteSpikeMatrixSamples(matrix, item, itemLength);
}

int CChanDigital::WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) {
  if (!m_bSelected) return 1;
  const SMapWords block = ItemWords(item, itemLength);
  if (block.count < 3) return 1;
  const maprec::SDigitalItem digital = maprec::ReadDigitalItem(block);
  return matrix.WriteChannelSamples(m_nNumber, digital.timeStamp, digital.value, 0);
}
