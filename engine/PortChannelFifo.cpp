/*
 * Queues digital port values and writes them as '5' records, in one of two modes chosen by the
 * channel's saving setting. Storing and reading go through the event base class, and an element's
 * value starts at byte 4. WriteWindow serves a port saved always and writes the queued values in
 * time order. WriteGatedWindow serves a port saved by digital and samples the port at each strobe
 * of a gate channel. Both paths use m_uLastSavedTimeStamp to drop older values. The sampled value
 * and the last strobe carry across calls until Reset or Create.
 */
#include "engine/PortChannelFifo.h"

#include <algorithm>
#include <vector>

#include "common/DatedTrace.h"
#include "engine/FifoWindow.h"
#include "platform/LeBytes.h"

namespace {

constexpr const char* kSource = "PortChannelFifo";

}  // namespace

CPortChannelFifo::CPortChannelFifo(const CChannelParams& params, uint32_t maxEvents)
    : CEventChannelFifo(params, maxEvents) {}

void CPortChannelFifo::Reset() {
  CEventChannelFifo::Reset();
  m_pGateFifo = nullptr;
  m_iLastPortValue = -1;
  m_uLastStrobeTimeStamp = 0;
}

// Create clears the sampling state but not the gate pointer, which only Reset clears.
int CPortChannelFifo::Create() {
  m_iLastPortValue = -1;
  m_uLastStrobeTimeStamp = 0;
  return CChannelFifo::Create(kEventBytes, EventCount());
}

SStatus CPortChannelFifo::SetData(int32_t /*id*/, const void* data, uint32_t /*count*/, uint32_t timeStamp,
                                  uint8_t /*unit*/) {
  // Only data and the time stamp are passed on; id, count and unit are ignored.
  return StoreEvent(data, timeStamp, kSource);
}

void* CPortChannelFifo::GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp,
                                   uint8_t* /*unit*/) {
  uint8_t* element = EventAt(index, timeStamp, nullptr);
  if (!element) return nullptr;
  // id is always the channel's id and count always 1; the returned pointer is the value at byte 4.
  if (id) *id = GetChannelId();
  if (count) *count = 1;
  return element + 4;
}

uint32_t CPortChannelFifo::GetDigitalChannel() {
  return m_Params.GetSaving() == eSavingByDigital ? m_Params.GetDigitalChannel() : 0;
}

bool CPortChannelFifo::WritesEvents() const { return m_Params.GetSave() != 0 && m_Params.GetSaving() == eSavingAlways; }

void CPortChannelFifo::AddValueAt(CHashTable* values, uint32_t engineTimeStamp, double masterRate) {
  AddValueTo(values, engineTimeStamp, masterRate, kSource);
}

SStatus CPortChannelFifo::WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount,
                                      int32_t cut, double masterRate) {
  SStatus result(eOK, 0, static_cast<int32_t>(to));
  // The same condition as WritesEvents; a port saved by digital writes only through
  // WriteGatedWindow.
  if (m_Params.GetSave() == 0 || m_Params.GetSaving() != eSavingAlways) return result;
  uint8_t head[kHeadBytes] = {0, 0, '5', 0};
  le::PutI16(head, 4, static_cast<int16_t>(GetChannelId()));

  // The events in time order (see CDigitalChannelFifo::WriteWindow).
  (void)cut;
  // Each pass sweeps the whole queue, dropping old values and finding the earliest value at or
  // before to, then writes and removes it. The loop ends when no value is left in the window.
  // Values after to stay queued.
  for (;;) {
    int32_t earliest = -1;
    uint32_t earliestTs = 0;
    int16_t earliestValue = 0;
    for (int32_t i = 0; i < GetCount();) {
      uint32_t ts = 0;
      int16_t value = 0;
      if (!EventAt(i, &ts, &value)) break;
      // A value behind the last one written is counted in m_Loss.behind, and one before from in
      // m_Loss.outside. Both are removed without advancing i.
      if (ts < m_uLastSavedTimeStamp) {
        WriteTraceF(kLogTrace, "Old7 %d %d %d\n", static_cast<int32_t>(m_uLastSavedTimeStamp - ts),
                    static_cast<int32_t>(m_uLastSavedTimeStamp), static_cast<int32_t>(ts));
        ++m_Loss.behind;
        RemoveAt(i);
        continue;
      }
      if (ts < from) {
        WriteTraceF(kLogTrace, "Old8 %d %d %d\n", static_cast<int32_t>(from - ts), static_cast<int32_t>(from),
                    static_cast<int32_t>(ts));
        ++m_Loss.outside;
        RemoveAt(i);
        continue;
      }
      // The strict less-than keeps the first-queued value among values with equal time stamps.
      if (ts <= to && (earliest < 0 || ts < earliestTs)) {
        earliest = i;
        earliestTs = ts;
        earliestValue = value;
      }
      ++i;
    }
    if (earliest < 0) break;
    int16_t masked = static_cast<int16_t>(static_cast<uint16_t>(earliestValue) & m_Params.GetMask());
    // Set before the next pass, so that pass drops anything stamped earlier than this value.
    m_uLastSavedTimeStamp = earliestTs;
    KeepFirstFailure(result, WritePortData(slots, slotCount, head, &masked, 1, 2, earliestTs, from, to, masterRate));
    RemoveAt(earliest);
  }
  return result;
}

SStatus CPortChannelFifo::WriteGatedWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount,
                                           CChannelFifo* gate, double masterRate) {
  SStatus result(eOK);
  // Nothing is written unless the port is saved by digital and has a gate. A gate rate that is not
  // above 0, including NaN, also returns early.
  if (m_Params.GetSave() == 0 || m_Params.GetSaving() != eSavingByDigital || !gate) return result;
  uint8_t head[kHeadBytes] = {0, 0, '5', 0};
  le::PutI16(head, 4, static_cast<int16_t>(GetChannelId()));
  const double gateRate = gate->GetSamplingRate();
  const double portRate = GetSamplingRate();
  if (!(gateRate > 0.0)) return result;

  // The strobes in time order, as the gate writes its events; one stamped
  // ahead (a damaged stamp) holds back none after it.
  std::vector<uint32_t> strobes;
  for (int32_t g = 0; g < gate->GetCount(); ++g) {
    uint32_t gateTimeStamp = 0;
    const void* gateValue = gate->GetBlockAt(g, nullptr, nullptr, &gateTimeStamp, nullptr);
    if (!gateValue) break;
    if (le::GetI16(gateValue, 0) == 0) continue;  // no strobe
    // The strobe in the port's clock.
    const uint32_t strobe = TruncateToU32(gateTimeStamp / gateRate * portRate + 0.5);
    // The gate's events are never removed here, so strobes after to show up again in a later call.
    if (strobe <= to) strobes.push_back(strobe);
  }
  std::sort(strobes.begin(), strobes.end());

  for (const uint32_t strobe : strobes) {
    // The port's value at the strobe: its latest event up to it, in time
    // order; an event stamped ahead stays queued and hides none of the others.
    bool found = false;
    uint32_t latest = 0;
    for (int32_t i = 0; i < GetCount();) {
      uint32_t ts = 0;
      int16_t value = 0;
      if (!EventAt(i, &ts, &value)) break;
      // Values older than the last one written are dropped here too, but they are not counted as
      // lost.
      if (ts < m_uLastSavedTimeStamp) {
        WriteTraceF(kLogTrace, "Old5 %d %d %d\n", static_cast<int32_t>(m_uLastSavedTimeStamp - ts),
                    static_cast<int32_t>(m_uLastSavedTimeStamp), static_cast<int32_t>(ts));
        RemoveAt(i);
        continue;
      }
      // A value counts only when it is stamped at or before the strobe and no more than kStaleSpan
      // before it. The latest such value wins, and among equal stamps the later-queued one. With
      // no match, m_iLastPortValue keeps its value from an earlier strobe or call.
      if (ts <= strobe && strobe - ts <= kStaleSpan && (!found || ts >= latest)) {
        found = true;
        latest = ts;
        m_iLastPortValue = value;
      }
      ++i;
    }

    // Because gate events stay queued, later calls see the same strobes again, and the
    // m_uLastStrobeTimeStamp check writes each strobe only once. Strobes before from are not
    // written.
    if (from <= strobe && m_uLastStrobeTimeStamp < strobe) {
      // While no value has been found, m_iLastPortValue is -1, so the written value is the mask
      // itself cut to 16 bits.
      int16_t masked = static_cast<int16_t>(m_Params.GetMask() & static_cast<uint32_t>(m_iLastPortValue) & 0xFFFF);
      // Advancing the last saved stamp to the strobe makes the next strobe drop port values
      // stamped before this one.
      m_uLastSavedTimeStamp = strobe;
      m_uLastStrobeTimeStamp = strobe;
      KeepFirstFailure(result, WritePortData(slots, slotCount, head, &masked, 1, 2, strobe, from, to, masterRate));
    }
  }
  return result;
}
