#pragma once

// Builders of map-file records, the inverse of the readers in MapRecords.h:
// each gives the bytes of one record with the layout the file's version
// selects, so that what is built reads back field for field. Definition
// records get their link when they are written (CDefinitionWriting).

#include <cstdint>
#include <vector>

#include "recording/MapRecords.h"

namespace maprec {

using RecordBytes = std::vector<uint8_t>;

// The longest name a record carries; longer names are cut.
constexpr size_t kMaxRecordName = 255;

// 'h', 60 bytes; MapFormat at 40.
RecordBytes BuildHeaderRecord(const SMapHeader& header);
// '0', 34 bytes.
RecordBytes BuildSystemRecord(const SMapSystem& system);
// '1' with its 24-byte tail at the layout's offset.
RecordBytes BuildBoardRecord(const SMapBoard& board, const SMapVersion& version);
// '2' of the record's kind (digital channels in the version's layout).
RecordBytes BuildChannelRecord(const SMapChannel& channel, const SMapVersion& version);
// The pairing word of a continuous channel: the pairing value, or the
// interleave count and the partner's index when paired.
int16_t PairingWord(const SMapChannel& channel);
// '6'; at most 8 members.
RecordBytes BuildTriggerRecord(const SMapTrigger& trigger);
// 'b' in the version's port layout.
RecordBytes BuildPortRecord(const SMapPort& port, const SMapVersion& version);
// '3' and '4'; at most 8 members.
RecordBytes BuildGroupRecord(const SMapGroup& group);
RecordBytes BuildSubGroupRecord(const SMapSubGroup& subGroup);

// Head of a data record: u16 length (6 + 2 x words), type, sub-byte, i16 id.
constexpr size_t kDataHeadSize = 6;
// Most words one data record can carry (its length is 16-bit and even).
constexpr uint32_t kMaxDataWords = (0xFFFEu - kDataHeadSize) / 2;
void PutDataHead(uint8_t* head, char type, uint8_t subByte, int16_t id, uint32_t words);

}  // namespace maprec
