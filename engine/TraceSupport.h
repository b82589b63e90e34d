#pragma once

// Base of the engine classes: one program-wide trace switch, off at start.
class CTraceSupport {
 public:
  virtual ~CTraceSupport() = default;
  virtual void DisableTrace();
  virtual void EnableTrace();
  virtual int IsTraceEnabled();
};
