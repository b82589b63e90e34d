#pragma once

// What the drivers of multi-document runs need of the main frame: its
// window (timers, posted messages, message boxes, the parent of their
// dialogs), the open documents, its report line, the progress window of the
// command-line batch, the tally of the run, the program's settings (a run
// sets the options it follows there) and the state of the other runs.

#include <cstdint>
#include <string>
#include <vector>

class CBatchOutcomes;
class CDocManager;
class CListsBeingOpened;
class CSorvaleDoc;
class CWindow;
struct SProgramSettings;

// Timers of the main frame; the frame hands the drivers' ticks on.
enum EMainFrameTimer : uint32_t {
  kTimerStepDocuments = 1,    // while documents are busy: a slice of their steps, then a pause
  kTimerUpdateCommands = 2,   // every 300 ms: menu and toolbar states
  kTimerOpenBatchFiles = 19,  // posted: open the next command-line file
  kTimerWaitForScans = 12,    // every 1 ms: wait until every document is ready
  kTimerConvertNext = 21,     // every 100 ms: convert the next document
  kTimerListConversion = 20,  // once: the list conversion of the command-line format, automatic
};

class IDriverHost {
 public:
  virtual ~IDriverHost() = default;
  virtual CWindow& Window() = 0;
  virtual CDocManager& Documents() = 0;
  // The list files being opened (a document opened from a list knows its list).
  virtual CListsBeingOpened& ListsBeingOpened() = 0;
  // The open recordings, in document order.
  virtual std::vector<CSorvaleDoc*> SorvaleDocuments() const = 0;
  // A line of the report window, stamped (and logged while the menu batch runs).
  virtual void ReportFrameLine(const std::string& line) = 0;
  // The progress window of the command-line batch: false when none was made.
  virtual bool CreateStatusDialog() = 0;
  virtual void ShowCurrentFile(const std::string& path) = 0;
  virtual CBatchOutcomes& Outcomes() = 0;
  // The program's options, handed to every document.
  virtual SProgramSettings& Settings() = 0;
  // The menu batch runs (the other drivers wait).
  virtual bool IsMenuBatchRunning() const = 0;
  // The multi-format converter runs its job, or one of its files still converts.
  virtual bool IsConverterRunning() const = 0;
  // The program runs a slash-form job: it ends with the job.
  virtual bool IsSlashJob() const = 0;
  // Idle stepping pauses while a driver closes and opens documents.
  virtual void SuspendIdle(bool suspend) = 0;
  // The recording of the active window ("" without one).
  virtual std::string ActiveDocumentPath() const = 0;
};
