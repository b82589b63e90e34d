#include "recording/DataStep.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "recording/BoardItemLookup.h"
#include "recording/Channel.h"
#include "recording/ContinAnalog.h"
#include "recording/MapRecords.h"
#include "recording/Port.h"
#include "recording/SetBoards.h"

// The reader's window may move at every look further into the file. A view
// of it is read before the next look and never kept across one: the record
// a step works on is a copy (CRecordCopy), and the helpers that look
// further take offsets and give values.

namespace {

// Bytes into a damaged record from which the next board block is looked
// for: past its length word (a block right after a short damaged record is
// found; the damaged record itself is no sound block).
constexpr int64_t kResyncSkip = 2;
// The record every mark is.
constexpr uint32_t kMarkLength = 14;
// Records passed by their lengths in a row that may stand before sound data.
constexpr int kPassedInARow = 4;
// Records after damage looked at for a channel's next item.
constexpr int kRecordsLookedForward = 64;

bool IsBoardOf(const CSetBoards* boards, int16_t number) {
  return boards ? boards->GetBoard(number - 1) != nullptr : number >= 1;
}

bool IsEndMarkAt(const SRecordView& view) {
  if (view.length < maprec::kEndMarkSize) return false;
  for (size_t i = 0; i < maprec::kEndMarkSize; ++i)
    if (view.data[i] != maprec::kEndMarkByte) return false;
  return true;
}

// Definition records a writer may leave among the data: stepped over
// without loss. Any other type readers step over is none a map file has.
bool IsDefinitionType(char type) {
  switch (type) {
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '6':
    case 'S':
      return true;
    default:
      return false;
  }
}

// Whether a mark of this number can be the recording's: one of its channels.
bool IsMarkOf(const CSetBoards& boards, int16_t number) { return boards.FindChannel(number) != nullptr; }

// Whether a stream event's stream record fits it exactly, as writers write it.
bool StreamRecordFills(const SRecordView& r) { return r.length >= 12 && 8 + 2u * r.U16(8) == r.length; }

// A data record whose own layout cannot hold what it carries: a board block
// of no board of the recording, a channel record whose number names neither
// a channel (above 0) nor a control item, a mark of another length than a
// mark's, a stream event whose stream record does not fit it.
bool IsUndecodableDataRecord(const SRecordView& r, const CSetBoards* boards) {
  switch (r.Type()) {
    case '5': {
      if (r.length < 6) return false;
      maprec::EBoardItemKind kind = maprec::EBoardItemKind::eUnknown;
      if (r.I16(4) < 0) maprec::NegativeCodeWords(r.I16(4), &kind);
      return r.I16(4) <= 0 && kind == maprec::EBoardItemKind::eUnknown;
    }
    case '7':
      return !IsBoardOf(boards, r.I16(4));
    case '8':
      return r.length != kMarkLength;
    case 'E':
      return r.length > 4 && (r.length < 12 || 2u * r.U16(8) > r.length - 8);
    default:
      return false;
  }
}

}  // namespace

bool IsSoundBoardBlock(const SRecordView& candidate, const SRecordView& after, const CSetBoards* boards,
                       int64_t fileLength) {
  const uint32_t length = candidate.LengthField();
  if (candidate.Type() != '7' || length < 6 || (length & 1) || candidate.length < length) return false;
  if (candidate.offset + int64_t(length) > fileLength || !IsBoardOf(boards, candidate.I16(4))) return false;
  if (after.offset >= fileLength || IsEndMarkAt(after)) return true;
  if (after.length < maprec::kHeadSize) return false;
  const uint32_t next = after.LengthField();
  if (next < maprec::kHeadSize || (next & 1) || after.offset + int64_t(next) > fileLength) return false;
  const char type = after.Type();
  if (maprec::ClassifyDataType(static_cast<uint8_t>(type)) == maprec::EDataRecordClass::eCorrupt) return false;
  if (type == '5') return next >= 10;
  if (type == '7') return next >= 6 && (after.length < 6 || IsBoardOf(boards, after.I16(4)));
  return true;
}

int64_t ResyncAfterDamage(CRecordFile& reader, int64_t damagedOffset, const CSetBoards* boards) {
  const int64_t fileLength = reader.FileLength();
  return reader.Resync(damagedOffset + kResyncSkip, [&](const SRecordView& candidate, const SRecordView& after) {
    return IsSoundBoardBlock(candidate, after, boards, fileLength);
  });
}

namespace {

// ---- What the recording's definitions say of a record's content ----

// The words of the item of a '5' record of this id (the channel's item
// length, 3 for a digital channel or a port, a control item's words; -1:
// neither), and whether the channel's blocks may hold other numbers of
// samples (continuous ones).
int ChannelRecordWords(const CSetBoards& boards, int16_t id, bool& variable) {
  variable = false;
  if (id < 0) {
    maprec::EBoardItemKind kind = maprec::EBoardItemKind::eUnknown;
    const int words = maprec::NegativeCodeWords(id, &kind);
    return kind == maprec::EBoardItemKind::eUnknown ? -1 : words;
  }
  if (id == 0) return -1;
  const CPort* port = boards.FindPort(id);
  const CBoard* board = port && port->m_pBoard ? port->m_pBoard : boards.GetBoard(id / 10000 - 1);
  if (!board) return -1;
  if (port || (board->m_nMapFormat < 4 && maprec::IsPortCodeByDigits(id))) return 3;
  const AChannel* channel = board->FindChannel(id);
  if (!channel) return -1;
  variable = channel->AsContinuous() != nullptr;
  return channel->GetItemLength();
}

// Whether an item's stamps go on its channel's sequence as far as the pass
// has read it: no damaged stamp (inside the trusted span), a continuous
// block after the samples already read, an event not before the one kept last.
bool GoesOnItsSequence(const AChannel& channel, const SMapWords& words) {
  if (words.count < (channel.IsAnalog() ? 2u : 3u) || channel.HasDamagedStamp(words)) return false;
  if (!channel.IsAnalog()) return int64_t(words.U32(0)) >= channel.m_events.Last();
  SItemSamples samples;
  return !channel.ContinuousItemSamples(words, samples) || samples.first > channel.m_nSequenceEnd;
}

bool GoesOnItsSequence(const CPort& port, const SMapWords& words) {
  if (words.count < 3) return false;
  const int64_t stamp = maprec::ReadPortItem(words).timeStamp;
  return !port.m_trusted.Refuses(stamp, stamp) && stamp >= port.m_events.Last();
}

// Whether a record of another type holds a board block of this recording
// whose type byte is damaged: read as a board block ('7'), a board of the
// recording whose channel and port items fill it exactly (control items
// among them), every item's stamps going on its channel's sequence. A
// definition record holds its link where a block holds its board number,
// and its fields where a block holds items: none passes.
bool HoldsBoardBlock(const SRecordView& record, const CSetBoards& boards) {
  if (record.length < 6) return false;
  const CBoard* board = boards.GetBoard(record.I16(4) - 1);
  if (!board) return false;
  const CBoardItemLookup lookup(boards, board);
  maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(record).items, board->m_nMapFormat,
                                                    lookup);
  int items = 0;
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    switch (item.kind) {
      case maprec::EBoardItemKind::eChannel: {
        const AChannel* channel = board->FindChannel(item.code);
        if (!channel || !GoesOnItsSequence(*channel, item.words)) return false;
        ++items;
        break;
      }
      case maprec::EBoardItemKind::ePort: {
        const CPort* port = boards.FindPort(item.code);
        if (!port || !GoesOnItsSequence(*port, item.words)) return false;
        ++items;
        break;
      }
      case maprec::EBoardItemKind::eUndecodable:
      case maprec::EBoardItemKind::eUnknown:
        return false;
      default:
        break;
    }
  }
  return items > 0 && !walker.Overran();
}

// The same of a channel record ('5'): one item of a channel or port of the
// recording that fills it, its stamps going on the sequence.
bool HoldsChannelRecord(const SRecordView& record, const CSetBoards& boards) {
  if (record.length < 6) return false;
  const int16_t number = record.I16(4);
  bool variable = false;
  const int words = ChannelRecordWords(boards, number, variable);
  if (number <= 0 || words < 0 || record.length != 6 + 2u * uint32_t(words)) return false;
  const SMapWords item = maprec::ReadChannelDataRecord(record).words;
  if (const CPort* port = boards.FindPort(number)) return GoesOnItsSequence(*port, item);
  const CBoard* board = boards.GetBoard(number / 10000 - 1);
  const AChannel* channel = board ? board->FindChannel(number) : nullptr;
  return channel && GoesOnItsSequence(*channel, item);
}

// Whether the bytes of a record hold a data record of the recording of
// another type than its own (its type byte is damaged): a board or channel
// block, a mark of one of its channels, a stream event whose stream record
// fills it, where a definition would hold a link to its own end.
bool HoldsDataRecord(const SRecordView& record, const CSetBoards& boards) {
  const char type = record.Type();
  if (type != '7' && HoldsBoardBlock(record, boards)) return true;
  if (type != '5' && HoldsChannelRecord(record, boards)) return true;
  if (type != '8' && record.length == kMarkLength && IsMarkOf(boards, record.I16(4))) return true;
  return type != 'E' && StreamRecordFills(record) && maprec::NextByLink(record) != record.offset + record.length;
}

// Whether a board block's items are all of channels and ports of its
// board, or control items, and fill it exactly, at least one of them a
// channel's or a port's.
bool FillsWithItems(const SRecordView& record, const CSetBoards& boards) {
  const CBoard* board = boards.GetBoard(record.I16(4) - 1);
  if (!board) return false;
  const CBoardItemLookup lookup(boards, board);
  maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(record).items, board->m_nMapFormat,
                                                    lookup);
  bool data = false;
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    if (item.kind == maprec::EBoardItemKind::eUndecodable || item.kind == maprec::EBoardItemKind::eUnknown)
      return false;
    data = data || item.kind == maprec::EBoardItemKind::eChannel || item.kind == maprec::EBoardItemKind::ePort;
  }
  return data && !walker.Overran();
}

// Whether a data record's own layout holds what it carries: a board block
// of its board's items, a channel record of its item's length, a mark of a
// channel, a stream event of its stream record's size.
bool DataRecordFits(const SRecordView& r, const CSetBoards& boards) {
  if (r.length < 6 || IsUndecodableDataRecord(r, &boards)) return false;
  switch (r.Type()) {
    case '7':
      return FillsWithItems(r, boards);
    case '5': {
      bool variable = false;
      const int words = ChannelRecordWords(boards, r.I16(4), variable);
      return words >= 0 && (r.length == 6 + 2u * uint32_t(words) || (variable && r.length > 10));
    }
    case '8':
      return IsMarkOf(boards, r.I16(4));
    case 'E':
      return StreamRecordFills(r);
    default:
      return false;
  }
}

// What lies at an offset, read from the reader's view at once: the helpers
// that look further keep values, never a view, across their next look.
struct SRecordAt {
  ERecordStatus status = ERecordStatus::eEnd;
  maprec::EDataRecordClass kind = maprec::EDataRecordClass::eCorrupt;
  bool fits = false;  // a data record whose layout holds what it carries (DataRecordFits)
  int64_t next = 0;   // where its length word ends
};

SRecordAt RecordAt(CRecordFile& reader, int64_t offset, const CSetBoards& boards) {
  const SRecordResult here = reader.GetRecordAt(offset);
  SRecordAt at;
  at.status = here.status;
  if (!here) return at;
  at.kind = maprec::ClassifyDataRecord(here.view);
  at.fits = at.kind == maprec::EDataRecordClass::eData && DataRecordFits(here.view, boards);
  at.next = offset + here.view.LengthField();
  return at;
}

// Whether the data may go on at offset: the end of the file, the end mark,
// a data record whose layout holds what it carries followed by a record head
// (or the end), or records a reader passes by their lengths (definitions,
// types no map file has, data records it cannot decode) that lead on to
// one, a few in a row.
bool IsSoundStart(CRecordFile& reader, int64_t offset, const CSetBoards& boards, int passed = kPassedInARow) {
  const int64_t fileLength = reader.FileLength();
  if (offset == fileLength) return true;
  const SRecordAt here = RecordAt(reader, offset, boards);
  if (here.status == ERecordStatus::eEndMark) return true;
  if (here.status != ERecordStatus::eRecord || here.kind == maprec::EDataRecordClass::eCorrupt) return false;
  if (here.fits) {
    if (here.next == fileLength) return true;
    const SRecordAt after = RecordAt(reader, here.next, boards);
    if (after.status == ERecordStatus::eEndMark) return true;
    return after.status == ERecordStatus::eRecord && after.kind != maprec::EDataRecordClass::eCorrupt;
  }
  return passed > 0 && IsSoundStart(reader, here.next, boards, passed - 1);
}

// The first bytes of a record (as many as a mark has), copied.
struct SRecordHead {
  uint8_t bytes[kMarkLength] = {};
  SRecordView view;  // of bytes
};

void ReadHead(CRecordFile& reader, int64_t offset, SRecordHead& head) {
  const SRecordView held = reader.BytesAt(offset, kMarkLength);
  const uint32_t length = held.data ? std::min<uint32_t>(held.length, kMarkLength) : 0;
  std::copy(held.data, held.data + length, head.bytes);
  head.view.data = head.bytes;
  head.view.length = length;
  head.view.offset = offset;
}

// Whether a record of the recording begins at offset, whatever its length
// word says (what lies after a record whose damage lies after it): the end
// mark, a board block's head of one of its boards, a channel record's of
// one of its channels or ports, a mark of one of its channels, a stream
// event whose stream record fills it.
bool IsRecordHeadAt(CRecordFile& reader, int64_t offset, const CSetBoards& boards) {
  const SRecordResult record = reader.GetRecordAt(offset);
  // What cannot be read there is met by the reader's next step.
  if (record.status == ERecordStatus::eReadError) return true;
  const bool streamEvent = record && StreamRecordFills(record.view);
  SRecordHead held;
  ReadHead(reader, offset, held);
  const SRecordView& head = held.view;
  if (IsEndMarkAt(head)) return true;
  if (head.length < 6) return false;
  switch (head.Type()) {
    case '7':
      return IsBoardOf(&boards, head.I16(4));
    case '5': {
      bool variable = false;
      return head.I16(4) > 0 && ChannelRecordWords(boards, head.I16(4), variable) >= 0;
    }
    case '8':
      return head.LengthField() == kMarkLength && IsMarkOf(boards, head.I16(4));
    case 'E':
      return streamEvent;
    default:
      return false;
  }
}

// Whether the data may go on at offset after damage: a data record of the
// recording whose content fills it, followed by a record head, the end mark
// or the end of the file (IsSoundStart). Bytes inside a damaged block seldom
// pass all of it.
bool IsSoundRecordAt(CRecordFile& reader, int64_t offset, const CSetBoards& boards) {
  return RecordAt(reader, offset, boards).fits && IsSoundStart(reader, offset, boards);
}

// The first sound record (IsSoundRecordAt) at or after offset, at any byte:
// after bytes put in or taken out, records lie at odd offsets too. 0 when
// none follows. Without the recording's boards, the next sound board block
// (IsSoundBoardBlock) from the byte after offset.
// The first offset at or after at whose third byte is a data record's type,
// among the next few kilobytes (-1 with at moved past them when they hold
// none; 0 when too little of the file is left).
int64_t NextTypedOffset(CRecordFile& reader, int64_t& at) {
  constexpr size_t kScanBytes = 4096;
  const SRecordView bytes = reader.BytesAt(at, kScanBytes);
  if (bytes.length < maprec::kHeadSize) return 0;
  auto isDataType = [](uint8_t type) { return type == '7' || type == '5' || type == '8' || type == 'E'; };
  size_t i = 0;
  while (i + 2 < bytes.length && !isDataType(bytes.data[i + 2])) ++i;
  if (i + 2 < bytes.length) return at + int64_t(i);
  at += int64_t(bytes.length) - 2;
  return -1;
}

int64_t FindSoundRecord(CRecordFile& reader, int64_t offset, const CSetBoards* boards) {
  if (!boards) return ResyncAfterDamage(reader, offset - 1, boards);  // looks from offset + 1 on
  const int64_t fileLength = reader.FileLength();
  int64_t at = std::max<int64_t>(offset, 0);
  while (at + int64_t(maprec::kHeadSize) <= fileLength) {
    const int64_t candidate = NextTypedOffset(reader, at);
    if (candidate == 0) return 0;
    if (candidate < 0) continue;
    if (IsSoundRecordAt(reader, candidate, *boards)) return candidate;
    at = candidate + 1;
  }
  return 0;
}

// ---- Trusting the items of a damaged record ----

// How far an item of a damaged record can be trusted.
enum class ETrust {
  eNone,      // its stamps are damaged, or its bytes make no sense
  eUnproven,  // a continuous item that goes on after its channel's samples, ahead of the data
  eFirst,     // a continuous channel's first item, not on the recording's start: kept unless
              // the items of its channel after it say its stamp was made up
  eTrusted,   // an item that goes on its sequence among the data read around it (a continuous
              // one also from its channel's last sample), a control item
};

// Whether an event or a spike at time (seconds, one stamp tick long) lies
// ahead of the data read around it.
bool AheadOfData(const CBoard* board, int64_t stamp, double perSecond) {
  if (!board || !(perSecond > 0.0)) return false;
  return board->Context().IsAheadOfData(double(stamp) / perSecond, 1.0 / perSecond);
}

ETrust TrustOfChannelItem(const AChannel& channel, const SMapWords& words) {
  if (!GoesOnItsSequence(channel, words)) return ETrust::eNone;
  const CContinAnalog* continuous = channel.AsContinuous();
  if (continuous && !continuous->HasTimeStampedItems()) return ETrust::eTrusted;  // placed by a running index
  const double perSecond = double(channel.m_fRate) * 1000.0;
  const bool ahead = AheadOfData(channel.GetBoard(), channel.ItemFirstSample(words), perSecond);
  SItemSamples samples;
  if (channel.ContinuousItemSamples(words, samples)) {
    // The channel's first item begins it on the recording's start (else its
    // stamp may be made up wherever it lands); a later one goes on from the
    // channel's last sample, or lies among the data read around it.
    if (channel.m_nSequenceEnd < 0)
      return !channel.m_trusted.any && samples.first == int64_t(channel.m_trusted.start) ? ETrust::eTrusted
                                                                                         : ETrust::eFirst;
    if (samples.first == channel.m_nSequenceEnd + 1 || !ahead) return ETrust::eTrusted;
    return ETrust::eUnproven;
  }
  return ahead ? ETrust::eNone : ETrust::eTrusted;
}

ETrust TrustOfPortItem(const CPort& port, const SMapWords& words) {
  if (!GoesOnItsSequence(port, words)) return ETrust::eNone;
  return AheadOfData(port.m_pBoard, maprec::ReadPortItem(words).timeStamp, port.StampsPerSecond()) ? ETrust::eNone
                                                                                                 : ETrust::eTrusted;
}

ETrust TrustOfBoardItem(const maprec::SBoardItem& item, const CBoard& board, const CSetBoards& boards) {
  switch (item.kind) {
    case maprec::EBoardItemKind::eChannel: {
      const AChannel* channel = board.FindChannel(item.code);
      return channel ? TrustOfChannelItem(*channel, item.words) : ETrust::eNone;
    }
    case maprec::EBoardItemKind::ePort: {
      const CPort* port = boards.FindPort(item.code);
      return port ? TrustOfPortItem(*port, item.words) : ETrust::eNone;
    }
    case maprec::EBoardItemKind::eUndecodable:
    case maprec::EBoardItemKind::eUnknown:
      return ETrust::eNone;
    default:
      return ETrust::eTrusted;  // control items, erase items, markers
  }
}

// The first item of a continuous channel in a record (a board block of its
// board, or a channel record of its number), read by its items as far as
// they make sense whatever its length word says; false when the record
// holds none. anyHead: a record whose head is damaged is read as a board
// block of the channel's board.
bool FirstItemOfChannel(const SRecordView& record, const CSetBoards& boards, const AChannel& channel,
                        SItemSamples& samples, bool anyHead = false) {
  const CBoard* board = channel.GetBoard();
  if (record.length < 6 || !board) return false;
  if (record.Type() == '5' && record.I16(4) == channel.m_nNumber) {
    const uint32_t words = uint32_t(channel.GetItemLength());
    return record.length >= 6 + 2 * words && channel.ContinuousItemSamples(SMapWords{record.data + 6, words}, samples);
  }
  const bool block = record.Type() == '7' && record.I16(4) == board->m_nBoardNumber;
  if (!block && !(anyHead && maprec::ClassifyDataType(uint8_t(record.Type())) != maprec::EDataRecordClass::eData))
    return false;
  const CBoardItemLookup lookup(boards, board);
  maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(record).items, board->m_nMapFormat,
                                                    lookup);
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    if (item.kind == maprec::EBoardItemKind::eUndecodable || item.kind == maprec::EBoardItemKind::eUnknown)
      return false;
    if (item.kind == maprec::EBoardItemKind::eChannel && item.code == channel.m_nNumber)
      return channel.ContinuousItemSamples(item.words, samples);
  }
  return false;
}

// The items of a continuous channel after an item of it: those of the
// record right after it (adjacent, read by its items when its head is
// damaged; 0: none to look at), then those in the records from next on (the
// next sound record after the damage), a few records far, stepped by their
// lengths, in file order, at most count; inAdjacent: the first one is the
// adjacent record's. Moves the reader's window.
std::vector<SItemSamples> FollowingItemsOf(CRecordFile& reader, int64_t adjacent, int64_t next,
                                           const CSetBoards& boards, const AChannel& channel, size_t count,
                                           bool& inAdjacent) {
  std::vector<SItemSamples> found;
  SItemSamples samples;
  inAdjacent = false;
  if (adjacent > 0 && adjacent != next) {
    SRecordView record = reader.BytesAt(adjacent, size_t(reader.WindowWords()) * 2 - 1);
    const uint32_t length = record.LengthField();
    if (record.length >= 4 && length >= 6 && (length & 1) == 0 && length <= record.length &&
        maprec::ClassifyDataType(uint8_t(record.Type())) == maprec::EDataRecordClass::eData)
      record.length = length;
    if (FirstItemOfChannel(record, boards, channel, samples, true)) {
      inAdjacent = true;
      found.push_back(samples);
    }
  }
  for (int n = 0; n < kRecordsLookedForward && next > 0 && found.size() < count; ++n) {
    const SRecordResult result = reader.GetRecordAt(next);
    if (!result || maprec::ClassifyDataRecord(result.view) == maprec::EDataRecordClass::eCorrupt) break;
    if (FirstItemOfChannel(result.view, boards, channel, samples)) found.push_back(samples);
    next += result.view.LengthField();
  }
  return found;
}

// Whether the next item of a continuous channel (FollowingItemsOf) goes on
// from an item of it (the item is then the channel's, whatever damage lies
// around it): from the item's last sample, or as many whole items later as
// the bytes passed over between adjacent and next could hold (at least
// itemBytes each).
bool NextItemGoesOnFrom(CRecordFile& reader, int64_t adjacent, int64_t next, const CSetBoards& boards,
                        const AChannel& channel, const SItemSamples& item, uint32_t itemBytes) {
  bool inAdjacent = false;
  const std::vector<SItemSamples> following = FollowingItemsOf(reader, adjacent, next, boards, channel, 1, inAdjacent);
  if (following.empty()) return false;
  if (inAdjacent) return following[0].first == item.last + 1;
  const int64_t passedOver = adjacent > 0 && next > adjacent ? (next - adjacent) / std::max<uint32_t>(itemBytes, 1) : 0;
  const int64_t length = item.last - item.first + 1;
  const int64_t gap = following[0].first - (item.last + 1);
  return gap >= 0 && gap % length == 0 && gap / length <= passedOver;
}

// Whether the stamp of a continuous channel's first item was made up, by
// the items of its channel after it (FollowingItemsOf, FirstBlockStampMadeUp).
bool FirstItemStampMadeUp(CRecordFile& reader, int64_t adjacent, int64_t next, const CSetBoards& boards,
                          const AChannel& channel, const SItemSamples& item) {
  bool inAdjacent = false;
  return FirstBlockStampMadeUp(
      item, FollowingItemsOf(reader, adjacent, next, boards, channel, kEveryFollowingItem, inAdjacent));
}

// Where the content of a record says it ends.
struct SContentEnd {
  enum EKind {
    eAsRead,   // where its length word says (nothing to check, or nothing better)
    eEndsAt,   // at bytes from its start, where the data go on
    eDamaged,  // damaged: its first bytes can be trusted, the data go on at next (0: nowhere)
  } kind = eAsRead;
  uint32_t bytes = 0;
  int64_t next = 0;
};

// The items of a board block, as far as they make sense.
struct SBlockItem {
  uint32_t begin = 0;  // bytes from the block's start
  uint32_t end = 0;
  maprec::SBoardItem item;
};
struct SBlockWalk {
  std::vector<SBlockItem> items;
  uint32_t stop = 6;      // where the items stop making sense (bytes from the block's start)
  bool fills = false;     // they fill the block exactly
  bool overran = false;   // the last one runs past the block
  bool headAfter = false; // the one that runs past is a channel's or a port's of the board
};

SBlockWalk WalkBlockItems(const SRecordView& block, const CBoard& board, const CSetBoards& boards) {
  SBlockWalk walk;
  const CBoardItemLookup lookup(boards, &board);
  maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(block).items, board.m_nMapFormat,
                                                    lookup);
  maprec::SBoardItem item;
  bool regular = true;
  while (regular && walker.Next(item)) {
    regular = item.kind != maprec::EBoardItemKind::eUndecodable && item.kind != maprec::EBoardItemKind::eUnknown &&
              (item.kind != maprec::EBoardItemKind::ePort || boards.FindPort(item.code));
    if (!regular) break;
    const uint32_t begin = 6 + 2 * item.position;
    walk.items.push_back({begin, begin + 2 + 2 * item.words.count, item});
    walk.stop = walk.items.back().end;
  }
  walk.overran = walker.Overran();
  if (walk.overran) {
    const int16_t code = block.I16(walk.stop);
    walk.headAfter = code > 0 && (lookup.HasPort(code) || lookup.ChannelItemWords(code) >= 0);
  }
  walk.fills = regular && !walk.overran && walk.stop == block.length;
  return walk;
}

// Whether every item of a board block is trusted and its last one goes on
// its channel's samples exactly: the block is whole, whatever follows it.
bool ProvenWhole(const SBlockWalk& walk, const CBoard& board, const CSetBoards& boards) {
  if (!walk.fills || walk.items.empty()) return false;
  for (const SBlockItem& i : walk.items)
    if (TrustOfBoardItem(i.item, board, boards) != ETrust::eTrusted) return false;
  const maprec::SBoardItem& last = walk.items.back().item;
  const AChannel* channel = last.kind == maprec::EBoardItemKind::eChannel ? board.FindChannel(last.code) : nullptr;
  SItemSamples samples;
  return channel && channel->ContinuousItemSamples(last.words, samples);
}

// Bytes a shift puts in or takes out that the rules look for.
constexpr int64_t kShiftBytes = 7;

// Whether the items of a board of the recording, read from offset, fill the
// bytes up to end exactly, one of them at least a channel's or a port's.
bool ItemsFillUpTo(CRecordFile& reader, int64_t offset, int64_t end, const CSetBoards& boards) {
  const int64_t length = end - offset;
  if (offset < 0 || length < 2 || (length & 1)) return false;
  const SRecordView bytes = reader.BytesAt(offset, size_t(length));
  if (bytes.length != uint64_t(length)) return false;
  const SMapWords words{bytes.data, uint32_t(length / 2)};
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    const CBoard* board = boards.GetBoard(b);
    const CBoardItemLookup lookup(boards, board);
    maprec::CBoardItemWalker<CBoardItemLookup> walker(words, board->m_nMapFormat, lookup);
    bool regular = true, data = false;
    maprec::SBoardItem item;
    while (regular && walker.Next(item)) {
      regular = item.kind != maprec::EBoardItemKind::eUndecodable && item.kind != maprec::EBoardItemKind::eUnknown;
      data = data || item.kind == maprec::EBoardItemKind::eChannel || item.kind == maprec::EBoardItemKind::ePort;
    }
    if (regular && data && !walker.Overran()) return true;
  }
  return false;
}

// Whether the data end at offset: the end of the file or the end mark.
bool IsEndOrEndMarkAt(CRecordFile& reader, int64_t offset) {
  return offset == reader.FileLength() || reader.GetRecordAt(offset).status == ERecordStatus::eEndMark;
}

// Whether bytes were put in or taken out a few bytes from at, the end of an
// item's words (which the shift may then have moved or cut), unless a
// record of its own begins at at (a data record's type byte where a record
// holds it: the damage is that record's): the next sound record (next), the
// end mark or the end of the file begins a few bytes after it, or items of a
// board of the recording read from a few bytes before or after it fill the
// bytes up to next. within: at lies inside a record, whose next item a
// shift moves either way; else at is where a record ends, and a shift
// within a few bytes that took the next record's head leaves its items one
// byte before it.
bool ShiftedNear(CRecordFile& reader, int64_t at, int64_t next, const CSetBoards& boards, bool within) {
  if (!within) {
    const SRecordView head = reader.BytesAt(at, maprec::kHeadSize);
    if (head.length == maprec::kHeadSize &&
        maprec::ClassifyDataType(uint8_t(head.Type())) == maprec::EDataRecordClass::eData)
      return false;
  }
  for (int64_t d = 1; d <= kShiftBytes; ++d)
    if (at + d == next || (at + d <= reader.FileLength() && IsEndOrEndMarkAt(reader, at + d))) return true;
  if (next <= 0) return false;
  for (int64_t d = within ? -kShiftBytes : -1; d <= (within ? kShiftBytes : -1); ++d)
    if (d != 0 && ItemsFillUpTo(reader, at + d, next, boards)) return true;
  return false;
}

// Whether a board item is a channel's or a port's, or an erase item (which
// moves the blocks of old recordings).
bool IsDataItem(const maprec::SBoardItem& item) {
  return item.kind == maprec::EBoardItemKind::eChannel || item.kind == maprec::EBoardItemKind::ePort ||
         item.kind == maprec::EBoardItemKind::eErase;
}

// A board block with damage in it or after it (no sound record where its
// length word or its items end): the next sound record is looked for from
// where the damage may begin (the first item that cannot be trusted, else
// the last item walked, which bytes put in or taken out shift first), and
// the items before it that can be trusted are read, none that reaches past
// that record. adjacent: where the record after the block begins when its
// items fill it (0: unknown); a block whose items can all be trusted is
// then whole, and the damage after it is met there.
SContentEnd DamagedBlock(CRecordFile& reader, int64_t position, int64_t adjacent, const SBlockWalk& walk,
                         const CBoard& board, const CSetBoards& boards) {
  std::vector<ETrust> trust;
  uint32_t from = walk.items.empty() ? walk.stop : walk.items.back().begin;
  for (const SBlockItem& i : walk.items) {
    trust.push_back(TrustOfBoardItem(i.item, board, boards));
    if (trust.back() == ETrust::eNone) {
      from = i.begin;
      break;
    }
  }
  const int64_t next = FindSoundRecord(reader, position + std::max<uint32_t>(from, 6), &boards);
  // The last channel's, port's or erase item walked, when no item's head follows
  // it (control items may, made of the damage), ends where the damage may
  // begin: it is left out when the data resume a few bytes from its end
  // (its words may have been moved or cut).
  size_t lastData = walk.items.size();
  for (size_t k = 0; k < walk.items.size(); ++k)
    if (IsDataItem(walk.items[k].item)) lastData = k;
  const bool atDamage = lastData < walk.items.size() && !walk.headAfter;
  uint32_t bytes = 6;
  size_t kept = 0;
  for (; kept < trust.size(); ++kept) {
    const SBlockItem& i = walk.items[kept];
    if (trust[kept] == ETrust::eNone || (next > 0 && position + i.end > next)) break;
    if (atDamage && kept == lastData &&
        ShiftedNear(reader, position + i.end, next, boards, adjacent == 0 || kept + 1 < walk.items.size()))
      break;
    if (trust[kept] == ETrust::eUnproven || trust[kept] == ETrust::eFirst) {
      const AChannel* channel = board.FindChannel(i.item.code);
      SItemSamples samples;
      if (!channel || !channel->ContinuousItemSamples(i.item.words, samples)) break;
      if (trust[kept] == ETrust::eUnproven
              ? !NextItemGoesOnFrom(reader, adjacent, next, boards, *channel, samples, i.end - i.begin)
              : FirstItemStampMadeUp(reader, adjacent, next, boards, *channel, samples))
        break;
    }
    bytes = i.end;
  }
  if (adjacent > 0 && kept == walk.items.size()) return {};
  return {SContentEnd::eDamaged, bytes, next};
}

// A '7' record's items must fill it exactly, and the data go on where they
// end. Where they stop making sense (a code of no channel or port, or an
// item running past the record) and the data go on there, the record ends
// there (its length word is damaged); a whole record that leads to a sound
// record holds items that cannot be decoded, read as they are. Else the
// block is damaged (DamagedBlock).
SContentEnd BoardBlockEnd(CRecordFile& reader, const CRecordCopy& record, bool whole, const CSetBoards& boards) {
  const SRecordView& view = record.View();
  const CBoard* board = boards.GetBoard(view.I16(4) - 1);
  if (!board || view.length < 6) return {};
  const int64_t position = view.offset;
  const SBlockWalk walk = WalkBlockItems(view, *board, boards);
  if (whole && walk.fills) {
    // Its length word is sound when the data go on after it, or a record
    // begins there (its damage is its own), or its last item goes on its
    // channel's samples exactly and the data do not resume a few bytes from
    // its end (bytes put in or taken out there moved or cut it).
    const int64_t end = position + view.length;
    if (IsSoundStart(reader, end, boards) || IsRecordHeadAt(reader, end, boards)) return {};
    if (ProvenWhole(walk, *board, boards) &&
        !ShiftedNear(reader, end, FindSoundRecord(reader, end + 1, &boards), boards, false))
      return {};
    return DamagedBlock(reader, position, end, walk, *board, boards);
  }
  if (IsSoundStart(reader, position + walk.stop, boards)) return {SContentEnd::eEndsAt, walk.stop};
  // Items that cannot be decoded in a record whose length word leads on: read as they are.
  if (whole && (IsSoundStart(reader, position + view.length, boards) ||
                IsRecordHeadAt(reader, position + view.length, boards)))
    return {};
  return DamagedBlock(reader, position, 0, walk, *board, boards);
}

// A '5' record holds one item of its channel or port. whole: the view is the
// record as its length word gives it; else the bytes held from its start.
SContentEnd ChannelRecordEnd(CRecordFile& reader, const CRecordCopy& record, bool whole, const CSetBoards& boards) {
  const SRecordView& view = record.View();
  bool variable = false;
  const int words = ChannelRecordWords(boards, view.I16(4), variable);
  if (words < 0) return {};
  const int64_t position = view.offset;
  const uint32_t expected = 6 + 2 * uint32_t(words);
  const uint32_t length = view.length;
  // A record of its item's length (a continuous block may be longer): its
  // length word is sound when the data go on after it, or when its item goes
  // on its channel's samples exactly (what follows is then damage of its
  // own). Else the damage lies in it or after it: the item is read when it
  // can be trusted (an event not when the data resume a few bytes from its
  // end) and the next sound record lies after it.
  auto ofItsLength = [&]() -> SContentEnd {
    const int16_t id = view.I16(4);
    const SMapWords item = maprec::ReadChannelDataRecord(view).words;
    const CPort* port = boards.FindPort(id);
    const AChannel* channel = port ? nullptr : boards.FindChannel(id);
    const ETrust trust = port      ? TrustOfPortItem(*port, item)
                         : channel ? TrustOfChannelItem(*channel, item)
                                   : ETrust::eTrusted;  // a control item
    SItemSamples samples;
    const bool continuous = channel && channel->ContinuousItemSamples(item, samples);
    if (IsSoundStart(reader, position + length, boards) || IsRecordHeadAt(reader, position + length, boards))
      return {};
    const int64_t next = FindSoundRecord(reader, position + 6, &boards);
    // An item's words may have been moved or cut when the data resume a few bytes from its end.
    const bool cut = (port || channel) && ShiftedNear(reader, position + length, next, boards, false);
    if (continuous && trust == ETrust::eTrusted && !cut) return {};
    const bool after = next <= 0 || next >= position + length;
    const bool proven =
        !cut && (trust == ETrust::eTrusted ||
                 (trust == ETrust::eUnproven &&
                  NextItemGoesOnFrom(reader, position + length, next, boards, *channel, samples, length)) ||
                 (trust == ETrust::eFirst &&
                  !FirstItemStampMadeUp(reader, position + length, next, boards, *channel, samples)));
    if (after && proven) return {};
    return {SContentEnd::eDamaged, 0, next};
  };
  if (whole && length == expected) return ofItsLength();
  if (whole && length < expected && IsSoundStart(reader, position + length, boards)) return {};
  // A length word that leads past the next record (or is damaged): the item's
  // own length says where the record ends when the data go on there.
  if (IsSoundStart(reader, position + expected, boards)) return {SContentEnd::eEndsAt, expected};
  if (whole && variable && length > expected) return ofItsLength();
  if (whole && IsSoundStart(reader, position + length, boards)) return {};
  return {SContentEnd::eDamaged, 0, FindSoundRecord(reader, position + 6, &boards)};
}

// An 'E' record holds one stream record, whose size word (words, at 8) says
// where the record ends; a mark ('8') is 14 bytes. Either is read whole when
// the data go on after it, even with damage after it: its own bytes carry
// no stamp to check.
SContentEnd StreamEventOrMarkEnd(CRecordFile& reader, const CRecordCopy& record, bool whole,
                                  const CSetBoards& boards) {
  const SRecordView& view = record.View();
  const bool mark = view.Type() == '8';
  if (!mark && view.length < 10) return {};
  const uint32_t expected = mark ? kMarkLength : 8 + 2 * uint32_t(view.U16(8));
  const int64_t position = view.offset;
  if (whole && view.length == expected) {
    if (IsSoundStart(reader, position + expected, boards) || IsRecordHeadAt(reader, position + expected, boards))
      return {};
    const int64_t next = FindSoundRecord(reader, position + 1, &boards);
    return {SContentEnd::eDamaged, next > 0 && next < position + expected ? 0 : expected, next};
  }
  // A length word that leads past the next record (or is damaged): the
  // stream record's size says where the record ends when the data go on there.
  if (!mark && expected >= 12 && IsSoundStart(reader, position + expected, boards))
    return {SContentEnd::eEndsAt, expected};
  return {};
}

// The fewest bytes of a record of this type that can be read: a board
// block's head and an item's code, a channel record's head and a stamp, a
// mark, a stream event's head and its stream record's.
uint32_t LeastReadable(char type) {
  switch (type) {
    case '7':
      return 8;
    case '5':
      return 10;
    case '8':
      return kMarkLength;
    default:
      return 12;
  }
}

SDataStep StepAt(CRecordFile& reader, int64_t position, const CSetBoards* boards, bool closed, CRecordCopy& copy) {
  SDataStep step;
  auto damaged = [&] {
    step.kind = EDataStep::eDamaged;
    step.loss = EDataLoss::eSkipped;
    step.next = FindSoundRecord(reader, position + 1, boards);
    return step;
  };
  // Damage that may be the end of the data: the end if no sound record follows.
  auto damagedOrEnd = [&](EDataLoss endLoss) {
    const int64_t next = FindSoundRecord(reader, position + 1, boards);
    if (next > position) {
      step.kind = EDataStep::eDamaged;
      step.loss = EDataLoss::eSkipped;
      step.next = next;
    } else {
      step.kind = EDataStep::eEnd;
      step.loss = endLoss;
    }
    return step;
  };
  // A record whose bytes are another data record of the recording: its type
  // byte is damaged; passed over by its length, and lost.
  auto passedOver = [&] {
    step.kind = EDataStep::eDamaged;
    step.loss = EDataLoss::eSkipped;
    return step;
  };
  // A data record whose content says where it ends (the copy, or the bytes
  // held from the position when whole is false): the part that can be
  // trusted is read, then the data go on where it ends, or at the next sound
  // record after the damage.
  auto byContent = [&](bool whole) -> std::optional<SDataStep> {
    const SRecordView& view = copy.View();
    const char type = view.Type();
    if (!boards || view.length < 6 || (type != '5' && type != '7' && type != 'E' && type != '8'))
      return whole ? std::optional<SDataStep>() : damaged();
    const SContentEnd end = type == '5'   ? ChannelRecordEnd(reader, copy, whole, *boards)
                            : type == '7' ? BoardBlockEnd(reader, copy, whole, *boards)
                                          : StreamEventOrMarkEnd(reader, copy, whole, *boards);
    if (end.kind == SContentEnd::eAsRead) return whole ? std::optional<SDataStep>() : damaged();
    const bool damage = end.kind == SContentEnd::eDamaged;
    step.loss = damage ? EDataLoss::eSkipped : EDataLoss::eNone;
    step.next = damage ? end.next : position + end.bytes;
    // Nothing in it to read.
    if (end.bytes < LeastReadable(type)) {
      step.kind = damage ? EDataStep::eDamaged : EDataStep::eSteppedOver;
      return step;
    }
    step.kind = damage ? EDataStep::eRecordBeforeDamage : EDataStep::eRecord;
    // An item longer than the record's length word says reaches past the copy.
    if (end.bytes > copy.View().length) copy.Take(reader.BytesAt(position, end.bytes));
    if (copy.View().length < end.bytes) return damaged();
    step.record = copy.Prefix(end.bytes);
    return step;
  };
  // The record is copied before anything looks further: every check below
  // reads the copy, which no move of the reader's window can touch.
  {
    const SRecordResult result = reader.GetRecordAt(position);
    switch (result.status) {
      case ERecordStatus::eRecord:
        copy.Take(result.view);
        break;
      case ERecordStatus::eEnd:
        return step;
      case ERecordStatus::eReadError:
        step.loss = EDataLoss::eReadError;
        return step;
      case ERecordStatus::eEndMark:
        // Data after it: the mark is damage.
        if (position + int64_t(maprec::kEndMarkSize) < reader.FileLength()) return damagedOrEnd(EDataLoss::eNone);
        return step;
      case ERecordStatus::eDamaged: {
        // The last record of a file that was not closed is not written yet; in
        // a closed file, or with a sound record after it, its length is damaged.
        if (result.damage == ERecordDamage::eCutByEndOfFile) {
          const SDataStep atEnd = damagedOrEnd(closed ? EDataLoss::eCutOff : EDataLoss::eNone);
          if (atEnd.kind == EDataStep::eEnd) return atEnd;
          step = {};
        }
        // What the bytes there say, as far as a window holds them.
        copy.Take(reader.BytesAt(position, size_t(reader.WindowWords()) * 2 - 1));
        return *byContent(false);
      }
    }
  }
  const SRecordView& record = copy.View();
  step.next = position + record.LengthField();
  switch (maprec::ClassifyDataRecord(record)) {
    case maprec::EDataRecordClass::eCorrupt:
      return *byContent(false);
    case maprec::EDataRecordClass::eStepOver: {
      // A data record whose type byte turned into a definition's is damage.
      const bool definition = IsDefinitionType(record.Type());
      if (definition && boards && HoldsDataRecord(record, *boards)) return passedOver();
      // A definition's link leads to the record after it: one inside it,
      // where the data go on, says its length word is damaged.
      const int64_t link = maprec::NextByLink(record);
      if (definition && boards && link > position + int64_t(maprec::kHeadSize) && link < step.next &&
          (link & 1) == 0 && IsSoundStart(reader, link, *boards)) {
        step.kind = EDataStep::eSteppedOver;
        step.next = link;
        return step;
      }
      // Stepped over by its length when the data go on there.
      if (boards && !IsSoundStart(reader, step.next, *boards)) return damaged();
      step.kind = EDataStep::eSteppedOver;
      step.loss = definition ? EDataLoss::eNone : EDataLoss::eUnknownType;
      return step;
    }
    case maprec::EDataRecordClass::eData:
      break;
  }
  if (IsUndecodableDataRecord(record, boards)) {
    if (boards && HoldsDataRecord(record, *boards)) return passedOver();
    step.kind = EDataStep::eSteppedOver;
    step.loss = EDataLoss::eUndecoded;
    // Its length is trusted only when a sound record head follows it: bytes
    // taken out of its head leave the word leading into the next record.
    if (boards && !IsSoundStart(reader, step.next, *boards)) {
      if (const int64_t found = FindSoundRecord(reader, position + 1, boards); found > position) {
        step.loss = EDataLoss::eSkipped;
        step.next = found;
      }
    }
    return step;
  }
  if (boards) {
    // A stream event whose stream record does not fill it, a channel record
    // of no channel or port, or a mark of no channel, that holds another data record.
    bool variable = false;
    const bool misfit = (record.Type() == 'E' && !StreamRecordFills(record)) ||
                        (record.Type() == '5' && ChannelRecordWords(*boards, record.I16(4), variable) < 0) ||
                        (record.Type() == '8' && !IsMarkOf(*boards, record.I16(4)));
    if (misfit && HoldsDataRecord(record, *boards)) return passedOver();
    // A channel record of no channel or port is read (its item is lost) when
    // the data go on after it; else it is damage.
    if (misfit && record.Type() == '5' && !IsSoundStart(reader, step.next, *boards)) return damaged();
    // A mark of no channel is damage, passed over by its length when
    // the data go on there.
    if (misfit && record.Type() == '8') return IsSoundStart(reader, step.next, *boards) ? passedOver() : damaged();
  }
  // In a closed file no record reaches over the end mark: one that does
  // lost bytes, and ends where the mark begins.
  const int64_t markAt = reader.FileLength() - int64_t(maprec::kEndMarkSize);
  if (closed && boards && record.Type() == '7' && step.next > markAt && position + 6 < markAt) {
    step.kind = EDataStep::eRecordBeforeDamage;
    step.loss = EDataLoss::eSkipped;
    step.record = copy.Prefix(uint32_t(markAt - position));
    step.next = markAt;
    return step;
  }
  if (std::optional<SDataStep> checked = byContent(true)) return *checked;
  step.kind = EDataStep::eRecord;
  step.record = copy.View();
  return step;
}

}  // namespace

SDataStep ReadDataStep(CRecordFile& reader, int64_t position, const CSetBoards* boards, bool closed,
                       CRecordCopy& copy) {
  const bool readable = reader.LastReadError() == eCauseNone;
  SDataStep step = StepAt(reader, position, boards, closed, copy);
  // A read failure met while looking at what follows the record ends the
  // data: a sound record is read, and the failure met at the next step.
  if (readable && reader.LastReadError() != eCauseNone && step.kind != EDataStep::eRecord) {
    step.loss = EDataLoss::eReadError;
    step.next = 0;
    if (step.kind != EDataStep::eRecordBeforeDamage) step.kind = EDataStep::eEnd;
  }
  return step;
}
