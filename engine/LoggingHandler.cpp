/*
 * Front end of the writer engine: it owns the channel FIFOs, the commands, marks, messages and
 * events FIFOs and the saving state machine (CLoggingControl), and drives the engine clock
 * m_uCurrentTimeStamp. Channel blocks enter through SetData, which checks their end time stamp
 * against the channel's last accepted one, may advance the clock and then hands the block to the
 * channel's FIFO. Marks, events and messages are stamped with the clock as they are queued.
 * Channel definition records are kept per board and channel in two stores and queued as events by
 * reference. Requests such as StartSaving or CloseFile become time-stamped calls on the state
 * machine; they return eNotCreated until Init has made it, and the map slot's SetOutputSlot binds
 * it to that slot's parameters and FIFOs.
 */
#include "engine/LoggingHandler.h"

#include <cstring>
#include <new>

#include "engine/CommandsFifo.h"
#include "engine/ContinuousChannelFifo.h"
#include "common/DatedTrace.h"
#include "engine/DigitalChannelFifo.h"
#include "engine/FifoWindow.h"
#include "engine/FileSerializable.h"
#include "engine/GeneralEventsFifo.h"
#include "engine/LevelChannelFifo.h"
#include "engine/LoggingControl.h"
#include "engine/LoggingListener.h"
#include "engine/MarksChannelFifo.h"
#include "engine/MessagesFifo.h"
#include "engine/PortChannelFifo.h"
#include "common/ReportError.h"
#include "common/TickCount.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "LoggingHandler";
constexpr int32_t kDefinitionStoreCapacity = 1001;
constexpr int32_t kBoardDefinitionsCapacity = 5001;
// How far, in engine time stamps, a channel's new stamp may run ahead of its last accepted one in
// IsTSValid; SetData also uses it to bound one jump of the clock when continuous channels drive
// it.
constexpr uint32_t kAheadLimit = 10000000u;
// How far a channel's new stamp may fall behind its last accepted one in IsTSValid.
constexpr uint32_t kBehindLimit = 1000000u;
// Once this many tick milliseconds have passed since a channel's last accepted stamp, IsTSValid
// accepts any stamp from it.
constexpr uint32_t kRecheckMs = 2000u;
// Value of a message's first 16-bit field that makes AddMessage read it as a clock update instead
// of storing it.
constexpr int16_t kClockMessage = -110;

}  // namespace

CLoggingHandler::CLoggingHandler(CFileSerializable* headerWriter, CLoggingListener* listener)
    : m_pListener(listener), m_pHeaderWriter(headerWriter) {
  // Slot i takes types[i] and extensions[i], so the two arrays must stay in the same order.
  const int32_t types[kSlotCount] = {eOutputMap, eOutputCED, eOutputPlexon};
  // The engine sits below the formats table (recording/OutputFormats.h):
  // its slots' extensions are written here, and must stay the table's.
  const char* extensions[kSlotCount] = {".map", ".smr", ".plx"};
  for (int32_t i = 0; i < kSlotCount; ++i) {
    m_Slots[i].m_eType = types[i];
    // Only the map slot starts enabled.
    m_Slots[i].m_bEnabled = types[i] == eOutputMap;
    m_Slots[i].m_Params.SetFileExt(extensions[i]);
    m_Slots[i].m_Params.SetFileName("NewFile");
  }
  // The dated trace files stay in the program's trace folder; the folder is
  // not set again here, so an engine made on another thread closes no trace
  // file in use.
  m_Definitions.m_Boards.Create(kDefinitionStoreCapacity);
  m_Definitions2.m_Boards.Create(kDefinitionStoreCapacity);
}

void CLoggingHandler::DisableTrace() {
  CTraceSupport::DisableTrace();
  for (auto& slot : m_Slots)
    if (slot.m_pFileHandler && slot.m_eType != eOutputCED) slot.m_pFileHandler->DisableTrace();
  if (m_pControl) m_pControl->DisableTrace();
}

void CLoggingHandler::EnableTrace() {}

// The control is made only on the first call; later calls keep it. Flag bit 0 is read by SetData
// to let any channel advance the clock.
SStatus CLoggingHandler::Init(int32_t capacity, int32_t flags, const SRecordingAppInfo* appInfo) {
  if (!m_pControl) {
    m_pControl.reset(new (std::nothrow) CLoggingControl);
    if (!m_pControl) {
      ReportError("Null Pointer", 1000, __LINE__, kSource);
      return SStatus(eCouldNotAllocateMemory);
    }
  }
  if (appInfo) m_AppInfo = *appInfo;
  m_nClockFlags = flags;
  return m_Channels.Create(capacity);
}

// Returns the first slot of the type, or null for a type that has no slot.
SOutputSlot* CLoggingHandler::FindSlot(int32_t type) {
  for (auto& slot : m_Slots)
    if (slot.m_eType == type) return &slot;
  return nullptr;
}

const SOutputSlot* CLoggingHandler::FindSlot(int32_t type) const {
  for (const auto& slot : m_Slots)
    if (slot.m_eType == type) return &slot;
  return nullptr;
}

// An unknown type returns eEndOfFrame. Parameters of other slots are just stored; for the map slot
// with a control, the events FIFO is rebuilt, the other three FIFOs are created once, and the
// control is rebound.
SStatus CLoggingHandler::SetOutputSlot(int32_t type, CFileSavingParams params) {
  SOutputSlot* slot = FindSlot(type);
  if (!slot) return SStatus(eEndOfFrame);
  slot->m_Params = params;
  if (type != eOutputMap || !m_pControl) return SStatus(eOK);

  // The events FIFO is rebuilt on every call, which drops events still in it; its status is not
  // checked, so a failure leaves m_pEventsFifo null and AddEvent then returns eNotCreated.
  CreateEventsFifo(m_wMaxEvents, m_wMaxEventSize);
  const uint32_t fifoSize = static_cast<uint32_t>(m_nFifoSize);
  if (!m_pCommandsFifo) {
    // Each FIFO is kept in a local pointer and moved into its member only after Create succeeds,
    // so a failure leaves the member null and the next call tries again.
    std::unique_ptr<CCommandsFifo> fifo(new (std::nothrow) CCommandsFifo(fifoSize));
    if (!fifo) return SStatus(eCouldNotAllocateMemory);
    if (!fifo->Create()) return SStatus(eTableFull);
    m_pCommandsFifo = std::move(fifo);
  }
  if (!m_pMarksFifo) {
    // The marks FIFO takes the master rate as it is at this moment; AddChannel passes later rate
    // changes only to the events FIFO.
    std::unique_ptr<CMarksChannelFifo> fifo(new (std::nothrow) CMarksChannelFifo(fifoSize, m_dMasterSamplingRate));
    if (!fifo) return SStatus(eCouldNotAllocateMemory);
    if (!fifo->Create()) return SStatus(eTableFull);
    m_pMarksFifo = std::move(fifo);
  }
  if (!m_pMessagesFifo) {
    std::unique_ptr<CMessagesFifo> fifo(new (std::nothrow) CMessagesFifo(fifoSize));
    if (!fifo) return SStatus(eCouldNotAllocateMemory);
    if (!fifo->Create()) return SStatus(eTableFull);
    m_pMessagesFifo = std::move(fifo);
  }
  // Either channel may be null when no channel has that id.
  CChannelFifo* trigger = FindChannelFifo(slot->m_Params.GetTriggerChannel());
  CChannelFifo* advanced = FindChannelFifo(slot->m_Params.GetAdvancedChannel());
  // The control keeps a pointer to the slot's m_Params, which lives in m_Slots for as long as this
  // engine does.
  return m_pControl->Init(&slot->m_Params, trigger, m_pCommandsFifo.get(), advanced, nullptr);
}

// Returns 1 when a slot of the type exists, 0 otherwise.
int CLoggingHandler::EnableOutput(int32_t type, int32_t enabled) {
  SOutputSlot* slot = FindSlot(type);
  if (!slot) return 0;
  slot->m_bEnabled = enabled != 0;
  return 1;
}

int32_t CLoggingHandler::IsOutputEnabled(int32_t type) const {
  const SOutputSlot* slot = FindSlot(type);
  return slot ? slot->m_bEnabled : 0;
}

CFileSavingParams CLoggingHandler::GetOutputSlotParams(int32_t type) const {
  const SOutputSlot* slot = FindSlot(type);
  return slot ? slot->m_Params : CFileSavingParams();
}

// A master rate of 0 falls back to 44000; for example 500 ms at 44000 gives 22000 samples.
uint32_t CLoggingHandler::SetFeedBack(uint32_t milliseconds) {
  const double rate = m_dMasterSamplingRate == 0.0 ? 44000.0 : m_dMasterSamplingRate;
  m_uFeedBackSamples = TruncateToU32(static_cast<double>(milliseconds) * rate / 1000.0);
  return m_uFeedBackSamples;
}

CChannelFifo* CLoggingHandler::GetChannelFifo(int32_t index) const {
  if (index < 0 || index >= GetChannelCount()) return nullptr;
  return m_aChannelFifos[static_cast<size_t>(index)].get();
}

// Returns 0 when there are no channels.
double CLoggingHandler::GetMaxSamplingRate() const {
  double rate = 0.0;
  for (const auto& fifo : m_aChannelFifos)
    if (fifo && fifo->GetSamplingRate() > rate) rate = fifo->GetSamplingRate();
  return rate;
}

// A non-positive or NaN master rate gives 0; otherwise, for example, stamp 88000 at 44000 gives
// 2.0 seconds.
double CLoggingHandler::GetCurrentTime() const {
  if (!(m_dMasterSamplingRate > 0.0)) return 0.0;
  return m_uCurrentTimeStamp / m_dMasterSamplingRate;
}

SStatus CLoggingHandler::AddChannel(CChannelParams params) {
  const uint16_t id = static_cast<uint16_t>(params.GetID());
  const double rate = params.GetSamplingRate();
  // A channel without a positive rate is ignored and still reports success.
  if (!(rate > 0.0)) return SStatus(eOK);

  // A known id only gets its parameters replaced and its FIFO created again; the master rate and
  // the time base are left as they are.
  if (CChannelFifo* existing = FindChannelFifo(id)) {
    existing->SetChannelParams(params);
    existing->Create();
    return SStatus(eOK);
  }

  std::unique_ptr<CChannelFifo> fifo;
  try {
    switch (params.GetType()) {
      case eChannelLevel: fifo = std::make_unique<CLevelChannelFifo>(params); break;
      case eChannelWindowDiscriminator: fifo = std::make_unique<CWindowDiscriminatorChannelFifo>(params); break;
      case eChannelExternalTrigger: fifo = std::make_unique<CExternalTriggerChannelFifo>(params); break;
      case eChannelContinuous:
      case eChannelCompactDigital: fifo = std::make_unique<CContinuousChannelFifo>(params); break;
      case eChannelDigital:
        fifo = std::make_unique<CDigitalChannelFifo>(params, static_cast<uint32_t>(m_nFifoSize));
        break;
      case eChannelPort: {
        // The gate is looked up now, so the digital channel named by the port must have been added
        // first, or the gate is null.
        auto port = std::make_unique<CPortChannelFifo>(params, static_cast<uint32_t>(m_nFifoSize));
        port->SetGateFifo(FindChannelFifo(static_cast<uint16_t>(params.GetDigitalChannel())));
        fifo = std::move(port);
        break;
      }
      // An unlisted type leaves fifo null and is reported as an allocation failure.
      default: break;
    }
  } catch (const std::bad_alloc&) {
    return SStatus(eAllocationFailed);
  }
  if (!fifo) {
    ReportError("Could not allocate memory", 1000, __LINE__, kSource);
    return SStatus(eCouldNotAllocateMemory);
  }
  if (!fifo->Create()) return SStatus(eTableFull);

  CChannelFifo* raw = fifo.get();
  // The table holds a raw pointer; ownership moves into m_aChannelFifos only after Add succeeds.
  const SStatus added = m_Channels.Add(static_cast<int16_t>(raw->GetChannelId()), raw);
  if (!added.IsOK()) return added;  // the FIFO is freed, nothing else changes
  // Only eChannelContinuous sets this, not compact digital; it changes how SetData advances the
  // clock.
  if (params.GetType() == eChannelContinuous) m_bHasContinuous = true;
  m_aChannelFifos.push_back(std::move(fifo));
  // The master rate only ever rises as channels are added.
  if (rate > m_dMasterSamplingRate) m_dMasterSamplingRate = rate;
  if (params.GetTraceFile() == 1)
    raw->OpenTraceFile();
  else
    raw->CloseTraceFile();
  RecomputeTimeBase();
  if (m_pEventsFifo) m_pEventsFifo->SetSamplingRate(m_dMasterSamplingRate);
  return SStatus(eOK);
}

// Reference rate: the highest rate among internal channels whose type lies between eChannelLevel
// and eChannelContinuous in the enum's order. Only when no such channel exists at all are internal
// digital channels used.
void CLoggingHandler::RecomputeTimeBase() {
  double reference = 0.0;
  bool analog = false;
  for (const auto& fifo : m_aChannelFifos) {
    const CChannelParams* p = fifo->GetChannelParams();
    if (!p) continue;
    const int32_t type = p->GetType();
    if (type >= eChannelLevel && type <= eChannelContinuous) {
      // An external analog channel still sets this, so its presence keeps digital rates out even
      // when the reference stays 0.
      analog = true;
      if (!p->GetExternal() && p->GetSamplingRate() > reference) reference = p->GetSamplingRate();
    }
  }
  if (!analog) {
    for (const auto& fifo : m_aChannelFifos) {
      const CChannelParams* p = fifo->GetChannelParams();
      if (p && p->GetType() == eChannelDigital && !p->GetExternal() && p->GetSamplingRate() > reference)
        reference = p->GetSamplingRate();
    }
  }
  m_dReferenceSamplingRate = reference;
  for (const auto& fifo : m_aChannelFifos) {
    // Factors return to 1 first, so a channel that no longer qualifies does not keep an old
    // factor.
    fifo->SetConvertContinuousTS(1.0);
    fifo->SetConvertASDTS(1.0);
    const CChannelParams* p = fifo->GetChannelParams();
    if (!p) continue;
    const int32_t type = p->GetType();
    const double rate = p->GetSamplingRate();
    if (((type >= eChannelLevel && type <= eChannelContinuous) || type == eChannelDigital || type == eChannelPort) &&
        rate > 0.0) {
      // For example, a reference of 40000 and a 1000 Hz channel give a factor of 40.
      fifo->SetConvertContinuousTS(reference / rate);
      fifo->SetConvertASDTS(reference / rate);
    }
  }
}

// A master rate of 0 is reported; a negative one, or a non-positive channel rate, returns 0
// silently. For example, 1000 samples at 1000 Hz with a master rate of 40000 give (1 × 40000 +
// 0.5) truncated to 40000.
uint32_t CLoggingHandler::ScaledSamplesToTimeStamp(uint32_t samples, double channelRate) {
  if (m_dMasterSamplingRate == 0.0) {
    ReportError("Illegal Samplingrate", 1000, __LINE__, kSource);
    return 0;
  }
  if (!(m_dMasterSamplingRate > 0.0) || !(channelRate > 0.0)) return 0;
  return TruncateToU32(static_cast<double>(samples) / channelRate * m_dMasterSamplingRate + 0.5);
}

void CLoggingHandler::SetCurrentTimeStamp(uint32_t ts) {
  // A backward step is only traced; the clock still takes ts.
  if (ts != 0 && ts < m_uCurrentTimeStamp) WriteTraceF(kLogTrace, "Set %d %d \n", m_uCurrentTimeStamp, ts);
  m_uCurrentTimeStamp = ts;
  // The start stamp stays 0 until the first nonzero stamp arrives.
  if (m_uStartTimeStamp == 0) m_uStartTimeStamp = ts;
}

// Accepts ts when it is within kAheadLimit above or kBehindLimit below the channel's last accepted
// stamp, or when kRecheckMs have passed. The unsigned tick difference stays right across a wrap of
// the tick counter.
int CLoggingHandler::IsTSValid(uint32_t ts, CChannelFifo* fifo, uint32_t tick) {
  const uint32_t last = fifo->GetLastCheckedTimeStamp();
  const uint32_t lastTick = fifo->GetLastCheckedTick();
  const uint32_t id = fifo->GetChannelId();
  char line[128];
  std::snprintf(line, sizeof line, "%d %d %d %d\n", ts, last, m_uCurrentTimeStamp, id);
  const bool late = tick - lastTick >= kRecheckMs;
  bool valid;
  if (ts > last) {
    // For example, last 5,000,000 and ts 16,000,000 differ by 11,000,000, above kAheadLimit, so
    // the stamp is refused unless two seconds have passed.
    valid = ts - last <= kAheadLimit || late;
  } else {
    valid = last - ts <= kBehindLimit || late;
    if (valid) WriteTrace(kLogTrace, line);
  }
  // Only an accepted stamp becomes the new reference, so one stray stamp does not move the window.
  if (valid) {
    fifo->SetLastCheckedTimeStamp(ts);
    fifo->SetLastCheckedTick(tick);
    return 1;
  }
  WriteTrace(kLogTrace, line);
  char invalid[192];
  std::snprintf(invalid, sizeof invalid, "IsTSValid:NotValid  %u %u %u %u %u %u\n", ts, last, m_uCurrentTimeStamp,
                id, tick, lastTick);
  WriteTrace(kLogTrace, invalid);
  WriteTrace(kErrorTrace, invalid);
  // Only set here; this method never clears it.
  m_bInvalidTimeStampSeen = true;
  return 0;
}

SStatus CLoggingHandler::SetData(uint16_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) {
  // A null block is reported and dropped, yet reported to the caller as success.
  if (!data) {
    ReportError("Invalid Pointer To Data", 1000, __LINE__, kSource);
    return SStatus(eOK);
  }
  CChannelFifo* fifo = FindChannelFifo(id);
  if (!fifo) return SStatus(eNotCreated);
  // The engine stamp of the block's end (start plus count); the FIFO itself still gets the
  // channel's own timeStamp.
  const uint32_t ts = SamplesToTimeStamp(timeStamp + count, fifo->SamplingRate());
  // Offline input skips the validity check; a refused block is dropped with success.
  if (!m_bOfflineInput && !IsTSValid(ts, fifo, GetTickCount32())) return SStatus(eOK);
  if (ts > m_uCurrentTimeStamp) {
    // Without continuous channels, or with clock flag bit 0 set, any newer block moves the clock.
    if (!m_bHasContinuous || (m_nClockFlags & 1)) {
      SetCurrentTimeStamp(ts);
    } else {
      // With continuous channels driving the clock, a jump beyond kAheadLimit from a running clock
      // empties this channel's FIFO and drops the block.
      if (!m_bOfflineInput && ts - m_uCurrentTimeStamp > kAheadLimit && m_uCurrentTimeStamp != 0) {
        fifo->Reset();
        return SStatus(eOK);
      }
      const CChannelParams* p = fifo->GetChannelParams();
      // Otherwise only continuous channels advance the clock.
      if (p && p->GetType() == eChannelContinuous) SetCurrentTimeStamp(ts);
    }
  }
  m_bDataReceived = true;
  return fifo->SetData(static_cast<int32_t>(id), data, count, timeStamp, unit);
}

SStatus CLoggingHandler::AddMark(void* mark) {
  if (!mark) return SStatus(eNotCreated);
  // The caller's mark gets the current stamp as a little-endian 64-bit value at byte 6, even when
  // no marks FIFO exists.
  le::PutU64(mark, 6, m_uCurrentTimeStamp);
  if (!m_pMarksFifo) return SStatus(eNotCreated);
  m_bDataReceived = true;
  return m_pMarksFifo->SetData(mark);
}

SStatus CLoggingHandler::AddEvent(SKVEvent* event) {
  if (!event) return SStatus(eNotCreated);
  // A clock of 0 means no data has set it yet; the event is dropped with success.
  if (m_uCurrentTimeStamp == 0) {
    WriteTrace(kErrorTrace, "TS is 0 throwing SKVEvent \n");
    return SStatus(eOK);
  }
  event->m_uTimeStamp = m_uCurrentTimeStamp;
  if (!m_pEventsFifo) return SStatus(eNotCreated);
  m_bDataReceived = true;
  return m_pEventsFifo->SetData(event);
}

SStatus CLoggingHandler::AddEventAt(SKVEvent* event, uint32_t ts) {
  if (!event) return SStatus(eNotCreated);
  // Offline input may queue events before the clock moves, since the caller gives the stamp.
  if (m_uCurrentTimeStamp == 0 && !m_bOfflineInput) {
    WriteTrace(kErrorTrace, "TS is 0 ,Removing SKVEvent");
    return SStatus(eOK);
  }
  event->m_uTimeStamp = ts;
  if (!m_pEventsFifo) return SStatus(eNotCreated);
  m_bDataReceived = true;
  return m_pEventsFifo->SetData(event);
}

SStatus CLoggingHandler::AddMessage(int32_t id, const void* message, uint32_t size) {
  // Clock message layout: marker at byte 0, channel id at byte 2, sample count at byte 4, so at
  // least 8 bytes.
  if (message && size >= 8 && le::GetI16(message, 0) == kClockMessage) {
    CChannelFifo* fifo = FindChannelFifo(static_cast<uint16_t>(le::GetI16(message, 2)));
    if (!fifo) return SStatus(eNotCreated);
    const uint32_t t = SamplesToTimeStamp(le::GetU32(message, 4), fifo->GetSamplingRate());
    // A clock message only moves the clock forward and is never stored.
    if (t > m_uCurrentTimeStamp) SetCurrentTimeStamp(t);
    return SStatus(eOK);
  }
  if (!m_pMessagesFifo) return SStatus(eNotCreated);
  m_bDataReceived = true;
  return m_pMessagesFifo->SetData(id, message, size, m_uCurrentTimeStamp, 0);
}

SStatus CLoggingHandler::CreateEventsFifo(uint16_t maxEvents, uint16_t maxSize) {
  m_wMaxEvents = maxEvents;
  m_wMaxEventSize = maxSize;
  // The old FIFO is released first; on failure m_pEventsFifo stays null, though the sizes are kept
  // for the next rebuild.
  m_pEventsFifo.reset();
  std::unique_ptr<CGeneralEventsFifo> fifo(new (std::nothrow) CGeneralEventsFifo(maxEvents, maxSize));
  if (!fifo) {
    ReportError("Null Pointer", 1000, __LINE__, kSource);
    return SStatus(eCouldNotAllocateMemory);
  }
  if (!fifo->Create()) return SStatus(eTableFull);
  fifo->SetSamplingRate(m_dMasterSamplingRate);
  m_pEventsFifo = std::move(fifo);
  return SStatus(eOK);
}

SStatus CLoggingHandler::SetDefinition(SDefinitionStore& store, uint32_t boardKey, uint32_t channelKey,
                                       const void* record) {
  if (!record) return SStatus(eNotCreated);
  // The record's first 16-bit field counts 16-bit words, length field included; for example 10
  // gives 20 bytes.
  const uint32_t bytes = 2u * le::GetU16(record, 0);
  // The event that carries the record has a 16-bit size, head included.
  if (bytes + kKVEventHeadBytes > UINT16_MAX) {
    ReportError("definition record too long for an event", eNoEnoughSpaceInBuffer, __LINE__, kSource);
    return SStatus(eNoEnoughSpaceInBuffer);
  }
  // Tables and entries are owned by the store's vectors; the hash tables hold raw pointers to
  // them.
  auto* table = static_cast<CHashTableEx*>(store.m_Boards.Find(boardKey));
  if (!table) {
    auto created = std::make_unique<CHashTableEx>();
    SStatus status = created->Create(kBoardDefinitionsCapacity);
    if (!status.IsOK()) return status;
    status = store.m_Boards.Add(boardKey, created.get());
    if (!status.IsOK()) return status;
    table = created.get();
    store.m_Tables.push_back(std::move(created));
  }
  auto* entry = static_cast<SDefinitionEntry*>(table->Find(channelKey));
  if (entry) {
    // An identical record returns eUnchanged and leaves the entry's pending flag as it was.
    if (entry->m_Record.size() == bytes && std::memcmp(entry->m_Record.data(), record, bytes) == 0)
      return SStatus(eUnchanged);
  } else {
    auto created = std::make_unique<SDefinitionEntry>();
    const SStatus status = table->Add(channelKey, created.get());
    if (!status.IsOK()) return status;
    entry = created.get();
    store.m_Entries.push_back(std::move(created));
  }
  const auto* source = static_cast<const uint8_t*>(record);
  entry->m_Record.assign(source, source + bytes);
  entry->m_Event.m_wSize = static_cast<uint16_t>(bytes + kKVEventHeadBytes);
  entry->m_Event.m_cBlockType = 'E';
  entry->m_Event.m_cEventType = kKVEventByReference;
  entry->m_Event.m_uTimeStamp = 0;
  // The event refers to the record's bytes, and assign may move them, so the pointer is set again
  // after every change.
  entry->m_Event.m_pData = entry->m_Record.data();
  // A change made while saving is not marked pending, so only a queue of all records picks it up.
  entry->m_bPending = !m_bSaving;
  return SStatus(eOK);
}

SStatus CLoggingHandler::SetChannelDefinition(uint32_t boardKey, uint32_t channelKey, const void* record) {
  return SetDefinition(m_Definitions, boardKey, channelKey, record);
}

SStatus CLoggingHandler::SetChannelDefinition2(uint32_t boardKey, uint32_t channelKey, const void* record) {
  return SetDefinition(m_Definitions2, boardKey, channelKey, record);
}

SStatus CLoggingHandler::MarkDefinitions(int32_t flag) {
  // Reaches every entry of both stores through their owning vectors.
  for (SDefinitionStore* store : {&m_Definitions, &m_Definitions2})
    for (auto& entry : store->m_Entries) entry->m_bPending = flag != 0;
  return SStatus(eOK);
}

// With onlyPending 0 every entry is queued; each one goes through AddEvent, stamped with the
// clock, and its pending flag is cleared even when AddEvent dropped it.
void CLoggingHandler::QueueStore(SDefinitionStore& store, int32_t onlyPending) {
  for (uint32_t b = 0; b < store.m_Boards.GetCount(); ++b) {
    auto* table = static_cast<CHashTableEx*>(store.m_Boards.GetAt(static_cast<int32_t>(b)));
    for (uint32_t c = 0; table && c < table->GetCount(); ++c) {
      auto* entry = static_cast<SDefinitionEntry*>(table->GetAt(static_cast<int32_t>(c)));
      if (!entry) continue;
      if (!onlyPending) entry->m_bPending = true;
      if (!entry->m_bPending) continue;
      AddEvent(&entry->m_Event);
      entry->m_bPending = false;
    }
  }
}

SStatus CLoggingHandler::QueueDefinitions(int32_t onlyPending) {
  QueueStore(m_Definitions, onlyPending);
  QueueStore(m_Definitions2, onlyPending);
  return SStatus(eOK);
}

// ---- Requests to the saving state machine ---------------------------------

SStatus CLoggingHandler::StartSaving() {
  if (!m_pControl) return SStatus(eNotCreated);
  // Clears a pending stop, so a stop followed by a start leaves nothing waiting.
  m_uStopSavingTick = 0;
  m_bStopSavingPending = false;
  // The listener is told before the state machine is asked.
  if (m_pListener) m_pListener->OnSavingEnabled(m_uCurrentTimeStamp);
  return m_pControl->OnEnableSaving(m_uCurrentTimeStamp);
}

SStatus CLoggingHandler::StopSaving() {
  if (!m_pControl) return SStatus(eNotCreated);
  m_uStopSavingTick = GetTickCount32();
  m_bStopSavingPending = true;
  if (m_pListener) m_pListener->OnSavingDisabled(m_uCurrentTimeStamp);
  return m_pControl->OnDisableSaving(m_uCurrentTimeStamp);
}

SStatus CLoggingHandler::StartAcquisition() {
  if (!m_pControl) return SStatus(eNotCreated);
  m_bInputEnded = false;
  return m_pControl->OnStartAcquisition(m_uCurrentTimeStamp);
}

SStatus CLoggingHandler::StartAcquisitionAt(uint32_t ts) {
  if (!m_pControl) return SStatus(eNotCreated);
  m_bInputEnded = false;
  // The clock is set first, so the control receives ts as the clock now stands.
  SetCurrentTimeStamp(ts);
  return m_pControl->OnStartAcquisition(m_uCurrentTimeStamp);
}

// Closes the file being saved and stops the acquisition at ts. finished is
// false when closing or stopping failed and the rest was left undone.
SStatus CLoggingHandler::StopAcquisitionCore(uint32_t ts, bool& finished) {
  finished = false;
  SStatus status(eOK);
  // The file is closed before acquisition stops, so the close entry precedes the stop entry.
  if (m_bSaving) {
    status = m_pControl->OnCloseFile(ts);
    if (!status.IsOK()) return status;
  }
  // Without received data there is nothing to stop, and the listener is told directly below.
  if (m_bDataReceived) {
    m_uStopAcquisitionTick = GetTickCount32();
    m_bStopAcquisitionPending = true;
    status = m_pControl->OnStopAcquisition(ts);
    if (!status.IsOK()) return status;
  }
  // A manual first slot also gets saving disabled.
  if (m_Slots[0].m_Params.GetType() == eManual) status = StopSaving();
  if (!m_bDataReceived && m_pListener) m_pListener->OnAcquisitionStopped();
  finished = true;
  return status;
}

SStatus CLoggingHandler::StopAcquisitionAt(uint32_t ts) {
  if (!m_pControl) return SStatus(eNotCreated);
  bool finished = false;
  SStatus status = StopAcquisitionCore(ts, finished);
  if (!finished) return status;
  if (m_bOfflineInput) {
    // Nothing comes after ts: the commands up to it run without waiting a
    // feedback window, which near the clock's last time stamp never passes.
    m_bInputEnded = true;
    // Saturates: for example ts = UINT32_MAX − 100 with 500 feedback samples gives UINT32_MAX
    // instead of wrapping.
    SetCurrentTimeStamp(ts > UINT32_MAX - m_uFeedBackSamples ? UINT32_MAX : ts + m_uFeedBackSamples);
  } else {
    // The feedback window past ts lets the queued close and stop commands fall due.
    SetCurrentTimeStamp(ts + m_uFeedBackSamples);
  }
  return status;
}

SStatus CLoggingHandler::StopAcquisition() {
  if (!m_pControl) return SStatus(eNotCreated);
  bool finished = false;
  // Unlike StopAcquisitionAt, the clock is not moved on.
  return StopAcquisitionCore(m_uCurrentTimeStamp, finished);
}

SStatus CLoggingHandler::OpenFileAt(uint32_t ts) {
  if (!m_pControl) return SStatus(eNotCreated);
  return m_pControl->OnOpenFile(ts);
}

SStatus CLoggingHandler::OpenFile() { return OpenFileAt(m_uCurrentTimeStamp); }
SStatus CLoggingHandler::OpenFileAtTS(uint32_t ts) { return OpenFileAt(ts); }

SStatus CLoggingHandler::CloseFileAt(uint32_t ts) {
  if (!m_pControl) return SStatus(eNotCreated);
  return m_pControl->OnCloseFile(ts);
}

SStatus CLoggingHandler::CloseFile() { return CloseFileAt(m_uCurrentTimeStamp); }
SStatus CLoggingHandler::CloseFileAtTS(uint32_t ts) { return CloseFileAt(ts); }

SStatus CLoggingHandler::OpenFileHeld() {
  if (!m_pControl) return SStatus(eNotCreated);
  return m_pControl->OnOpenFileHeld(m_uCurrentTimeStamp);
}

SStatus CLoggingHandler::CloseFileHeld() {
  if (!m_pControl) return SStatus(eNotCreated);
  return m_pControl->OnCloseFile2(m_uCurrentTimeStamp);
}

SStatus CLoggingHandler::SplitFile() {
  if (!m_pControl) return SStatus(eNotCreated);
  // The close status is not checked; the open goes one stamp later so it is ordered after the
  // close.
  m_pControl->OnCloseFile(m_uCurrentTimeStamp);
  return m_pControl->OnOpenFile(m_uCurrentTimeStamp + 1);
}

SStatus CLoggingHandler::SplitFileHeld() {
  if (!m_pControl) return SStatus(eNotCreated);
  // The held variant: the same close, then a held open one stamp later.
  m_pControl->OnCloseFile2(m_uCurrentTimeStamp);
  return m_pControl->OnOpenFileHeld(m_uCurrentTimeStamp + 1);
}
