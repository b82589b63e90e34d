#pragma once

#include <cstdint>
#include <string>

#include "common/Fifo.h"
#include "filters/Params.h"

// One element of a detection FIFO: a block of samples of one channel.
struct SFifoElement {
  uint32_t count = 0;      // samples held
  uint32_t timeStamp = 0;  // position of the first sample
  uint16_t overflows = 0;
  uint8_t tag = 0;  // segment elements only
  int16_t* samples = nullptr;
};

// A ring of the most recent blocks of one channel kept by a detection stage.
// Element layout: u32 count, u32 time stamp, u16 overflows, (for segments:
// u8 tag and a spare byte), then the samples, which always start at an even
// offset so that they can be read as int16_t. Push reserves the next element
// without copying; the caller fills it.
class CChannelDetectionFifo : public CFifo {
 public:
  static constexpr int kBlockHeaderSize = 10;
  static constexpr int kSegmentHeaderSize = kBlockHeaderSize + 2;

  uint8_t* Push(const void* = nullptr) override { return TakeSlot(); }
  // 0; -2 without parameters; 51 for parameters of another kind; 8 when the
  // ring cannot be made.
  virtual int Init(const AParams* params) = 0;
  // Appends to the open element or starts a new one; 30 when the samples do
  // not fit the element's room, -2 for null samples.
  virtual int AddData(const int16_t* samples, uint32_t n, uint32_t timeStamp, uint16_t overflows, bool closed) = 0;

  // Element i counted from the oldest; false when there is none.
  bool GetElement(int i, SFifoElement& out);
  // Index of the first element holding position t; -1 when none.
  int FindElementByTime(uint32_t t);
  // Samples of every element but the oldest.
  uint32_t GetNewerLength();
  // Copies count samples from position first on, across elements; false
  // when any of them is not in the ring.
  bool CopyRange(uint32_t first, uint32_t count, int16_t* out);
  // Reserves an element and fills it with a whole block; false without storage.
  bool PushBlock(const int16_t* samples, uint32_t n, uint32_t timeStamp, uint16_t overflows);

  bool HasStorage() const { return m_pBuffer != nullptr; }
  // Samples one element holds.
  uint32_t GetRoom() const;

  int m_nDetectionCount = 0;

 protected:
  int m_nHeaderSize = kBlockHeaderSize;
};

// Base of the continuous FIFOs, which take their data through their stage.
class CChannelAnalogDetectionFifo : public CChannelDetectionFifo {
 public:
  int AddData(const int16_t*, uint32_t, uint32_t, uint16_t, bool) override { return 0; }

 protected:
  // A ring of ceil(window / block) blocks; 8 when either is 0 or it cannot be made.
  int CreateRing(uint16_t blockSamples, uint32_t windowSamples);
};

class CFilter;
// Writes a block on unchanged as a data record of channel; the status is not used.
void WriteBlockOn(CFilter& stage, uint16_t channel, const int16_t* samples, uint32_t n, uint32_t timeStamp,
                  uint16_t overflows);

struct CChannelDigitalDetectionParams : AParams {
  CChannelDigitalDetectionParams() : AParams(eParamsSpikeDetection) {}
  std::string name;
  double samplingRate = 0;
};

struct CChannelSegmentedDetectionParams : AParams {
  CChannelSegmentedDetectionParams() : AParams(eParamsSpikeDetection) {}
  uint16_t samplesPerSegment = 0;
  std::string name;
  double samplingRate = 0;
};

// Shared by the digital and segmented FIFOs: elements that stay open for
// appends until closed.
class COpenElementFifo : public CChannelDetectionFifo {
 public:
  int AddData(const int16_t* samples, uint32_t n, uint32_t timeStamp, uint16_t overflows, bool closed) override;
  void Reset() override;
  std::string m_strName;

 protected:
  uint8_t* m_pOpen = nullptr;
};

// One-sample digital events, a second of them.
class CChannelDigitalDetectionFifo : public COpenElementFifo {
 public:
  int Init(const AParams* params) override;
  uint32_t m_uSpikeSearchStart = 0;
  uint32_t m_uEventSearchStart = 0;
};

// Cut spike segments with a unit tag, a second of them.
class CChannelSegmentedDetectionFifo : public COpenElementFifo {
 public:
  CChannelSegmentedDetectionFifo() { m_nHeaderSize = kSegmentHeaderSize; }
  int Init(const AParams* params) override;
  int m_nUnsortedCount = 0;
};
