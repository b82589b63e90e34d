#pragma once

// What a recording's data say about its span: whether they bear out the
// header's times, and, where they do not, the span of the stretches of data
// that hold several records each (CMapRecordWalk::TrustedSpan).

#include <cstdint>
#include <vector>

#include "recording/MapRecords.h"

class AChannel;

// The span of time (seconds) a recording's data may hold; unbounded, every
// time stamp is trusted.
struct STrustedSpan {
  bool bounded = false;
  double start = -1.0;
  double end = -1.0;
  bool fromHeader = false;  // the header's times; else the data's (no times when unbounded)
  // Seconds before the start that items holding no samples (erase items)
  // may reach: the length of the data's first block, before which the
  // erase items written with it lie (the second part of a split recording
  // begins with them).
  double lead = 0.0;
};

// An item's first and last sample as times, and the time of one stamp at
// its channel's rate; false for a channel without a rate or an item without
// stamps.
struct SItemTimes {
  double first = 0.0;
  double last = 0.0;
  double tick = 0.0;
  bool continuous = false;  // an item of a continuous channel: its samples make the recording
  double Length() const { return last - first + tick; }
};
bool ReadItemTimes(const AChannel& channel, const SMapWords& item, SItemTimes& times);

// Items of one stretch of the data (its start, or its end) looked at against
// the header's times.
class CSpanSample {
 public:
  // An item; inside: its stamps lie among the header's times.
  void Add(const SItemTimes& item, bool inside);
  // Losses met while reading the stretch (damaged records passed over).
  void AddLosses(uint64_t count) { m_nLosses += count; }
  int Checked() const { return m_nChecked; }
  // Most of the items lie among the header's times (or none was looked at).
  bool Mostly() const { return 2 * m_nInside > m_nChecked || m_nChecked == 0; }
  // Whether the first (last) sample of the items inside lies on the time
  // to the stamp, or, where damage lost items of the stretch, the first
  // (last) item kept begins (ends) no more than its own length after
  // (before) it. The samples of continuous channels decide where there are
  // any. True when no item lies inside.
  bool BearsOutStart(double time) const;
  bool BearsOutEnd(double time) const;
  // The length (seconds) of the item that begins first among those inside
  // (0 without one).
  double FirstItemLength() const;

 private:
  struct SEdge {
    bool any = false;
    SItemTimes first, last;  // the item that begins first, the one that ends last
  };
  const SEdge& Deciding() const { return m_continuous.any ? m_continuous : m_other; }

  int m_nChecked = 0;
  int m_nInside = 0;
  uint64_t m_nLosses = 0;  // items outside and records lost
  SEdge m_continuous, m_other;
};

// The times of a recording's items as groups of neighbours: an item within
// a second of a group joins it. Each group counts the records its items
// come from.
class CItemGroups {
 public:
  void Add(const SItemTimes& item, int64_t record);
  // The span of the groups the data agree on: those of several records
  // (every group, when none has as many).
  STrustedSpan Span() const;

 private:
  struct SGroup {
    double first, last;
    uint64_t records;
    int64_t lastRecord;  // the record of the group's latest item
  };
  void JoinClosest();

  std::vector<SGroup> m_groups;  // by time, apart by more than the neighbours' gap
};
