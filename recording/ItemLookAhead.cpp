#include "recording/ItemLookAhead.h"

#include "recording/BoardItemLookup.h"
#include "recording/MapRecordWalk.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

CItemLookAhead::CItemLookAhead(std::string path, const CSetBoards& boards, bool closed,
                               std::function<int64_t()> position)
    : m_sPath(std::move(path)), m_boards(boards), m_bClosed(closed), m_position(std::move(position)) {}

CItemLookAhead::~CItemLookAhead() = default;

std::vector<SItemSamples> CItemLookAhead::FollowingItems(const AChannel& channel, size_t count) {
  std::vector<SItemSamples> found;
  const CBoard* board = channel.GetBoard();
  if (m_bUnreadable || count == 0 || board == nullptr) return found;
  if (!m_pReader) {
    auto reader = std::make_unique<CRecordFile>(m_sPath, 100, 0, CMapRecordWalk::kWindowWords);
    if (reader->OpenForRead() != 0) {
      m_bUnreadable = true;
      return found;
    }
    reader->SetReadAhead(0, 0);  // a few records at a time: read directly
    m_pReader = std::move(reader);
  }
  auto take = [&](const SMapWords& words) {
    SItemSamples samples;
    if (found.size() < count && channel.ContinuousItemSamples(words, samples)) found.push_back(samples);
  };
  int64_t position = m_position();
  for (int n = 0; n < kRecordsLooked && found.size() < count && position > 0; ++n) {
    const SDataStep step = ReadDataStep(*m_pReader, position, &m_boards, m_bClosed);
    if (step.kind == EDataStep::eEnd) break;
    if (step.kind == EDataStep::eRecord || step.kind == EDataStep::eRecordBeforeDamage) {
      const SRecordView& record = step.record;
      if (record.Type() == '5' && record.I16(4) == channel.m_nNumber) {
        take(maprec::ReadChannelDataRecord(record).words);
      } else if (record.Type() == '7' && record.I16(4) == board->m_nBoardNumber) {
        const CBoardItemLookup lookup(m_boards, board);
        maprec::CBoardItemWalker<CBoardItemLookup> walker(maprec::ReadBoardDataRecord(record).items,
                                                          board->m_nMapFormat, lookup,
                                                          maprec::EBoardWalkMode::eConverting);
        maprec::SBoardItem item;
        while (walker.Next(item))
          if (item.kind == maprec::EBoardItemKind::eChannel && item.code == channel.m_nNumber) take(item.words);
      }
    }
    position = step.next;
  }
  return found;
}
