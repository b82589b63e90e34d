/*
 * Walks a map recording. A header pass follows record links from offset 0 to the system record
 * '0', the definitions then build the board set, and NextData hands out the data records one at a
 * time, with items reached through ForEachChannelItem and ForEachBoardItem. Calls go in order:
 * Open, then ReadDefinitions, which settles the trusted time span and makes the look-ahead, then
 * the data walk, which RestartDataWalk puts back at the data's start. The walk's position is
 * shared with the look-ahead through a callback, and losses are counted both in the walk and in
 * the board set's context.
 */
#include "recording/MapRecordWalk.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "recording/BoardItemLookup.h"

namespace {

// Records the header pass follows before it gives up on finding '0'.
constexpr int kHeaderPassLimit = 100000;
// Items of the data's start that decide whether the header's times are sound.
constexpr int kSpanCheckItems = 64;

}  // namespace

EHeaderPass WalkToSystemRecord(CRecordFile& reader, int64_t& systemOffset,
                               const std::function<void(const SRecordView&)>& onRecord) {
  int64_t offset = 0;
  for (int count = 0; count < kHeaderPassLimit; ++count) {
    const SRecordResult result = reader.GetRecordAt(offset);
    // A read that fails on the very first record means the file is not a map file; a later failure
    // means damaged definitions.
    if (!result) return count == 0 ? EHeaderPass::eNotAMapFile : EHeaderPass::eDamaged;
    const char type = result.view.Type();
    // The first record must be a header 'h' or already the system record.
    if (count == 0 && type != 'h' && type != '0') return EHeaderPass::eNotAMapFile;
    if (type == '0') {
      systemOffset = offset;
      return EHeaderPass::eFound;
    }
    const int64_t next = maprec::NextByLink(result.view);
    if (onRecord) {
      // A header whose length word reaches over the record its link leads
      // to ends there (its length decides the file's layouts).
      SRecordView record = result.view;
      // For example, a header at 0 whose length word says 500 while its link leads to 300 is shown
      // with length 300. Only the copy handed to onRecord is cut.
      if (type == 'h' && next > offset && next - offset < int64_t(record.length))
        record.length = uint32_t(next - offset);
      onRecord(record);
    }
    // A link that does not move forward inside the file would loop or leave the file, so the pass
    // stops as damaged.
    if (!maprec::IsForwardStep(offset, next, reader.FileLength())) return EHeaderPass::eDamaged;
    offset = next;
  }
  // Reaching kHeaderPassLimit records without finding '0' is also treated as damage.
  return EHeaderPass::eDamaged;
}

STrustedSpan SettledTrustedSpan(const std::string& path, const FShowUserMessage& show) {
  CMapRecordWalk walk;
  // The span is empty when the file cannot be opened or its definitions cannot be read.
  if (!walk.Open(path, show) || !walk.ReadDefinitions()) return {};
  return walk.TrustedSpan();
}

CMapRecordWalk::CMapRecordWalk() = default;

CMapRecordWalk::~CMapRecordWalk() = default;

bool CMapRecordWalk::Open(const std::string& path, FShowUserMessage show) {
  // Closing first means a failed open leaves no state from an earlier file.
  Close();
  m_show = std::move(show);
  auto reader = std::make_unique<CRecordFile>(path, 100, 0, kWindowWords, m_show);
  if (reader->OpenForRead() != 0) return false;
  m_pReader = std::move(reader);
  m_sPath = path;
  // The file length and whether the file was closed properly come from the reader before it
  // rewinds to the start.
  m_nLength = m_pReader->CheckClosed(m_bClosedProperly);
  m_pReader->Rewind();
  return true;
}

void CMapRecordWalk::Close() {
  m_pReader.reset();
  m_pLookAhead.reset();
  m_boards.reset();
  m_sPath.clear();
  m_sError.clear();
  m_header.clear();
  m_version = {};
  m_nLength = m_nDataStart = m_nPosition = 0;
  m_nDamaged = 0;
  m_nLostRecords = m_nLossAfterRecord = 0;
  m_nLostAfterRecord = 0;
  m_eLoss = EDataLoss::eNone;
  m_bEnded = m_bClosedProperly = false;
}

bool CMapRecordWalk::ReadDefinitions(const MapDefinitionVisitor& visit) {
  m_pLookAhead.reset();
  m_boards.reset();
  m_header.clear();
  m_version = {};
  m_sError.clear();
  // Set before anything can fail, so NextData yields nothing until a full read succeeds;
  // RestartDataWalk clears it.
  m_bEnded = true;  // no data walk without definitions
  if (!m_pReader) {
    m_sError = "the file is not open";
    return false;
  }
  int64_t systemOffset = 0;
  const EHeaderPass pass = WalkToSystemRecord(*m_pReader, systemOffset, [&](const SRecordView& record) {
    const bool header = record.Type() == 'h';
    if (header) {
      // The header bytes are copied into m_header for HeaderRecord to view. If several 'h' records
      // come before '0', the last one is kept.
      m_header.assign(record.data, record.data + record.length);
      m_version = maprec::VersionOfHeader(&record);
    }
    if (visit) visit(header ? EMapDefinition::eHeader : EMapDefinition::eOther, record);
  });
  if (pass != EHeaderPass::eFound) {
    m_sError = pass == EHeaderPass::eNotAMapFile ? "it is not a map file (no header record)"
                                                 : "the definitions of the recording are damaged";
    return false;
  }
  CRecordCopy system;
  {
    // The system record is read again at the offset the pass found, and held in a copy of its own
    // for the board set.
    const SRecordResult found = m_pReader->GetRecordAt(systemOffset);
    if (!found) {
      m_sError = "the definitions of the recording are damaged";
      return false;
    }
    system.Take(found.view);
  }
  m_boards = std::make_unique<CSetBoards>();
  m_boards->SetAppVersion(m_version.appVersion);
  m_nVisitedBoard = 0;
  // Boards are counted from 1 as they are visited, and the port index restarts at -1, so a board's
  // first port is 0. VisitedPortCode reads both counts.
  m_nVisitedPort = -1;
  const MapDefinitionVisitor counting = [&](EMapDefinition role, const SRecordView& record) {
    if (role == EMapDefinition::eBoard) {
      ++m_nVisitedBoard;
      m_nVisitedPort = -1;
    } else if (role == EMapDefinition::ePort) {
      ++m_nVisitedPort;
    }
    visit(role, record);
  };
  // The counting wrapper is used only when a caller gave a visitor; without one the board set gets
  // no visitor.
  const MapDefinitionVisitor* visitor = visit ? &counting : nullptr;
  m_boards->ReadDefinitions(system, *m_pReader, m_nDataStart, m_version.mapFormat, visitor);
  // The span is settled from the data before the look-ahead is made and handed to the board set's
  // context.
  SettleTrustedSpan();
  m_pLookAhead = std::make_unique<CItemLookAhead>(
      m_sPath, *m_boards, m_bClosedProperly, [this] { return m_nPosition; }, m_show);
  m_boards->Context().lookAhead = m_pLookAhead.get();
  return true;
}

void CMapRecordWalk::RestartDataWalk() {
  // Position, damage and loss counts go back to the data's start, and the board set restarts its
  // own pass too.
  m_nPosition = m_nDataStart;
  m_nLostAfterRecord = 0;
  m_nDamaged = 0;
  m_nLostRecords = m_nLossAfterRecord = 0;
  m_eLoss = EDataLoss::eNone;
  m_bEnded = false;
  if (m_boards) m_boards->RestartPass();
}

void CMapRecordWalk::ForEachChannelItem(int64_t from, const FChannelItemVisit& visit,
                                        const FPortItemVisit& visitPort) {
  // The whole walk restarts, then begins at from, which may lie past the data's start.
  RestartDataWalk();
  m_nPosition = from;
  SRecordView record;
  bool goOn = true;
  while (goOn && NextData(record)) {
    if (record.Type() == '5') {
      const maprec::SMapChannelData data = maprec::ReadChannelDataRecord(record);
      CBoard* board = m_boards->BoardOfChannelBlock(data.id);
      // Port ids in channel records go to visitPort when one is given. Without visitPort they are
      // passed over, since a port id never yields a channel below.
      if (visitPort && board && data.id > 0 && board->IsPortId(data.id)) {
        if (const CPort* port = m_boards->FindPort(data.id); port && data.words.count >= 3)
          visitPort(*port, data.words, record.offset);
        continue;
      }
      AChannel* channel = board && data.id > 0 && !board->IsPortId(data.id) ? board->FindChannel(data.id) : nullptr;
      // Analog items need two words and others three; shorter ones are skipped. A false return
      // from visit ends the walk, while visitPort cannot end it.
      if (channel && data.words.count >= (channel->IsAnalog() ? 2u : 3u))
        goOn = visit(*channel, data.words, record.offset);
      continue;
    }
    if (record.Type() != '7') continue;
    const maprec::SMapBoardData data = maprec::ReadBoardDataRecord(record);
    // Board numbers in the record count from 1, board indexes from 0.
    CBoard* board = m_boards->GetBoard(data.boardNumber - 1);
    if (board == nullptr) continue;
    const CBoardItemLookup lookup(*m_boards, board);
    maprec::CBoardItemWalker<CBoardItemLookup> walker(data.items, m_version.mapFormat, lookup);
    maprec::SBoardItem item;
    while (goOn && walker.Next(item)) {
      if (item.kind == maprec::EBoardItemKind::ePort && visitPort) {
        if (const CPort* port = m_boards->FindPort(item.code); port && item.words.count >= 3)
          visitPort(*port, item.words, record.offset);
        continue;
      }
      if (item.kind != maprec::EBoardItemKind::eChannel) continue;
      AChannel* channel = board->FindChannel(item.code);
      if (channel && item.words.count >= (channel->IsAnalog() ? 2u : 3u))
        goOn = visit(*channel, item.words, record.offset);
    }
  }
}

void CMapRecordWalk::SettleTrustedSpan() {
  const maprec::SMapHeader header = maprec::ReadHeaderRecord(HeaderRecord());
  // The header's own times are set first, and the settled span replaces them below.
  m_boards->SetTrustedSpan(header.startTime, header.endTime, true);
  // Times that are not finite, start below 0, or do not end after they start are never checked
  // against the data.
  const bool usable = std::isfinite(header.startTime) && std::isfinite(header.endTime) && header.startTime >= 0.0 &&
                      header.endTime > header.startTime;
  // The items of a stretch of the data against the header's times: the
  // data's first ones (from the data's start; all of a short file) or its
  // last ones (from a board block near its end).
  const int64_t near = m_nLength - int64_t(m_pReader->WindowWords()) * 2;
  // near is two reader windows before the file's end. When it is not past the data's start, the
  // file counts as short, and its first sample covers all its items.
  const bool shortFile = near <= m_nDataStart;
  auto sample = [&](int64_t from) {
    CSpanSample s;
    ForEachChannelItem(from, [&](AChannel& channel, const SMapWords& item, int64_t) {
      SItemTimes times;
      if (!ReadItemTimes(channel, item, times)) return true;
      s.Add(times, !channel.IsOutsideTrustedStamps(item) && channel.ItemFirstSample(item) >= 0);
      // The head sample stops after kSpanCheckItems items. A tail sample, or the sample of a short
      // file, runs to the end of the data.
      return s.Checked() < kSpanCheckItems || from != m_nDataStart || shortFile;
    });
    // Losses met during the sampling walk are counted into the sample.
    s.AddLosses(LossCount());
    return s;
  };
  // The header's times describe the data when most of its first items, and
  // most of its last ones, lie among them, and the data begin at the start
  // time and end at the end time, to the stamp (or within the item next to
  // where damage lost items).
  bool sound = false;
  double lead = 0.0;
  if (usable) {
    const CSpanSample head = sample(m_nDataStart);
    lead = head.FirstItemLength();
    CSpanSample tail = head;
    if (!shortFile) {
      // The tail starts at the first board block found after near. When nothing is found past
      // near, the tail is an empty sample.
      const int64_t from = ResyncAfterDamage(*m_pReader, near, m_boards.get());
      tail = from > near ? sample(from) : CSpanSample();
    }
    sound = head.Mostly() && tail.Mostly() && head.BearsOutStart(header.startTime) &&
            (tail.Checked() > 0 ? tail : head).BearsOutEnd(header.endTime);
  }
  if (sound) {
    // The head's first item length goes into the span as its lead.
    m_span = {true, header.startTime, header.endTime, true, lead};
    m_boards->SetTrustedSpan(m_span);
  } else {
    CItemGroups groups;
    // Otherwise the span is built by grouping the times of every port item, and of every channel
    // item whose first time is 0 or more, over the whole data.
    ForEachChannelItem(
        m_nDataStart,
        [&](AChannel& channel, const SMapWords& item, int64_t record) {
          SItemTimes times;
          if (ReadItemTimes(channel, item, times) && times.first >= 0.0) groups.Add(times, record, channel.m_nNumber);
          return true;
        },
        [&](const CPort& port, const SMapWords& item, int64_t record) {
          SItemTimes times;
          if (ReadItemTimes(port, item, times)) groups.AddPortItem(times, record, port.m_nCode);
        });
    m_span = groups.Span();
    m_boards->SetTrustedSpan(m_span);
  }
  // The sampling walks moved the position and the counts, so the data walk is put back at its
  // start.
  RestartDataWalk();
}

double CMapRecordWalk::FirstKeptItemTime() {
  if (!m_boards) return -1.0;
  // The counters only grow: the look at the data leaves them as they were.
  SRecordingContext& context = m_boards->Context();
  // A copy of the counters taken before the walk.
  const SRecordingContext counted = context;
  double found = -1.0;
  auto take = [&](const maprec::SBoardItem& item) {
    const AChannel* channel = item.kind == maprec::EBoardItemKind::eChannel ? m_boards->FindChannel(item.code) : nullptr;
    SItemTimes times;
    // Only the first item with readable times counts; later ones are ignored.
    if (found < 0.0 && channel && ReadItemTimes(*channel, item.words, times)) found = times.first;
  };
  RestartDataWalk();
  SRecordView record;
  // Stops at the first time found or at the end of the data; the result stays -1 when no kept
  // channel item has times.
  while (found < 0.0 && NextData(record)) {
    maprec::SBoardItem item;
    if (record.Type() == '7') ForEachBoardItem(record, take);
    if (record.Type() == '5' && ChannelRecordItem(record, item)) take(item);
  }
  RestartDataWalk();
  // Only these three counters are put back, because the restart already reset the walk's own
  // counts.
  context.undecodedItems = counted.undecodedItems;
  context.itemsOutsideSpan = counted.itemsOutsideSpan;
  context.itemsColliding = counted.itemsColliding;
  return found;
}

SRecordView CMapRecordWalk::HeaderRecord() const {
  SRecordView view;
  view.data = m_header.data();
  view.length = static_cast<uint32_t>(m_header.size());
  // An offset of -1 marks that no header is held. The view points into m_header and lasts until
  // ReadDefinitions or Close clears it.
  view.offset = m_header.empty() ? -1 : 0;
  return view;
}

void CMapRecordWalk::ForEachBoardItem(const SRecordView& record,
                                      const std::function<void(const maprec::SBoardItem&)>& onItem) {
  if (!m_boards) return;
  const maprec::SMapBoardData data = maprec::ReadBoardDataRecord(record);
  CBoard* board = m_boards->GetBoard(data.boardNumber - 1);
  if (board == nullptr) return;
  const CBoardItemLookup lookup(*m_boards, board);
  maprec::CBoardItemWalker<CBoardItemLookup> walker(data.items, m_version.mapFormat, lookup);
  SRecordingContext& context = m_boards->Context();
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    switch (item.kind) {
      case maprec::EBoardItemKind::eErase:
        // Erase items the board does not keep are dropped; kept ones are noted on the board before
        // being handed on.
        if (!board->KeepsErase(item.words)) continue;
        board->NoteOldErase(item.words, true);
        break;
      case maprec::EBoardItemKind::eUndecodable:
        ++context.undecodedItems;
        continue;
      case maprec::EBoardItemKind::eChannel: {
        AChannel* channel = board->FindChannel(item.code);
        // Unknown channels, and items too short for their kind, are counted as undecoded and
        // dropped.
        if (channel == nullptr || item.words.count < (channel->IsAnalog() ? 2u : 3u)) {
          ++context.undecodedItems;
          continue;
        }
        if (!channel->KeepsItem(item.words)) continue;
        break;
      }
      case maprec::EBoardItemKind::ePort:
        // A port item is dropped only when its port is known and does not keep it; items of
        // unknown ports are handed on.
        if (CPort* port = m_boards->FindPort(item.code); port && !port->KeepsItem(item.words)) continue;
        break;
      default:
        break;
    }
    onItem(item);
  }
  // An item list that runs over its record adds one more undecoded item.
  if (walker.Overran()) ++context.undecodedItems;
}

bool CMapRecordWalk::ChannelRecordItem(const SRecordView& record, maprec::SBoardItem& item) {
  if (!m_boards) return false;
  const maprec::SMapChannelData data = maprec::ReadChannelDataRecord(record);
  // The item is filled with the code and words before any check, so callers see them even when the
  // result is false.
  item = {};
  item.code = data.id;
  item.words = data.words;
  // Ids of 0 or below are refused without being counted.
  if (data.id <= 0) return false;
  SRecordingContext& context = m_boards->Context();
  CBoard* board = m_boards->BoardOfChannelBlock(data.id);
  if (board != nullptr && board->IsPortId(data.id)) {
    item.kind = maprec::EBoardItemKind::ePort;
    if (data.words.count < 3) {
      ++context.undecodedItems;
      return false;
    }
    CPort* port = m_boards->FindPort(data.id);
    // Unknown ports count as kept, as in ForEachBoardItem.
    return !port || port->KeepsItem(data.words);
  }
  AChannel* channel = board ? board->FindChannel(data.id) : nullptr;
  item.kind = maprec::EBoardItemKind::eChannel;
  if (channel == nullptr || data.words.count < (channel->IsAnalog() ? 2u : 3u)) {
    ++context.undecodedItems;
    return false;
  }
  return channel->KeepsItem(data.words);
}

int32_t CMapRecordWalk::VisitedPortCode(const SRecordView& port) const {
  if (m_version.PortsFromRecords()) return port.I32(8);
  // For example, the second port (index 1) of the first board visited gives 1*10000 + 2000 + 1 =
  // 12001.
  return m_nVisitedBoard * 10000 + 2000 + m_nVisitedPort;
}

CContinAnalog* CMapRecordWalk::RunningIndexChannel(int16_t number) {
  AChannel* channel = m_boards ? m_boards->FindChannel(number) : nullptr;
  CContinAnalog* continuous = channel ? channel->AsContinuous() : nullptr;
  // Returns only a continuous channel whose items carry no time stamps, and null otherwise.
  return continuous && !continuous->HasTimeStampedItems() ? continuous : nullptr;
}

// The graver of the walk's record losses and the context's item losses.
EDataLoss CMapRecordWalk::Loss() const { return m_boards ? Graver(m_eLoss, m_boards->Context().ItemLoss()) : m_eLoss; }

uint64_t CMapRecordWalk::LossCount() const {
  if (!m_boards) return m_nLostRecords;
  const SRecordingContext& context = m_boards->Context();
  // The sum of lost records plus undecoded, out-of-span and colliding items.
  return m_nLostRecords + context.undecodedItems + context.itemsOutsideSpan + context.itemsColliding;
}

void CMapRecordWalk::PassOverOldBlocks(int64_t from, int64_t to, const SRecordView& read) {
  // A failed pass over old blocks makes the loss at least as grave as eUntimed.
  if (m_boards && !m_boards->OldBlocks().PassOver(*m_boards, *m_pReader, from, to, read))
    m_eLoss = Graver(m_eLoss, EDataLoss::eUntimed);
}

bool CMapRecordWalk::NextData(SRecordView& record) {
  // Cleared on each call; it is set only when this call hands out a record that comes just before
  // damage with a loss.
  m_nLossAfterRecord = 0;
  // The blocks the damage after the record handed out last took, after its own.
  if (m_nLostAfterRecord > 0) {
    const int64_t from = m_record.View().offset;
    PassOverOldBlocks(from, from + std::exchange(m_nLostAfterRecord, 0), m_record.View());
  }
  while (m_pReader && !m_bEnded) {
    const SDataStep step = ReadDataStep(*m_pReader, m_nPosition, m_boards.get(), m_bClosedProperly, m_record);
    m_eLoss = Graver(m_eLoss, step.loss);
    // Every step with a loss counts one lost record, whatever its kind.
    if (step.loss != EDataLoss::eNone) ++m_nLostRecords;
    switch (step.kind) {
      case EDataStep::eRecord:
        // Each board block handed out is noted with the old blocks; a failure to note it makes the
        // loss untimed.
        if (m_boards && step.record.Type() == '7' && !m_boards->OldBlocks().NoteBoardBlock(*m_boards, step.record))
          m_eLoss = Graver(m_eLoss, EDataLoss::eUntimed);
        m_nPosition = step.next;
        record = step.record;
        return true;
      case EDataStep::eSteppedOver:
        // Stepped-over stretches with a loss are also passed over for old blocks.
        if (step.loss != EDataLoss::eNone) PassOverOldBlocks(m_nPosition, step.next, {});
        m_nPosition = step.next;
        continue;
      case EDataStep::eRecordBeforeDamage:
        ++m_nDamaged;
        m_nLossAfterRecord = step.loss != EDataLoss::eNone ? 1 : 0;
        record = step.record;
        // When the step reached past the damage, the length of the skipped stretch is kept for the
        // next call. Otherwise this record is the last one handed out.
        if (step.next > m_nPosition) {
          m_nLostAfterRecord = step.next - m_nPosition;
          m_nPosition = step.next;
        } else {
          m_bEnded = true;  // no board block after the damage
        }
        return true;
      case EDataStep::eDamaged:
        ++m_nDamaged;
        // Damage with a later place to go on from is passed over and the walk continues; otherwise
        // the walk ends without a record.
        if (step.next > m_nPosition) {
          PassOverOldBlocks(m_nPosition, step.next, {});
          m_nPosition = step.next;
          continue;
        }
        m_bEnded = true;  // no board block after the damage
        return false;
      case EDataStep::eEnd:
        m_bEnded = true;
        return false;
    }
  }
  return false;
}
