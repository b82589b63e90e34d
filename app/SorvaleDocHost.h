#pragma once

// ISorvaleDocHost: what a document asks of the main frame.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/Messages.h"
#include "recording/MatrixFile.h"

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
  // The main frame's "convert all" run (the view prepared the output name).
  virtual bool IsConvertingAll() const { return false; }
  // The main frame's progress dialog row of a document.
  virtual void SetFileProgress(int /*statusId*/, int /*percent*/) {}
  // Opens every entry of a list file (a list never becomes a document);
  // false leaves it to the document manager.
  virtual bool OpenListFileEntries(const std::string& /*listPath*/) { return false; }
  // Header lines of the text matrix.
  virtual SMatrixTextOptions GetMatrixTextOptions() const { return {}; }
  // Whether the binary matrix is deleted after its text stage (the menu batch sets it).
  virtual bool IsDeleteBinaryMatrix() const { return false; }
  // The menu batch's options (pin lists), or null.
  virtual const SBatchOptions* GetBatchOptions() const { return nullptr; }
  // The port code written to Plexon files as strobed events ("Strobe Event").
  virtual int GetStrobeEvent() const { return 12000; }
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
