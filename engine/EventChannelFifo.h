#pragma once

#include <cstdint>

#include "engine/ChannelFifo.h"
#include "engine/ChannelParams.h"

// Base of the FIFOs of event channels (digital channels and ports): each
// element starts with the u32 channel time stamp of the event and its u16
// value. Keeps the Plexon event time stamps of the channel strictly
// increasing within a file, and counts the events it writes that it could
// not place (its reset keeps the count).
class CEventChannelFifo : public CChannelFifo {
 public:
  static constexpr int32_t kEventBytes = 6;

  CEventChannelFifo(const CChannelParams& params, uint32_t maxEvents);

  // Base reset, then the Plexon and last-saved memories.
  void Reset() override;
  // Takes the next slot without copying anything into it.
  uint8_t* Push(const void* element) override;
  void SetChannelParams(const CChannelParams& params) override;
  // Nothing written; eOK with both values 0.
  SStatus WriteGatedWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, CChannelFifo* gate,
                           double masterRate) override;
  SStatus SetData(const void* record) override;
  // Nothing stored here; the digital and port FIFOs store events.
  SStatus SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override;
  double GetSamplingRate() final;
  uint32_t GetChannelId() override;
  uint32_t GetDigitalChannel() override;
  void* GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp, uint8_t* unit) override;
  void* PopCommand(uint32_t* timeStamp, int32_t* command) override;
  void* GetCommandAt(int32_t index, uint32_t* timeStamp, int32_t* command) override;
  CChannelParams* GetChannelParams() override;
  void Dump() override;
  // Base behaviour, then the last saved time stamp back to 0.
  void ResetTimeStampCheck() override;
  // The first time stamp after a file opens as it is; later ones strictly
  // above the previous one (raised by 1 where needed).
  uint32_t MakePlxEventTimeStamp(uint32_t timeStamp) override;
  void SetFirstPlxEvent(int32_t first) override;

  uint32_t GetLastSavedTimeStamp() const { return m_uLastSavedTimeStamp; }
  // Whether the window writer writes the queued events themselves (a port
  // saved by digital writes its value at strobes instead).
  virtual bool WritesEvents() const { return false; }
  // The events still queued that would have been written are lost.
  void DropUnwritten() override;

 protected:
  using CChannelFifo::SetData;

  // Stores the time stamp and the first word of data as the next event.
  SStatus StoreEvent(const void* data, uint32_t timeStamp, const char* sourceName);
  // Element i: its time stamp and value; null when there is none.
  uint8_t* EventAt(int32_t index, uint32_t* timeStamp, int16_t* value);
  // Puts (channel id, value of the channel just before engine time stamp t)
  // into the table; the value travels in the pointer field, sign-extended.
  void AddValueTo(CHashTable* values, uint32_t engineTimeStamp, double masterRate, const char* sourceName);
  // Element count as CFifo takes it; 0 when out of range.
  int32_t EventCount() const;

  uint32_t m_dwMaxEvents;
  CChannelParams m_Params;
  uint32_t m_uPlxLastDigitalTimeStamp = 0;
  uint32_t m_uLastSavedTimeStamp = 0;
  bool m_bFirstPlxEvent = true;
};

// The channel value that AddValueAt put into a table entry.
inline int16_t ValueOfTableEntry(const void* pointer) {
  return static_cast<int16_t>(reinterpret_cast<intptr_t>(pointer));
}
