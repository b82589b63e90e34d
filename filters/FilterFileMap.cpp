/*
 * Converts one map recording into pipe records. ScanHeader walks the definition records, builds
 * the channel table (number, rate, kind, block and sub-block lengths, pairing) and keeps copies of
 * the header, channel, port and stream-message records. ReadRecord first converts those copies,
 * one per call, and then the walk's data records. Every conversion builds into m_PipeRecord and
 * appends to m_Pending, and WritePending copies pending records into the output block until the
 * next one no longer fits. m_nFailure holds the first queueing failure until the queue has
 * drained.
 */
#include "filters/FilterFileMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/LeBytes.h"
#include "recording/BoardBlockItems.h"

namespace {

// ConvertHeader accepts a header of exactly 60 bytes, or an old one of at most 40.
constexpr uint16_t kFullHeaderLength = 60;
constexpr uint16_t kOldHeaderLength = 40;

// A NUL-terminated name inside the record, at most 30 characters.
std::string NameAt(const uint8_t* r, size_t length, size_t offset) {
  std::string name;
  for (size_t i = offset; i < length && name.size() < 30; ++i) {
    if (r[i] == 0) break;
    name.push_back(static_cast<char>(r[i]));
  }
  return name;
}

// Fields read from inside the record only; 0 beyond it.
uint16_t U16In(const uint8_t* r, size_t length, size_t offset) { return offset + 2 <= length ? le::GetU16(r, offset) : 0; }
int16_t I16In(const uint8_t* r, size_t length, size_t offset) { return static_cast<int16_t>(U16In(r, length, offset)); }
uint8_t U8In(const uint8_t* r, size_t length, size_t offset) { return offset < length ? r[offset] : 0; }
float F32In(const uint8_t* r, size_t length, size_t offset) { return offset + 4 <= length ? le::GetF32(r, offset) : 0.0f; }

// A product of a rate (kHz) and a time (ms) truncated to whole samples;
// values of damaged records (not finite, beyond the range) give 0 or the bound.
long Truncated(float value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<long>(std::clamp(value, -1.0e9f, 1.0e9f));
}

int16_t PreSamples(float rateKHz, float ms) {
  // The sample count is clamped to the int16 range the definitions carry.
  return static_cast<int16_t>(std::clamp(Truncated(rateKHz * ms), -32768L, 32767L));
}

// The gain word of an analog channel: hundredths from 2 on; 1 below.
float GainOfWord(int16_t word) { return word >= 2 ? static_cast<float>(word) / 100.0f : 1.0f; }

// A block longer than kMaxSubBlock is cut into k equal sub-blocks, with k the ceiling of length
// over the limit. For example, a block of 2.5 times the limit gives k = 3 and a third of the
// block, rounded down.
uint16_t SubBlockOf(uint16_t blockLength) {
  if (blockLength <= CFilterFileMap::kMaxSubBlock) return blockLength;
  const unsigned k = (blockLength + CFilterFileMap::kMaxSubBlock - 1u) / CFilterFileMap::kMaxSubBlock;
  return static_cast<uint16_t>(blockLength / k);
}

// Samples of the next 'd' record of a block with `left` samples still to
// cut into pieces of s: the rest goes whole into the last piece when it fits
// a record (1001 samples with s = 333 give 333, 333 and 335).
size_t PieceLength(size_t left, size_t s) {
  // A rest shorter than two pieces goes whole into one record when it fits, which avoids a short
  // final piece.
  if (left <= CFilterFileMap::kMaxSubBlock && left < 2 * s) return left;
  return std::min(s, left);
}

}  // namespace

int CFilterFileMap::Close() {
  CFilterFile::Close();
  ResetMapState();
  return eOK;
}

// Nothing is scanned until the next ReadRecord. The channel table and the damage list are not
// cleared here, so losses gather across recordings.
void CFilterFileMap::ResetMapState() {
  m_bScanPending = true;
  m_nMapFormat = 1;
  m_pOutputBlock = nullptr;
  m_uFree = 0;
  m_wTotalChannels = 0;
  m_dStartTime = m_dEndTime = 0;
  m_Pending.clear();
  m_nFailure = 0;
  m_aDefinitions.clear();
  m_nNextDefinition = 0;
}

int CFilterFileMap::FlushOutput() {
  if (m_pOutputPipe == nullptr) return Fail(eNullPointer);
  if (m_pOutputBlock == nullptr) return eOK;
  // The committed length is the part of the block already filled.
  m_pOutputPipe->SetWriteBlockLength(static_cast<uint32_t>(m_pOutputPipe->GetBlockSize()) - m_uFree);
  m_pOutputPipe->CommitWriteBlock();
  return eOK;
}

const SChannelHeader* CFilterFileMap::FindChannel(uint16_t number) const {
  for (const SChannelHeader& c : m_aChannels) {
    if (c.m_wNumber == number) return &c;
  }
  return nullptr;
}

SChannelHeader* CFilterFileMap::FindChannel(uint16_t number) {
  return const_cast<SChannelHeader*>(static_cast<const CFilterFileMap*>(this)->FindChannel(number));
}

// ---- header scan -------------------------------------------------------------

void CFilterFileMap::TakeSpanTimes() {
  // The header's times when the data bear them out; else the recording
  // starts with the first item kept and ends with its data's span (-1
  // without data). The writer opens its files at the start.
  const STrustedSpan& span = m_walk.TrustedSpan();
  m_dStartTime = span.fromHeader ? span.start : m_walk.FirstKeptItemTime();
  m_dEndTime = span.bounded ? span.end : -1.0;
}

bool CFilterFileMap::ScanHeader() {
  m_bScanPending = false;
  m_aChannels.clear();
  m_aDefinitions.clear();
  m_nNextDefinition = 0;
  m_wTotalChannels = 0;
  if (!m_bOpen) return false;
  const bool read = m_walk.ReadDefinitions([this](EMapDefinition role, const SRecordView& record) {
    const uint8_t* p = record.data;
    const uint16_t length = static_cast<uint16_t>(record.length);
    switch (role) {
      case EMapDefinition::eHeader:
        m_nMapFormat = m_walk.Version().mapFormat;
        break;
      case EMapDefinition::eBoard: {
        // Each board adds its analog count at offset 10. Before format 4 it adds one channel per
        // 16 digital lines, rounded up, so 20 lines add 2.
        m_wTotalChannels = static_cast<uint16_t>(m_wTotalChannels + I16In(p, length, 10));
        if (m_nMapFormat < 4) {
          m_wTotalChannels = static_cast<uint16_t>(m_wTotalChannels + (I16In(p, length, 16) + 15) / 16);
        } else {
          // From format 4 the tail follows the NUL-terminated name at 60, at an even offset. For
          // example, a 2-character name puts it at (66 + 3) rounded up to 70. Its count at tail +
          // 20 is used only when the tail's first word exceeds 20 and the 24 bytes fit.
          const size_t nameLength = length > 60 ? strnlen(reinterpret_cast<const char*>(p) + 60, length - 60) : 0;
          const size_t tail = (66 + nameLength + 1) & ~size_t(1);
          if (tail + 24 <= length && le::GetU16(p, tail) > 20) {
            m_wTotalChannels = static_cast<uint16_t>(m_wTotalChannels + le::GetI32(p, tail + 20));
          }
        }
        break;
      }
      case EMapDefinition::eChannel:
        if (IsCompactDigital(p)) {
          // A digital input, as the reader reads it: its items are events,
          // a time stamp and one value.
          SChannelHeader c;
          c.m_wNumber = U16In(p, length, 8);
          c.m_fRate = F32In(p, length, 10);
          c.m_wBlockLength = 1;
          c.m_nKind = -1;
          m_aChannels.push_back(c);
        } else {
          AddChannelEntry(p, length);
        }
        break;
      case EMapDefinition::ePort: {
        SChannelHeader c;
        // A port's number is the walk's code for it. Its rate is read only after format 3, and
        // kind 98 marks it.
        c.m_wNumber = static_cast<uint16_t>(m_walk.VisitedPortCode(record));
        c.m_fRate = m_nMapFormat > 3 ? F32In(p, length, 12) : 0.0f;
        c.m_wBlockLength = 1;
        c.m_wSubBlockLength = 1;
        c.m_nKind = 98;
        m_aChannels.push_back(c);
        break;
      }
      default:
        break;
    }
    // The header, channels, ports and stream messages among the header records go into the pipe.
    const bool message = role == EMapDefinition::eOther && record.Type() == 'E';
    // The port code is kept with its record, because ConvertPort needs it and cannot recompute it
    // from the bytes.
    if (role == EMapDefinition::eHeader || role == EMapDefinition::eChannel || role == EMapDefinition::ePort || message)
      m_aDefinitions.push_back({role, std::vector<uint8_t>(record.data, record.data + record.length),
                                role == EMapDefinition::ePort ? m_aChannels.back().m_wNumber : uint16_t(0)});
  });
  // This runs after every channel is known, because it overrides the lengths that AddChannelEntry
  // derived.
  PlaceOldBlocksByIndex();
  TakeSpanTimes();
  return read;
}

void CFilterFileMap::PlaceOldBlocksByIndex() {
  // An old recording's continuous items are blocks of the reader's old
  // block size without a time stamp, its own samples only.
  for (SChannelHeader& c : m_aChannels) {
    const CContinAnalog* old = c.m_nKind == 0 ? m_walk.RunningIndexChannel(static_cast<int16_t>(c.m_wNumber)) : nullptr;
    if (old == nullptr) continue;
    c.m_ePairRole = EPairRole::eNone;
    c.m_nPartner = 0;
    // A negative item length gives 0. The channel's pairing is cleared because the block holds its
    // own samples only.
    c.m_wBlockLength = static_cast<uint16_t>(std::max(old->GetItemLength(), 0));
    c.m_wSubBlockLength = SubBlockOf(c.m_wBlockLength);
  }
}

SRecordingDefinitions CFilterFileMap::ReadDefinitionsOf(const std::string& path) {
  SRecordingDefinitions out;
  // A separate converter is used, so the caller's stage state is never touched.
  CFilterFileMap map;
  if (map.OpenFile(path) != eOK) {
    out.problem = "it cannot be opened or is empty";
    return out;
  }
  // A read that failed is the cause, not what the bytes it left out seem to be.
  const auto readFailure = [](const char* what, EFileCause cause) {
    const char* text = RecordFileCauseText(cause);
    // An empty cause text falls back to the generic one.
    return std::string(what) + (*text ? text : RecordFileCauseText(eCauseGeneric));
  };
  if (!map.ScanHeader()) {
    const EFileCause cause = map.m_walk.ReadError();
    out.problem = cause != eCauseNone ? readFailure("its definitions could not be read: ", cause) : map.m_walk.Error();
    return out;
  }
  out.closed = map.m_walk.IsClosedProperly();
  // A failed read of the end counts only when the file was not closed properly.
  if (const EFileCause cause = map.m_walk.EndReadError(); !out.closed && cause != eCauseNone) {
    out.problem = readFailure("its end could not be read: ", cause);
    return out;
  }
  out.channels = map.m_aChannels;
  // Without an output pipe the conversions queue their records.
  map.m_PipeRecord.assign(kBufferSize, 0);
  // Only channel and port definitions are converted. Two recordings with different header dates
  // therefore still compare as the same.
  for (const SDefinition& d : map.m_aDefinitions) {
    if (d.role != EMapDefinition::eChannel && d.role != EMapDefinition::ePort) continue;
    map.ConvertDefinition(d);
  }
  out.records.assign(map.m_Pending.begin(), map.m_Pending.end());
  if (out.channels.empty()) out.problem = "it defines no channel";
  return out;
}

bool SameChannelDefinitions(const SRecordingDefinitions& a, const SRecordingDefinitions& b) {
  const auto same = [](const SChannelHeader& x, const SChannelHeader& y) {
    // Rates are compared exactly, and both tables must list the same channels in the same order.
    return x.m_wNumber == y.m_wNumber && x.m_fRate == y.m_fRate && x.m_ePairRole == y.m_ePairRole &&
           x.m_nPartner == y.m_nPartner && x.m_wBlockLength == y.m_wBlockLength &&
           x.m_wSubBlockLength == y.m_wSubBlockLength && x.m_nKind == y.m_nKind && x.m_bExternal == y.m_bExternal;
  };
  return a.records == b.records &&
         std::equal(a.channels.begin(), a.channels.end(), b.channels.begin(), b.channels.end(), same);
}

void CFilterFileMap::AddChannelEntry(const uint8_t* p, uint16_t length) {
  const uint16_t input = U16In(p, length, 10);
  SChannelHeader c;
  c.m_wNumber = U16In(p, length, 12);
  // A zero word at offset 8 marks a digital channel: rate at 18, one value per item, kind -1, and
  // bit 2 of the input word marks it as external.
  if (U16In(p, length, 8) == 0) {
    c.m_fRate = F32In(p, length, 18);
    c.m_wBlockLength = 1;
    c.m_nKind = -1;
    c.m_bExternal = (input & 2) != 0;
  } else {
    c.m_fRate = F32In(p, length, 24);
    const int16_t mode = I16In(p, length, 18);
    c.m_nKind = mode;
    if (mode == 0) {
      c.m_wBlockLength = static_cast<uint16_t>(U16In(p, length, 28) - 2);
    } else {
      // A non-continuous block holds the post and pre samples, each truncated and the sum clamped
      // to 0..65535. For example, 20 kHz with 0.5 ms pre and 1.5 ms post gives 10 + 30 = 40.
      c.m_wBlockLength = static_cast<uint16_t>(std::clamp(
          Truncated(c.m_fRate * F32In(p, length, 36)) + Truncated(c.m_fRate * F32In(p, length, 32)), 0L, 65535L));
    }
    c.m_wSubBlockLength = SubBlockOf(c.m_wBlockLength);
    const int16_t pairing = I16In(p, length, 30);
    // The pairing word's 4096s digit picks the role: 1 means first, any other nonzero value means
    // second. The partner keeps the channel's ten-thousands and takes the low 12 bits. For
    // example, channel 10005 with 4096 + 7 is first, with partner 10007. Both lengths are halved
    // because the two channels share each block.
    if (mode == 0 && pairing / 4096 != 0) {
      c.m_ePairRole = pairing / 4096 == 1 ? EPairRole::eFirst : EPairRole::eSecond;
      c.m_nPartner = (c.m_wNumber / 10000) * 10000 + (pairing & 0xFFF);
      c.m_wBlockLength /= 2;
      c.m_wSubBlockLength /= 2;
    }
  }
  m_aChannels.push_back(c);
}

void CFilterFileMap::SkipHeaderSection() {
  if (!m_bOpen) return;
  // The definitions are walked past without touching the channel table, so the first scan's table
  // stays in use.
  m_walk.ReadDefinitions();
  TakeSpanTimes();
}

void CFilterFileMap::NoteDataLoss() {
  if (!m_bOpen || !m_walk.LostData()) return;
  const SRecordingLoss loss{GetCurrentFileName(), m_walk.Loss(), m_walk.ReadError()};
  // A recording is listed once, however often its losses are noted in a row.
  if (m_aDamaged.empty() || m_aDamaged.back().recording != loss.recording) m_aDamaged.push_back(loss);
}

EDataLoss CFilterFileMap::Loss() const {
  EDataLoss gravest = EDataLoss::eNone;
  for (const SRecordingLoss& loss : m_aDamaged) gravest = Graver(gravest, loss.loss);
  return gravest;
}

std::string CFilterFileMap::LossCause() const {
  for (const SRecordingLoss& loss : m_aDamaged)
    if (loss.loss == Loss()) return DataLossCause(loss.loss, loss.readError);
  return {};
}

std::string CFilterFileMap::DataLossText() const {
  if (m_aDamaged.empty()) return {};
  // The text names only the first damaged recording, as "(name)Output incomplete: " followed by
  // its cause.
  return DataLossText(m_aDamaged.front());
}

std::string CFilterFileMap::DataLossText(const SRecordingLoss& recording) {
  return "(" + recording.recording + ")Output incomplete: " + DataLossCause(recording.loss, recording.readError);
}

// ---- writing -------------------------------------------------------------------

int CFilterFileMap::Queue(const piperec::Bytes& record) {
  // A record larger than a whole pipe block could never be written. Without a pipe, records of any
  // size are queued.
  if (m_pOutputPipe != nullptr && record.size() > static_cast<size_t>(m_pOutputPipe->GetBlockSize())) {
    return eNoEnoughSpaceInBuffer;
  }
  m_Pending.push_back(record);
  return eOK;
}

int CFilterFileMap::WritePending() {
  while (!m_Pending.empty()) {
    if (m_pOutputBlock == nullptr) {
      int lastFree = 0;
      // A block is taken only when a record is ready to go into it; a refused block leaves the
      // queue as it is.
      m_pOutputBlock = m_pOutputPipe->GetWriteBlock(lastFree);
      if (m_pOutputBlock == nullptr) return eNoEnoughSpaceInPipe;
      m_uFree = static_cast<uint32_t>(m_pOutputPipe->GetBlockSize());
    }
    const piperec::Bytes& record = m_Pending.front();
    // A record that does not fit the free space stays first in the queue for the next block.
    if (record.size() > m_uFree) return eEndOfFrame;
    const uint32_t at = static_cast<uint32_t>(m_pOutputPipe->GetBlockSize()) - m_uFree;
    std::memcpy(m_pOutputBlock + at, record.data(), record.size());
    m_uFree -= static_cast<uint32_t>(record.size());
    m_Pending.pop_front();
  }
  // A stored failure is reported once, after everything queued before it has been written.
  const int failure = m_nFailure;
  m_nFailure = 0;
  return failure;
}

int CFilterFileMap::ReadRecord() {
  ClearError();
  if (!m_bOpen) return Fail(eFileClosed);
  if (m_pOutputPipe == nullptr || m_MapRecord.size() < kBufferSize) return Fail(eNullPointer);
  if (m_bScanPending) ScanHeader();
  // Records queued earlier are drained before anything new is converted.
  if (!m_Pending.empty() || m_nFailure != 0) {
    const int result = WritePending();
    return result == eOK ? eOK : Fail(result);
  }
  int failure = eOK;
  // The saved definitions are converted one per call, in header order, and then the data records
  // follow.
  if (m_nNextDefinition < m_aDefinitions.size()) {
    const SDefinition& definition = m_aDefinitions[m_nNextDefinition++];
    failure = ConvertDefinition(definition);
  } else {
    SRecordView record;
    if (!m_walk.NextData(record)) {
      NoteDataLoss();
      return Fail(eEndOfFile);
    }
    failure = ConvertRecord(record);
  }
  // Only the first failure is kept.
  if (m_nFailure == eOK) m_nFailure = failure;
  const int result = WritePending();
  return result == eOK ? eOK : Fail(result);
}

// ---- conversions ---------------------------------------------------------------

int CFilterFileMap::ConvertDefinition(const SDefinition& definition) {
  const uint8_t* r = definition.bytes.data();
  const uint16_t length = static_cast<uint16_t>(definition.bytes.size());
  switch (definition.role) {
    case EMapDefinition::eHeader:
      ConvertHeader(r, length);
      return eOK;
    case EMapDefinition::eChannel:
      if (IsCompactDigital(r)) {
        ConvertCompactDigital(r, length);
        return eOK;
      }
      // A channel record whose input word is zero yields no definition.
      if (U16In(r, length, 10) == 0) return eOK;
      if (U16In(r, length, 8) == 0) {
        ConvertDigitalDefinition(r, length);
        return eOK;
      }
      return ConvertChannelDefinition(r, length);
    case EMapDefinition::ePort:
      ConvertPort(r, length, definition.portCode);
      return eOK;
    // Stream messages among the definitions are converted as data records.
    default: {
      SRecordView view;
      view.data = r;
      view.length = length;
      return ConvertRecord(view);
    }
  }
}

int CFilterFileMap::ConvertRecord(const SRecordView& record) {
  switch (record.Type()) {
    case 'E':
      ConvertStreamMessage(record.data, static_cast<uint16_t>(record.length));
      return eOK;
    case '5':
      ConvertChannelData(record);
      return eOK;
    case '7':
      ConvertBoardData(record);
      return eOK;
    default:
      return eOK;
  }
}

void CFilterFileMap::ConvertHeader(const uint8_t* r, uint16_t length) {
  // Lengths from 41 to 59, and lengths above 60, are dropped.
  if (length != kFullHeaderLength && length > kOldHeaderLength) return;
  piperec::SWorkspaceHeader h;
  h.channelCount = m_wTotalChannels;
  // A full header carries its own program name, version and map format, while an old one is given
  // fixed values and format 1.
  if (length == kFullHeaderLength) {
    h.programName.assign(reinterpret_cast<const char*>(r) + 41, 10);
    std::memcpy(h.version, r + 51, 4);
    m_nMapFormat = r[40];
  } else {
    h.programName = std::string(piperec::kOldFormatProgramName);
    std::memcpy(h.version, piperec::kOldFormatVersion, 4);
    m_nMapFormat = 1;
  }
  h.year = U16In(r, length, 16);
  h.month = U8In(r, length, 15);
  h.day = U8In(r, length, 14);
  h.hour = U8In(r, length, 10);
  h.minute = U8In(r, length, 11);
  h.second = U8In(r, length, 12);
  piperec::BuildWorkspaceHeader(m_PipeRecord, h);
  if (m_nFailure == eOK) m_nFailure = Queue(m_PipeRecord);
}

int CFilterFileMap::ConvertChannelDefinition(const uint8_t* r, uint16_t length) {
  const uint16_t number = U16In(r, length, 12);
  SChannelHeader* entry = FindChannel(number);
  piperec::SDefinitionHead head;
  head.number = number;
  head.external = (U16In(r, length, 10) & 2) != 0;
  const float rateKHz = F32In(r, length, 24);
  head.samplingRate = static_cast<double>(rateKHz) * 1000.0;
  const int16_t mode = I16In(r, length, 18);
  const float amplitude = F32In(r, length, 20);
  const float pre = F32In(r, length, 32), post = F32In(r, length, 36);
  const uint16_t sub = entry ? entry->m_wSubBlockLength : 0;
  // A level channel needs its table entry for its block length.
  if (mode == 1 && entry == nullptr) return eNullPointer;
  // Continuous channels, and level channels whose block is longer than kMaxSubBlock, are written
  // as continuous definitions with the sub-block length. The gain and name sit at 36/38 for mode 0
  // and at 46/48 otherwise.
  if (mode == 0 || (mode == 1 && entry->m_wBlockLength > kMaxSubBlock)) {
    piperec::SContinuousTail tail;
    tail.channelMode = 0;
    tail.blockSize = sub;
    tail.bitResolution = amplitude;
    tail.gain = GainOfWord(I16In(r, length, mode == 0 ? 36 : 46));
    head.name = NameAt(r, length, mode == 0 ? 38 : 48);
    piperec::BuildContinuousDefinition(m_PipeRecord, head, tail);
  } else if (mode == 1) {
    piperec::SLevelTail tail;
    tail.blockSize = entry->m_wBlockLength;
    tail.levelType = U8In(r, length, 42);
    tail.preSamples = PreSamples(rateKHz, pre);
    tail.preTime = pre;
    tail.postTime = post;
    tail.levelValue = U16In(r, length, 40);
    tail.bitResolution = amplitude;
    tail.gain = GainOfWord(I16In(r, length, 46));
    head.name = NameAt(r, length, 48);
    piperec::BuildLevelDefinition(m_PipeRecord, head, tail);
  } else if (mode == 3) {
    piperec::SWindowTail tail;
    tail.blockSize = sub;
    for (int i = 0; i < 3; ++i) tail.windowFlags[i] = U8In(r, length, 66 + 2 * i);
    for (int i = 0; i < 9; ++i) tail.windowPoints[i] = U16In(r, length, 48 + 2 * i);
    tail.timeBefore = pre;
    tail.timeAfter = post;
    head.name = NameAt(r, length, 82);
    piperec::BuildWindowDefinition(m_PipeRecord, head, tail);
  } else {
    piperec::STriggerTail tail;
    tail.blockSize = sub;
    tail.triggerSource = U16In(r, length, 40);
    tail.preSamples = PreSamples(rateKHz, pre);
    tail.timeBefore = pre;
    tail.timeAfter = post;
    head.name = NameAt(r, length, 42);
    piperec::BuildTriggerDefinition(m_PipeRecord, head, tail);
  }
  // Unlike the other conversions, the queueing result is returned here; ReadRecord keeps it as a
  // failure.
  return Queue(m_PipeRecord);
}

void CFilterFileMap::ConvertDigitalDefinition(const uint8_t* r, uint16_t length) {
  piperec::SDefinitionHead head;
  head.number = U16In(r, length, 12);
  head.external = (U16In(r, length, 10) & 2) != 0;
  head.samplingRate = static_cast<double>(F32In(r, length, 18)) * 1000.0;
  head.name = NameAt(r, length, m_walk.Version().DigitalNameOffset());
  piperec::BuildDigitalDefinition(m_PipeRecord, head);
  if (m_nFailure == eOK) m_nFailure = Queue(m_PipeRecord);
}

void CFilterFileMap::ConvertCompactDigital(const uint8_t* r, uint16_t length) {
  // The name is limited to 30 characters and to the record's bytes after offset 14. A definition
  // that cannot be built is dropped.
  const size_t nameChars = std::min<size_t>(2u * length - 16u, 30u);
  const std::string name = NameAt(r, std::min<size_t>(length, 14 + nameChars), 14);
  if (piperec::BuildCompactDigitalDefinition(m_PipeRecord, U16In(r, length, 8),
                                             static_cast<double>(F32In(r, length, 10)) * 1000.0, name,
                                             length) != eOK) {
    return;
  }
  if (m_nFailure == eOK) m_nFailure = Queue(m_PipeRecord);
}

void CFilterFileMap::ConvertPort(const uint8_t* r, uint16_t length, uint16_t code) {
  piperec::SDefinitionHead head;
  head.number = code;
  if (m_nMapFormat >= 4) {
    head.samplingRate = static_cast<double>(F32In(r, length, 12)) * 1000.0;
    head.name = NameAt(r, length, 18);
  } else {
    head.name = NameAt(r, length, m_nMapFormat == 1 ? 12 : 14);
    const int board = code / 10000;
    const int first = (board * 625 + code % 1000) * 16 + 1001;
    const SChannelHeader* line = nullptr;
    for (const SChannelHeader& c : m_aChannels) {
      if (c.m_nKind == -1 && c.m_wNumber >= first && c.m_wNumber < first + 16) {
        line = &c;
        break;
      }
    }
    head.samplingRate = line ? static_cast<double>(line->m_fRate) * 1000.0 : (m_nMapFormat == 1 ? -1.0 : 0.0);
    head.external = line != nullptr && line->m_bExternal;
  }
  piperec::BuildPortDefinition(m_PipeRecord, head);
  if (m_nFailure == eOK) m_nFailure = Queue(m_PipeRecord);
}

void CFilterFileMap::ConvertStreamMessage(const uint8_t* r, uint16_t length) {
  // The message body starts 8 bytes in, and records under 12 bytes are dropped.
  if (length < 12) return;
  if (piperec::BuildRecordingMessage(m_PipeRecord, r + 8, length - 8u) != eOK) return;  // damaged: dropped
  if (m_nFailure == eOK) m_nFailure = Queue(m_PipeRecord);
}

// Only what the user left unchecked is left out: channels the selection
// does not offer, and recordings it does not name, pass whole.
bool CFilterFileMap::Selected(uint16_t number) const {
  // Within a named recording, a channel passes only when its flag is exactly 1.
  if (m_pSelection == nullptr || m_pSelection->empty()) return true;
  const std::string name = GetCurrentFileName();
  for (const SMergeFileInfo& file : *m_pSelection) {
    if (file.m_sFileName != name) continue;
    for (const SMergeChannelInfo& channel : file.m_aChannels) {
      if (channel.m_nChannelId == number) return channel.m_bSelected == 1;
    }
    return true;
  }
  return true;
}

void CFilterFileMap::QueueData(uint16_t number, uint8_t unit, uint32_t timeStamp, const int16_t* samples,
                               size_t count) {
  // Board items and channel records alike leave out channels not selected.
  if (!Selected(number)) return;
  piperec::SDataHeader header;
  header.number = number;
  header.unit = unit;
  header.timeStamp = timeStamp;
  // A record that cannot be built is dropped.
  if (piperec::BuildDataRecord(m_PipeRecord, header, samples, count) != eOK) return;
  if (m_nFailure == eOK) m_nFailure = Queue(m_PipeRecord);
}

void CFilterFileMap::QueueSamples(const SChannelHeader& c, uint8_t unit, const uint8_t* samples, size_t count,
                                  uint32_t timeStamp) {
  // A sub-block length of zero sends the whole item as one piece. The buffer is sized for the
  // largest piece PieceLength can give.
  const size_t s = c.m_wSubBlockLength ? c.m_wSubBlockLength : std::max<size_t>(count, 1);
  std::vector<int16_t> values(std::max(std::min(count, size_t(kMaxSubBlock)), std::min(count, s)));
  size_t i = 0;
  // The do-loop still queues one empty record when count is 0. Each piece's stamp advances by the
  // samples before it, so 1001 samples with s = 333 are stamped t, t + 333 and t + 666.
  do {
    const size_t n = PieceLength(count - i, s);
    for (size_t k = 0; k < n; ++k) values[k] = le::GetI16(samples, 2 * (i + k));
    QueueData(c.m_wNumber, unit, static_cast<uint32_t>(timeStamp + i), values.data(), n);
    i += n;
  } while (i < count);
}

// Samples come as interleaved pairs, four bytes each. The even words go to the channel and the odd
// words to its partner, both with the same stamp; no pairs give no record.
void CFilterFileMap::QueuePair(const SChannelHeader& c, uint8_t unit, const uint8_t* samples, size_t pairs,
                               uint32_t timeStamp) {
  const size_t s = c.m_wSubBlockLength ? c.m_wSubBlockLength : std::max<size_t>(pairs, 1);
  std::vector<int16_t> even(std::max(std::min(pairs, size_t(kMaxSubBlock)), std::min(pairs, s))), odd(even.size());
  for (size_t i = 0, n = 0; i < pairs; i += n) {
    n = PieceLength(pairs - i, s);
    for (size_t k = 0; k < n; ++k) {
      even[k] = le::GetI16(samples, 4 * (i + k));
      odd[k] = le::GetI16(samples, 4 * (i + k) + 2);
    }
    const uint32_t ts = static_cast<uint32_t>(timeStamp + i);
    QueueData(c.m_wNumber, unit, ts, even.data(), n);
    QueueData(static_cast<uint16_t>(c.m_nPartner), unit, ts, odd.data(), n);
  }
}

void CFilterFileMap::QueueOldBlock(const SChannelHeader& c, CContinAnalog& old, uint8_t unit, const uint8_t* samples,
                                   uint32_t held) {
  // The walk gives the old block's pieces, each with its first word in the item and its sample
  // index, which serves as the time stamp.
  const CContinAnalog::SOldBlockPieces pieces = old.TakeOldBlockPieces(held);
  for (int i = 0; i < pieces.pieces; ++i)
    if (pieces.count[i] > 0)
      QueueSamples(c, unit, samples + 2 * size_t(pieces.first[i]), pieces.count[i], pieces.index[i]);
}

void CFilterFileMap::QueueItem(const SChannelHeader& c, uint8_t unit, const SMapWords& words) {
  const uint16_t number = c.m_wNumber;
  if (!Selected(number)) return;
  if (CContinAnalog* old = c.m_nKind == 0 ? m_walk.RunningIndexChannel(static_cast<int16_t>(number)) : nullptr) {
    QueueOldBlock(c, *old, unit, words.bytes, words.count);  // every word a sample
    return;
  }
  // An item of fewer than two words carries no time stamp and is dropped.
  if (words.count < 2) return;
  const size_t n = words.count - 2u;
  if (c.m_nKind == -1) {
    // Digital: the time stamp first, then the values.
    std::vector<int16_t> values(n);
    for (size_t k = 0; k < n; ++k) values[k] = words.I16(uint32_t(2 + k));
    QueueData(number, unit, words.U32(0), values.data(), n);
    return;
  }
  // Samples (a port's value), then the time stamp.
  const uint32_t timeStamp = words.U32(static_cast<uint32_t>(n));
  if (c.m_ePairRole == EPairRole::eFirst) {
    // Only the first channel of a pair splits the item; a trailing odd word is left out.
    if (n >= 2) QueuePair(c, unit, words.bytes, n / 2, timeStamp);
    return;
  }
  QueueSamples(c, unit, words.bytes, n, timeStamp);
}

void CFilterFileMap::ConvertChannelData(const SRecordView& record) {
  maprec::SBoardItem item;
  // The record's sub byte becomes the unit, and items of channels not in the table are dropped.
  if (!m_walk.ChannelRecordItem(record, item)) return;
  if (const SChannelHeader* c = FindChannel(static_cast<uint16_t>(item.code)))
    QueueItem(*c, record.SubByte(), item.words);
}

void CFilterFileMap::ConvertBoardData(const SRecordView& record) {
  m_walk.ForEachBoardItem(record, [this](const maprec::SBoardItem& item) {
    // Only channel and port items are converted, always with unit 0.
    if (item.kind != maprec::EBoardItemKind::eChannel && item.kind != maprec::EBoardItemKind::ePort) return;
    if (const SChannelHeader* c = FindChannel(static_cast<uint16_t>(item.code))) QueueItem(*c, 0, item.words);
  });
}
