#pragma once

#include <cstdint>
#include <string>

#include "postprocessing/PostProcessingParams.h"

// Row kinds of the post-processing channel list.
enum class ERowKind : int32_t {
  eUnknown = 0,
  ePort = 1,
  eContinuous = 2,
  eLevel = 3,
  eWinDis = 4,
  eDigital = 5,
  eExtTrigger = 6,
};

// One channel of the selected map files as the post-processing run sees it:
// read from the map file's definitions, with its segmentation values from
// the workspace or its defaults. Getters of fields a kind does not carry
// return the stated defaults; setters of such fields do nothing.
class CPostProcessingChannel {
 public:
  static constexpr size_t kNameLength = 39;

  // A new row: no kind, T1-T3 and L 1.0, length 3.0, RMS detection, dead
  // 1.0, post 2.0, pre 1.0, RMS factor 3.5, test time 1000, Sort and Convert set.
  CPostProcessingChannel();
  static CPostProcessingChannel Port(uint32_t id, const std::string& name, double rateHz);
  static CPostProcessingChannel Continuous(uint32_t id, const std::string& name, double rateHz, int32_t itemLength);
  // Level, Win.Dis. and Ext.Trigger rows carry their two windows (ms).
  static CPostProcessingChannel Windowed(ERowKind kind, uint32_t id, const std::string& name, double rateHz,
                                         float firstMs, float secondMs);
  static CPostProcessingChannel Digital(uint32_t id, const std::string& name, double rateHz);

  ERowKind GetKind() const { return m_eKind; }
  bool IsKnownKind() const { return m_eKind >= ERowKind::ePort && m_eKind <= ERowKind::eExtTrigger; }
  bool IsContinuous() const { return m_eKind == ERowKind::eContinuous; }
  bool IsDigital() const { return m_eKind == ERowKind::eDigital; }
  bool IsPort() const { return m_eKind == ERowKind::ePort; }
  // The workspace's Channel Type code (the writer engine's channel kind), 0 for an unknown kind.
  int GetWriterCode() const;

  std::string GetName() const { return IsKnownKind() ? m_sName : std::string(); }
  uint32_t GetChannelId() const { return IsKnownKind() ? m_uChannelId : 0; }
  double GetSamplingRate() const { return IsKnownKind() ? m_dSamplingRate : 0.0; }
  int GetSortFlag() const { return IsContinuous() ? m_nKindData2 : 1; }
  uint32_t GetMappedAnalogId() const { return IsDigital() ? static_cast<uint32_t>(m_nKindData2) : 0; }
  std::string GetSegmentedName() const { return IsContinuous() ? m_sSegmentedName : std::string(); }
  // The segmentation values; others than a continuous row's are the defaults of the getters.
  SPostProcessingParams GetParams() const;
  int GetMaxBlockSize() const;
  int GetConvert() const { return m_nConvert; }

  void SetSortFlag(int sort) {
    if (IsContinuous()) m_nKindData2 = sort;
  }
  void SetSegmentedName(const std::string& name);
  // Every value except the segmented name.
  void SetParams(const SPostProcessingParams& params);
  void SetMappedAnalogId(uint32_t id) {
    if (IsDigital()) m_nKindData2 = static_cast<int32_t>(id);
  }
  void SetSamplingRate(double rate) { m_dSamplingRate = rate; }
  void SetConvert(int convert) { m_nConvert = convert; }

 private:
  std::string m_sName;
  uint32_t m_uChannelId = 0;
  double m_dSamplingRate = 0;
  // Continuous: item length and Sort flag. Windowed kinds: the two windows
  // (ms). Digital: the mapped analog channel id in the second.
  int32_t m_nKindData1 = 0;
  int32_t m_nKindData2 = 0;
  float m_fWindow1 = 0, m_fWindow2 = 0;
  std::string m_sSegmentedName;
  SPostProcessingParams m_params;
  ERowKind m_eKind = ERowKind::eUnknown;
  int m_nConvert = 1;
};

// The 11-character name of a writer kind code ("Continuous ", "Unknown    ").
const char* WriterCodeName(int code);
