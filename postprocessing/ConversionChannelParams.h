#pragma once

#include <cstdint>
#include <string>

#include "engine/ChannelParams.h"
#include "postprocessing/PostProcessingParams.h"

// Channel Type codes of the workspace are the writer engine's channel kinds:
// level 1, window discriminator 2, external trigger 3, continuous 4,
// digital 7, digital port 8.
inline bool IsContinuousType(int type) { return type == eChannelContinuous; }
inline bool IsSegmentedType(int type) { return type >= eChannelLevel && type <= eChannelExternalTrigger; }
inline bool IsDigitalType(int type) { return type == eChannelDigital; }
inline bool IsEventType(int type) { return type == eChannelDigital || type == eChannelPort; }

// One channel record of a workspace. Every setter marks the record modified
// when the value changes (names compare as exact strings, a float that is
// not a number always differs); names are cut to 29 characters.
class SConversionChannelParams {
 public:
  SConversionChannelParams() { Init(); }
  // modified 0, channel id 0, Convert 1, Sort 0, type 0, names empty, rate 0,
  // max block size 0, the type-dependent part all zero.
  void Init();
  // A record with every field zero (Convert too).
  static SConversionChannelParams AllZero();

  int IsModified() const { return m_nModified; }
  void SetModified(int modified) { m_nModified = modified; }

  uint32_t GetChannelId() const { return m_uChannelId; }
  int GetConvert() const { return m_nConvert; }
  int GetSort() const { return m_nSort; }
  int GetChannelType() const { return m_nChannelType; }
  const std::string& GetChannelName() const { return m_sChannelName; }
  const std::string& GetOutputChannelName() const { return m_sOutputChannelName; }
  float GetSamplingRate() const { return m_fSamplingRate; }
  int GetMaxBlockSize() const { return m_nMaxBlockSize; }
  uint32_t GetAnalogChannelId() const { return m_uAnalogChannelId; }
  const std::string& GetAnalogChannelName() const { return m_sAnalogChannelName; }
  const SPostProcessingParams& GetParams() const { return m_params; }

  void SetChannelId(uint32_t id);
  void SetConvert(int convert);
  void SetSort(int sort);
  void SetChannelType(int type);
  void SetChannelName(const std::string& name);
  // Always marks the record modified; an empty text copies the channel name.
  void SetOutputChannelName(const std::string& name);
  void SetSamplingRate(float rate);
  void SetMaxBlockSize(int size);
  void SetAnalogChannelId(uint32_t id);
  void SetAnalogChannelName(const std::string& name);

  void SetT1Offset(float v);
  void SetT2Offset(float v);
  void SetT3Offset(float v);
  void SetLOffset(float v);
  void SetSegmentLength(float v);
  void SetKeepOverlap(int v);
  void SetDetectionOption(int v);
  void SetDeadTime(float v);
  void SetPostTime(float v);
  void SetPreTime(float v);
  void SetRMSFactor(double v);
  void SetTestTime(float v);
  void SetShiftTime(float v);
  // A non-empty name sets Sort to 1, an empty one stores "" and sets Sort to 0.
  void SetSegmentedChannelName(const std::string& name);
  // Every field of the parameter set through its setter.
  void SetParams(const SPostProcessingParams& params);

  bool operator==(const SConversionChannelParams&) const = default;

 private:
  int m_nModified;
  uint32_t m_uChannelId;
  int m_nConvert;
  int m_nSort;
  int m_nChannelType;
  std::string m_sChannelName;
  std::string m_sOutputChannelName;
  float m_fSamplingRate;
  int m_nMaxBlockSize;
  // Type-dependent part: the analog mapping of a digital record, the
  // segmentation values of a continuous one.
  uint32_t m_uAnalogChannelId;
  std::string m_sAnalogChannelName;
  SPostProcessingParams m_params;
};

// One channel of the selected map files, as found there.
struct SInfoChannelHeader {
  std::string sChannelName;  // at most 29 characters
  uint32_t uChannelId = 0;
  int nChannelType = 0;
  float fSamplingRate = 0;   // Hz
  int nMaxBlockSize = 0;

  bool operator==(const SInfoChannelHeader&) const = default;
};
