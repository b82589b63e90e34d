#include "recording/EventSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each stamp of a channel's events in file order, with what follows it in
// the file, the events kept.
TEST(EventSequence, KeepsTheEventsThatGoOnTheChannelsSequence) {
  struct SCase {
    std::string name;
    std::vector<int64_t> stamps;
    std::vector<int64_t> kept;
  };
  const std::vector<SCase> cases = {
      {"in order, equal stamps too", {5, 7, 7, 9}, {5, 7, 7, 9}},
      {"one stamped back", {5, 7, 2, 9, 11}, {5, 7, 9, 11}},
      // Nothing follows to tell which of the two is damaged: the sequence goes on.
      {"the last stamped back", {5, 7, 9, 2}, {5, 7, 9, 2}},
      // The events after a far-ahead one go on below it: none is lost to it.
      {"one stamped ahead", {5, 900, 7, 9, 11}, {5, 900, 7, 9, 11}},
  };
  for (const SCase& c : cases) {
    CEventSequence sequence;
    std::vector<int64_t> kept;
    for (size_t i = 0; i < c.stamps.size(); ++i) {
      auto following = [&] {
        return i + 1 < c.stamps.size() ? std::vector<int64_t>{c.stamps[i + 1]} : std::vector<int64_t>{};
      };
      if (sequence.Keeps(c.stamps[i], following)) kept.push_back(c.stamps[i]);
    }
    EXPECT_EQ(kept, c.kept) << c.name;
  }
}
