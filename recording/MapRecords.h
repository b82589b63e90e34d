#pragma once

// Layouts of the records of map files (.map, .mpx): the record head, the
// definition records of the header section and the data records. Every reader
// here works on a bounded SRecordView: fields outside the record read as 0,
// names stop at their NUL or at the end of the record, member counts are
// clamped to the room the record has.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/RecordView.h"

namespace maprec {

constexpr size_t kHeadSize = 4;        // u16 length, type, sub-byte
constexpr size_t kLinkOffset = 4;      // i32 link of definition records
constexpr size_t kEndMarkSize = 5;     // five 0xFF bytes after the last data record
constexpr uint8_t kEndMarkByte = 0xFF;

// A length computed as name offset + 2 + name length is made even.
constexpr uint32_t RoundUpEven(uint32_t n) { return n + (n & 1u); }

// Which layouts a file uses: MapFormat and the application version of its 'h'
// record.
struct SMapVersion {
  int mapFormat = 1;
  int16_t appVersion = 0;  // compared as a signed number

  bool NewBoardLayout() const { return appVersion >= 54 || mapFormat >= 4; }
  bool NewDigitalLayout() const { return appVersion >= 53 || mapFormat >= 4; }
  // Where a digital '2' record's name starts: after its status in the new
  // layout, in the status's place in the old one.
  size_t DigitalNameOffset() const { return NewDigitalLayout() ? 30 : 28; }
  bool CompactDigitalAllowed() const { return NewBoardLayout(); }
  // Whether a channel record of this type letter is read as a compact
  // digital channel: an 'S' record of a layout that has them (in the others
  // it is read as a '2' record).
  bool IsCompactDigital(char type) const { return type == 'S' && CompactDigitalAllowed(); }
  // 1 (name only), 2 (MapFormat 2 and 3) or 4 (MapFormat 4 and more).
  int PortLayout() const { return mapFormat >= 4 ? 4 : mapFormat >= 2 ? 2 : 1; }
  // From MapFormat 4 the ports come from the board tail and the 'b' records;
  // below, each board has ceil(digital lines / 16) ports with computed codes.
  bool PortsFromRecords() const { return mapFormat >= 4; }
  bool ErasesOnChannel() const { return appVersion < 10 && mapFormat <= 3; }
};

// MapFormat of a file whose 'h' record this is: 1 when the record (the view)
// is at most 40 or more than 60 bytes long, else its byte 40.
int MapFormatOfHeader(const SRecordView& header);
// The version of a file from its 'h' record, or of a file without one
// (nullptr): MapFormat 1, application version 0.
SMapVersion VersionOfHeader(const SRecordView* header);

// Stepping from a record to the next: definition records follow their link,
// 'b' and the skipped 'F', 'I', 'P', 'R' records and data records their length.
int64_t NextByLink(const SRecordView& record);
// offset + length, the length read as a signed 16-bit number (as for 'b').
int64_t NextByLength(const SRecordView& record);
// A step is usable when it moves forward to an even offset inside the file;
// a link that stands still, goes back or leaves the file is damage.
bool IsForwardStep(int64_t from, int64_t to, int64_t fileLength);

// ---- Definition records ---------------------------------------------------

struct SMapHeader {  // 'h'
  uint16_t length = 0;
  int16_t appVersion = 0;
  std::array<uint8_t, 4> time{};  // hour, minute, second, hundredths
  std::array<uint8_t, 4> date{};  // day, month, year (u16)
  uint16_t weekday = 0;           // 1 = Sunday
  double startTime = -1.0;        // s; -1 when the record is 28 bytes or shorter
  double endTime = -1.0;
  int32_t eraseRows = -1;         // -1 when the record is 36 bytes or shorter
  int mapFormat = 1;
  std::string program;            // the recording program's name
};
SMapHeader ReadHeaderRecord(const SRecordView& record);

// A window placement as stored in the '0' and '3' records (ten i16 fields,
// sign-extended; the stored placement length is not read).
struct SWindowPlacement {
  int32_t flags = 0, showCommand = 0;
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
SWindowPlacement ReadPlacement(const SRecordView& record, size_t at);

struct SMapSystem {  // '0'
  int16_t boardCount = 0;
  uint16_t groupCount = 0;
  SWindowPlacement placement;
};
SMapSystem ReadSystemRecord(const SRecordView& record);

struct SMapBoardTail {
  bool present = false;
  uint16_t length = 0;
  int16_t boardFlag = 1;
  std::array<int32_t, 3> values{};
  float value4 = 0.0f;
  int32_t portRecords = 0;  // number of 'b' records (and of ports from MapFormat 4)
};

struct SMapBoard {  // '1'
  int16_t index = 0;
  int16_t channelRecords = 0;
  int16_t analogIn = 0, analogOut = 0, digitalIn = 0, digitalOut = 0;
  int16_t triggerRecords = 0;
  std::array<float, 5> defaultValues{};
  int32_t defaultInt1 = 0;   // sign-extended
  uint16_t defaultInt2 = 0;
  uint16_t rmsInt = 0;
  float rms1 = 0.0f, rms2 = 0.0f;
  float dapTime = 0.0f;      // board clock period, microseconds
  std::string name;
  uint32_t tailOffset = 0;
  SMapBoardTail tail;
};
// Offset of the tail for a board name of n characters.
uint32_t BoardTailOffset(size_t nameLength, bool newLayout);
SMapBoard ReadBoardRecord(const SRecordView& record, const SMapVersion& version);

enum class EMapChannelKind { eContinuous, eLevel, eExternalTrigger, eWindowDiscriminator, eDigital };

struct SMapChannel {  // '2' of every kind, and 'S'
  // False for a record whose input flag is 0: it is no channel and ends the
  // board's channel records.
  bool isChannel = true;
  bool compact = false;  // read from an 'S' record
  EMapChannelKind kind = EMapChannelKind::eContinuous;
  int16_t analog = 0;
  int16_t input = 0;
  uint16_t number = 0;
  int32_t spikeColor = 0;
  std::string name;

  // Analog kinds.
  int16_t mode = 0;
  float amplitude = 0.0f;
  float rateKHz = 0.0f;       // digital channels too
  uint16_t itemLength = 0;
  uint16_t pairing = 0;       // continuous: 0 when the word encodes a pair
  int interleave = 0;         // continuous pairs
  uint16_t partner = 0xFFFF;  // continuous pairs: partner channel number
  float cont = 0.0f;          // continuous: value at 32
  bool hasGain = false;
  float gain = 0.0f;          // gain word / 100 when the word is 2 or more
  int32_t autoScale = 0;      // gain word when 1 or less; discriminator: word at 46
  float preWindowMs = 0.0f, postWindowMs = 0.0f;
  uint16_t level1 = 0;        // level / discriminator: first integer (40)
  int32_t level2 = 0, level3 = 0;  // (42, 44), sign-extended
  uint16_t triggerId = 0;     // external trigger
  std::array<int32_t, 2> x0{};
  std::array<int32_t, 3> y1{}, y2{};
  std::array<uint16_t, 3> windowValues{};

  // Digital channels.
  int32_t saveTrigger = 0;
  float duration = 0.0f;
  uint16_t status = 0;
  bool hasDigitalFields = true;  // false for 'S': keep the channel's defaults
};
SMapChannel ReadChannelRecord(const SRecordView& record, const SMapVersion& version);

struct SMapTriggerMember {
  uint16_t channel = 0;
  int mode = 0;
};
struct SMapTrigger {  // '6'
  uint16_t id = 0;
  std::vector<SMapTriggerMember> members;  // at most 8
  std::string name;
};
SMapTrigger ReadTriggerRecord(const SRecordView& record);

struct SMapPort {  // 'b'
  int layout = 1;
  int32_t boardNumber = 0;  // layouts 2 and 4; not a link
  int32_t id = 0;           // layout 2: port id; layout 4: port code
  float rateKHz = 0.0f;     // layout 4
  int32_t status = -1;      // -1 (none) for layout 1
  std::string name;
};
SMapPort ReadPortRecord(const SRecordView& record, const SMapVersion& version);
// The length the writers give a port record: its name's end (name offset +
// 2 + name length, made even).
uint32_t PortRecordLength(const SRecordView& record, const SMapVersion& version);

struct SMapGroup {  // '3'
  uint16_t number = 0;
  uint16_t value = 0;
  uint16_t subGroupRecords = 0;
  SWindowPlacement placement;
  int16_t option = 0;
  std::array<float, 4> location{};
  std::string name;
};
SMapGroup ReadGroupRecord(const SRecordView& record);

struct SMapSubGroup {  // '4'
  uint16_t id = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  int32_t option = 0;
  std::array<float, 4> location{};
  int16_t current = 0;
  std::vector<int16_t> members;  // at most 8
  std::string name;
};
SMapSubGroup ReadSubGroupRecord(const SRecordView& record);

// ---- Data records ----------------------------------------------------------

struct SMapChannelData {  // '5'
  uint8_t unit = 0;
  int16_t id = 0;  // channel number or port code; board = id / 10000
  SMapWords words;  // (length - 6) / 2 words from offset 6
};
SMapChannelData ReadChannelDataRecord(const SRecordView& record);

struct SMapBoardData {  // '7'
  int16_t boardNumber = 0;  // from 1
  SMapWords items;
};
SMapBoardData ReadBoardDataRecord(const SRecordView& record);

struct SMapMark {  // '8'
  int16_t channel = 0;
  uint64_t time = 0;
};
SMapMark ReadMarkRecord(const SRecordView& record);

struct SMapStreamEvent {  // 'E'
  bool hasEvent = false;  // a record of 4 bytes or less carries none
  uint8_t eventType = 0;
  uint32_t timeStamp = 0;
  const uint8_t* stream = nullptr;  // the stream record, from offset 8
  uint32_t streamBytes = 0;
};
SMapStreamEvent ReadStreamEventRecord(const SRecordView& record);

// What a reader does with a record met in the data section. Every reader
// goes on after a damaged record (eCorrupt) at the next board block
// (ResyncAfterDamage), whatever its length word says.
enum class EDataRecordClass { eData, eStepOver, eCorrupt };
EDataRecordClass ClassifyDataRecord(const SRecordView& record);
EDataRecordClass ClassifyDataType(uint8_t type);

}  // namespace maprec
