#include "recording/SampleClaims.h"

#include <algorithm>

bool CSampleClaims::Claim(int64_t first, int64_t last) {
  // Blocks come in order: the next one follows the last run, or starts a new one after it.
  if (m_runs.empty() || first > m_runs.back().second + 1) {
    m_runs.emplace_back(first, last);
    return true;
  }
  if (first == m_runs.back().second + 1) {
    m_runs.back().second = last;
    return true;
  }
  // An earlier place: the first run that ends at or after the block's start.
  auto at = std::lower_bound(m_runs.begin(), m_runs.end(), first,
                             [](const std::pair<int64_t, int64_t>& run, int64_t value) { return run.second < value; });
  if (at != m_runs.end() && at->first <= last) return false;
  // Joins the run before it and the run after it when it touches them.
  const bool joinsBefore = at != m_runs.begin() && std::prev(at)->second + 1 == first;
  const bool joinsAfter = at != m_runs.end() && at->first == last + 1;
  if (joinsBefore && joinsAfter) {
    std::prev(at)->second = at->second;
    m_runs.erase(at);
  } else if (joinsBefore) {
    std::prev(at)->second = last;
  } else if (joinsAfter) {
    at->first = first;
  } else {
    m_runs.insert(at, {first, last});
  }
  return true;
}
