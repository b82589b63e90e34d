#pragma once

#include <cstdint>
#include <unordered_map>

#include "filters/FilterLoggingHandler.h"

// Sink parameters with a per-channel map (kept, not consulted).
class CFilterLoggingHandlerMappingParams : public CFilterLoggingHandlerParams {
 public:
  struct _SElement {
    int m_nFirst = 0;
    int m_nSecond = 0;
  };

  CFilterLoggingHandlerMappingParams() : CFilterLoggingHandlerParams(eParamsLoggingHandlerMapping), m_Map(10) {}

  std::unordered_map<uint32_t, _SElement> m_Map;
};

// The writer sink of the post-processing run: the writer sink with the
// mapping parameters.
class CFilterLoggingHandlerMapping : public CFilterLoggingHandler {
 public:
  explicit CFilterLoggingHandlerMapping(CLoggingListener* listener) : CFilterLoggingHandler(listener) {}

  // The sink's Init, then 51 unless the mapping parameters (type 10).
  int Init(AParams* params) override;
  const CFilterLoggingHandlerMappingParams& GetMappingParams() const { return m_MappingParams; }

 private:
  CFilterLoggingHandlerMappingParams m_MappingParams;
};
