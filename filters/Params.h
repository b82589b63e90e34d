#pragma once

// Base of every parameter object of a pipeline stage: the type id that the
// stage's Init checks before it reads the derived class.
enum EParamsType : int {
  eParamsSpikeDetection = 0,  // detection base and per-channel detection parameters
  eParamsFile = 1,
  eParamsLoggingHandler = 2,
  eParamsRMSSpikeDetection = 3,
  eParamsContDigitSpikeDetection = 4,
  eParamsChannelRMSDetection = 5,
  eParamsOnLineToOffLineTagging = 6,
  eParamsDisplay = 7,
  eParamsMultiInputPipes = 8,  // also the merging stage's
  eParamsSorter = 9,
  eParamsLoggingHandlerMapping = 10,
};

class AParams {
 public:
  explicit AParams(int type) : m_nType(type) {}
  virtual ~AParams() = default;

  int GetType() const { return m_nType; }

 protected:
  int m_nType;
};
