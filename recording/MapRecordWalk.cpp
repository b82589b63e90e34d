#include "recording/MapRecordWalk.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "recording/BoardItemLookup.h"

namespace {

// Records the header pass follows before it gives up on finding '0'.
constexpr int kHeaderPassLimit = 100000;
// Bytes into a damaged record from which the next board block is looked
// for: past its length word (a block right after a short damaged record is
// found; the damaged record itself is no sound block).
constexpr int64_t kResyncSkip = 2;
// The record every mark is.
constexpr uint32_t kMarkLength = 14;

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

// Items of the data's start that decide whether the header's times are sound.
constexpr int kSpanCheckItems = 64;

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

namespace {

// Whether the data may go on at offset: the end of the file, the end mark,
// or a data record of the recording followed by a record head or the end.
bool IsSoundStart(CRecordFile& reader, int64_t offset, const CSetBoards& boards) {
  const int64_t fileLength = reader.FileLength();
  if (offset == fileLength) return true;
  const SRecordResult here = reader.GetRecordAt(offset);
  if (here.status == ERecordStatus::eEndMark) return true;
  if (!here || maprec::ClassifyDataRecord(here.view) != maprec::EDataRecordClass::eData) return false;
  const SRecordView& record = here.view;
  if (IsUndecodableDataRecord(record, &boards)) return false;
  if (record.Type() == '5') {
    const int16_t id = record.I16(4);
    if (id != -333 && (id <= 0 || (!boards.GetBoard(id / 10000 - 1) && !boards.FindPort(id)))) return false;
  }
  const int64_t next = offset + record.LengthField();
  if (next == fileLength) return true;
  const SRecordResult after = reader.GetRecordAt(next);
  if (after.status == ERecordStatus::eEndMark) return true;
  return after && maprec::ClassifyDataRecord(after.view) != maprec::EDataRecordClass::eCorrupt;
}

// Where the content of a channel ('5') or board ('7') record says it ends.
struct SContentEnd {
  enum EKind {
    eAsRead,     // where its length word says (nothing to check, or nothing better)
    eEndsAt,     // at bytes from its start, where the data go on
    eDamagedAt,  // its items make sense up to bytes from its start; damage follows
  } kind = eAsRead;
  uint32_t bytes = 0;
  // eDamagedAt: bytes from its start where the damaged item begins, from
  // which the next sound record is looked for; and that record when the
  // check already found it (0: not looked for yet).
  uint32_t damagedItem = 0;
  int64_t soundAfter = 0;
};

// The words of the item of a '5' record of this id (the channel's item
// length, 3 for a digital channel or a port; -1: neither), and whether the
// channel's blocks may hold other numbers of samples (continuous ones).
int ChannelRecordWords(const CSetBoards& boards, int16_t id, bool& variable) {
  variable = false;
  if (id <= 0) return -1;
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

// Whether a record of a definition's type met among the data holds a data
// block of this recording whose type byte is damaged: read as a board block
// ('7'), a board of the recording whose channel and port items fill it
// exactly (control items among them), or read as a channel record ('5'),
// one item of a channel or port of the recording that fills it; and every
// item's stamps go on its channel's sequence. A definition record holds its
// link where a block holds its board or channel number, and its fields
// where a block holds items: none passes.
bool HoldsDataBlock(const SRecordView& record, const CSetBoards& boards) {
  if (record.length < 6) return false;
  const int16_t number = record.I16(4);
  if (const CBoard* board = boards.GetBoard(number - 1)) {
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
    if (items > 0 && !walker.Overran()) return true;
  }
  bool variable = false;
  const int words = ChannelRecordWords(boards, number, variable);
  if (words < 0 || record.length != 6 + 2u * uint32_t(words)) return false;
  const SMapWords item = maprec::ReadChannelDataRecord(record).words;
  if (const CPort* port = boards.FindPort(number)) return GoesOnItsSequence(*port, item);
  const CBoard* board = boards.GetBoard(number / 10000 - 1);
  const AChannel* channel = board ? board->FindChannel(number) : nullptr;
  return channel && GoesOnItsSequence(*channel, item);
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

// Whether the data may go on at offset after damage: a data record of the
// recording whose content fills it (a board block of its board's items, a
// channel record of its item's length, a mark of a channel, a stream event
// of its stream record's size), followed by a record head, the end mark or
// the end of the file. Bytes inside a damaged block seldom pass all of it.
bool IsSoundRecordAt(CRecordFile& reader, int64_t offset, const CSetBoards& boards) {
  {
    const SRecordResult here = reader.GetRecordAt(offset);
    if (!here || maprec::ClassifyDataRecord(here.view) != maprec::EDataRecordClass::eData) return false;
    const SRecordView& r = here.view;
    if (r.length < 6 || IsUndecodableDataRecord(r, &boards)) return false;
    switch (r.Type()) {
      case '7':
        if (!FillsWithItems(r, boards)) return false;
        break;
      case '5': {
        bool variable = false;
        const int words = ChannelRecordWords(boards, r.I16(4), variable);
        if (words < 0 || (r.length != 6 + 2u * uint32_t(words) && !(variable && r.length > 10))) return false;
        break;
      }
      case '8':
        if (!boards.FindChannel(r.I16(4))) return false;
        break;
      case 'E':
        if (r.length < 12 || 8 + 2u * r.U16(8) != r.length) return false;
        break;
      default:
        return false;
    }
  }
  return IsSoundStart(reader, offset, boards);
}

// The first sound record (IsSoundRecordAt) at or after offset, at any byte:
// after bytes put in or taken out, records lie at odd offsets too. 0 when
// none follows. Without the recording's boards, the next sound board block
// (IsSoundBoardBlock) from the byte after offset.
int64_t FindSoundRecord(CRecordFile& reader, int64_t offset, const CSetBoards* boards) {
  if (!boards) return ResyncAfterDamage(reader, offset - 1, boards);  // looks from offset + 1 on
  constexpr size_t kScanBytes = 4096;
  const int64_t fileLength = reader.FileLength();
  int64_t at = std::max<int64_t>(offset, 0);
  while (at + int64_t(maprec::kHeadSize) <= fileLength) {
    const SRecordView bytes = reader.BytesAt(at, kScanBytes);
    if (bytes.length < maprec::kHeadSize) return 0;
    size_t i = 0;
    auto isDataType = [](uint8_t type) { return type == '7' || type == '5' || type == '8' || type == 'E'; };
    while (i + 2 < bytes.length && !isDataType(bytes.data[i + 2])) ++i;
    if (i + 2 >= bytes.length) {
      at += int64_t(bytes.length) - 2;
      continue;
    }
    if (IsSoundRecordAt(reader, at + int64_t(i), *boards)) return at + int64_t(i);
    at += int64_t(i) + 1;
  }
  return 0;
}

// Where the items of a board block start to go off their channels'
// sequences (GoesOnItsSequence), as bytes from its start; 0 when none does.
uint32_t FirstItemOffItsSequence(const SRecordView& record, const CSetBoards& boards) {
  const CBoard* board = boards.GetBoard(record.I16(4) - 1);
  if (!board) return 0;
  const CBoardItemLookup lookup(boards, board);
  maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(record).items, board->m_nMapFormat,
                                                    lookup);
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    bool goesOn = true;
    if (item.kind == maprec::EBoardItemKind::eChannel) {
      const AChannel* channel = board->FindChannel(item.code);
      goesOn = channel && GoesOnItsSequence(*channel, item.words);
    } else if (item.kind == maprec::EBoardItemKind::ePort) {
      const CPort* port = boards.FindPort(item.code);
      goesOn = !port || GoesOnItsSequence(*port, item.words);
    }
    if (!goesOn) return 6 + 2 * item.position;
  }
  return 0;
}

// Where the damage begins in a board block cut short at cut bytes (bytes
// were taken out of it), as bytes from its start: the item before the first
// one that makes no sense (its shifted bytes made that code), the first
// that runs past the cut, goes off its channel's sequence or names a port
// the recording lacks. Items that fill the cut without any of these still
// hide the bytes taken out: the block's first item then.
uint32_t DamagedItemOfCutBlock(const std::vector<uint8_t>& bytes, uint32_t cut, const CSetBoards& boards) {
  SRecordView view;
  view.data = bytes.data();
  view.length = std::min<uint32_t>(cut, uint32_t(bytes.size()));
  const CBoard* board = boards.GetBoard(view.I16(4) - 1);
  if (!board) return 6;
  const CBoardItemLookup lookup(boards, board);
  maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(view).items, board->m_nMapFormat,
                                                    lookup);
  uint32_t previous = 6;
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    const uint32_t at = 6 + 2 * item.position;
    bool sound = true;
    switch (item.kind) {
      case maprec::EBoardItemKind::eUndecodable:
      case maprec::EBoardItemKind::eUnknown:
        return previous;
      case maprec::EBoardItemKind::eChannel: {
        const AChannel* channel = board->FindChannel(item.code);
        sound = channel && GoesOnItsSequence(*channel, item.words);
        break;
      }
      case maprec::EBoardItemKind::ePort: {
        const CPort* port = boards.FindPort(item.code);
        sound = port && GoesOnItsSequence(*port, item.words);
        break;
      }
      default:
        break;
    }
    if (!sound) return at;
    previous = at;
  }
  return walker.Overran() ? 6 + 2 * walker.Position() : 6;
}

// A whole board block of bytes (its own, copied) that leads into bytes of no
// record: when the next sound record, looked for from bytes from on, lies
// inside its declared length, bytes were taken out of it and it is cut
// there; nothing when that record lies beyond.
std::optional<SContentEnd> CutShortBlock(CRecordFile& reader, int64_t position, const std::vector<uint8_t>& bytes,
                                         uint32_t from, const CSetBoards& boards);

// A '5' record holds one item of its channel or port. whole: the view is the
// record as its length word gives it; else the bytes held from its start.
SContentEnd ChannelRecordEnd(CRecordFile& reader, const SRecordView& view, bool whole, const CSetBoards& boards) {
  bool variable = false;
  const int words = ChannelRecordWords(boards, view.I16(4), variable);
  if (words < 0) return {};
  const int64_t position = view.offset;
  const uint32_t expected = 6 + 2 * uint32_t(words);
  const uint32_t length = view.length;
  if (whole && length == expected) return {};
  if (whole && length < expected && IsSoundStart(reader, position + length, boards)) return {};
  // A length word that leads past the next record (or is damaged): the item's
  // own length says where the record ends when the data go on there.
  if (IsSoundStart(reader, position + expected, boards)) return {SContentEnd::eEndsAt, expected};
  if (whole && (length < expected || IsSoundStart(reader, position + length, boards))) return {};
  // Continuous blocks may be longer than the definition says: as read.
  if (whole && variable) return {};
  return {SContentEnd::eDamagedAt, !variable && length >= expected ? expected : 0, 6};
}

// An 'E' record holds one stream record, whose size word (words, at 8) says
// where the record ends.
SContentEnd StreamEventEnd(CRecordFile& reader, const SRecordView& view, bool whole, const CSetBoards& boards) {
  if (view.length < 10) return {};
  const uint32_t expected = 8 + 2 * uint32_t(view.U16(8));
  if (expected < 12 || (whole && view.length == expected)) return {};
  // A length word that leads past the next record (or is damaged): the
  // stream record's size says where the record ends when the data go on there.
  if (IsSoundStart(reader, view.offset + expected, boards)) return {SContentEnd::eEndsAt, expected};
  return {};
}

// A '7' record's items must fill it exactly. An item that makes no sense (a
// code of no channel or port, or one running past the record) is where the
// record ends when the data go on there; in a whole record the walk goes on
// past codes of no channel (each as long as the item before), but after an
// item that runs past the record, or in a damaged record, the items stop
// making sense there.
SContentEnd BoardBlockEnd(CRecordFile& reader, const SRecordView& view, bool whole, const CSetBoards& boards) {
  const CBoard* board = boards.GetBoard(view.I16(4) - 1);
  if (!board || view.length < 6) return {};
  const int mapFormat = board->m_nMapFormat;
  const CBoardItemLookup lookup(boards, board);
  auto irregular = [](const maprec::SBoardItem& item) {
    return item.kind == maprec::EBoardItemKind::eUndecodable || item.kind == maprec::EBoardItemKind::eUnknown;
  };
  maprec::SBoardItem item;
  if (whole) {
    maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(view).items, mapFormat, lookup);
    bool regular = true;
    while (regular && walker.Next(item)) regular = !irregular(item);
    if (regular && !walker.Overran()) {
      // Its length is trusted once a sound record head follows it, or while
      // its items go on their channels' sequences (the damage lies after
      // it); else bytes were put in or taken out of an item whose stamps it
      // damaged, and the data go on at the next sound record after it.
      const uint32_t damagedItem = FirstItemOffItsSequence(view, boards);
      const int64_t position = view.offset;
      const uint32_t length = view.length;
      // Looking further moves the reader's window: the record's bytes are
      // copied first.
      const std::vector<uint8_t> bytes(view.data, view.data + view.length);
      if (IsSoundStart(reader, position + length, boards)) return {};
      // No sound record head follows: bytes taken out of an item (its code
      // too) pull the next record into the length the block declares.
      if (auto cut = CutShortBlock(reader, position, bytes, std::max<uint32_t>(damagedItem, 6), boards)) return *cut;
      if (damagedItem == 0) return {};
      const int64_t found = FindSoundRecord(reader, position + damagedItem, &boards);
      if (found <= position) return {};
      return {SContentEnd::eDamagedAt, length, damagedItem, found};
    }
  }
  // Looking further moves the reader's window: the record's bytes are copied.
  const int64_t position = view.offset;
  const std::vector<uint8_t> bytes(view.data, view.data + view.length);
  SRecordView copy;
  copy.data = bytes.data();
  copy.length = view.length;
  maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(copy).items, mapFormat, lookup);
  // The damage begins in the item before the first one that makes no sense
  // (bytes put in or taken out of it shift the codes after it), or in that
  // item itself when it is the first.
  uint32_t firstIrregular = 0, damagedItem = 6, lastItem = 6;
  while (walker.Next(item)) {
    const uint32_t at = 6 + 2 * item.position;
    if (!irregular(item)) {
      lastItem = at;
      continue;
    }
    if (IsSoundStart(reader, position + at, boards)) return {SContentEnd::eEndsAt, at};
    if (firstIrregular == 0) damagedItem = lastItem;
    if (!whole) return {SContentEnd::eDamagedAt, at, damagedItem};
    if (firstIrregular == 0) firstIrregular = at;
  }
  // A whole record that leads to a sound record holds items that cannot be
  // decoded; its length is not damaged. One whose items fill it but that
  // leads into bytes of no record may have lost bytes that pulled the next
  // record into its length.
  if (whole && IsSoundStart(reader, position + copy.length, boards)) return {};
  if (whole && !walker.Overran()) return CutShortBlock(reader, position, bytes, 6, boards).value_or(SContentEnd{});
  const uint32_t at = 6 + 2 * walker.Position();
  if (IsSoundStart(reader, position + at, boards)) return {SContentEnd::eEndsAt, at};
  return {SContentEnd::eDamagedAt, firstIrregular ? firstIrregular : at, firstIrregular ? damagedItem : lastItem};
}

std::optional<SContentEnd> CutShortBlock(CRecordFile& reader, int64_t position, const std::vector<uint8_t>& bytes,
                                         uint32_t from, const CSetBoards& boards) {
  const int64_t found = FindSoundRecord(reader, position + from, &boards);
  if (found <= position || found >= position + int64_t(bytes.size())) return std::nullopt;
  const uint32_t damagedItem = DamagedItemOfCutBlock(bytes, uint32_t(found - position), boards);
  return SContentEnd{SContentEnd::eDamagedAt, damagedItem, damagedItem, found};
}

}  // namespace

SDataStep ReadDataStep(CRecordFile& reader, int64_t position, const CSetBoards* boards, bool closed) {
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
  // A channel, board or stream event record whose content says where it
  // ends: the part that makes sense is read, then the data go on where it
  // ends, or at the next sound board block after the damage.
  // The view is read before its content is looked at: looking further moves
  // the reader's window, and the view is then no longer valid.
  auto byContent = [&](const SRecordView& view, bool whole) -> std::optional<SDataStep> {
    const char type = view.Type();
    const int64_t declaredEnd = position + int64_t(view.length);
    if (!boards || view.length < 6 || (type != '5' && type != '7' && type != 'E'))
      return whole ? std::optional<SDataStep>() : damaged();
    SContentEnd end = type == '5'   ? ChannelRecordEnd(reader, view, whole, *boards)
                            : type == '7' ? BoardBlockEnd(reader, view, whole, *boards)
                                          : StreamEventEnd(reader, view, whole, *boards);
    if (end.kind == SContentEnd::eAsRead) return whole ? std::optional<SDataStep>() : damaged();
    const bool damage = end.kind == SContentEnd::eDamagedAt;
    if (damage) {
      // The next sound record is looked for from where the damaged item
      // begins: bytes taken out of it pull that record into the length the
      // record declares. The part read ends where that record begins.
      step.loss = EDataLoss::eSkipped;
      const int64_t found = end.soundAfter > 0 ? end.soundAfter
                                               : FindSoundRecord(reader, position + std::max<uint32_t>(end.damagedItem, 1), boards);
      if (found > position && found < position + int64_t(end.bytes)) end.bytes = uint32_t(found - position);
      // Bytes were taken out of a whole record: what follows its damaged
      // item was shifted into it and is not read.
      if (whole && found > position && found < declaredEnd) end.bytes = std::min(end.bytes, std::max<uint32_t>(end.damagedItem, 6));
      step.next = found;
    } else {
      step.next = position + end.bytes;
    }
    // Nothing in it to read ('5': no whole item; '7': no item).
    if (end.bytes <= 6 || (type == '5' && end.bytes < 10)) {
      step.kind = damage ? EDataStep::eDamaged : EDataStep::eSteppedOver;
      return step;
    }
    step.kind = damage ? EDataStep::eRecordBeforeDamage : EDataStep::eRecord;
    step.record = reader.BytesAt(position, end.bytes);
    if (step.record.length < end.bytes) return damaged();
    return step;
  };
  const SRecordResult result = reader.GetRecordAt(position);
  switch (result.status) {
    case ERecordStatus::eRecord:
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
      // a closed file, or with a board block after it, its length is damaged.
      if (result.damage == ERecordDamage::eCutByEndOfFile) {
        const SDataStep atEnd = damagedOrEnd(closed ? EDataLoss::eCutOff : EDataLoss::eNone);
        if (atEnd.kind == EDataStep::eEnd) return atEnd;
        step = {};
      }
      // What the bytes there say, as far as a window holds them.
      return *byContent(reader.BytesAt(position, size_t(reader.WindowWords()) * 2 - 1), false);
    }
  }
  const SRecordView& record = result.view;
  step.next = position + record.LengthField();
  switch (maprec::ClassifyDataRecord(record)) {
    case maprec::EDataRecordClass::eCorrupt:
      return *byContent(record, false);
    case maprec::EDataRecordClass::eStepOver: {
      // A data block whose type byte turned into a definition's is damage:
      // passed over by its length (its items fill it), and lost.
      if (IsDefinitionType(record.Type()) && boards && HoldsDataBlock(record, *boards)) {
        step.kind = EDataStep::eDamaged;
        step.loss = EDataLoss::eSkipped;
        return step;
      }
      step.kind = EDataStep::eSteppedOver;
      if (!IsDefinitionType(record.Type())) {
        step.loss = EDataLoss::eUnknownType;
        return step;
      }
      // A definition's link leads to the record after it: one inside it,
      // where the data go on, says its length word is damaged.
      const int64_t link = maprec::NextByLink(record);
      if (boards && link > position + int64_t(maprec::kHeadSize) && link < step.next && (link & 1) == 0 &&
          IsSoundStart(reader, link, *boards))
        step.next = link;
      return step;
    }
    case maprec::EDataRecordClass::eData:
      break;
  }
  if (IsUndecodableDataRecord(record, boards)) {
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
  // In a closed file no record reaches over the end mark: one that does
  // lost bytes, and ends where the mark begins.
  const int64_t markAt = reader.FileLength() - int64_t(maprec::kEndMarkSize);
  if (closed && boards && record.Type() == '7' && step.next > markAt && position + 6 < markAt) {
    const SRecordView cut = reader.BytesAt(position, size_t(markAt - position));
    if (cut.length == uint32_t(markAt - position)) {
      step.kind = EDataStep::eRecordBeforeDamage;
      step.loss = EDataLoss::eSkipped;
      step.record = cut;
      step.next = markAt;
      return step;
    }
  }
  if (std::optional<SDataStep> checked = byContent(record, true)) return *checked;
  step.kind = EDataStep::eRecord;
  step.record = reader.GetRecordAt(position).view;
  return step;
}

EHeaderPass WalkToSystemRecord(CRecordFile& reader, int64_t& systemOffset,
                               const std::function<void(const SRecordView&)>& onRecord) {
  int64_t offset = 0;
  for (int count = 0; count < kHeaderPassLimit; ++count) {
    const SRecordResult result = reader.GetRecordAt(offset);
    if (!result) return count == 0 ? EHeaderPass::eNotAMapFile : EHeaderPass::eDamaged;
    const char type = result.view.Type();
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
      if (type == 'h' && next > offset && next - offset < int64_t(record.length))
        record.length = uint32_t(next - offset);
      onRecord(record);
    }
    if (!maprec::IsForwardStep(offset, next, reader.FileLength())) return EHeaderPass::eDamaged;
    offset = next;
  }
  return EHeaderPass::eDamaged;
}

int64_t ResyncAfterDamage(CRecordFile& reader, int64_t damagedOffset, const CSetBoards* boards) {
  const int64_t fileLength = reader.FileLength();
  return reader.Resync(damagedOffset + kResyncSkip, [&](const SRecordView& candidate, const SRecordView& after) {
    return IsSoundBoardBlock(candidate, after, boards, fileLength);
  });
}

STrustedSpan SettledTrustedSpan(const std::string& path, const FShowUserMessage& show) {
  CMapRecordWalk walk;
  if (!walk.Open(path, show) || !walk.ReadDefinitions()) return {};
  return walk.TrustedSpan();
}

CMapRecordWalk::CMapRecordWalk() = default;

CMapRecordWalk::~CMapRecordWalk() = default;

bool CMapRecordWalk::Open(const std::string& path, FShowUserMessage show) {
  Close();
  m_show = std::move(show);
  auto reader = std::make_unique<CRecordFile>(path, 100, 0, kWindowWords, m_show);
  if (reader->OpenForRead() != 0) return false;
  m_pReader = std::move(reader);
  m_sPath = path;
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
  m_eLoss = EDataLoss::eNone;
  m_bEnded = m_bClosedProperly = false;
}

bool CMapRecordWalk::ReadDefinitions(const MapDefinitionVisitor& visit) {
  m_pLookAhead.reset();
  m_boards.reset();
  m_header.clear();
  m_version = {};
  m_sError.clear();
  m_bEnded = true;  // no data walk without definitions
  if (!m_pReader) {
    m_sError = "the file is not open";
    return false;
  }
  int64_t systemOffset = 0;
  const EHeaderPass pass = WalkToSystemRecord(*m_pReader, systemOffset, [&](const SRecordView& record) {
    const bool header = record.Type() == 'h';
    if (header) {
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
  const SRecordResult system = m_pReader->GetRecordAt(systemOffset);
  if (!system) {
    m_sError = "the definitions of the recording are damaged";
    return false;
  }
  m_boards = std::make_unique<CSetBoards>();
  m_boards->SetAppVersion(m_version.appVersion);
  m_nVisitedBoard = 0;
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
  const MapDefinitionVisitor* visitor = visit ? &counting : nullptr;
  m_boards->ReadDefinitions(system.view, *m_pReader, m_nDataStart, m_version.mapFormat, visitor);
  SettleTrustedSpan();
  m_pLookAhead = std::make_unique<CItemLookAhead>(
      m_sPath, *m_boards, m_bClosedProperly, [this] { return m_nPosition; }, m_show);
  m_boards->Context().lookAhead = m_pLookAhead.get();
  return true;
}

void CMapRecordWalk::RestartDataWalk() {
  m_nPosition = m_nDataStart;
  m_nDamaged = 0;
  m_nLostRecords = m_nLossAfterRecord = 0;
  m_eLoss = EDataLoss::eNone;
  m_bEnded = false;
  if (m_boards) m_boards->RestartPass();
}

void CMapRecordWalk::ForEachChannelItem(int64_t from, const FChannelItemVisit& visit) {
  RestartDataWalk();
  m_nPosition = from;
  SRecordView record;
  bool goOn = true;
  while (goOn && NextData(record)) {
    if (record.Type() == '5') {
      const maprec::SMapChannelData data = maprec::ReadChannelDataRecord(record);
      CBoard* board = m_boards->BoardOfChannelBlock(data.id);
      AChannel* channel = board && data.id > 0 && !board->IsPortId(data.id) ? board->FindChannel(data.id) : nullptr;
      if (channel && data.words.count >= (channel->IsAnalog() ? 2u : 3u))
        goOn = visit(*channel, data.words, record.offset);
      continue;
    }
    if (record.Type() != '7') continue;
    const maprec::SMapBoardData data = maprec::ReadBoardDataRecord(record);
    CBoard* board = m_boards->GetBoard(data.boardNumber - 1);
    if (board == nullptr) continue;
    const CBoardItemLookup lookup(*m_boards, board);
    maprec::CBoardItemWalker<CBoardItemLookup> walker(data.items, m_version.mapFormat, lookup);
    maprec::SBoardItem item;
    while (goOn && walker.Next(item)) {
      if (item.kind != maprec::EBoardItemKind::eChannel) continue;
      AChannel* channel = board->FindChannel(item.code);
      if (channel && item.words.count >= (channel->IsAnalog() ? 2u : 3u))
        goOn = visit(*channel, item.words, record.offset);
    }
  }
}

void CMapRecordWalk::SettleTrustedSpan() {
  const maprec::SMapHeader header = maprec::ReadHeaderRecord(HeaderRecord());
  m_boards->SetTrustedSpan(header.startTime, header.endTime, true);
  const bool usable = std::isfinite(header.startTime) && std::isfinite(header.endTime) && header.startTime >= 0.0 &&
                      header.endTime > header.startTime;
  // The items of a stretch of the data against the header's times: the
  // data's first ones (from the data's start; all of a short file) or its
  // last ones (from a board block near its end).
  const int64_t near = m_nLength - int64_t(m_pReader->WindowWords()) * 2;
  const bool shortFile = near <= m_nDataStart;
  auto sample = [&](int64_t from) {
    CSpanSample s;
    ForEachChannelItem(from, [&](AChannel& channel, const SMapWords& item, int64_t) {
      SItemTimes times;
      if (!ReadItemTimes(channel, item, times)) return true;
      s.Add(times, !channel.IsOutsideTrustedStamps(item) && channel.ItemFirstSample(item) >= 0);
      return s.Checked() < kSpanCheckItems || from != m_nDataStart || shortFile;
    });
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
      const int64_t from = ResyncAfterDamage(*m_pReader, near, m_boards.get());
      tail = from > near ? sample(from) : CSpanSample();
    }
    sound = head.Mostly() && tail.Mostly() && head.BearsOutStart(header.startTime) &&
            (tail.Checked() > 0 ? tail : head).BearsOutEnd(header.endTime);
  }
  if (sound) {
    m_span = {true, header.startTime, header.endTime, true, lead};
    m_boards->SetTrustedSpan(m_span);
  } else {
    CItemGroups groups;
    ForEachChannelItem(m_nDataStart, [&](AChannel& channel, const SMapWords& item, int64_t record) {
      SItemTimes times;
      if (ReadItemTimes(channel, item, times) && times.first >= 0.0) groups.Add(times, record);
      return true;
    });
    m_span = groups.Span();
    m_boards->SetTrustedSpan(m_span);
  }
  RestartDataWalk();
}

double CMapRecordWalk::FirstKeptItemTime() {
  if (!m_boards) return -1.0;
  // The counters only grow: the look at the data leaves them as they were.
  SRecordingContext& context = m_boards->Context();
  const SRecordingContext counted = context;
  double found = -1.0;
  auto take = [&](const maprec::SBoardItem& item) {
    const AChannel* channel = item.kind == maprec::EBoardItemKind::eChannel ? m_boards->FindChannel(item.code) : nullptr;
    SItemTimes times;
    if (found < 0.0 && channel && ReadItemTimes(*channel, item.words, times)) found = times.first;
  };
  RestartDataWalk();
  SRecordView record;
  while (found < 0.0 && NextData(record)) {
    maprec::SBoardItem item;
    if (record.Type() == '7') ForEachBoardItem(record, take);
    if (record.Type() == '5' && ChannelRecordItem(record, item)) take(item);
  }
  RestartDataWalk();
  context.undecodedItems = counted.undecodedItems;
  context.itemsOutsideSpan = counted.itemsOutsideSpan;
  context.itemsColliding = counted.itemsColliding;
  return found;
}

SRecordView CMapRecordWalk::HeaderRecord() const {
  SRecordView view;
  view.data = m_header.data();
  view.length = static_cast<uint32_t>(m_header.size());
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
        if (!board->KeepsErase(item.words)) continue;
        board->NoteOldErase(item.words, true);
        break;
      case maprec::EBoardItemKind::eUndecodable:
        ++context.undecodedItems;
        continue;
      case maprec::EBoardItemKind::eChannel: {
        AChannel* channel = board->FindChannel(item.code);
        if (channel == nullptr || item.words.count < (channel->IsAnalog() ? 2u : 3u)) {
          ++context.undecodedItems;
          continue;
        }
        if (!channel->KeepsItem(item.words)) continue;
        break;
      }
      case maprec::EBoardItemKind::ePort:
        if (CPort* port = m_boards->FindPort(item.code); port && !port->KeepsItem(item.words)) continue;
        break;
      default:
        break;
    }
    onItem(item);
  }
  if (walker.Overran()) ++context.undecodedItems;
}

bool CMapRecordWalk::ChannelRecordItem(const SRecordView& record, maprec::SBoardItem& item) {
  if (!m_boards) return false;
  const maprec::SMapChannelData data = maprec::ReadChannelDataRecord(record);
  item = {};
  item.code = data.id;
  item.words = data.words;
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
  return m_nVisitedBoard * 10000 + 2000 + m_nVisitedPort;
}

CContinAnalog* CMapRecordWalk::RunningIndexChannel(int16_t number) {
  AChannel* channel = m_boards ? m_boards->FindChannel(number) : nullptr;
  CContinAnalog* continuous = channel ? channel->AsContinuous() : nullptr;
  return continuous && !continuous->HasTimeStampedItems() ? continuous : nullptr;
}

EDataLoss CMapRecordWalk::Loss() const { return m_boards ? Graver(m_eLoss, m_boards->Context().ItemLoss()) : m_eLoss; }

uint64_t CMapRecordWalk::LossCount() const {
  if (!m_boards) return m_nLostRecords;
  const SRecordingContext& context = m_boards->Context();
  return m_nLostRecords + context.undecodedItems + context.itemsOutsideSpan + context.itemsColliding;
}

bool CMapRecordWalk::NextData(SRecordView& record) {
  m_nLossAfterRecord = 0;
  while (m_pReader && !m_bEnded) {
    const SDataStep step = ReadDataStep(*m_pReader, m_nPosition, m_boards.get(), m_bClosedProperly);
    m_eLoss = Graver(m_eLoss, step.loss);
    if (step.loss != EDataLoss::eNone) ++m_nLostRecords;
    switch (step.kind) {
      case EDataStep::eRecord:
        m_nPosition = step.next;
        record = step.record;
        return true;
      case EDataStep::eSteppedOver:
        m_nPosition = step.next;
        continue;
      case EDataStep::eRecordBeforeDamage:
        ++m_nDamaged;
        m_nLossAfterRecord = step.loss != EDataLoss::eNone ? 1 : 0;
        record = step.record;
        if (step.next > m_nPosition)
          m_nPosition = step.next;
        else
          m_bEnded = true;  // no board block after the damage
        return true;
      case EDataStep::eDamaged:
        ++m_nDamaged;
        if (step.next > m_nPosition) {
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
