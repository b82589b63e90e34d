#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/ChannelParams.h"
#include "common/EventLoss.h"
#include "common/Fifo.h"
#include "common/StatusCodes.h"
#include "engine/TraceSupport.h"
#include "platform/TextWriter.h"

class CHashTable;
struct SOutputSlot;

// Base of every FIFO of the writer engine: the queue of one channel's blocks
// (or of the engine's messages, marks, commands and events), the interface
// through which the engine drives it, its own trace file, and the writers
// that turn one queued block into a map-format record and, for channel data,
// a Plexon data block.
//
// Map records written (little-endian; head = u16 length, type, sub-byte, i16 id):
//   analog, level, port: '5' head, the items, u32 time stamp
//   digital:             '5' head, u32 time stamp, the items
//   messages:            '7' head, the item bytes
//   marks, events:       the queued '8' or 'E' record unchanged
// Plexon block: i16 type, u16 0, u32 time stamp, i16 channel, i16 unit,
// i16 waveforms, i16 words per waveform, then the data.
class CChannelFifo : public CFifo, public CTraceSupport {
 public:
  static constexpr size_t kHeadBytes = 6;
  static constexpr size_t kStampBytes = 4;
  static constexpr size_t kPlexonBlockHeaderBytes = 16;
  static constexpr int16_t kPlexonSpike = 1;
  static constexpr int16_t kPlexonEvent = 4;
  static constexpr int16_t kPlexonContinuous = 5;
  static constexpr int16_t kPlexonStrobedChannel = 257;
  static constexpr uint32_t kMaxRecordLength = 65534;
  static constexpr size_t kTraceLineBytes = 512;

  CChannelFifo();
  ~CChannelFifo() override;

  // Empties the queue, clears the block count and the last written time
  // stamp, closes the own trace file and resets the time-stamp check.
  void Reset() override;
  virtual void SetChannelParams(const CChannelParams& params);
  virtual void AddValueAt(CHashTable* values, uint32_t engineTimeStamp, double masterRate);
  virtual SStatus WriteGatedWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount,
                                   CChannelFifo* gate, double masterRate) = 0;
  // Writes nothing; m_nValue2 = to.
  virtual SStatus WriteWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, int32_t cut,
                              double masterRate);
  virtual void ClearBlocksCount();
  virtual int32_t GetBlocksCount();
  virtual void IncrementBlocksCount();
  virtual void* AddCommand(uint32_t timeStamp, int32_t command);
  virtual int Create() = 0;
  virtual SStatus SetData(const void* record) = 0;
  virtual SStatus SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) = 0;
  virtual double GetSamplingRate() = 0;
  // GetSamplingRate, read from the channel parameters in place for a FIFO
  // that keeps them (whose GetSamplingRate reads nothing else).
  double SamplingRate() { return m_pRateSource ? m_pRateSource->GetSamplingRate() : GetSamplingRate(); }
  // False for a FIFO kind whose GetDigitalChannel is always 0 (no gate).
  bool MayBeGated() const { return m_bMayBeGated; }
  virtual uint32_t GetChannelId() = 0;
  virtual uint32_t GetDigitalChannel() = 0;
  virtual void* GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp, uint8_t* unit) = 0;
  virtual void* PopCommand(uint32_t* timeStamp, int32_t* command) = 0;
  virtual void* GetCommandAt(int32_t index, uint32_t* timeStamp, int32_t* command) = 0;
  virtual CChannelParams* GetChannelParams();
  // The channel time stamp of the first queued sample not yet written; false
  // when every queued sample was written (or the FIFO holds no samples).
  virtual bool GetFirstUnwritten(uint32_t& /*timeStamp*/) { return false; }
  virtual void Dump() = 0;
  // The input has ended: the items still queued that would have been
  // written are lost (counted as outside) and removed. Nothing here.
  virtual void DropUnwritten() {}
  // The items this queue could not place in the files (its reset keeps the
  // count); none for a queue that does not count them.
  const SEventLoss& GetEventLoss() const { return m_Loss; }
  // Last checked time stamp 0, last checked tick = now - 2000.
  virtual void ResetTimeStampCheck();
  virtual uint32_t MakePlxEventTimeStamp(uint32_t timeStamp);
  virtual void SetFirstPlxEvent(int32_t first);

  // Data-block writers. head: 6 writable bytes holding type, sub-byte and id
  // (the length is filled in here); data: count items of bytesPerItem bytes;
  // from, to: the window being written, in this FIFO's clock; rate: the
  // engine's master rate. A block that cannot form a record (longer than a
  // record can hold, reaching past its queue element, an odd record length,
  // items of the wrong size) is refused with eNoEnoughSpaceInBuffer or
  // eIllegalValues and nothing is written. Otherwise every served slot gets
  // its record, the block is counted, and the result is the first failing
  // file write, or eOK.
  virtual SStatus WriteAnalogData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data, uint32_t count,
                                  uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from, uint32_t to, double rate);
  virtual SStatus WritePortData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data, uint32_t count,
                                uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from, uint32_t to, double rate);
  virtual SStatus WriteLevelData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data, uint32_t count,
                                 uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from, uint32_t to, double rate);
  virtual SStatus WriteDigitalData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data, uint32_t count,
                                   uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from, uint32_t to, double rate);
  virtual SStatus WriteMesData(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, void* data, uint32_t count,
                               uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from, uint32_t to, double rate);
  // The 14-byte mark record, unchanged, into the map slots.
  virtual SStatus WriteMarkerData(SOutputSlot* slots, uint32_t slotCount, const void* record);
  // The event record (as many bytes as its first u16 says), into the map slots.
  virtual SStatus WriteEventData(SOutputSlot* slots, uint32_t slotCount, const void* record);

  // Common creation step of every FIFO class: clears the block count, resets
  // the time-stamp check and the Plexon factor, then sizes the queue.
  int Create(int32_t elementSize, int32_t elementsNumber, ERing ring = eFixedRing);

  // The FIFO's own trace file "<trace folder><name>_<id>.txt".
  void OpenTraceFile();
  void CloseTraceFile();
  int TraceLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int32_t IsTraceOn() const { return m_bTraceOn; }

  void SetConvertContinuousTS(double v) { m_nConvertContinuousTS = v; }
  double GetConvertContinuousTS() const { return m_nConvertContinuousTS; }
  void SetConvertASDTS(double v) { m_fConvertASDTS = v; }
  double GetConvertASDTS() const { return m_fConvertASDTS; }
  void SetPlexonTimeFactor(double v) { m_dPlexonTimeFactor = v; }
  double GetPlexonTimeFactor() const { return m_dPlexonTimeFactor; }
  uint32_t GetLastWrittenTimeStamp() const { return m_uLastWrittenTimeStamp; }
  void SetLastWrittenTimeStamp(uint32_t v) { m_uLastWrittenTimeStamp = v; }
  uint32_t GetLastCheckedTimeStamp() const { return m_uLastCheckedTimeStamp; }
  void SetLastCheckedTimeStamp(uint32_t v) { m_uLastCheckedTimeStamp = v; }
  uint32_t GetLastCheckedTick() const { return m_dwLastCheckedTick; }
  void SetLastCheckedTick(uint32_t v) { m_dwLastCheckedTick = v; }
  // Rate divider = 1 / (sampling rate x factor), rounded; 0 when that is not
  // a finite 32-bit number.
  void SetRateDivider(double factor);
  int32_t GetRateDivider() const { return m_nRateDivider; }

 protected:
  enum class EBlockKind { eAnalog, eLevel, eDigital, ePort, eMessages };

  // inPlace: data is a whole block of this FIFO's queue element with
  // kPlexonBlockHeaderBytes before it that may be overwritten and kStampBytes
  // free after it; an analog block's map record and Plexon block are then
  // formed around the samples and each written as one part.
  SStatus WriteBlock(EBlockKind kind, const char* writerName, SOutputSlot* slots, uint32_t slotCount, uint8_t* head,
                     void* data, uint32_t count, uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from,
                     uint32_t to, double rate, bool inPlace = false);
  // WriteBlock of a whole analog block in place (see inPlace) without the
  // checks its element vouches for; the same records, counts and result.
  SStatus WriteAnalogInPlace(SOutputSlot* slots, uint32_t slotCount, uint8_t* head, uint8_t* samples, uint32_t count,
                             uint32_t timeStamp, uint32_t from, uint32_t to, double rate);
  SStatus WritePlexonBlock(EBlockKind kind, SOutputSlot& slot, const uint8_t* head, void* data, uint32_t count,
                           uint32_t bytesPerItem, uint32_t timeStamp, uint32_t from, bool& scaled, bool inPlace);
  // Whether the channel writers give Plexon blocks: only a FIFO with channel
  // parameters, and not for a channel kind the Plexon file has no header for.
  virtual bool WritesPlexonBlocks();
  // Keeps the code of the first failure of a series of writes in result.
  static void KeepFirstFailure(SStatus& result, const SStatus& next) {
    if (result.IsOK() && !next.IsOK()) result.m_eCode = next.m_eCode;
  }

  const CChannelParams* m_pRateSource = nullptr;
  bool m_bMayBeGated = true;
  double m_nConvertContinuousTS = 1.0;
  double m_fConvertASDTS = 1.0;
  double m_dPlexonTimeFactor = -1.0;
  int32_t m_nRateDivider = 0;
  int32_t m_nBlocksCount = 0;
  uint32_t m_uLastWrittenTimeStamp = 0;
  std::unique_ptr<CTextWriter> m_pTraceFile;
  bool m_bTraceOn = false;
  uint32_t m_uLastCheckedTimeStamp = 0;
  uint32_t m_dwLastCheckedTick = 0;
  SEventLoss m_Loss;
};

// Plexon time stamp of a channel time stamp: (timeStamp - from, as u32) x
// factor + 0.5, truncated to u32 (0 for a negative factor).
uint32_t PlexonTicks(uint32_t timeStamp, uint32_t from, double factor);
