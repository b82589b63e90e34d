/*
 * Holds one board of a recording's definition: its channels, triggers and ports, and the rates
 * taken from them. ReadDefinition walks the definition records in the order they follow the board
 * record: channels, triggers, skipped records, then port records. It moves the shared offset with
 * CDefinitionReading's Fetch and Step, and stops at the first Fail or failed Step. Channels are
 * looked up by number through a cache that AddChannel keeps. The context comes from the owning set
 * once SetOwner gives one, otherwise from the board's own.
 */
#include "recording/Board.h"

#include <algorithm>
#include <cmath>

#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/DefinitionReading.h"
#include "recording/ExportOptions.h"
#include "recording/SetBoards.h"
#include "recording/WindowDisc.h"

CBoard::CBoard(const std::string& typeName, int16_t boardNumber, float boardRate)
    : m_fBoardRate(boardRate), m_nBoardNumber(boardNumber), m_sTypeName(typeName) {}

CBoard::~CBoard() = default;

void CBoard::SetOwner(CSetBoards* owner) {
  // A null owner falls back to the board's own context, so Context() always has an object to
  // return.
  m_pOwner = owner;
  m_pContext = owner ? &owner->Context() : &m_ownContext;
}

const AChannel* CBoard::GetChannel(int index) const {
  // An index out of range, including a negative one, gives null.
  if (index < 0 || index >= static_cast<int>(m_aChannels.size())) return nullptr;
  return m_aChannels[size_t(index)].get();
}

const CTrigger* CBoard::GetTrigger(int index) const {
  if (index < 0 || index >= GetTriggerCount()) return nullptr;
  return m_aTriggers[size_t(index)].get();
}

const CTrigger* CBoard::FindTriggerById(int16_t id) const {
  for (const auto& trigger : m_aTriggers)
    if (trigger->m_nId == id) return trigger.get();
  return nullptr;
}

const CPort* CBoard::GetPort(int index) const {
  if (index < 0 || index >= GetPortCount()) return nullptr;
  return &m_aPorts[size_t(index)];
}

const CPort* CBoard::FindPort(int16_t code) const {
  for (const CPort& port : m_aPorts)
    if (static_cast<int16_t>(port.m_nCode) == code) return &port;
  return nullptr;
}

// The board owns the channel; the returned pointer stays valid as long as the channel stays in
// m_aChannels.
AChannel* CBoard::AddChannel(std::unique_ptr<AChannel> channel) {
  m_aChannels.push_back(std::move(channel));
  AChannel* added = m_aChannels.back().get();
  m_channelCache.Add(added->m_nNumber, m_aChannels.size() - 1);  // keeps the first of a number
  return added;
}

namespace {

// The channel's kind picks its class; a kind outside the switch gives null.
std::unique_ptr<AChannel> MakeChannel(const maprec::SMapChannel& record, CBoard* board) {
  const int16_t number = static_cast<int16_t>(record.number);
  switch (record.kind) {
    case maprec::EMapChannelKind::eContinuous: return std::make_unique<CContinAnalog>(number, board, 0.0f);
    case maprec::EMapChannelKind::eLevel: return std::make_unique<CChannelLevel>(number, board, 0.0f, 0.0f, 0, 1);
    case maprec::EMapChannelKind::eExternalTrigger:
      return std::make_unique<CChanAnalExtTrigger>(number, board, 0.0f, 0.0f);
    case maprec::EMapChannelKind::eWindowDiscriminator:
      return std::make_unique<CWindowDisc>(number, board, 0.0f, 0.0f, 0, 1);
    case maprec::EMapChannelKind::eDigital: return std::make_unique<CChanDigital>(number, board);
  }
  return nullptr;
}

// Records of these types may lie between the trigger records and the port records, and they are
// stepped over.
bool IsSkippedType(char type) { return type == 'F' || type == 'I' || type == 'P' || type == 'R'; }

// Where a port record ends: where its length word says (byLength), unless
// that reaches past its name (byName) and a record that may follow a port
// record starts at the name's end (another port record, a board or group
// record, the data or the end mark): then the length word is damaged.
int64_t PortRecordEnd(CDefinitionReading& reading, int64_t byLength, int64_t byName) {
  // For example, if the length word points to 80 and the name ends at 60, the record at 60 decides
  // which end is used.
  if (byLength <= byName) return byLength;
  const SRecordResult after = reading.RecordAt(byName);
  if (after.status == ERecordStatus::eEndMark) return byName;
  // An unreadable record at the name's end leaves the length word trusted.
  if (!after) return byLength;
  const char type = after.view.Type();
  const bool follows = type == 'b' || type == '1' || type == '3' ||
                       maprec::ClassifyDataRecord(after.view) == maprec::EDataRecordClass::eData;
  return follows ? byName : byLength;
}

}  // namespace

void CBoard::ReadDefinition(const CRecordCopy& boardRecord, CDefinitionReading& reading, int64_t& offset) {
  const SRecordView& record = boardRecord.View();
  const maprec::SMapVersion& version = reading.Version();
  const maprec::SMapBoard b = maprec::ReadBoardRecord(record, version);
  // The offset is moved past the board record by its link before anything else is read; a failed
  // step stops here.
  if (!reading.Step(offset, maprec::NextByLink(record), "board")) return;

  m_sTypeName = b.name;
  m_nAnIn = b.analogIn;
  m_nAnOut = b.analogOut;
  m_nDigIn = b.digitalIn;
  m_nDigOut = b.digitalOut;
  m_fDefaultValues = b.defaultValues;
  m_nDefaultInt1 = b.defaultInt1;
  m_nDefaultInt2 = static_cast<int16_t>(b.defaultInt2);
  m_nRms1 = static_cast<int16_t>(b.rmsInt);
  m_fRms2 = b.rms1;
  m_fRms4 = b.rms2;
  m_fDapTime = b.dapTime;
  m_nMapFormat = version.mapFormat;
  // The tail's flag and values are taken only when the tail is present, while the port record
  // count is taken in either case.
  if (b.tail.present) {
    m_nBoardFlag = b.tail.boardFlag;
    m_nBoardValues = b.tail.values;
    m_fBoardValue4 = b.tail.value4;
  }
  m_nPortRecords = b.tail.portRecords;

  int32_t ports = 0;
  if (version.PortsFromRecords()) {
    ports = m_nPortRecords;
  } else if (m_nDigIn > 0) {
    // Without port records, each 16 digital inputs make one port, rounded up: 20 inputs give (20 +
    // 15) / 16 = 2 ports.
    ports = (m_nDigIn + 15) / 16;
  }
  if (ports < 0 || ports > kMaxPorts) {
    reading.Fail("board " + std::to_string(m_nBoardNumber) + " announces " + std::to_string(ports) + " ports");
    return;
  }
  m_aPorts.resize(size_t(ports));
  for (int i = 0; i < ports; ++i) m_aPorts[size_t(i)].SetIndex(this, i);

  for (int i = 0; i < b.triggerRecords; ++i)
    m_aTriggers.push_back(
        std::make_unique<CTrigger>(this, std::string(), static_cast<int16_t>(m_nBoardNumber * 10000 + i + 1)));

  // Channel records come first and trigger records follow, which is their order in the definition.
  ReadChannels(b.channelRecords, reading, offset);
  ReadTriggers(reading, offset);

  for (const auto& channel : m_aChannels)
    m_nMaxItemLength = static_cast<int16_t>(std::clamp<int>(channel->GetItemLength(), m_nMaxItemLength, 32767));
  // When the version has no port records, ports take their rates from the digital channels.
  if (!version.PortsFromRecords()) GiveRatesToPorts();

  SRecordView view;
  while (reading.Fetch(offset, view) && IsSkippedType(view.Type())) {
    reading.Visit(EMapDefinition::eSkipped, view);
    if (!reading.Step(offset, maprec::NextByLength(view), "skipped")) return;
  }

  for (int32_t i = 0; i < m_nPortRecords; ++i) {
    if (!reading.Fetch(offset, view)) break;
    // Announced port records that are not there would take the data for them.
    if (view.Type() != 'b') {
      reading.Fail("board " + std::to_string(m_nBoardNumber) + " announces " + std::to_string(m_nPortRecords) +
                   " port records, " + std::to_string(i) + " follow");
      return;
    }
    const maprec::SMapPort record = maprec::ReadPortRecord(view, version);
    if (!std::isfinite(record.rateKHz)) {
      reading.Fail("port " + std::to_string(i) + " of board " + std::to_string(m_nBoardNumber) +
                   " has no valid sampling rate");
      return;
    }
    // Port records beyond the ports sized above are visited and stepped over but not stored.
    if (i < GetPortCount()) m_aPorts[size_t(i)].ReadDefinition(record);
    reading.Visit(EMapDefinition::ePort, view);
    const int64_t byLength = maprec::NextByLength(view);
    const int64_t byName = view.offset + maprec::PortRecordLength(view, version);
    if (!reading.Step(offset, PortRecordEnd(reading, byLength, byName), "port")) return;
  }
}

// Channel records end quietly at a record of another type or at one that is no channel; only a
// rate that is not finite fails the reading.
void CBoard::ReadChannels(int16_t announced, CDefinitionReading& reading, int64_t& offset) {
  SRecordView view;
  for (int i = 0; i < announced; ++i) {
    if (!reading.Fetch(offset, view)) return;
    // Fewer channel records than announced: the next kind of record ends
    // them (a data record is never taken for one).
    if (view.Type() != '2' && view.Type() != 'S') return;
    const maprec::SMapChannel record = maprec::ReadChannelRecord(view, reading.Version());
    // A record with input flag 0 is no channel: it ends the channel records.
    if (!record.isChannel) return;
    if (!std::isfinite(record.rateKHz)) {
      reading.Fail("channel " + std::to_string(record.number) + " of board " + std::to_string(m_nBoardNumber) +
                   " has no valid sampling rate");
      return;
    }
    // The channel is added first and then reads its fields; its number goes into the cache when it
    // is added.
    AChannel* channel = AddChannel(MakeChannel(record, this));
    channel->ReadDefinition(record);
    reading.Visit(EMapDefinition::eChannel, view);
    if (!reading.Step(offset, maprec::NextByLink(view), "channel")) return;
  }
}

// One record is read for each trigger made in ReadDefinition, in id order, with no check of the
// record's type.
void CBoard::ReadTriggers(CDefinitionReading& reading, int64_t& offset) {
  SRecordView view;
  for (auto& trigger : m_aTriggers) {
    if (!reading.Fetch(offset, view)) return;
    trigger->ReadDefinition(maprec::ReadTriggerRecord(view));
    reading.Visit(EMapDefinition::eTrigger, view);
    if (!reading.Step(offset, maprec::NextByLink(view), "trigger")) return;
  }
}

void CBoard::GiveRatesToPorts() {
  for (const auto& channel : m_aChannels) {
    if (channel->m_nAnalog != 0) continue;
    // Only digital channels (m_nAnalog 0) count, by their number within the board: 1017 gives 17,
    // then (17 − 1) / 16 = port 1, and numbers 1 to 16 give port 0.
    const int index = (channel->m_nNumber % 1000 - 1) / 16;
    if (index >= 0 && index < GetPortCount()) m_aPorts[size_t(index)].m_fRate = channel->m_fRate;
  }
}

void CBoard::ComputeBoardRate() {
  float highest = 0.0f;
  for (const auto& channel : m_aChannels) highest = std::max(highest, channel->m_fRate);
  // The channel count times the highest channel rate: 4 channels with a highest rate of 40 give
  // 160; a board with no channels gives 0.
  m_fBoardRate = static_cast<float>(m_aChannels.size()) * highest;
}

void CBoard::ComputeOldBlocks() {
  // Only continuous channels with a nonzero input compute their old blocks.
  for (const auto& channel : m_aChannels)
    if (auto* continuous = dynamic_cast<CContinAnalog*>(channel.get()); continuous && continuous->m_nInput != 0)
      continuous->ComputeOldBlocks();
}

void CBoard::RestartOldBlocks() {
  // Restarting reaches every continuous channel, whatever its input.
  for (const auto& channel : m_aChannels)
    if (CContinAnalog* continuous = channel->AsContinuous()) continuous->RestartOldBlocks();
}

void CBoard::AddMark(int16_t number, uint32_t timeStamp) {
  // Below map format 4, marks numbered 12000 to 12999 are dropped; a mark for a number with no
  // channel is ignored.
  if (m_nMapFormat < 4 && number >= 12000 && number <= 12999) return;
  if (AChannel* channel = FindChannel(number)) channel->AddMark(timeStamp);
}

void CBoard::ResetPortBuffers() {
  for (CPort& port : m_aPorts) {
    if (!port.m_bSelected) continue;
    // Only selected ports are reset: with direct MATLAB writing their transitions are cleared,
    // otherwise they are reset through ResetTransitions.
    if (Context().ExportOptions().matlabDirectWrite)
      port.m_aTransitions.clear();
    else
      port.ResetTransitions();
  }
}
