#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "filters/FilterFile.h"
#include "filters/MergeSelection.h"
#include "filters/PipeRecords.h"

// A continuous channel's place in an interleaved pair (the pairing word's
// top nibble: 1 first, anything else second).
enum class EPairRole : uint8_t { eNone, eSecond, eFirst };

// One channel of a map file as the map-record conversion knows it.
struct SChannelHeader {
  uint16_t m_wNumber = 0;  // channel number or port code
  float m_fRate = 0;       // kHz
  EPairRole m_ePairRole = EPairRole::eNone;
  int32_t m_nPartner = 0;
  uint16_t m_wBlockLength = 0;     // samples per map-file block
  uint16_t m_wSubBlockLength = 0;  // samples per pipe 'd' record
  int16_t m_nKind = 0;  // -1 digital (compact digital too), 0 continuous, 1 level, 3 window, 98 port, else trigger
  bool m_bExternal = false;
};

// A recording's own definitions as the map-record conversion gives them,
// read without playing the recording.
struct SRecordingDefinitions {
  std::string problem;  // why it cannot be read as a recording; "" when it can
  bool closed = false;  // its data section ends with the end mark
  std::vector<SChannelHeader> channels;
  std::vector<piperec::Bytes> records;  // channel and port definitions, in file order
};

// Whether b defines the channels a does, so that a's definitions can stand
// for b's (as a list plays its later recordings on its first one's).
bool SameChannelDefinitions(const SRecordingDefinitions& a, const SRecordingDefinitions& b);

// Turns the records of a map file into pipe records: the 'h' header and the
// definitions become short definitions, channel ('5') and board ('7') data
// become 'd' records of at most 500 samples (interleaved pairs split), and
// stream messages of 'E' blocks pass on with their size in bytes. Records
// are written straight into the output block and never cross a block end;
// what does not fit waits for the next call.
class CFilterFileMap : public CFilterFile {
 public:
  static constexpr uint16_t kMaxSubBlock = 500;

  CFilterFileMap() = default;

  int Close() override;
  // Commits the output block with the bytes written; -2 without output pipe.
  int FlushOutput() override;
  // The merge selection; owned by the caller, null for none.
  void SetChannelSelection(const std::vector<SMergeFileInfo>* selection) { m_pSelection = selection; }

  // Converts one map record, or writes what is pending: 0 go on, 20 end of
  // the file, 22 no open file, 31 the output block is full (nothing more is
  // read until it is replaced), 55 no free output block, -2 no output pipe,
  // 30 a record larger than a pipe block. The definitions come first, in
  // file order, then the data records, read by the rules every reader of
  // the data follows (CMapRecordWalk): damaged records are passed over at
  // the next sound board block, and items no reader keeps are left out; the
  // data they held is lost (Loss).
  int ReadRecord();

  static SRecordingDefinitions ReadDefinitionsOf(const std::string& path);
  // A recording played so far that lost data, and the gravest loss.
  struct SRecordingLoss {
    std::string recording;
    EDataLoss loss = EDataLoss::eNone;
    EFileCause readError = eCauseNone;  // of eReadError
    bool operator==(const SRecordingLoss&) const = default;
  };
  const std::vector<SRecordingLoss>& GetDamagedRecordings() const { return m_aDamaged; }
  bool LostData() const { return !m_aDamaged.empty(); }
  // The gravest loss of the recordings played so far.
  EDataLoss Loss() const;
  // The cause of the gravest loss in words (DataLossCause); "" when none.
  std::string LossCause() const;
  // "(<file>)Output incomplete: <cause>" for the first recording that lost data; "" when none did.
  std::string DataLossText() const;
  // The same for the given recording.
  static std::string DataLossText(const SRecordingLoss& recording);

 protected:
  // Reads the definitions of the open file: the channel table, the map
  // format and times, and the definitions to convert first. False when the
  // file's header section cannot be read.
  bool ScanHeader();
  // Reads the definitions of a later recording of a list, leaving the walk
  // at its first data record; takes the start and end time.
  void SkipHeaderSection();
  // Notes the open recording as damaged when its walk lost data.
  void NoteDataLoss();
  struct SDefinition {
    EMapDefinition role;
    std::vector<uint8_t> bytes;
    uint16_t portCode = 0;  // of a port: the code the reader gives it
  };
  int ConvertDefinition(const SDefinition& definition);
  // A record ('5', '7', 'E'; '8' is dropped).
  int ConvertRecord(const SRecordView& record);
  // Queues a built record; 30 when it is larger than a pipe block.
  int Queue(const piperec::Bytes& record);
  // Writes the queued records; 31 when one does not fit the block, 55 when
  // no block is free, else the failure of the conversion that queued them.
  int WritePending();
  // Commits the output block; the next write takes a new one.
  void CommitOutputBlock() {
    FlushOutput();
    m_pOutputBlock = nullptr;
    m_uFree = 0;
  }
  bool HasPending() const { return !m_Pending.empty() || m_nFailure != 0; }
  void ResetMapState();
  void ForgetDataLoss() { m_aDamaged.clear(); }

  // An 'S' record read as a compact digital channel (the board layouts that have them).
  bool IsCompactDigital(const uint8_t* r) const { return m_walk.Version().IsCompactDigital(static_cast<char>(r[2])); }
  const SChannelHeader* FindChannel(uint16_t number) const;
  SChannelHeader* FindChannel(uint16_t number);

  double m_dStartTime = 0;
  double m_dEndTime = 0;
  uint32_t m_uFree = 0;

 private:
  void ConvertHeader(const uint8_t* r, uint16_t length);
  int ConvertChannelDefinition(const uint8_t* r, uint16_t length);
  void ConvertDigitalDefinition(const uint8_t* r, uint16_t length);
  void ConvertCompactDigital(const uint8_t* r, uint16_t length);
  void ConvertPort(const uint8_t* r, uint16_t length, uint16_t code);
  void ConvertStreamMessage(const uint8_t* r, uint16_t length);
  void ConvertChannelData(const SRecordView& record);
  void ConvertBoardData(const SRecordView& record);
  // Queues one item of a channel or port as the readers read it.
  void QueueItem(const SChannelHeader& c, uint8_t unit, const SMapWords& words);
  bool Selected(uint16_t number) const;
  // Queues the samples of one block as 'd' records of at most the sub-block length.
  void QueueSamples(const SChannelHeader& c, uint8_t unit, const uint8_t* samples, size_t count, uint32_t timeStamp);
  // Queues a block of an old recording where the reader's running index
  // places it: one piece, or two around erased samples.
  void QueueOldBlock(const SChannelHeader& c, CContinAnalog& old, uint8_t unit, const uint8_t* samples, uint32_t held);
  // Queues an interleaved block: even samples for the channel, odd for its partner.
  void QueuePair(const SChannelHeader& c, uint8_t unit, const uint8_t* samples, size_t pairs, uint32_t timeStamp);
  void QueueData(uint16_t number, uint8_t unit, uint32_t timeStamp, const int16_t* samples, size_t count);

  // The start and end time of the open file (the header's times when its
  // data bear them out, else the data's), -1 (none) without data.
  void TakeSpanTimes();
  void AddChannelEntry(const uint8_t* r, uint16_t length);
  // The continuous channels of an old recording: blocks of the reader's old
  // block size, placed by its running index.
  void PlaceOldBlocksByIndex();

  bool m_bScanPending = true;
  std::vector<SDefinition> m_aDefinitions;  // to convert before the data
  size_t m_nNextDefinition = 0;
  std::vector<SRecordingLoss> m_aDamaged;
  int m_nMapFormat = 1;
  uint16_t m_wTotalChannels = 0;
  std::vector<SChannelHeader> m_aChannels;
  std::deque<piperec::Bytes> m_Pending;  // converted records waiting for room
  int m_nFailure = 0;                    // a failure to return once the pending records are out
  const std::vector<SMergeFileInfo>* m_pSelection = nullptr;
};
