#pragma once

#include <cstdint>
#include <vector>

#include "filters/ChannelDetectionFifo.h"
#include "filters/FilterSpikeDetection.h"

struct SRMSChannelOptions : SDetectionChannelOptions {
  float windowMs = 0;
  float preMs = 0;
  float postMs = 0;
  float deadMs = 0;
  float unused = 0;  // carried along, not read
  double rmsFactor = 0;
};

using CFilterRMSSpikeDetectionParams = TFilterSpikeDetectionParams<SRMSChannelOptions, eParamsRMSSpikeDetection>;

// The first time of entry that leaves nothing to detect on at rate (Hz),
// named as the workspace key it comes from; null when the entry can run.
const char* RMSSettingsProblem(const SRMSChannelOptions& entry, double rate);

struct CChannelRMSDetectionParams : AParams {
  CChannelRMSDetectionParams() : AParams(eParamsChannelRMSDetection) {}
  uint16_t sourceChannel = 0;
  uint16_t spikeChannel = 0;
  int writeContinuous = 0;
  double samplingRate = 0;
  uint16_t blockSamples = 0;   // B, the source's block size
  uint32_t windowSamples = 0;  // W
  uint32_t preSamples = 0;
  uint32_t postSamples = 0;
  uint32_t deadSamples = 0;
  float unused = 0;
  double rmsFactor = 0;
};

// A continuous channel's last W samples with their running RMS (volts) and
// the threshold crossings found in them, cut into segments of pre + post
// samples.
class CChannelRMSDetectionFifo : public CChannelAnalogDetectionFifo {
 public:
  static constexpr uint32_t kMaxSegmentSamples = 11993;

  int Init(const AParams* params) override;
  void Reset() override;
  // One block of at most B samples; segments are written through stage.
  void AddBlock(CFilter& stage, const int16_t* samples, uint32_t n, uint32_t timeStamp, uint16_t overflows);
  double GetRms() const { return m_dRms; }
  const CChannelRMSDetectionParams& GetChannelParams() const { return m_params; }

 private:
  void UpdateRms(const int16_t* samples, uint32_t n);
  // Scans element i; false when it stopped at a crossing whose post samples
  // have not arrived.
  bool ScanElement(CFilter& stage, int i, uint32_t newest);
  void Cut(CFilter& stage, uint32_t first, uint32_t last);

  CChannelRMSDetectionParams m_params;
  std::vector<int16_t> m_segment;
  uint32_t m_uReceived = 0;
  double m_dRms = 0;
  bool m_bFirstRms = true;
  bool m_bScanComplete = true;
  bool m_bFirstWindow = true;
  int16_t m_nPrevious = 0;
  uint32_t m_uLastDetection = 0;
  bool m_bDetected = false;  // a detection since the recording's start: its dead time applies
};

// Finds spikes in continuous channels where the signal crosses RMS x factor.
class CFilterRMSSpikeDetection : public CFilterSpikeDetection {
 public:
  ~CFilterRMSSpikeDetection() override { Close(); }
  int Init(AParams* params) override;

 protected:
  const CFilterSpikeDetectionParams& GetParams() const override { return m_params; }
  int CreateChannel(const SDetectionChannelOptions& entry, const uint8_t* definition, piperec::Bytes& spikeDefinition,
                    std::unique_ptr<CChannelDetectionFifo>& fifo) override;
  void AddChannelData(CChannelDetectionFifo& fifo, const int16_t* samples, uint32_t n, uint32_t timeStamp,
                      uint16_t overflows) override;

 private:
  CFilterRMSSpikeDetectionParams m_params;
};
