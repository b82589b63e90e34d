#include "recording/EventSequence.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

// Each stamp of a channel's events in file order, with what follows it in
// the file, the events kept.
TEST(EventSequence, KeepsTheEventsThatGoOnTheChannelsSequence) {
  struct SCase {
    std::string name;
    std::vector<int64_t> stamps;
    std::vector<int64_t> kept;
    std::vector<size_t> ahead = {};  // the events that lie beyond the data read around them
  };
  const std::vector<SCase> cases = {
      {"in order, equal stamps too", {5, 7, 7, 9}, {5, 7, 7, 9}},
      {"one stamped back", {5, 7, 2, 9, 11}, {5, 7, 9, 11}},
      // Nothing follows to tell which of the two is damaged: the sequence goes on.
      {"the last stamped back", {5, 7, 9, 2}, {5, 7, 9, 2}},
      // Ahead of the stamps but not of the data around it: a pause of the
      // data's other channels can hold nothing but events.
      {"one beyond its neighbours, the data around it as far", {5, 900, 7, 9, 11}, {5, 900, 7, 9, 11}},
      {"one stamped ahead of the data around it", {5, 900, 7, 9, 11}, {5, 7, 9, 11}, {1}},
      {"the first stamped ahead of the data around it", {900, 7, 9}, {7, 9}, {0}},
      // The next event goes on above it: a stretch of events alone.
      {"ahead of the data, the next going on above it", {5, 900, 950}, {5, 900, 950}, {1}},
      // The next event stays below the one kept last too: no telling which is damaged.
      {"ahead of the data, the next below the one kept before it", {5, 900, 3, 990}, {5, 900, 990}, {1}},
      {"the last ahead of the data", {5, 7, 900}, {5, 7, 900}, {2}},
  };
  for (const SCase& c : cases) {
    CEventSequence sequence;
    std::vector<int64_t> kept;
    for (size_t i = 0; i < c.stamps.size(); ++i) {
      auto following = [&] {
        return i + 1 < c.stamps.size() ? std::vector<int64_t>{c.stamps[i + 1]} : std::vector<int64_t>{};
      };
      const bool ahead = std::find(c.ahead.begin(), c.ahead.end(), i) != c.ahead.end();
      if (sequence.Keeps(c.stamps[i], ahead, following)) kept.push_back(c.stamps[i]);
    }
    EXPECT_EQ(kept, c.kept) << c.name;
  }
}
