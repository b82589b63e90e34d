/*
 * Checks a channel's definition in a fixed order and returns the first problem as a message naming
 * the channel and its board, or an empty string when nothing is wrong. The rate checks come first
 * and apply to every channel, and digital channels stop there. Analog channels then have their
 * spike windows checked, then their item length, then the pairing word of continuous channels.
 */
#include "recording/DefinitionChecks.h"

#include <cmath>

#include "platform/FormatText.h"
#include "recording/Board.h"
#include "recording/ContinAnalog.h"

namespace {

// Rejects NaN, infinities, negative rates and rates above kMaxRateKHz. Zero passes only when
// zeroAllowed is true, so 0 kHz is usable for a digital line but not for an analog channel.
bool UsableRate(float rateKHz, bool zeroAllowed) {
  if (!std::isfinite(rateKHz) || rateKHz < 0.0f || rateKHz > maprec::kMaxRateKHz) return false;
  return zeroAllowed || rateKHz > 0.0f;
}

// Zero is left to UsableRate, so only rates strictly between 0 and kMinRateKHz count as too slow:
// 0.0005 kHz is too slow, but 0 is not.
bool TooSlow(float rateKHz) { return rateKHz > 0.0f && rateKHz < maprec::kMinRateKHz; }

// A window whose samples at the rate fit the 16-bit counts of an item.
bool UsableWindow(float ms, float rateKHz) {
  // For example, a 2 ms window at 40 kHz needs 80 sample words, far below kMaxItemWords (32763). A
  // NaN or negative window fails.
  return std::isfinite(ms) && ms >= 0.0f && ms * rateKHz <= static_cast<float>(maprec::kMaxItemWords);
}

// The cast to uint16_t makes the channel number print as an unsigned value.
std::string Why(const AChannel& channel, const CBoard& board, const std::string& what) {
  return "channel " + std::to_string(static_cast<uint16_t>(channel.m_nNumber)) + " of board " +
         std::to_string(board.m_nBoardNumber) + " " + what;
}

}  // namespace

std::string DescribeUnusableDefinition(const AChannel& channel, const CBoard& board) {
  // Digital lines of old files may carry no rate.
  if (!UsableRate(channel.m_fRate, !channel.IsAnalog())) return Why(channel, board, "has no usable sampling rate");
  if (TooSlow(channel.m_fRate))
    return Why(channel, board,
               FormatText("has a sampling rate of %g kHz; a sampling rate must be at least %g kHz",
                          static_cast<double>(channel.m_fRate), static_cast<double>(maprec::kMinRateKHz)));
  if (!channel.IsAnalog()) return {};
  // Both windows are measured against the spike channel's own rate.
  if (const auto* spike = dynamic_cast<const AChannelSpike*>(&channel)) {
    if (!UsableWindow(spike->m_fPreWindow, spike->m_fRate) || !UsableWindow(spike->m_fPostWindow, spike->m_fRate))
      return Why(channel, board, "has no usable spike window");
  }
  const int itemLength = channel.GetItemLength();
  // An item needs at least 2 words for its time stamp, so a length of 0 or 1 is rejected before
  // the upper bound is checked.
  if (itemLength < 2)
    return Why(channel, board,
               "has blocks shorter than their time stamp (item length " + std::to_string(itemLength) + ")");
  if (itemLength > maprec::kMaxItemWords)
    return Why(channel, board,
               "has blocks longer than a record can hold (item length " + std::to_string(itemLength) + ")");
  if (const auto* continuous = dynamic_cast<const CContinAnalog*>(&channel)) {
    // Only 0, 1 and 2 decode as pairing words.
    const int interleave = continuous->m_nInterleave;
    // 1 carries the partner's samples too, 2 is the partner.
    if (interleave < 0 || interleave > 2) return Why(channel, board, "has a pairing word that cannot be decoded");
  }
  return {};
}
