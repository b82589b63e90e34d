/*
 * Looks ahead of the data reader with a second reader on the same file. It gathers either the
 * sample ranges of a continuous channel's next items or the time stamps of a digital channel's or
 * port's next events. Both lookups hand Follow a callback that collects words and says when it has
 * enough. Follow opens its reader on first use, starts at the offset the position callback gives,
 * and walks at most kRecordsLooked records through ReadDataStep. If the open fails, the file is
 * marked unreadable and every later lookup finds nothing.
 */
#include "recording/ItemLookAhead.h"

#include "recording/BoardItemLookup.h"
#include "recording/MapRecordWalk.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

bool FirstBlockStampMadeUp(const SItemSamples& first, const std::vector<SItemSamples>& following) {
  // No following item, or a first one that starts after this block ends, means the block sits
  // where its samples belong, so its stamp is not made up.
  if (following.empty() || following[0].first > first.last) return false;
  for (const SItemSamples& item : following) {
    // An overlap with the block's samples means the stamp is made up. For block 100..199, items
    // 50..80 then 150..160 give true, while 50..80 then 300..400 give false.
    if (item.first <= first.last && item.last >= first.first) return true;
    if (item.first > first.last) return false;
  }
  // Every following item starts before the block and ends before the block begins, so none reaches
  // past it.
  return true;
}

CItemLookAhead::CItemLookAhead(std::string path, const CSetBoards& boards, bool closed,
                               std::function<int64_t()> position, FShowUserMessage show)
    : m_sPath(std::move(path)),
      m_boards(boards),
      m_bClosed(closed),
      m_position(std::move(position)),
      m_show(std::move(show)) {}

CItemLookAhead::~CItemLookAhead() = default;

std::vector<SItemSamples> CItemLookAhead::FollowingItems(const AChannel& channel, size_t count) {
  std::vector<SItemSamples> found;
  const CBoard* board = channel.GetBoard();
  // There is no look for zero items or for a channel without a board.
  if (count == 0 || board == nullptr) return found;
  Follow(*board, channel.m_nNumber, false, [&](const SMapWords& words) {
    SItemSamples samples;
    if (channel.ContinuousItemSamples(words, samples)) found.push_back(samples);
    // Returning true makes Follow stop once count items are gathered.
    return found.size() >= count;
  });
  return found;
}

std::vector<int64_t> CItemLookAhead::FollowingEvents(const CBoard& board, int16_t code, bool port, size_t count) {
  std::vector<int64_t> found;
  if (count == 0) return found;
  Follow(board, code, port, [&](const SMapWords& words) {
    // An event needs at least three words. A port's stamp comes from its decoded port item, a
    // channel's from the first 32-bit word.
    if (words.count >= 3) found.push_back(port ? int64_t(maprec::ReadPortItem(words).timeStamp) : int64_t(words.U32(0)));
    return found.size() >= count;
  });
  return found;
}

void CItemLookAhead::Follow(const CBoard& board, int16_t code, bool port,
                            const std::function<bool(const SMapWords&)>& take) {
  // Once an open has failed, no lookup tries again.
  if (m_bUnreadable) return;
  if (!m_pReader) {
    auto reader = std::make_unique<CRecordFile>(m_sPath, 100, 0, CMapRecordWalk::kWindowWords, m_show);
    if (reader->OpenForRead() != 0) {
      m_bUnreadable = true;
      return;
    }
    reader->SetReadAhead(0, 0);  // a few records at a time: read directly
    m_pReader = std::move(reader);
  }
  const maprec::EBoardItemKind kind = port ? maprec::EBoardItemKind::ePort : maprec::EBoardItemKind::eChannel;
  int64_t position = m_position();
  // A position of 0 or less means there is no record being read to look past.
  for (int n = 0; n < kRecordsLooked && position > 0; ++n) {
    const SDataStep step = ReadDataStep(*m_pReader, position, &m_boards, m_bClosed, m_record);
    // Stepped-over and damaged stretches are not searched; the loop just moves on to step.next.
    if (step.kind == EDataStep::eEnd) break;
    if (step.kind == EDataStep::eRecord || step.kind == EDataStep::eRecordBeforeDamage) {
      const SRecordView& record = step.record;
      if (record.Type() == '5' && record.I16(4) == code) {
        if (take(maprec::ReadChannelDataRecord(record).words)) return;
      } else if (record.Type() == '7' && record.I16(4) == board.m_nBoardNumber) {
        const CBoardItemLookup lookup(m_boards, &board);
        maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(record).items, board.m_nMapFormat,
                                                          lookup);
        maprec::SBoardItem item;
        while (walker.Next(item))
          if (item.kind == kind && item.code == code && take(item.words)) return;
      }
    }
    position = step.next;
  }
}
