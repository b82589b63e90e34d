/*
 * Reads a continuous channel's definition and, for old files whose continuous blocks carry no time
 * stamps, works out where each block's samples belong from a running sample index.
 * ComputeOldBlocks derives the block layout from the segment length and the rate. NextBlock tests
 * the next block against the oldest erase interval, and PlanOldBlockPieces turns that into one or
 * two pieces. TakeOldBlockPieces commits the plan by popping a reached erase interval and moving
 * the running index on, while PeekOldBlockPieces computes the same pieces and changes nothing.
 * RestartOldBlocks resets the index and the erase list before a pass.
 */
#include "recording/ContinAnalog.h"

#include <algorithm>
#include <cmath>

#include "recording/Board.h"

CContinAnalog::CContinAnalog(int16_t number, CBoard* board, float segmentMs)
    : AChanAnalog(number, board, 0), m_fSegmentMs(segmentMs) {}

void CContinAnalog::ReadDefinition(const maprec::SMapChannel& r) {
  ReadAnalogFields(r);
  m_uPairing = r.pairing;
  m_nInterleave = r.interleave;
  m_uPartner = r.partner;
  m_fSegmentMs = r.cont;
  ReadGain(r);
}

void CContinAnalog::ComputeOldBlocks() {
  // The counts are 16-bit: a damaged segment length or rate is held to the
  // largest layout they can describe.
  constexpr double kMaxSamples = 800.0 * 32766.0;
  // Segment milliseconds times rate in kHz gives samples, with 0.5 added to round: 100 ms at 20
  // kHz gives 2000.5, so 2000.
  const double product = static_cast<double>(m_fSegmentMs) * static_cast<double>(m_fRate) + 0.5;
  int32_t c = 3;
  if (std::isfinite(product) && product > 3.0) c = product >= kMaxSamples ? int32_t(kMaxSamples) : int32_t(product);
  // Segments of up to 800 samples form one block.
  if (c <= 800) {
    m_nOldBlockSamples = static_cast<int16_t>(c);
    m_nOldBlockCount = 1;
    return;
  }
  // Longer segments are split into at least four blocks: 2000 samples give 2000 / 800 + 1 = 3,
  // raised to 4, with 2000 / 4 + 1 = 501 samples each.
  int32_t count = c / 800 + 1;
  if (count < 4) count = 4;
  m_nOldBlockCount = static_cast<int16_t>(count);
  m_nOldBlockSamples = static_cast<int16_t>(c / count + 1);
}

void CContinAnalog::SetSegmentMs(float ms) {
  m_fSegmentMs = ms;
  ComputeOldBlocks();
}

SNextBlock CContinAnalog::NextBlock() const {
  SNextBlock next{m_uRunningIndex + uint32_t(m_nOldBlockSamples), m_nOldBlockSamples};
  if (m_aEraseList.empty()) return next;
  const CErase erase = m_aEraseList.front();
  // A block that ends before the oldest erase interval starts is not affected by it.
  if (next.nextIndex < static_cast<uint32_t>(erase.m_nFirst)) return next;
  // Only the samples before the erase interval belong at the current index, and the running index
  // jumps past the interval: running index 1000, 501 samples, erase 1200 to 1499 give count 200
  // and next index 1500. When the interval began before the current index the count is zero or
  // negative.
  next.count = static_cast<int>(static_cast<uint32_t>(erase.m_nFirst) - m_uRunningIndex);
  next.nextIndex = static_cast<uint32_t>(erase.m_nLast) + 1;
  next.takesErase = true;
  return next;
}

SNextBlock CContinAnalog::TakeNextBlock() {
  const SNextBlock next = NextBlock();
  // The erase interval is popped only when the block reaches it, so later blocks keep testing
  // against it until then.
  if (next.takesErase) m_aEraseList.pop_front();
  return next;
}

CContinAnalog::SOldBlockPieces CContinAnalog::PlanOldBlockPieces(uint32_t held, const SNextBlock& next,
                                                                 uint32_t& runningAfter) const {
  SOldBlockPieces result;
  // Never more samples than the block holds.
  const int blockSamples = std::min<int>(m_nOldBlockSamples, static_cast<int>(std::min<uint32_t>(held, INT16_MAX)));
  const int count = next.count;
  if (count != 0) {
    result.index[0] = m_uRunningIndex;
    // The first piece is held between 0 and the samples the block holds.
    result.count[0] = static_cast<uint32_t>(std::max(std::min(count, blockSamples), 0));
    result.pieces = 1;
  }
  runningAfter = next.nextIndex;
  // A count below the block size means an erase interval was reached.
  if (count < m_nOldBlockSamples) {
    // An erase interval began inside the block: the rest goes after it. An
    // interval that began before the block leaves the whole block there.
    const int first = std::max(count, 0);
    const int i = result.pieces++;
    result.index[i] = next.nextIndex;
    result.first[i] = static_cast<uint32_t>(first);
    result.count[i] = static_cast<uint32_t>(std::max(blockSamples - first, 0));
    // Continuing the example: the second piece starts at index 1500 with block sample 200 and 301
    // samples, and the running index becomes 1500 + 301 = 1801.
    runningAfter = next.nextIndex + static_cast<uint32_t>(m_nOldBlockSamples - first);
  }
  return result;
}

CContinAnalog::SOldBlockPieces CContinAnalog::PeekOldBlockPieces(uint32_t held) const {
  uint32_t runningAfter = 0;
  return PlanOldBlockPieces(held, NextBlock(), runningAfter);
}

CContinAnalog::SOldBlockPieces CContinAnalog::TakeOldBlockPieces(uint32_t held) {
  uint32_t runningAfter = 0;
  const SOldBlockPieces result = PlanOldBlockPieces(held, TakeNextBlock(), runningAfter);
  // Only the taking call moves the running index; PeekOldBlockPieces throws runningAfter away.
  m_uRunningIndex = runningAfter;
  return result;
}
