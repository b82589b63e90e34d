#pragma once

#include <cstdint>
#include <string>

#include "platform/window/Window.h"

class CDocTemplate;

// Base of the documents the document manager opens and the step scheduler
// steps. The program's document derives from it; tests use small ones.
class CDocument : public ICommandTarget {
 public:
  CDocument() = default;
  ~CDocument() override = default;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  // Opens the file. False when it is not opened; the document has told the
  // user why (through the shell services) when there was something to tell.
  virtual bool OnOpenDocument(const std::string& path) = 0;
  // After OnOpenDocument failed: why, in a few words ("" when unknown).
  virtual std::string GetOpenError() const { return {}; }
  // Asked before a close that may be refused; false keeps the document open.
  virtual bool SaveModified() { return true; }
  // Last call before the document and its frame are destroyed.
  virtual void OnCloseDocument() {}

  // False while the document has work for the scheduler.
  virtual bool IsIdle() const = 0;
  // One step of the work (one record).
  virtual void Step() = 0;
  // Around each run of steps the scheduler makes (progress display).
  virtual void OnStepsBegin() {}
  virtual void OnStepsEnd() {}

  const std::string& GetPathName() const { return m_path; }
  CDocTemplate* GetDocTemplate() const { return m_template; }
  // The frame the template made for the document (null without one).
  CWindow* GetFrame() const { return m_frame; }
  bool IsModified() const { return m_modified; }
  void SetModifiedFlag(bool modified = true) { m_modified = modified; }
  // A step of this document is on the stack.
  bool IsInStep() const { return m_stepDepth > 0; }
  // Number unique to this document within its manager.
  uint64_t GetSerial() const { return m_serial; }

 private:
  friend class CDocManager;
  friend class CStepScheduler;

  std::string m_path;
  CDocTemplate* m_template = nullptr;
  CWindow* m_frame = nullptr;
  uint64_t m_serial = 0;
  int m_stepDepth = 0;
  bool m_modified = false;
  bool m_closing = false;
  bool m_opening = false;
};
