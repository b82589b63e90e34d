#pragma once

// The walk of a map file by the record reader's rules, for every reader of
// map files: the header section from 'h' to '0' through the links, the
// definitions as the board set reads them (counts, links, 'S' records,
// skipped records and ports by their length, groups), and the data section
// record by record by the rules every reader of it follows (DataStep.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording/BoardBlockItems.h"
#include "recording/ContinAnalog.h"
#include "recording/DataSpan.h"
#include "recording/DataLoss.h"
#include "recording/DataStep.h"
#include "recording/DefinitionReading.h"
#include "recording/ItemLookAhead.h"
#include "recording/MapRecords.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

// What the header pass found.
enum class EHeaderPass {
  eFound,        // the '0' record
  eNotAMapFile,  // no first record, or one that is neither 'h' nor '0'
  eDamaged,      // a link that does not lead forward, or no '0' record
};

// The reader's header pass: from offset 0 through the links of the records
// up to the '0' record, whose offset it gives. onRecord is told of every
// record before it ('h' and any other); the view is valid during the call.
EHeaderPass WalkToSystemRecord(CRecordFile& reader, int64_t& systemOffset,
                               const std::function<void(const SRecordView&)>& onRecord);

// The trusted span of the recording at path (CMapRecordWalk::TrustedSpan);
// unbounded when its definitions cannot be read. show puts a file error
// before the user.
STrustedSpan SettledTrustedSpan(const std::string& path, const FShowUserMessage& show);

class CMapRecordWalk {
 public:
  static constexpr int kWindowWords = 32000;

  CMapRecordWalk();
  ~CMapRecordWalk();
  CMapRecordWalk(const CMapRecordWalk&) = delete;
  CMapRecordWalk& operator=(const CMapRecordWalk&) = delete;

  // False when the file cannot be opened or is empty. show puts the file
  // errors of the walk's readers before the user.
  bool Open(const std::string& path, FShowUserMessage show);
  void Close();
  bool IsOpen() const { return m_pReader != nullptr; }
  int64_t Length() const { return m_nLength; }
  // The file ends with the end mark.
  bool IsClosedProperly() const { return m_bClosedProperly; }

  // Reads the header section, telling visit of every definition record in
  // file order ('h' and the records up to '0' first). False when the file
  // is no map file or its header pass fails (Error() says why); damaged
  // definitions after the '0' record end the reading with what came before
  // (DefinitionError()). The data walk then starts after the definitions.
  bool ReadDefinitions(const MapDefinitionVisitor& visit = {});
  const std::string& Error() const { return m_sError; }
  // The span the board set trusts (CSetBoards::SetTrustedSpan), settled by
  // ReadDefinitions: the header's times when they are sound (usable, most
  // of the data's first and last items lie among them, and the data reach
  // from near the start time to near the end time); else the span of the
  // groups of neighbouring items that hold several records each, so that a
  // few damaged stamps never decide it.
  const STrustedSpan& TrustedSpan() const { return m_span; }
  // The time (seconds) of the first sample of the first channel item the
  // readers keep, in file order (-1 without one): where a recording whose
  // span is its data's starts. The data walk then starts over, its losses
  // as they were.
  double FirstKeptItemTime();
  const std::string& DefinitionError() const { return m_boards ? m_boards->DefinitionError() : m_sError; }
  const maprec::SMapVersion& Version() const { return m_version; }
  // While a port record is visited: the code the reader gives its port. From
  // MapFormat 4 the record holds it; below, it is board x 10000 + 2000 + the
  // record's place among its board's port records, whatever the record says.
  int32_t VisitedPortCode(const SRecordView& port) const;
  // The 'h' record's bytes (empty when the file has none).
  SRecordView HeaderRecord() const;
  const CSetBoards* Boards() const { return m_boards.get(); }
  // Walks the items of a board data record ('7') as the reader converts
  // them, on this file's boards (a block of a board that does not exist has
  // none); onItem gets every item the readers keep, the walk stopping at one
  // that runs past the record. Items that cannot be decoded (no channel or
  // port, too short, running past the record) and channel items the readers
  // leave out (AChannel::KeepsItem) are counted as lost instead. Erase items
  // are noted first (CBoard::NoteOldErase).
  void ForEachBoardItem(const SRecordView& record, const std::function<void(const maprec::SBoardItem&)>& onItem);
  // The item of a channel data record ('5') by the same rules: its code
  // (the id), kind (eChannel or ePort) and words; false for a record the
  // readers do not read (a control id below 1) or leave out (counted).
  bool ChannelRecordItem(const SRecordView& record, maprec::SBoardItem& item);

  // Old recordings' continuous blocks carry no time stamp: the reader places
  // them by a running sample index that skips the erased samples it was told
  // of. The continuous channel of this number when its blocks are placed so
  // (its TakeOldBlockPieces gives where a block goes and moves the index
  // on), else null. Each ReadDefinitions starts the index over.
  CContinAnalog* RunningIndexChannel(int16_t number);

  // The next data record ('5', '7', '8', 'E'); false at the end of the data.
  // The view is of the walk's own copy of the record, valid until the next
  // call.
  bool NextData(SRecordView& record);
  int64_t Position() const { return m_nPosition; }
  // Damaged records passed over so far; the data that stood there is lost.
  int DamagedRecords() const { return m_nDamaged; }
  // The gravest loss of data so far: damaged records passed over, records
  // stepped over with their data, items left out (Loss of the board set's
  // counters), an end at damage (a record cut by the end of a properly
  // closed file, a failed read).
  EDataLoss Loss() const;
  bool LostData() const { return Loss() != EDataLoss::eNone; }
  // How many losses the data walk met so far (records passed over with
  // their data, items left out): it grows with each.
  uint64_t LossCount() const;
  // LossCount without the damage that cut the record handed out last short
  // (a record read before its damage): that loss lies after its items.
  uint64_t LossCountBeforeCut() const { return LossCount() - m_nLossAfterRecord; }
  // The cause of a failed read (eCauseNone when none failed).
  EFileCause ReadError() const { return m_pReader ? m_pReader->LastReadError() : eCauseNone; }
  // Why the end of the file could not be read when it was opened (eCauseNone
  // when it could).
  EFileCause EndReadError() const { return m_pReader ? m_pReader->EndMarkReadError() : eCauseNone; }

 private:
  // Settles the trusted span from the header's times and the data, then
  // starts the data walk over.
  void SettleTrustedSpan();
  // Every decodable channel item of the data from offset from (the data's
  // start, or a board block), in file order, with the offset of its record,
  // until visit returns false (stamps not checked, nothing counted); port
  // items go to visitPort, when given.
  using FChannelItemVisit = std::function<bool(AChannel&, const SMapWords&, int64_t record)>;
  using FPortItemVisit = std::function<void(const CPort&, const SMapWords&, int64_t record)>;
  void ForEachChannelItem(int64_t from, const FChannelItemVisit& visit, const FPortItemVisit& visitPort = {});
  void RestartDataWalk();
  // Old recordings: the stretch from a damaged record's start to the next
  // sound record, of which read was read, counts in the running index
  // (COldBlockStretch); the loss says when it cannot.
  void PassOverOldBlocks(int64_t from, int64_t to, const SRecordView& read);

  std::unique_ptr<CRecordFile> m_pReader;
  CRecordCopy m_record;  // the record NextData handed out last
  STrustedSpan m_span;
  std::unique_ptr<CSetBoards> m_boards;
  std::unique_ptr<CItemLookAhead> m_pLookAhead;  // the boards' look further into the data
  std::string m_sPath;
  FShowUserMessage m_show;
  std::string m_sError;
  std::vector<uint8_t> m_header;
  maprec::SMapVersion m_version;
  int64_t m_nLength = 0;
  int64_t m_nDataStart = 0;
  int64_t m_nPosition = 0;
  int m_nDamaged = 0;
  uint64_t m_nLostRecords = 0;           // steps of the walk that lost data
  uint64_t m_nLossAfterRecord = 0;       // of them, the damage after the record handed out last
  int64_t m_nLostAfterRecord = 0;        // bytes from that record's start its damage took (old blocks to count)
  EDataLoss m_eLoss = EDataLoss::eNone;  // of the records; the items' is counted by the board set
  int m_nVisitedBoard = 0;  // boards and ports of the board visited so far
  int m_nVisitedPort = -1;
  bool m_bEnded = false;
  bool m_bClosedProperly = false;
};
