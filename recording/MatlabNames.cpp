/*
 * Makes MATLAB variable names from channel names: characters other than ASCII letters and digits
 * become '_', a prefix goes in front, and a name that is too long is cut and ends in '_' plus the
 * number. A channel's name also gets its number when a channel before it, in the order of its
 * set's boards, has the same base name.
 */
#include "recording/MatlabNames.h"

#include <algorithm>

#include "recording/Board.h"
#include "recording/SetBoards.h"

std::string MatlabSafeText(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) c = '_';
  }
  return out;
}

namespace {

std::string WithNumber(std::string base, int number) {
  // The suffix uses the number's magnitude, negated in 64 bits so INT_MIN cannot overflow. The
  // base is cut so that base plus suffix fits 49 characters: with number 7 the base keeps 47
  // characters and ends in "_7".
  const std::string tail = "_" + std::to_string(number < 0 ? -int64_t(number) : int64_t(number));
  base.resize(std::min(base.size(), kMaxMatlabBaseName - tail.size()));
  return base + tail;
}

}  // namespace

std::string MatlabBaseName(const std::string& name, int number, char prefix) {
  std::string base = std::string(1, prefix) + MatlabSafeText(name);
  if (base.size() <= kMaxMatlabBaseName) return base;
  return WithNumber(base, number);
}

std::string MatlabChannelBaseName(const AChannel& channel) {
  const std::string base = MatlabBaseName(channel.m_sName, channel.m_nNumber);
  const CBoard* own = channel.GetBoard();
  if (!own) return base;
  std::vector<const CBoard*> boards;
  if (const CSetBoards* set = own->GetOwner())
    for (const auto& board : set->m_aBoards) boards.push_back(board.get());
  else
    boards.push_back(own);
  for (const CBoard* board : boards) {
    for (const auto& other : board->m_aChannels) {
      if (other.get() == &channel) return base;
      if (MatlabBaseName(other->m_sName, other->m_nNumber) == base) return WithNumber(base, channel.m_nNumber);
    }
  }
  return base;
}
