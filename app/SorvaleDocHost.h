#pragma once

// ISorvaleDocHost: what a document asks of the main frame.
//
// The host answers what a user must answer (the dialogs a conversion or a
// command opens) and carries what only the frame holds while a document
// opens: its window and progress row and the menu batch's pin lists
// (applied when the document opens, before any request); and it tells
// whether the menu batch runs (the frame's menu batch holds that state).
// What a conversion follows comes with the request or the program's
// settings the frame hands the document (SetProgramSettings).

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/window/Messages.h"

class CSetBoards;
class CDlgSoundData;
struct CDlgSplitterData;
struct SBatchOptions;

// What the document needs of the main frame. Without a host (tests, a
// document on its own) report lines go straight to the shell services.
class ISorvaleDocHost {
 public:
  virtual ~ISorvaleDocHost() = default;
  // The main frame's window (report lines are sent to it), or none.
  virtual WindowHandle GetMainFrameWindow() const { return kNoWindow; }
  // The main frame's progress dialog row of a document.
  virtual void SetFileProgress(int /*statusId*/, int /*percent*/) {}
  // The menu batch's options (pin lists), or null.
  virtual const SBatchOptions* GetBatchOptions() const { return nullptr; }
  // The menu batch runs: questions take their unattended answers, report
  // lines name the outputs, results sequence the item.
  virtual bool IsMenuBatchRunning() const { return false; }
  // A driver's job of many files opens the document (the converter's):
  // nobody answers its questions, as in the menu batch.
  virtual bool IsJobOpening() const { return false; }
  // The user closed a document of the menu batch: the batch stops.
  virtual void StopMenuBatch() {}
  // The Splitter dialog; false on Cancel. Without a face it runs with its
  // current values.
  virtual bool RunSplitterDialog(CDlgSplitterData& /*data*/) { return true; }
  // The sound dialog; false on Cancel. Without a face no target can be chosen.
  virtual bool RunSoundDialog(CDlgSoundData& /*data*/) { return false; }
  // The scan result list of a recording.
  virtual void RunScanInfoDialog(CSetBoards& /*boards*/) {}
  // The MATLAB export options (the recording's choices and the program's).
  virtual void RunMatlabOptionsDialog(CSetBoards& /*boards*/) {}
  // The read-only view of the boards and channels.
  virtual void RunAnalogInputDialog(CSetBoards& /*boards*/) {}
  // The channel selection and time range of a conversion.
  virtual void RunInputDefinitionDialog(int /*mapFormat*/, CSetBoards& /*boards*/) {}
};
