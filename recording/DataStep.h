#pragma once

// The rules every reader of a map file's data section follows, record by
// record: which records are read, which are stepped over, where damage lies
// and where the data go on after it.

#include <cstdint>

#include "recording/DataLoss.h"
#include "recording/RecordCopy.h"
#include "recording/RecordFile.h"
#include "recording/RecordView.h"

class CSetBoards;

// Whether a board block found after damage is one to go on at: a length
// that fits the file, a board of the recording (any board number from 1
// without boards), and after it the end of the file, the end mark or the
// head of a sound record.
bool IsSoundBoardBlock(const SRecordView& candidate, const SRecordView& after, const CSetBoards* boards,
                       int64_t fileLength);

// Where the walk of the data section goes on after a damaged record: the
// next sound board block after its length word (0 when there is none).
int64_t ResyncAfterDamage(CRecordFile& reader, int64_t damagedOffset, const CSetBoards* boards);

// What a reader finds at a position of the data section.
enum class EDataStep {
  eRecord,       // a data record ('5', '7', '8', 'E') to read; next: after it
  eSteppedOver,  // a record stepped over by its length (next); loss: what it held
  eDamaged,      // a damaged record; next: the next sound record (0: none)
  // the part of a damaged record that can be trusted, to read as a record;
  // next: the next sound record after the damage (0: none)
  eRecordBeforeDamage,
  eEnd,  // the end of the data; loss: what its end lost
};

struct SDataStep {
  EDataStep kind = EDataStep::eEnd;
  // eRecord, eRecordBeforeDamage: a view of the step's copy, valid until the
  // next step with it, however the reader moves meanwhile
  SRecordView record;
  int64_t next = 0;
  EDataLoss loss = EDataLoss::eNone;
};

// The data section at position. A record is sound when its own layout holds
// what it carries (a board block's items fill it exactly, a channel record
// holds one item of its channel or port, a mark is a mark's length, a stream
// event's stream record fills it) and the data go on where its length word
// ends (a sound record head, definitions that lead to one, the end mark or
// the end of the file), or when its last item goes on its channel's samples
// exactly and the data do not resume a few bytes after it (what follows it
// is then damage of its own). Bytes put into or taken out of a record leave
// neither: the next sound record is looked for at any byte from where its
// damage may begin, and of the record only the items that can be trusted
// are read (continuous items that go on their channel's samples, or that
// the channel's next item goes on from, a channel's first item unless its
// channel's items after it say its stamp was made up; events, spikes and
// control items that go on their sequences near the data), never an item
// whose bytes the damage shifted or cut (nor the last item before the
// damage when the data resume a few bytes from its end).
//
// Records of the definitions met among the data are stepped over when they
// lead on to sound data, unless their bytes are a data record of the
// recording whose type byte is damaged (a board or channel block of its
// boards, a mark of one of its channels, a stream event): that is damage,
// passed over by its length. So is a data record whose bytes are another
// data record's. Records of a type no map file has are stepped over too
// (their data is lost), as are board blocks of a board the recording does
// not have, and marks and stream events whose own layout is damaged (a mark
// of no channel of the recording is damage, passed over by its length). A
// damaged length or type, a record that reaches past the end of a file that
// goes on after it (or an end mark with data after it) is damage, passed
// over to the next sound record. Where a record's items end and the data go
// on before its length word says, it ends there. closed: the file ends with
// the end mark (a last record cut off by its end is then lost data).
// boards: the recording's, when known. The record is copied into copy before
// anything looks further, and every check reads the copy.
SDataStep ReadDataStep(CRecordFile& reader, int64_t position, const CSetBoards* boards, bool closed,
                       CRecordCopy& copy);
