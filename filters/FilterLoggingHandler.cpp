/*
 * Reads pipe records from its input pipe and hands them to a logging engine that writes map,
 * Plexon and CED files. Process walks each input block record by record, joining a record that
 * runs into the next block in m_Record, and dispatches it by type: an 'h' record sizes the engine,
 * definition records add channels, 'd' records pass samples, start and stop of saving 'M' records
 * open and close the outputs, and chosen 'M' and 'S' records become stream events. The engine is
 * initialized once, on the first record that needs it, and the outputs open only at the first data
 * record after a start of saving. The engine calls CHeaderWriter back to write and update file
 * headers from the sink's recording header and start and end times.
 */
#include "filters/FilterLoggingHandler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/ChannelFifo.h"
#include "engine/FileSavingParams.h"
#include "engine/FileSerializable.h"
#include "engine/KVEvent.h"
#include "engine/LoggingHandler.h"
#include "engine/OutputSlot.h"
#include "filters/PipeRecords.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"
#include "recording/OutputFormats.h"

namespace {

// Feedback values given to every channel's parameters in ProcessDefinition and to the engine's
// outputs in OpenOutputs.
constexpr uint32_t kChannelFeedBack = 1000;
constexpr uint32_t kOutputFeedBack = 500;
constexpr int32_t kDefaultCapacity = 512;  // channels when no 'h' record announces them
// Taken as the sampling rate of a port whose definition gives a rate that is not positive.
constexpr float kDefaultPortRate = 25000.0f;
constexpr double kCloseMargin = 0.02;  // seconds after the end time the files close at

// 'M' sub-types written to the outputs as general events.
bool IsEventCommand(int16_t subType) {
  // Only these sub-types reach WriteStreamEvent, with no time stamp of their own; any other 'M'
  // sub-type except start and stop of saving is dropped.
  switch (subType) {
    case 7: case 8: case 10: case 11: case 14: case 200: case 230: case 231: case 232: case 411: case 603:
    case 853:
      return true;
    default:
      return false;
  }
}

// Gives the kind whose minimum definition size ProcessDefinition checks; 'P', and any letter not
// listed, counts as a port.
piperec::EChannelKind KindOfType(char type) {
  switch (type) {
    case 'C': return piperec::EChannelKind::Continuous;
    case 'L': return piperec::EChannelKind::Level;
    case 'W': return piperec::EChannelKind::WindowDiscrim;
    case 'E': return piperec::EChannelKind::ExternalTrigger;
    case 'D': return piperec::EChannelKind::Digital;
    default: return piperec::EChannelKind::Port;
  }
}

// 'S' sub-types that carry nothing for the outputs.
bool IsIgnoredStatus(int16_t subType) {
  // Sub-types 2, 561 and 563 are handled in ProcessStatusRecord; the ones listed here, and any
  // other sub-type not handled there, write nothing.
  switch (subType) {
    case 1: case 3: case 4: case 5: case 200: case 201: case 203: case 300: case 350: case 400: case 500: case 501:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The sink's header writer: the engine calls it when it opens and closes files.
class CFilterLoggingHandler::CHeaderWriter : public CFileSerializable {
 public:
  // The sink owns this writer through m_pHeaderWriter and hands the engine a pointer to it, so the
  // writer must outlive the engine.
  explicit CHeaderWriter(CFilterLoggingHandler& sink) : m_sink(sink) {}

  SStatus WriteHeadersNow(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount, uint32_t* fileOffset,
                          CHashTable* values) override {
    SHeaderDate date;
    SHeaderTime time;
    DateAndTime(date, time);
    // The first headers carry a start of 0 and an end of 10 seconds; UpdateHeadersNow later passes
    // the sink's own start and end times.
    return WriteHeaders(engine, slots, slotCount, fileOffset, values, 0.0, 10.0, &date, time);
  }
  // The engine's own start and end times and start time stamp are ignored; the start stamp is
  // derived from m_dStartTime through TimeStampOf.
  SStatus UpdateHeadersNow(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount, double, double,
                           uint32_t, uint32_t endTimeStamp) override {
    SHeaderDate date;
    SHeaderTime time;
    DateAndTime(date, time);
    const SStatus status = UpdateHeaders(engine, slots, slotCount, m_sink.m_dStartTime, m_sink.m_dEndTime,
                                         m_sink.TimeStampOf(m_sink.m_dStartTime), endTimeStamp, &date, time);
    // The next file of a split recording starts where this one ended.
    const double rate = engine->GetMaxSamplingRate();
    // Example: an end time stamp of 400000 at a maximum rate of 40000 starts the next file at 10.0
    // s; a rate of 0 leaves the start time as it was and avoids a division by zero.
    if (rate > 0) m_sink.m_dStartTime = endTimeStamp / rate;
    return status;
  }

 private:
  // The recording's date and time when its header gave them, else now.
  void DateAndTime(SHeaderDate& date, SHeaderTime& time) const {
    const piperec::SWorkspaceHeader& h = m_sink.m_RecordingHeader;
    const std::chrono::year_month_day day{std::chrono::year(h.year), std::chrono::month(h.month),
                                          std::chrono::day(h.day)};
    // A year of 0, or a date that does not exist such as February 30, falls back to the current
    // date and time.
    if (h.year == 0 || !day.ok()) {
      GetHeaderDateTime(date, time);
      return;
    }
    date = SHeaderDate{};
    date.m_bDay = h.day;
    date.m_bMonth = h.month;
    date.m_wYear = h.year;
    // c_encoding gives 0 for Sunday through 6 for Saturday, so the stored weekday runs 1 to 7 with
    // Sunday as 1; a Monday is stored as 2.
    date.m_bWeekday = static_cast<uint8_t>(std::chrono::weekday(std::chrono::sys_days(day)).c_encoding() + 1);
    time = SHeaderTime{h.hour, h.minute, h.second, 0};
  }

  CFilterLoggingHandler& m_sink;
};

// The engine is built with the writer's pointer, so m_pHeaderWriter has to be constructed first.
CFilterLoggingHandler::CFilterLoggingHandler(CLoggingListener* listener)
    : m_pHeaderWriter(std::make_unique<CHeaderWriter>(*this)),
      m_pEngine(std::make_unique<CLoggingHandler>(m_pHeaderWriter.get(), listener)) {
  // Records come from files, not from a live acquisition: every block is
  // kept at its own time stamp, the first one at 0 too.
  m_pEngine->SetOfflineInput(1);
}

CFilterLoggingHandler::~CFilterLoggingHandler() {
  // Close runs only when an engine exists and Close has not run yet; m_bClosed keeps it from
  // running twice.
  if (!m_bClosed && m_bEngineReady) Close();
  m_pEngine.reset();
}

// The sink has no output of its own: a null pipe fails with eNullPointer and any real pipe with
// eUnSupportedMultiPipes.
int CFilterLoggingHandler::SetOutputPipe(IPipe* pipe) {
  ClearError();
  return Fail(pipe == nullptr ? eNullPointer : eUnSupportedMultiPipes);
}

int CFilterLoggingHandler::Init(AParams* params) {
  ClearError();
  if (params == nullptr) return Fail(eNullPointer);
  if (params->GetType() != eParamsLoggingHandler && params->GetType() != eParamsLoggingHandlerMapping) {
    return Fail(eInvalidType);
  }
  // Process returns eEmptyPipe while this buffer is empty, so Init must run before any record is
  // read; Close clears it again.
  m_Record.assign(kRecordBufferSize, 0);
  // The type check above is what allows the parameters to be read as CFilterLoggingHandlerParams.
  m_Params.CopySettings(*static_cast<const CFilterLoggingHandlerParams*>(params));
  m_bClosed = false;
  return eOK;
}

std::string CFilterLoggingHandler::GetCurrentFileName() const { return m_pEngine->GetCurrentFileName(); }

std::string CFilterLoggingHandler::GetFailedFileName() const {
  const std::string& failed = m_pEngine->GetFailedFileName();
  // When the engine names no failed file, the current file name is reported instead.
  return failed.empty() ? GetCurrentFileName() : failed;
}

// ---- input loop ------------------------------------------------------------------

int CFilterLoggingHandler::Process() {
  // Runs until the pipe has nothing more to read. Once eInvalidFormat is stored, every later call
  // returns it; when outputs are named by recording, an engine failure ends the call with
  // eFileIOError.
  if (m_pInputPipe == nullptr || m_Record.empty()) return eEmptyPipe;
  if (GetError() == eInvalidFormat) return eInvalidFormat;
  if (m_bNameByRecording && m_pEngine->HasFailed()) return eFileIOError;
  const uint32_t blockSize = static_cast<uint32_t>(m_pInputPipe->GetBlockSize());
  while (true) {
    if (m_pInputBlock == nullptr) {
      m_pInputBlock = m_pInputPipe->GetReadBlock();
      if (m_pInputBlock == nullptr) return eEmptyPipe;
      m_uReadOffset = 0;
    }
    const uint32_t length = m_pInputPipe->GetReadBlockLength();
    // A read length beyond the pipe's block size can only come from a corrupt stream.
    if (length > blockSize) return Fail(eInvalidFormat);
    // Fewer bytes left than a record head: the rest of the block holds no record, so it is
    // released and the next block is taken.
    if (m_uReadOffset + piperec::kHeadSize > length) {
      m_pInputPipe->ReleaseReadBlock();
      m_pInputBlock = nullptr;
      continue;
    }
    const uint8_t* record = m_pInputBlock + m_uReadOffset;
    const uint16_t size = piperec::GetSize(record);
    // Sizes are counted in bytes but are always even, so a size of 7, or one smaller than the
    // head, marks the stream as invalid.
    if (size < piperec::kHeadSize || (size & 1) != 0) return Fail(eInvalidFormat);
    if (m_uReadOffset + size <= length) {
      ProcessRecordByType(record);
      m_uReadOffset += size;
      if (m_bNameByRecording && m_pEngine->HasFailed()) return eFileIOError;
      continue;
    }
    // The record continues into the next block: wait until it is committed.
    const uint32_t have = length - m_uReadOffset;
    // Example: length 1000, offset 990 and size 30 give have 10 and rest 20, so the next committed
    // block must hold at least 20 bytes.
    const uint32_t rest = size - have;
    const uint32_t next = m_pInputPipe->GetCommittedLength(1);
    // The next block is not committed yet: the current block and offset stay as they are, so the
    // next call retries the same record.
    if (next == 0) return eEmptyPipe;
    // A record larger than m_Record (kRecordBufferSize) cannot be joined and is treated as
    // invalid.
    if (next < rest || size > m_Record.size()) return Fail(eInvalidFormat);
    std::memcpy(m_Record.data(), record, have);
    m_pInputPipe->ReleaseReadBlock();
    m_pInputBlock = m_pInputPipe->GetReadBlock();
    std::memcpy(m_Record.data() + have, m_pInputBlock, rest);
    // The next record starts right after the tail just copied from the new block.
    m_uReadOffset = rest;
    ProcessRecordByType(m_Record.data());
    if (m_bNameByRecording && m_pEngine->HasFailed()) return eFileIOError;
  }
}

void CFilterLoggingHandler::ProcessRecordByType(const uint8_t* record) {
  switch (piperec::GetType(record)) {
    case 'h':
      return ProcessWorkspaceHeader(record);
    case 'C': case 'L': case 'E': case 'W': case 'D': case 'P': case 'T':
      return ProcessDefinition(record);
    case 'd':
      return ProcessDataRecord(record);
    case 'M':
      return ProcessCommandRecord(record);
    case 'S':
      return ProcessStatusRecord(record);
    default:
      // Records of any other type are skipped without effect.
      return;
  }
}

// ---- definitions -------------------------------------------------------------------

void CFilterLoggingHandler::EnsureEngineReady(int32_t capacity) {
  // The engine is sized only once, by whichever record first needs it: an 'h' record that comes
  // first sets the channel count, otherwise kDefaultCapacity is used.
  if (m_bEngineReady) return;
  m_pEngine->Init(capacity, 1, nullptr);
  m_bEngineReady = true;
}

void CFilterLoggingHandler::ProcessWorkspaceHeader(const uint8_t* record) {
  // A header record too short to read is ignored entirely and does not initialize the engine.
  if (piperec::GetSize(record) < piperec::kWorkspaceHeaderSize) return;
  m_RecordingHeader = piperec::ReadWorkspaceHeader(record);
  const int32_t count = m_RecordingHeader.channelCount;
  EnsureEngineReady(count > 0 ? count : kDefaultCapacity);
}

SStatus CFilterLoggingHandler::AddChannel(const CChannelParams& params) { return m_pEngine->AddChannel(params); }

void CFilterLoggingHandler::ProcessDefinition(const uint8_t* record) {
  const char type = piperec::GetType(record);
  const uint16_t size = piperec::GetSize(record);
  const bool compact = type == 'T';
  // A compact 'T' record only needs the two bytes past the name offset; other types need the full
  // head and then their kind's full definition size.
  if (size < (compact ? piperec::kCompactNameOffset + 2 : piperec::kDefinitionHeadSize)) return;
  if (!compact && size < piperec::DefinitionSize(KindOfType(type))) return;
  piperec::SDefinitionHeadRead head;
  if (compact) {  // the name of a compact digital channel starts inside the head
    head.number = le::GetU16(record, 4);
    head.flags = le::GetU16(record, 6);
    head.samplingRate = le::GetF64(record, 18);
    // The name is read up to kNameWidth bytes or the record's end, and stops at the first zero
    // byte.
    const size_t nameEnd = std::min<size_t>(size, piperec::kCompactNameOffset + piperec::kNameWidth);
    for (size_t i = piperec::kCompactNameOffset; i < nameEnd && record[i] != 0; ++i) {
      head.name.push_back(static_cast<char>(record[i]));
    }
  } else {
    head = piperec::ReadDefinitionHead(record);
  }
  EnsureEngineReady(kDefaultCapacity);
  CChannelParams params;
  params.SetFeedBack(kChannelFeedBack);
  params.SetID(head.number);
  // The board is taken from the number's ten-thousands: channel 20017 is on board 2.
  params.SetBoard(static_cast<uint16_t>(head.number / 10000));
  // Rates that are not finite or are too large for a float become 0, so the float conversion stays
  // in range.
  const bool usableRate = std::isfinite(head.samplingRate) && std::fabs(head.samplingRate) < 1.0e30;
  params.SetSamplingRate(usableRate ? static_cast<float>(head.samplingRate) : 0.0f);
  params.SetSave((head.flags & piperec::kFlagSaved) ? 1 : 0);
  params.SetExternal((head.flags & piperec::kFlagExternal) ? 1 : 0);
  params.SetSaving(eSavingAlways);
  params.SetName(head.name);
  // A block size of 1 remains for digital channels, ports and compact digital channels; the other
  // kinds replace it with their own.
  params.SetBlockSize(1);
  switch (type) {
    case 'C': {
      const piperec::SContinuousTail tail = piperec::ReadContinuousTail(record);
      params.SetType(eChannelContinuous);
      params.SetBlockSize(tail.blockSize);
      params.SetBitResolution(tail.bitResolution);
      params.SetGain(tail.gain);
      params.SetSourceChannelId(head.sourceChannelId);
      break;
    }
    case 'L': {
      const piperec::SLevelTail tail = piperec::ReadLevelTail(record);
      params.SetType(eChannelLevel);
      params.SetBlockSize(tail.blockSize);
      params.SetPreValue(tail.preTime);
      params.SetPostValue(tail.postTime);
      params.SetBitResolution(tail.bitResolution);
      params.SetGain(tail.gain);
      break;
    }
    case 'E': {
      const piperec::STriggerTail tail = piperec::ReadTriggerTail(record);
      params.SetType(eChannelExternalTrigger);
      params.SetBlockSize(tail.blockSize);
      params.SetPreValue(tail.timeBefore);
      params.SetPostValue(tail.timeAfter);
      break;
    }
    case 'W': {
      const piperec::SWindowTail tail = piperec::ReadWindowTail(record);
      params.SetType(eChannelWindowDiscriminator);
      params.SetBlockSize(tail.blockSize);
      params.SetPreValue(tail.timeBefore);
      params.SetPostValue(tail.timeAfter);
      break;
    }
    case 'D':
      params.SetType(eChannelDigital);
      break;
    case 'P':
      params.SetType(eChannelPort);
      params.SetMask(0xFFFF);
      // The strobe flag is set only when a strobed port is configured (non-zero) and it matches
      // this port's number.
      params.SetStrobeForPlexon(m_Params.m_nStrobedPort != 0 && head.number == m_Params.m_nStrobedPort ? 1 : 0);
      // Covers a rate of 0, including one zeroed above, and any negative rate.
      if (!(head.samplingRate > 0)) params.SetSamplingRate(kDefaultPortRate);
      break;
    default:  // 'T'
      // Compact digital channels stay compact only when KeepsCompactDigital holds; otherwise they
      // are written as ordinary digital channels.
      params.SetType(KeepsCompactDigital() ? eChannelCompactDigital : eChannelDigital);
      break;
  }
  AddChannel(params);
}

bool CFilterLoggingHandler::KeepsCompactDigital() const {
  // True only when map output is on, Plexon output is off and the map slot writes the compact
  // extension.
  return m_Params.m_bMapEnable && !m_Params.m_bPlxEnable &&
         m_pEngine->GetOutputSlotParams(eOutputMap).GetFileExt() == kCompactMapExtension;
}

// ---- data and commands ---------------------------------------------------------------

uint32_t CFilterLoggingHandler::TimeStampOf(double seconds) const {
  // Seconds times the maximum sampling rate, truncated: 2.5 s at 40000 gives 100000. Zero,
  // negative or NaN results give 0, and values too large for 32 bits give UINT32_MAX.
  const double ticks = m_pEngine->GetMaxSamplingRate() * seconds;
  if (!(ticks > 0)) return 0;
  return ticks >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(ticks);
}

CChannelFifo* CFilterLoggingHandler::FindChannelFifo(uint16_t number) { return m_pEngine->FindChannelFifo(number); }

// Converts a channel's own time stamp to master ticks: stamp 500 on a 1000 Hz channel with a
// maximum rate of 40000 gives 20000. An unknown channel, a rate that is not positive or a
// non-finite result gives 0.
uint32_t CFilterLoggingHandler::MasterTimeStampOf(uint16_t number, double timeStamp) {
  CChannelFifo* fifo = FindChannelFifo(number);
  const double rate = fifo && fifo->GetChannelParams() ? fifo->GetChannelParams()->GetSamplingRate() : 0.0;
  if (!(rate > 0)) return 0;
  const double ticks = timeStamp / rate * m_pEngine->GetMaxSamplingRate();
  if (!std::isfinite(ticks)) return 0;
  return static_cast<uint32_t>(std::clamp(ticks, 0.0, 4294967295.0));
}

void CFilterLoggingHandler::OpenOutputs(uint32_t firstData) {
  // Clearing the flag first makes only the first data record after a start of saving open the
  // files.
  m_bOpenAtNextData = false;
  CFileSavingParams saving;
  saving.SetType(eManual);
  saving.SetTriggerChannel(0);
  saving.SetAdvancedChannel(0);
  const bool unlimited = m_Params.m_nMaxFileSize == 0 && m_Params.m_nMaxFileTime == 0;
  // Without a size or a time limit the files get no index; with either limit the index starts at
  // 0.
  saving.SetIndex(unlimited ? CFileSavingParams::kNoIndex : 0);
  std::string folder = m_Params.m_sOutputFolder;
  // A trailing '/' is added so that the folder and the file name join into one path.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  saving.SetFilePath(folder);
  // The name comes from the stream: it names one file inside the folder.
  saving.SetFileName(MakeSafeFileName(m_Params.m_sOutputName.empty() ? m_sStartName : m_Params.m_sOutputName));
  // Limits are clamped to 0 through 65535 to fit the 16-bit settings.
  saving.SetMaxFileSize(static_cast<uint16_t>(std::clamp(m_Params.m_nMaxFileSize, 0, 0xFFFF)));
  saving.SetMaxFileTime(static_cast<uint16_t>(std::clamp(m_Params.m_nMaxFileTime, 0, 0xFFFF)));
  // Each slot writes its format's extension; the map slot keeps the compact
  // form when it was given that.
  const bool mpx = m_pEngine->GetOutputSlotParams(eOutputMap).GetFileExt() == kCompactMapExtension;
  // All three slots are set up whatever the enable flags are; the Enable calls below decide which
  // ones write.
  for (const EOutputFormat format : {EOutputFormat::eMap, EOutputFormat::ePlexon, EOutputFormat::eCED}) {
    const SOutputFormatData& data = OutputFormatData(format);
    saving.SetFileExt(format == EOutputFormat::eMap && mpx ? kCompactMapExtension : data.extension);
    m_pEngine->SetOutputSlot(data.engineSlot, saving);
  }
  m_pEngine->EnableMapOutput(m_Params.m_bMapEnable);
  m_pEngine->EnablePlxOutput(m_Params.m_bPlxEnable);
  m_pEngine->EnableSmrOutput(m_Params.m_bSmrEnable);
  m_pEngine->SetFeedBack(kOutputFeedBack);
  // The files open at the recording's start: detection holds a channel's
  // records back, so records of other channels that come first may lie after
  // spikes still to come, and the engine drops what lies before the open.
  // Data before a damaged start time still counts.
  const uint32_t start = std::min(TimeStampOf(m_dStartTime), firstData);
  m_pEngine->StartAcquisitionAt(start);
  m_pEngine->OpenFileAt(start);
  m_bOutputsOpen = true;
  // Marks the start of saving that opened these files.
  m_nLastOpenedRecording = m_nStartRecords - 1;
  // A snapshot of the engine's event loss, so that CloseOutputsAt counts only the losses that
  // happen while these files are open.
  m_LossAtOpen = m_pEngine->GetEventLoss();
  m_aOutputFiles.clear();
  // The names recorded here are the ones attached to any event loss when the files close.
  if (m_Params.m_bMapEnable) m_aOutputFiles.push_back(m_pEngine->GetOutputSlotParams(eOutputMap).GetFullFileName());
  if (m_Params.m_bPlxEnable) m_aOutputFiles.push_back(m_pEngine->GetOutputSlotParams(eOutputPlexon).GetFullFileName());
}

void CFilterLoggingHandler::CloseOutputsAt(uint32_t end) {
  // Reset so the next recording's close time is measured from its own data only.
  m_uLastDataEnd = 0;
  m_bOutputsOpen = false;
  // The engine is driven before the close to take in pending data, and again after the stop to
  // finish writing.
  DriveEngine();
  m_pEngine->CloseFileAt(end);
  m_pEngine->StopAcquisitionAt(end);
  DriveEngine();
  m_wDriveCount = 0;
  // Only the loss since the open is charged to these files, and only when it is not eNone.
  if (const EDataLoss loss = EventDataLoss(m_pEngine->GetEventLoss().Since(m_LossAtOpen)); loss != EDataLoss::eNone)
    m_aEventLosses.push_back({m_aOutputFiles, loss});
  NameClosedOutputs();
}

EDataLoss CFilterLoggingHandler::GetEventLoss() const {
  EDataLoss gravest = EDataLoss::eNone;
  // Keeps the gravest loss over all closed output sets; with none recorded it is eNone.
  for (const SOutputLoss& output : m_aEventLosses) gravest = Graver(gravest, output.loss);
  return gravest;
}

void CFilterLoggingHandler::NameClosedOutputs() {
  if (!m_bNameByRecording) return;
  // After an engine failure the held files are dropped; otherwise they are committed, and a folder
  // that could not be synced keeps its set for later.
  if (m_pEngine->HasFailed())
    DropOutputs();
  else if (m_pEngine->CommitHeldFiles() == eCauseFolderNotSynced)  // another failure is the engine's
    m_aUnsyncedSets.push_back(m_pEngine->GetUnsyncedSet());
}

void CFilterLoggingHandler::CloseOutputs() {
  if (!m_bEngineReady || !m_bOutputsOpen) return;
  // Closes at the later of the last data end and the engine's current time stamp, so no data
  // already received lies after the close.
  CloseOutputsAt(std::max(m_uLastDataEnd, m_pEngine->GetCurrentTimeStamp()));
}

void CFilterLoggingHandler::NameOutputsByRecording() {
  m_bNameByRecording = true;
  // The engine holds closed files until NameClosedOutputs commits or discards them.
  m_pEngine->HoldClosedFiles(true);
}

void CFilterLoggingHandler::DropOutputs() {
  m_bOutputsOpen = false;
  m_pEngine->AbandonOutputFiles();
  m_pEngine->DiscardHeldFiles();
}

void CFilterLoggingHandler::DriveEngine() {
  m_pEngine->ControlStep();
  m_pEngine->Process();
}

void CFilterLoggingHandler::ProcessDataRecord(const uint8_t* record) {
  const uint16_t size = piperec::GetSize(record);
  // A data record shorter than its header is ignored.
  if (size < piperec::kDataHeaderSize) return;
  EnsureEngineReady(kDefaultCapacity);
  const piperec::SDataHeader header = piperec::ReadDataHeader(record);
  // The outputs open at this record's time, converted to master ticks.
  if (m_bOpenAtNextData) OpenOutputs(MasterTimeStampOf(header.number, header.timeStamp));
  // Samples are 16 bits: a record 200 bytes past its header holds 100 samples.
  const uint32_t count = (size - piperec::kDataHeaderSize) / 2u;
  m_pEngine->SetData(header.number, record + piperec::kDataHeaderSize, count, header.timeStamp, header.unit);
  CChannelFifo* fifo = FindChannelFifo(header.number);
  if (fifo == nullptr || fifo->GetChannelParams() == nullptr) return;
  const int32_t type = fifo->GetChannelParams()->GetType();
  // The end is the stamp plus the sample count, in master ticks: 100 samples from stamp 500 on a
  // 1000 Hz channel at a maximum rate of 40000 end at 24000.
  m_uLastDataEnd = std::max(m_uLastDataEnd, MasterTimeStampOf(header.number, double(header.timeStamp) + count));
  // Level through continuous channels drive the engine on every record and reset the count;
  // digital channels and ports drive it only every kDigitalDriveInterval records; other kinds
  // never drive it.
  if (type >= eChannelLevel && type <= eChannelContinuous) {
    m_wDriveCount = 0;
    DriveEngine();
  } else if (type == eChannelDigital || type == eChannelPort) {
    if (++m_wDriveCount >= kDigitalDriveInterval) {
      m_wDriveCount = 0;
      DriveEngine();
    }
  }
}

void CFilterLoggingHandler::ProcessCommandRecord(const uint8_t* record) {
  const uint16_t size = piperec::GetSize(record);
  // Records under 6 bytes have no sub-type to read.
  if (size < 6) return;
  const int16_t subType = piperec::GetSubType(record);
  // The saving time needs at least 14 bytes; shorter start and stop records fall through to the
  // event check.
  if (subType == piperec::kStartOfSaving && size >= 14) {
    m_dStartTime = piperec::ReadSavingTime(record);
    m_sStartName = piperec::ReadStartOfSavingName(record);
    // OpenOutputs uses this count to record which start of saving opened the files.
    ++m_nStartRecords;
    m_bOpenAtNextData = true;
  } else if (subType == piperec::kStopOfSaving && size >= 14) {
    m_dEndTime = piperec::ReadSavingTime(record);
    // Without an engine the end time is still stored, but there is nothing to close.
    if (!m_bEngineReady) return;
    // Never before the data received: the end time of a recording that was
    // not closed may be missing.
    const uint32_t end = std::max(
        TimeStampOf(m_dEndTime + kCloseMargin + 0.5 / std::max(1.0, m_pEngine->GetMaxSamplingRate())),
        m_uLastDataEnd);
    CloseOutputsAt(end);
  } else if (IsEventCommand(subType)) {
    WriteStreamEvent(record, false, 0);
  }
}

void CFilterLoggingHandler::ProcessStatusRecord(const uint8_t* record) {
  const uint16_t size = piperec::GetSize(record);
  // Status records that arrive before the engine exists are dropped.
  if (size < 6 || !m_bEngineReady) return;
  const int16_t subType = piperec::GetSubType(record);
  if (IsIgnoredStatus(subType)) return;
  if (subType == 2) {
    const int16_t code = size >= 8 ? le::GetI16(record, 6) : 0;
    // Code 1 is dropped; code 5 naming a known channel stores the value at byte 12 as one sample
    // at the engine's current time; anything else becomes an event.
    if (code == 1) return;
    if (code == 5 && size >= 14) {
      const uint32_t channel = le::GetU32(record, 8);
      if (channel <= 0xFFFF && FindChannelFifo(static_cast<uint16_t>(channel)) != nullptr) {
        m_pEngine->SetData(static_cast<uint16_t>(channel), record + 12, 1, m_pEngine->GetCurrentTimeStamp(), 0);
        return;
      }
    }
    WriteStreamEvent(record, false, 0);
    // Status events count toward the same drive interval as digital data.
    if (++m_wDriveCount >= kDigitalDriveInterval) {
      m_wDriveCount = 0;
      DriveEngine();
    }
  } else if (subType == 561) {
    WriteStreamEvent(record, false, 0);
  } else if (subType == 563 && size >= 12) {
    // Sub-type 563 carries its own time stamp at byte 8 and is placed there.
    WriteStreamEvent(record, true, le::GetU32(record, 8));
  }
}

void CFilterLoggingHandler::WriteStreamEvent(const uint8_t* record, bool at, uint32_t timeStamp) {
  if (!m_bEngineReady) return;
  const uint16_t size = piperec::GetSize(record);
  // The event's 16-bit size must hold both the record and the event head.
  if (size + kKVEventHeadBytes > 0xFFFF) return;
  // Map files store stream messages with their size in 16-bit words.
  std::vector<uint8_t> copy(record, record + size);
  // Example: a 40-byte record has its size word rewritten as 20 in the copy, while the input
  // record is left unchanged.
  if (m_pEngine->IsMapOutputEnabled()) le::PutU16(copy.data(), 0, static_cast<uint16_t>(size / 2));
  SKVEvent event{};
  event.m_wSize = static_cast<uint16_t>(size + kKVEventHeadBytes);
  event.m_cBlockType = 'E';
  event.m_cEventType = kKVEventByReference;
  event.m_pData = copy.data();
  if (at) {
    m_pEngine->AddEventAt(&event, timeStamp);
  } else {
    m_pEngine->AddEvent(&event);
  }
}

int CFilterLoggingHandler::Close() {
  // Runs once, and only when an engine exists; later calls only clear the buffer.
  if (m_bEngineReady && !m_bClosed) {
    // Outputs still open are closed whole: headers and end mark written.
    // After a failure they are partial: dropped, a file of their name from
    // before stays as it was.
    if (!m_pEngine->HasFailed())
      CloseOutputs();
    else
      m_pEngine->AbandonOutputFiles();
    // The engine is stopped and driven one last time, then the closed files are named and all
    // channels removed, so a later Init starts with no channels.
    m_pEngine->StopAcquisition();
    m_wDriveCount = 0;
    DriveEngine();
    NameClosedOutputs();
    m_pEngine->RemoveAllChannels();
  }
  m_bClosed = true;
  // With the buffer empty, Process returns eEmptyPipe until Init runs again.
  m_Record.clear();
  return eOK;
}
