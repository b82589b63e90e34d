// The channel kinds' cells of the binary matrix: each sample at its sample
// index. A result of 0 means the matrix asked to stop.

#include <algorithm>

#include "recording/BoardBlockItems.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/WindowDisc.h"

namespace {

// Limits the item to itemLength words. A zero or negative length gives an empty block, which the
// callers' size checks then skip.
SMapWords ItemWords(const SMapWords& item, int itemLength) {
  return item.Sub(0, itemLength > 0 ? static_cast<uint32_t>(itemLength) : 0u);
}

}  // namespace

// Returns 1, meaning go on, for unselected channels and for blocks shorter than two words.
// Otherwise it passes on the sink's result, where 0 stops the matrix.
int AChannelSpike::WriteSpikeMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) {
  if (!m_bSelected) return 1;
  const SMapWords block = ItemWords(item, itemLength);
  if (block.count < 2) return 1;
  const uint32_t t = maprec::AnalogItemTimeStamp(block);
  if (SRecordingContext* context = Context()) context->lastTimeStamp = t;
  const SMapWords samples = maprec::AnalogItemSamples(block);
  // A spike that begins before sample 0 is cut there.
  const int64_t firstSample = ItemFirstSample(block);
  // Example: firstSample -3 with 10 samples gives cut 3, so the run starts at sample index 0 with
  // the block's fourth sample.
  const uint32_t cut = firstSample < 0 ? static_cast<uint32_t>(std::min<int64_t>(-firstSample, samples.count)) : 0;
  return matrix.WriteChannelRun(m_nNumber, static_cast<uint32_t>(firstSample + cut), samples, cut, 1, t);
}

int CContinAnalog::WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) {
  if (!m_bSelected) return 1;
  const SMapWords block = ItemWords(item, itemLength);
  if (!HasTimeStampedItems()) {
    // Old files place their blocks by the running index, as their text does.
    const SOldBlockPieces pieces = TakeOldBlockPieces(block.count);
    for (int i = 0; i < pieces.pieces; ++i) {
      m_pBoard->Context().lastTimeStamp = pieces.index[i];
      const SMapWords samples = block.Sub(0, pieces.first[i] + pieces.count[i]);
      if (matrix.WriteChannelRun(m_nNumber, pieces.index[i], samples, pieces.first[i], 1) == 0) return 0;
    }
    return 1;
  }
  if (block.count < 2) return 1;
  const uint32_t t = maprec::AnalogItemTimeStamp(block);
  m_pBoard->Context().lastTimeStamp = t;
  const SMapWords samples = maprec::AnalogItemSamples(block);
  // Interleaved blocks alternate between two channels. Stride 2 from offset 0 is this channel, and
  // from offset 1 the partner, which is written only when it exists and is selected.
  if (m_nInterleave == 0) return matrix.WriteChannelRun(m_nNumber, t, samples, 0, 1);
  if (matrix.WriteChannelRun(m_nNumber, t, samples, 0, 2) == 0) return 0;
  const AChannel* partner = FindPartner();
  if (!partner || !partner->m_bSelected) return 1;
  return matrix.WriteChannelRun(partner->m_nNumber, t, samples, 1, 2);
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
  // A digital item needs at least three words and gives one value at its time stamp.
  if (block.count < 3) return 1;
  const maprec::SDigitalItem digital = maprec::ReadDigitalItem(block);
  return matrix.WriteChannelSamples(m_nNumber, digital.timeStamp, digital.value, 0);
}
