/*
 * Builds and queries the model of one open recording. ReadDefinitions walks the definition records
 * that follow the system record, adding boards in file order, then groups and their sub-groups,
 * then checks every channel's definition. Lookups search the boards in order and return the first
 * match. SetTrustedSpan must run after the definitions, because it writes each channel's and
 * port's trusted stamps from its own rate.
 */
#include "recording/SetBoards.h"

#include <utility>

#include <algorithm>
#include <cmath>

#include "recording/ContinAnalog.h"
#include "recording/DefinitionChecks.h"
#include "recording/DefinitionReading.h"
#include "recording/TimeSeries.h"

CSetBoards::CSetBoards() = default;

CSetBoards::~CSetBoards() {
  // Sub-groups point at channels: they go first.
  m_aGroups.clear();
  m_aBoards.clear();
}

const CBoard* CSetBoards::GetBoard(int index) const {
  if (index < 0 || index >= static_cast<int>(m_aBoards.size())) return nullptr;
  return m_aBoards[size_t(index)].get();
}

// Non-const lookups reuse the const ones and only drop the const, so each search exists once.
CBoard* CSetBoards::GetBoard(int index) { return const_cast<CBoard*>(std::as_const(*this).GetBoard(index)); }

const CGroupChannel* CSetBoards::GetGroup(int index) const {
  if (index < 0 || index >= GetGroupCount()) return nullptr;
  return m_aGroups[size_t(index)].get();
}

const AChannel* CSetBoards::FindChannel(int16_t number) const {
  for (const auto& board : m_aBoards)
    if (const AChannel* channel = std::as_const(*board).FindChannel(number)) return channel;
  return nullptr;
}

AChannel* CSetBoards::FindChannel(int16_t number) {
  return const_cast<AChannel*>(std::as_const(*this).FindChannel(number));
}

const CPort* CSetBoards::FindPort(int16_t code) const {
  for (const auto& board : m_aBoards)
    if (const CPort* port = std::as_const(*board).FindPort(code)) return port;
  return nullptr;
}

CPort* CSetBoards::FindPort(int16_t code) { return const_cast<CPort*>(std::as_const(*this).FindPort(code)); }

CBoard* CSetBoards::BoardOfChannelBlock(int16_t id) {
  // Port codes of MapFormat 4 need not carry their board number.
  if (const CPort* port = FindPort(id); port && port->m_pBoard) return port->m_pBoard;
  // With no port of that code, the id's ten-thousands digit names the board, counted from 1; e.g.
  // id 20003 gives index 1, the second board, and a missing board gives null.
  return GetBoard(id / 10000 - 1);
}

int CSetBoards::ReadDefinitions(const CRecordCopy& systemCopy, CRecordFile& reader, int64_t& firstDataOffset,
                                int mapFormat, const MapDefinitionVisitor* visitor) {
  const SRecordView& systemRecord = systemCopy.View();
  const maprec::SMapSystem system = maprec::ReadSystemRecord(systemRecord);
  m_placement.length = 44;
  m_placement.values = system.placement;
  m_bPlacementInvalid = false;

  CDefinitionReading reading(reader, maprec::SMapVersion{mapFormat, m_context.appVersion});
  reading.SetVisitor(visitor);
  reading.Visit(EMapDefinition::eSystem, systemRecord);
  int64_t offset = systemRecord.offset;
  // firstDataOffset starts at the system record, so it stays there if the step past that record
  // fails.
  firstDataOffset = offset;
  if (reading.Step(offset, maprec::NextByLink(systemRecord), "system")) {
    SRecordView view;
    CRecordCopy boardRecord;
    for (int i = 1; i <= system.boardCount; ++i) {
      if (!reading.Fetch(offset, view)) break;
      boardRecord.Take(reading.BoardRecordByItsFields(view));
      reading.Visit(EMapDefinition::eBoard, boardRecord.View());
      // Board numbers run from 1 in file order; the board joins the list before its records are
      // read, so a board cut short by damage stays in the model.
      auto board = std::make_unique<CBoard>(std::string(), static_cast<int16_t>(i), 1.0f);
      board->SetOwner(this);
      m_aBoards.push_back(std::move(board));
      m_aBoards.back()->ReadDefinition(boardRecord, reading, offset);
      if (reading.Stopped()) break;
    }
    // Groups are still read after the board loop breaks off; the offset is wherever the boards'
    // reading stopped.
    ReadGroups(system.groupCount, reading, offset);
  }
  firstDataOffset = offset;

  // Rates and old-block layouts are computed only once every board is read.
  for (const auto& board : m_aBoards) {
    board->ComputeBoardRate();
    board->ComputeOldBlocks();
  }
  // Channels whose blocks cannot be read as their definitions say.
  for (const auto& board : m_aBoards) {
    // Checking stops at the first failure, so only one problem is recorded.
    for (int c = 0; c < board->GetChannelCount() && !reading.Stopped(); ++c) {
      const std::string problem = DescribeUnusableDefinition(*board->GetChannel(c), *board);
      if (!problem.empty()) reading.Fail(problem);
    }
  }
  m_sDefinitionError = reading.Error();
  return GetBoardCount();
}

void CSetBoards::ReadGroups(int announced, CDefinitionReading& reading, int64_t& offset) {
  SRecordView view;
  // Reading stops at the announced count, at a failed fetch, or at the first record that is not of
  // type '3'.
  while (GetGroupCount() < announced && reading.Fetch(offset, view) && view.Type() == '3') {
    const maprec::SMapGroup record = maprec::ReadGroupRecord(view);
    reading.Visit(EMapDefinition::eGroup, view);
    auto group = std::make_unique<CGroupChannel>(static_cast<int16_t>(GetGroupCount() + 1), std::string(), this);
    group->ReadRecord(record);
    CGroupChannel* added = group.get();
    m_aGroups.push_back(std::move(group));
    // A failed step leaves the group already added but without further sub-groups.
    if (!reading.Step(offset, maprec::NextByLink(view), "group")) return;
    for (int i = 0; i < record.subGroupRecords; ++i) {
      if (!reading.Fetch(offset, view)) return;
      const maprec::SMapSubGroup sub = maprec::ReadSubGroupRecord(view);
      reading.Visit(EMapDefinition::eSubGroup, view);
      auto subGroup = std::make_unique<CSubGroupChannel>(static_cast<int16_t>(sub.id), added);
      subGroup->ReadRecord(sub, *this);
      added->m_aSubGroups.push_back(std::move(subGroup));
      if (!reading.Step(offset, maprec::NextByLink(view), "sub-group")) return;
    }
  }
}

std::shared_ptr<CChunkArena> CSetBoards::ExportArena() {
  // Only a weak pointer is kept, so the arena lives while some export series holds it; once all
  // release it, the next call makes a new one.
  std::shared_ptr<CChunkArena> arena = m_wExportArena.lock();
  if (!arena) {
    arena = CTimeSeriesInt16::MakeArena();
    m_wExportArena = arena;
  }
  return arena;
}

namespace {

// The stamps at a rate (kHz) that lie in start..end, widened by margin
// either side (seconds), give or take one stamp for rounding, and the lead
// (seconds) before them that erase items may reach; every stamp without a
// span or a rate.
STrustedStamps StampsOfSpan(bool usable, double start, double end, double margin, double after, double lead,
                            double rateKHz) {
  const double perSecond = rateKHz * 1000.0;
  STrustedStamps stamps;
  // A span that is unusable, or a rate that is zero, negative or not finite, returns the stamps as
  // default-built.
  if (!usable || !(perSecond > 0.0) || !std::isfinite(perSecond)) return stamps;
  auto stamp = [](double ticks) { return static_cast<uint32_t>(std::clamp(ticks, 0.0, double(UINT32_MAX))); };
  stamps.any = false;
  // Example at 1 kHz with start 2.5, end 10, margin 1, after 1 and lead 0.5: start 2500, first
  // 1499, last 11001, lead 999. Values below 0 clamp to 0.
  stamps.start = stamp(std::floor(start * perSecond + 1e-6));  // a time written from a stamp gives it back
  stamps.first = stamp(std::floor((start - margin) * perSecond) - 1.0);
  stamps.last = stamp(std::ceil((end + after) * perSecond) + 1.0);
  stamps.lead = stamp(std::floor((start - margin - std::max(lead, 0.0)) * perSecond) - 1.0);
  return stamps;
}

// The sample indexes from the recording's start a span allows: none past
// its end (and the margin after it).
STrustedStamps IndexesOfSpan(bool usable, double end, double after, double rateKHz) {
  STrustedStamps indexes = StampsOfSpan(usable, 0.0, end, 0.0, after, 0.0, rateKHz);
  // Indexes count from the recording's start, so only the last index bounds them.
  indexes.first = indexes.start = indexes.lead = 0;
  return indexes;
}

}  // namespace

void CSetBoards::SetTrustedSpan(double start, double end, bool exact, double lead, double after) {
  // A NaN, a negative start, or an end not after the start makes every stamp trusted.
  const bool usable = std::isfinite(start) && std::isfinite(end) && start >= 0.0 && end > start;
  const double margin = exact ? 0.0 : DataSpanMargin(start, end);
  // Exact times get no margin either side; otherwise a negative after takes the same margin as
  // before the start.
  if (exact || after < 0.0) after = margin;
  // These are the seconds that IsWithinTrustedSpan tests, margins included.
  m_trustedTimes = {usable, start - margin, end + after};
  for (const auto& board : m_aBoards) {
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel& channel = *board->GetChannel(c);
      // Old files' continuous blocks are placed by a running index, not by stamps.
      const CContinAnalog* continuous = channel.AsContinuous();
      const bool stamped = !continuous || continuous->HasTimeStampedItems();
      channel.m_trusted = StampsOfSpan(usable && stamped, start, end, margin, after, lead, channel.m_fRate);
      // Channels without stamps get their erase bounds from sample indexes, so they are never
      // limited by stamps.
      channel.m_erasable = stamped ? channel.m_trusted : IndexesOfSpan(usable, end, after, channel.m_fRate);
    }
    // A port's stamps per second are divided by 1000 to give the kHz rate that StampsOfSpan
    // expects.
    for (CPort& port : board->m_aPorts) port.m_trusted = StampsOfSpan(usable, start, end, margin, after, lead, port.StampsPerSecond() / 1000.0);
  }
}
