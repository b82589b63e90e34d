/*
 * Checks parameters in two steps: the base sink's Init first, then the mapping type alone. Keeps
 * its own copy of the settings and the per-channel map.
 */
#include "filters/FilterLoggingHandlerMapping.h"

int CFilterLoggingHandlerMapping::Init(AParams* params) {
  ClearError();
  if (const int result = CFilterLoggingHandler::Init(params); result != eOK) return result;
  if (params->GetType() != eParamsLoggingHandlerMapping) return Fail(eInvalidType);
  const auto& given = *static_cast<const CFilterLoggingHandlerMappingParams*>(params);
  m_MappingParams.CopySettings(given);
  m_MappingParams.m_Map = given.m_Map;
  return eOK;
}
