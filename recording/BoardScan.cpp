// The scan pass that follows opening a recording: it selects every channel
// and port whose data occur, finds the channels' first and last times, counts
// erases and port items, and traces gaps and erases.

#include <algorithm>
#include <bit>
#include <span>
#include <string>

#include "platform/FormatText.h"
#include "platform/LeBytes.h"
#include "recording/Board.h"
#include "recording/BoardBlockItems.h"
#include "recording/BoardItemLookup.h"
#include "recording/ContinAnalog.h"
#include "recording/SetBoards.h"
#include "recording/TimeRange.h"
#include "recording/TraceFile.h"

namespace {

long AsLong(int64_t v) { return static_cast<long>(static_cast<int32_t>(v)); }

// Sample index to seconds; 0 for a channel without a rate.
double Seconds(double samples, float rateKHz) {
  return rateKHz > 0.0f ? samples / (static_cast<double>(rateKHz) * 1000.0) : 0.0;
}

// The recording's path, by reference (a conditional with a temporary string
// would copy it for every item).
const std::string& PathOf(const CSetBoards* boards) {
  static const std::string kNoPath;
  return boards ? boards->GetPath() : kNoPath;
}

SScanTableEntry* FindEntry(std::span<SScanTableEntry> table, int16_t number) {
  for (SScanTableEntry& entry : table)
    if (entry.number == static_cast<uint16_t>(number)) return &entry;
  return nullptr;
}

// The first entry with the channel's number, looked up again only when the
// table or the number changed since the channel's last item.
SScanTableEntry* ScanEntryOf(AChannel& channel, std::span<SScanTableEntry> table) {
  AChannel::SScanEntryIndex& known = channel.m_scanEntry;
  if (known.table == table.data() && known.size == table.size() && known.number == channel.m_nNumber) {
    if (known.index < 0) return nullptr;
    SScanTableEntry* entry = table.data() + known.index;
    if (entry->number == static_cast<uint16_t>(channel.m_nNumber)) return entry;
  }
  SScanTableEntry* entry = FindEntry(table, channel.m_nNumber);
  known = {table.data(), table.size(), channel.m_nNumber, entry ? entry - table.data() : -1};
  return entry;
}

// An item's first time, worked out only when it could lower a time: not when
// its stamp is at or above the channel's lowest known one at the same rate
// (stamp to seconds never decreases) and the time is already at or below
// that one's.
class CItemFirstTime {
 public:
  CItemFirstTime(AChannel& channel, uint32_t first) : m_channel(channel), m_first(first) {
    const AChannel::SScanLowestStamp& lowest = channel.m_scanLowest;
    if (first >= lowest.stamp && std::bit_cast<uint32_t>(channel.m_fRate) == lowest.rateBits) m_bound = lowest.time;
  }
  // Whether the item's first time is below this one, or this one is below 0.
  bool Lowers(double time) {
    if (time < 0.0) return true;
    if (time <= m_bound) return false;
    return Value() < time;
  }
  double Value() {
    if (!m_bKnown) {
      m_value = Seconds(m_first, m_channel.m_fRate);
      m_bKnown = true;
      AChannel::SScanLowestStamp& lowest = m_channel.m_scanLowest;
      const uint32_t rateBits = std::bit_cast<uint32_t>(m_channel.m_fRate);
      if (m_first < lowest.stamp || rateBits != lowest.rateBits) lowest = {m_first, rateBits, m_value};
    }
    return m_value;
  }

 private:
  AChannel& m_channel;
  uint32_t m_first;
  double m_bound = -1.0;  // no time at or above 0 is at or below it
  double m_value = 0.0;
  bool m_bKnown = false;
};

// Tells the hook of a channel item the readers keep (a time range in place),
// before the item moves an old channel's running index on.
void HearKeptItem(maprec::SChannelItemHook* hook, const AChannel& channel, int16_t code, const SMapWords& item) {
  if (!hook) return;
  if (hook->timeRange)
    hook->timeRange->AddItem(channel, static_cast<int32_t>(item.count), item.bytes, hook->masterKHz);
  else
    hook->OnChannelItem(channel, code, item);
}

// The common item, scanned in place: an item of a continuous channel without
// a partner, on a full scan of a board set, after the channel's first item in
// the table, that neither leaves a gap after the previous item nor can lower
// a first time (see CItemFirstTime), and not the first after a resumption.
// It does what ScanChannelItem does with such an item; any other item returns
// false having changed nothing. (A continuous channel has no pre-trigger
// samples.) boards: the board set when it scans fully, else null.
bool ScanPlainItem(AChannel& channel, int16_t code, const SMapWords& item, std::span<SScanTableEntry> table,
                   CSetBoards* boards, maprec::SChannelItemHook* hook) {
  if (!boards || item.count < 2 || !channel.IsAnalog() || channel.m_bResumed) return false;
  if (channel.IsOutsideTrustedSpan(item)) return false;
  const CContinAnalog* continuous = channel.AsContinuous();
  if (!continuous || continuous->m_nInterleave != 0 || !continuous->HasTimeStampedItems()) return false;
  const uint32_t first = le::GetU32(item.bytes, 2 * size_t(item.count - 2));
  // A gap after the previous item is traced by the full path.
  if (first - channel.m_uPrevItemFirst > channel.m_uPrevItemSamples) return false;
  const AChannel::SScanLowestStamp& lowest = channel.m_scanLowest;
  if (first < lowest.stamp || std::bit_cast<uint32_t>(channel.m_fRate) != lowest.rateBits) return false;
  if (!(channel.m_dFirstTime >= 0.0 && channel.m_dFirstTime <= lowest.time)) return false;
  if (!(boards->m_dRecordingStart >= 0.0 && boards->m_dRecordingStart <= lowest.time)) return false;
  const SScanTableEntry* entry = ScanEntryOf(channel, table);
  if (!entry || entry->firstTimeStamp == -1) return false;
  if (!channel.KeepsItem(item)) return true;  // read over samples already read: left out
  HearKeptItem(hook, channel, code, item);

  const double lastTime = Seconds(static_cast<double>(int64_t(first) + item.count - 3), channel.m_fRate);
  channel.m_bSelected = true;
  channel.m_dLatestTime = lastTime;
  if (lastTime > channel.m_dLastTime) channel.m_dLastTime = lastTime;
  if (lastTime > boards->m_dRecordingEnd) boards->m_dRecordingEnd = lastTime;
  channel.m_uPrevItemFirst = first;
  channel.m_uPrevItemSamples = item.count - 2;
  return true;
}

}  // namespace

void CBoard::ScanDataBlock(const SMapWords& items, CScanTable& table, maprec::SChannelItemHook* hook) {
  // Neither changes while the block is walked.
  CSetBoards* const fullScanBoards = m_pOwner && m_pOwner->m_bFullScan ? m_pOwner : nullptr;
  const std::span<SScanTableEntry> entries(table);
  CBoardWalkLookup lookup(*this);
  maprec::CBoardItemWalker walker(items, m_nMapFormat, lookup);
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    switch (item.kind) {
      case maprec::EBoardItemKind::eErase:
        ScanErase(item.words);
        break;
      case maprec::EBoardItemKind::ePort:
        ScanItem(item.code, item.words, true, table, hook);
        break;
      case maprec::EBoardItemKind::eChannel: {
        AChannel* channel = lookup.ChannelOf(item.code);
        if (!channel) break;
        if (!ScanPlainItem(*channel, item.code, item.words, entries, fullScanBoards, hook))
          ScanChannelOrSkip(channel, item.code, item.words, table, hook);
        break;
      }
      default:
        break;
    }
  }
  if (walker.Overran())
    TraceWrite("error dap data: item runs past the end of its block", static_cast<float>(m_nBoardNumber),
               static_cast<float>(items.count));
}

void CBoard::ScanChannelBlock(int16_t id, const SMapWords& words, CScanTable& table) {
  if (id == -333) {
    if (words.count >= 5)
      ScanErase(words);
    else
      TraceWrite("error dap data: item too short", 0.0f, static_cast<float>(words.count), static_cast<float>(id));
    return;
  }
  if (id < 0) return;
  ScanItem(id, words, IsPortId(id), table);
}

void CBoard::ScanItem(int16_t code, const SMapWords& item, bool port, CScanTable& table,
                      maprec::SChannelItemHook* hook) {
  if (port) {
    if (item.count >= 3)
      ScanPortItem(code, item, hook);
    else
      TraceWrite("error dap data: item too short", 0.0f, static_cast<float>(item.count), static_cast<float>(code));
    return;
  }
  ScanChannelOrSkip(FindChannel(code), code, item, table);
}

void CBoard::ScanChannelOrSkip(AChannel* channel, int16_t code, const SMapWords& item, CScanTable& table,
                               maprec::SChannelItemHook* hook) {
  if (!channel) return;
  if (item.count < (channel->IsAnalog() ? 2u : 3u)) {
    TraceWrite("error dap data: item too short", 0.0f, static_cast<float>(item.count), static_cast<float>(code));
    return;
  }
  ScanChannelItem(*channel, code, item, table, hook);
}

void CBoard::ScanPortItem(int16_t code, const SMapWords& item, maprec::SChannelItemHook* hook) {
  CPort* port = nullptr;
  if (m_nMapFormat < 4 && maprec::IsPortCodeByDigits(code))
    port = GetPort(code % 1000);
  else
    port = m_pOwner ? m_pOwner->FindPort(code) : FindPort(code);
  if (!port || !port->KeepsItem(item)) return;
  if (hook) hook->OnPortItem(*port, item);
  port->m_bSelected = true;
  ++port->m_nItemCount;
}

void CBoard::ScanErase(const SMapWords& item) {
  if (!KeepsErase(item)) return;
  const maprec::SEraseItem erase = maprec::ReadEraseItem(item);
  const int64_t first = erase.first;
  const int64_t last = erase.last;
  const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(erase.last) - erase.first + 1u);
  const std::string& path = PathOf(m_pOwner);
  bool counted = true;
  if (erase.target >= 1) {
    if (AChannel* channel = FindChannel(erase.target)) {
      auto* continuous = dynamic_cast<CContinAnalog*>(channel);
      if (continuous && continuous->HasTimeStampedItems()) {
        counted = false;  // its gaps are found from the block times
      } else if (continuous) {
        // Old files place the channel's next blocks after the erased samples.
        if (Context().appVersion < 10 && m_nMapFormat <= 3)
          continuous->AddErase(static_cast<int32_t>(erase.first), erase.last);
      } else {
        TraceWrite(path + ":" +
                   FormatText("%d,%s - erased samples: %ld - %ld (%d)(%.3fsec)", channel->m_nNumber,
                          channel->m_sName.c_str(), AsLong(first), AsLong(last), count,
                          Seconds(count, channel->m_fRate)));
      }
    }
  } else if (m_nMapFormat < 4) {
    const int port = -erase.target;
    std::string names;
    const AChannel* firstOnPort = nullptr;
    for (const auto& channel : m_aChannels) {
      if (channel->IsAnalog() || (channel->m_nNumber % 1000 - 1) / 16 != port) continue;
      if (!firstOnPort) firstOnPort = channel.get();
      names += channel->m_sName + ",";
    }
    if (firstOnPort)
      TraceWrite(names + FormatText(" erased from %d to %d: %ld(%.3fsec)", static_cast<int32_t>(first),
                                static_cast<int32_t>(last), static_cast<long>(count),
                                Seconds(count, firstOnPort->m_fRate)));
  }
  if (counted && m_pOwner) ++m_pOwner->m_nEraseCount;
}

void CBoard::ScanChannelItem(AChannel& channel, int16_t code, const SMapWords& item, CScanTable& table,
                             maprec::SChannelItemHook* hook) {
  CSetBoards* boards = m_pOwner;
  // A damaged stamp neither selects the channel nor widens a time.
  if (!channel.KeepsItem(item)) return;
  HearKeptItem(hook, channel, code, item);
  const int itemLength = static_cast<int>(item.count);
  CContinAnalog* continuous = channel.AsContinuous();
  AChannel* partner = continuous ? continuous->FindPartner() : nullptr;

  uint32_t first;
  int64_t last;
  const bool runningIndex = continuous && !continuous->HasTimeStampedItems();
  if (runningIndex) {
    // Old files: no time stamps; the blocks follow each other by the running index.
    const CContinAnalog::SOldBlockPieces pieces = continuous->TakeOldBlockPieces(item.count);
    first = pieces.FirstIndex();
    last = pieces.EndIndex() - 1;
  } else if (channel.IsAnalog()) {
    // A spike stamped within its pre-trigger samples of the clock's start
    // begins before sample 0: its times start at 0, where it is cut.
    const int64_t firstSample = channel.ItemFirstSample(item);
    first = static_cast<uint32_t>(std::max<int64_t>(firstSample, 0));
    if (continuous && continuous->m_nInterleave == 1)
      last = firstSample + (itemLength - 2) / 2 - 1;
    else
      last = firstSample + itemLength - 3;
    last = std::max<int64_t>(last, first);
  } else {
    first = item.U32(0);
    last = first;
  }
  const double lastTime = Seconds(static_cast<double>(last), channel.m_fRate);
  const bool fullScan = boards ? boards->m_bFullScan : true;
  CItemFirstTime firstTime(channel, first);

  for (AChannel* target : {&channel, partner}) {
    if (!target) continue;
    target->m_bSelected = true;
    target->m_dLatestTime = lastTime;
    if (firstTime.Lowers(target->m_dFirstTime)) target->m_dFirstTime = firstTime.Value();
    if (fullScan && lastTime > target->m_dLastTime) target->m_dLastTime = lastTime;
  }
  if (fullScan && boards) {
    if (firstTime.Lowers(boards->m_dRecordingStart)) boards->m_dRecordingStart = firstTime.Value();
    if (lastTime > boards->m_dRecordingEnd) boards->m_dRecordingEnd = lastTime;
  }
  if (channel.m_bResumed) {
    TraceWrite(PathOf(boards) + FormatText(" continue after channel %s time %.3fsec", channel.m_sName.c_str(),
                             lastTime - channel.m_dFirstTime));
    channel.m_bResumed = false;
  }

  SScanTableEntry* entry = ScanEntryOf(channel, table);
  const bool firstMet = entry && entry->firstTimeStamp == -1;
  // The entry keeps the channel's lowest first sample, not the first met: a
  // block stamped earlier further on in the file is still inside the data
  // (the matrix starts its rows there).
  auto keepLowest = [first](SScanTableEntry* e) {
    if (e && (e->firstTimeStamp == -1 || first < static_cast<uint32_t>(e->firstTimeStamp)))
      e->firstTimeStamp = static_cast<int32_t>(first);
  };
  keepLowest(entry);
  if (entry && partner) keepLowest(FindEntry(table, partner->m_nNumber));
  // A gap: the item does not begin where the previous one ended (a last
  // item of fewer samples than the others leaves none).
  if (!firstMet && entry && continuous && !runningIndex) {
    const uint32_t step = first - channel.m_uPrevItemFirst;
    if (itemLength >= 2 && step > channel.m_uPrevItemSamples) {
      const uint32_t gapFirst = channel.m_uPrevItemFirst + channel.m_uPrevItemSamples;
      const uint32_t gapLast = first - 1;
      const int32_t missing = static_cast<int32_t>(gapLast - gapFirst + 1);
      TraceWrite(PathOf(boards) + FormatText(":%d,%s - erased samples: %ld - %ld (%d)(%.3fsec)", channel.m_nNumber,
                               channel.m_sName.c_str(), AsLong(gapFirst), AsLong(gapLast), missing,
                               Seconds(missing, channel.m_fRate)));
      if (boards) ++boards->m_nEraseCount;
    }
  }
  const uint32_t samples = static_cast<uint32_t>(std::max(itemLength - 2, 0));
  channel.m_uPrevItemFirst = first;
  channel.m_uPrevItemSamples = samples;
  if (partner) {
    partner->m_uPrevItemFirst = first;
    partner->m_uPrevItemSamples = samples;
  }
}

// ---- the board set ---------------------------------------------------------

CScanTable CSetBoards::MakeScanTable() const {
  CScanTable table;
  for (const auto& board : m_aBoards)
    for (const auto& channel : board->m_aChannels) table.push_back({static_cast<uint16_t>(channel->m_nNumber), -1});
  return table;
}

namespace {

int ScanCanStop(const CSetBoards& boards, const CScanTable& table) {
  if (boards.m_bFullScan) return 0;
  for (const SScanTableEntry& entry : table)
    if (entry.firstTimeStamp == -1) return 0;
  return 1;
}

}  // namespace

int CSetBoards::ScanDataBlock(int16_t boardNumber, const SMapWords& items, CScanTable& table,
                              maprec::SChannelItemHook* hook) {
  CBoard* board = GetBoard(boardNumber - 1);
  if (!board) return 0;
  board->ScanDataBlock(items, table, hook);
  return ScanCanStop(*this, table);
}

int CSetBoards::ScanChannelBlock(int16_t id, const SMapWords& words, CScanTable& table) {
  CBoard* board = BoardOfChannelBlock(id);
  if (!board) return 0;
  board->ScanChannelBlock(id, words, table);
  return ScanCanStop(*this, table);
}
