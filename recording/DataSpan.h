#pragma once

// What a recording's data say about its span: whether they bear out the
// header's times, and, where they do not, the span of the stretches of data
// that hold several records each (CMapRecordWalk::TrustedSpan).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "recording/MapRecords.h"

class AChannel;
class CPort;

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
  // Seconds past the end a span taken from the data allows (negative: its
  // margin, DataSpanMargin): less where events lie far ahead of the data
  // and ahead of the blocks written after them (CItemGroups).
  double after = -1.0;
};

// How far a span taken from the data reaches either side of it, for the
// events and blocks of its edges it was not taken from: a second, or a
// hundredth of the recording.
inline double DataSpanMargin(double start, double end) { return end - start > 100.0 ? (end - start) / 100.0 : 1.0; }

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
// The same of a port item.
bool ReadItemTimes(const CPort& port, const SMapWords& item, SItemTimes& times);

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
  // (before) it; the last item may end so before it anyway (a recording
  // stopped within a block writes no part of it). The samples of
  // continuous channels decide where there are any. True when no item
  // lies inside.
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
//
// Events (items of channels that are not continuous, and port items) come
// with the data of their time. One stamped far ahead of every continuous
// block of the recording, in a record that continuous blocks follow in the
// file, while its channel's events before and after it lie among the data,
// has a damaged stamp: the span then ends before it.
class CItemGroups {
 public:
  // An item of a channel (its number), in file order.
  void Add(const SItemTimes& item, int64_t record, int32_t channel);
  // A port item (its code), in file order: it makes no group, and is only judged.
  void AddPortItem(const SItemTimes& item, int64_t record, int32_t port);
  // The span of the groups the data agree on: those of several records
  // (every group, when none has as many), less the events of damaged stamps.
  STrustedSpan Span() const;

 private:
  struct SGroup {
    double first, last;
    uint64_t records;
    int64_t lastRecord;  // the record of the group's latest item
    double dataLast;     // the last sample of its continuous items (-1: none)
    double dataLength;   // the length of the continuous item that ends there
    int64_t dataRecord;  // the last record holding one of its continuous items (-1: none)
    double settledLast;  // the last sample of its items but the events ahead of the data when read
  };
  // An event that lay ahead of the continuous data read before it, with the
  // times of its channel's events before and after it in the file (-1: none).
  struct SAhead {
    double first, last, tick;
    int64_t record;
    int64_t sequence;  // its channel or port (m_sequences)
    double before = -1.0, after = -1.0;
    bool IsPort() const { return sequence >= kPortSequences; }
  };
  // Ports' keys in m_sequences lie above channels'.
  static constexpr int64_t kPortSequences = int64_t(1) << 32;
  void Join(SGroup& into, const SGroup& other);
  void JoinClosest();
  void NoteEvent(const SItemTimes& item, int64_t record, int64_t sequence, SGroup* group);
  void PruneAhead();
  bool FarAhead(double first, double tick, double reach, double length) const;

  std::vector<SGroup> m_groups;  // by time, apart by more than the neighbours' gap
  double m_dDataReach = -1.0;    // how far the continuous items read so far reach
  double m_dDataLength = 0.0;    // the length of the item that reaches there
  double m_dPortsSettled = -1.0; // the last port item not ahead of the data when read
  std::vector<SAhead> m_ahead;   // events ahead of the data when read (some caught up since)
  size_t m_nAheadPruned = 0;     // m_ahead's size when last pruned
  bool m_bAheadOverflow = false; // too many to keep: events are not judged
  // Per event channel or port: its last event's time, and its place in
  // m_ahead when that one is there.
  struct SSequence {
    double last = -1.0;
    size_t ahead = SIZE_MAX;
  };
  std::unordered_map<int64_t, SSequence> m_sequences;
};
