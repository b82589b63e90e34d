#pragma once

#include <cstdint>

#include "common/StatusCodes.h"

// Notifications of the writer engine. Every call happens on the engine's
// thread, inside the engine operation that caused it; a listener overrides
// only what it needs.
class CLoggingListener {
 public:
  virtual ~CLoggingListener() = default;
  virtual void OnReserved1() {}
  virtual void OnReserved2() {}
  virtual void OnFileOpened(const char* /*fileName*/, uint32_t /*timeStamp*/) {}
  virtual void OnFileClosed(const char* /*fileName*/, uint32_t /*timeStamp*/) {}
  virtual void OnAcquisitionStarted(uint32_t /*timeStamp*/) {}
  virtual void OnAcquisitionStopped() {}
  virtual void OnSavingEnabled(uint32_t /*timeStamp*/) {}
  virtual void OnSavingDisabled(uint32_t /*timeStamp*/) {}
  virtual void OnReserved9() {}
  virtual void OnError(const SStatus* /*status*/) {}
  virtual void OnReserved11() {}
};
