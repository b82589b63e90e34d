#include "recording/MapRecordWalk.h"

#include "recording/BoardItemLookup.h"

namespace {

// Records the header pass follows before it gives up on finding '0'.
constexpr int kHeaderPassLimit = 100000;
// Bytes into a damaged record from which the next board block is looked for.
constexpr int64_t kResyncSkip = 10;

}  // namespace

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
    if (onRecord) onRecord(result.view);
    const int64_t next = maprec::NextByLink(result.view);
    if (!maprec::IsForwardStep(offset, next, reader.FileLength())) return EHeaderPass::eDamaged;
    offset = next;
  }
  return EHeaderPass::eDamaged;
}

int64_t ResyncAfterDamage(CRecordFile& reader, int64_t damagedOffset) {
  return reader.Resync(damagedOffset + kResyncSkip);
}

CMapRecordWalk::CMapRecordWalk() = default;

CMapRecordWalk::~CMapRecordWalk() = default;

bool CMapRecordWalk::Open(const std::string& path) {
  Close();
  auto reader = std::make_unique<CRecordFile>(path, 100, 0, kWindowWords);
  if (reader->OpenForRead() != 0) return false;
  m_pReader = std::move(reader);
  m_sPath = path;
  m_nLength = m_pReader->CheckClosed(m_bClosedProperly);
  m_pReader->Rewind();
  return true;
}

void CMapRecordWalk::Close() {
  m_pReader.reset();
  m_boards.reset();
  m_sPath.clear();
  m_sError.clear();
  m_header.clear();
  m_version = {};
  m_nLength = m_nDataStart = m_nPosition = 0;
  m_nDamaged = 0;
  m_bEndedAtDamage = m_bEnded = m_bClosedProperly = false;
}

bool CMapRecordWalk::ReadDefinitions(const MapDefinitionVisitor& visit) {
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
  m_nPosition = m_nDataStart;
  m_nDamaged = 0;
  m_bEndedAtDamage = m_bEnded = false;
  return true;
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
  maprec::CBoardItemWalker<CBoardItemLookup> walker(data.items, m_version.mapFormat, lookup,
                                                    maprec::EBoardWalkMode::eConverting);
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    if (item.kind == maprec::EBoardItemKind::eErase) board->NoteOldErase(item.words, true);
    onItem(item);
  }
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

void CMapRecordWalk::NoteOldErase(int16_t boardNumber, const SMapWords& item) {
  if (CBoard* board = m_boards ? m_boards->GetBoard(boardNumber - 1) : nullptr) board->NoteOldErase(item, true);
}

bool CMapRecordWalk::PassDamage(int64_t offset) {
  ++m_nDamaged;
  m_nPosition = ResyncAfterDamage(*m_pReader, offset);
  if (m_nPosition > offset) return true;
  m_bEnded = true;  // no board block after the damage
  return false;
}

bool CMapRecordWalk::NextData(SRecordView& record) {
  while (m_pReader && !m_bEnded) {
    const SRecordResult result = m_pReader->GetRecordAt(m_nPosition);
    switch (result.status) {
      case ERecordStatus::eRecord:
        switch (maprec::ClassifyDataRecord(result.view)) {
          case maprec::EDataRecordClass::eData:
            m_nPosition += result.view.LengthField();
            record = result.view;
            return true;
          case maprec::EDataRecordClass::eStepOver:
            m_nPosition += result.view.LengthField();
            continue;
          case maprec::EDataRecordClass::eCorrupt:
            if (!PassDamage(m_nPosition)) return false;
            continue;
        }
        continue;
      case ERecordStatus::eDamaged:
        if (result.damage == ERecordDamage::eTooShort) {
          ++m_nDamaged;
          m_nPosition += kBadLengthStep;
        } else if (result.damage == ERecordDamage::eCutByEndOfFile) {
          // The last record of a file that was not closed; in a closed file
          // its length is damaged and what follows is lost.
          m_bEnded = true;
          m_bEndedAtDamage = m_bClosedProperly;
        } else if (!PassDamage(m_nPosition)) {
          return false;
        }
        continue;
      case ERecordStatus::eReadError:
        m_bEndedAtDamage = true;
        m_bEnded = true;
        continue;
      case ERecordStatus::eEnd:
      case ERecordStatus::eEndMark:
        m_bEnded = true;
        continue;
    }
  }
  return false;
}
