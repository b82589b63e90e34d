#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "filters/ChannelDetectionFifo.h"
#include "filters/FilterSpikeDetection.h"

struct SContDigitChannelOptions : SDetectionChannelOptions {
  static constexpr int kMaxUnits = 13;
  int keepOverlap = 0;  // nonzero: segments are written even when they overlap earlier ones
  float t1Ms = 0, t2Ms = 0, t3Ms = 0;  // offsets of units 1 to 3
  float lMs = 0;                       // offset of every other unit
  float lengthMs = 0;                  // segment length
  float bufferMs = 0;                  // depth of the continuous ring
  uint16_t digital[kMaxUnits] = {};    // position j is unit j + 1
  int digitalCount = 0;
};

class CFilterContDigitSpikeDetectionParams
    : public TFilterSpikeDetectionParams<SContDigitChannelOptions, eParamsContDigitSpikeDetection> {
 public:
  // The first entry listing the digital channel, with its position; null when none.
  const SContDigitChannelOptions* FindDigitalChannel(uint16_t channel, int& position) const;
};

// The first time of entry that leaves nothing to segment at rate (Hz), named
// as the workspace key it comes from; null when the entry can run.
const char* ContDigitSettingsProblem(const SContDigitChannelOptions& entry, double rate);

// What a ring of bufferSamples keeps of the segments cut from it when its
// channel comes in blocks of at most blockSamples: the two newest blocks may
// come in before an event is cut, and the newest before the end of its
// segment, so a segment may start reachBack samples before its event at
// most and be maxLength samples long at most.
struct SContDigitReach {
  int64_t reachBack = 0;
  int64_t maxLength = 0;
};
SContDigitReach ContDigitReach(int64_t bufferSamples, int64_t blockSamples);

// The offset key ("T1", "T2", "T3", "L") of the first unit its digital
// channels give whose offset at rate (Hz) is more samples, either way, than
// the stage's count of samples holds; null when none is.
const char* ContDigitOffsetBeyondCount(const SContDigitChannelOptions& entry, double rate);

// The key of the first setting of entry with which some segments would have
// left the ring before they are cut, at rate (Hz) in blocks of at most
// blockSamples: "Length Time", or the offset ("T1", "T2", "T3", "L") of a
// unit its digital channels give. Null when every segment is found.
const char* ContDigitReachProblem(const SContDigitChannelOptions& entry, double rate, int64_t blockSamples);

struct CChannelContDigitDetectionParams : AParams {
  CChannelContDigitDetectionParams() : AParams(eParamsContDigitSpikeDetection) {}
  uint16_t sourceChannel = 0;
  uint16_t spikeChannel = 0;
  int writeContinuous = 0;
  double samplingRate = 0;
  uint16_t blockSamples = 0;   // B
  uint32_t bufferSamples = 0;  // W
  int32_t t1 = 0, t2 = 0, t3 = 0, l = 0;
  uint32_t segmentSamples = 0;  // N
  int keepOverlap = 0;
};

struct STriggerEvent {
  double time = 0;  // seconds
  uint16_t value = 1;
  uint16_t unit = 0;
  uint32_t handled = 0;
};

// A continuous channel's recent blocks and the online detections waiting to
// be cut out of them, with segment counts per unit.
class CChannelContDigitDetectionFifo : public CChannelAnalogDetectionFifo {
 public:
  static constexpr size_t kTriggerCapacity = 1000;
  static constexpr size_t kCutRangeCapacity = 100;

  int Init(const AParams* params) override;
  void Reset() override;
  void SetName(const std::string& name) { m_strName = name.substr(0, 127); }
  // Ignored once 13 units are registered.
  void RegisterUnit(const std::string& name);
  void AddTrigger(double time, uint16_t unit);
  // One block of at most B samples; segments are written through stage.
  void AddBlock(CFilter& stage, const int16_t* samples, uint32_t n, uint32_t timeStamp, uint16_t overflows);
  // The 'M' 5 text of the unit counts.
  std::string StatisticsText() const;
  const CChannelContDigitDetectionParams& GetChannelParams() const { return m_params; }

 private:
  enum class ECut { Handled, Waiting, Lost };
  void RunCutter(CFilter& stage);
  ECut Cut(CFilter& stage, int64_t first, uint16_t unit);

  struct SCutRange {
    int64_t first = 0, end = 0;
  };
  CChannelContDigitDetectionParams m_params;
  std::deque<STriggerEvent> m_triggers;
  std::deque<SCutRange> m_cutRanges;
  std::vector<std::string> m_unitNames;
  int m_matches[SContDigitChannelOptions::kMaxUnits + 1] = {};
  std::string m_strName;
  std::vector<int16_t> m_segment;
  uint32_t m_uReceived = 0;
};

// Cuts segments of continuous channels at the times of online detections
// that digital channels mark, one unit per digital channel.
class CFilterContDigitSpikeDetection : public CFilterSpikeDetection {
 public:
  ~CFilterContDigitSpikeDetection() override { Close(); }
  int Init(AParams* params) override;
  // Processes the input, then writes the unit statistics of every channel.
  int Process() override;

 protected:
  const CFilterSpikeDetectionParams& GetParams() const override { return m_params; }
  int CreateChannel(const SDetectionChannelOptions& entry, const uint8_t* definition, piperec::Bytes& spikeDefinition,
                    std::unique_ptr<CChannelDetectionFifo>& fifo) override;
  void AddChannelData(CChannelDetectionFifo& fifo, const int16_t* samples, uint32_t n, uint32_t timeStamp,
                      uint16_t overflows) override;
  int OnOtherData() override;
  void OnDigitalDefinition(const uint8_t* definition) override;

 private:
  CChannelContDigitDetectionFifo* FifoOfDigital(uint16_t channel, int& position);

  CFilterContDigitSpikeDetectionParams m_params;
  std::map<uint16_t, double> m_digitalRates;
  piperec::Bytes m_statistics;
};
