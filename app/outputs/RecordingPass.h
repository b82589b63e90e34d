#pragma once

// IRecordingPass: what a pass over the recording changes in the recording
// and the document, each a named operation the document makes for the
// output (RecordingChanges.h): the outputs see the recording read only
// (IRecordingView) and the document only through this.

#include <cstdint>

class AChannel;
struct MATFile;

class IRecordingPass {
 public:
  // Back to the start of the recording for a pass.
  virtual void RewindRecording() = 0;
  // The marks the channels gathered in an earlier pass are let go.
  virtual void ClearChannelMarks() = 0;
  // The boards hand the pass one channel's raw samples (on) or the records.
  virtual void SetSoundMode(bool on) = 0;
  // The MATLAB export: the channels (every one, or only that one) keep
  // their samples over the export span; those that could not. A mark
  // record's time stamp kept by its channel. What they collected written to
  // file; the variables that could not be.
  virtual int BeginChannelExport(const AChannel* only) = 0;
  virtual void KeepChannelMark(int16_t number, uint32_t timeStamp) = 0;
  virtual int WriteChannelExport(MATFile* file, const AChannel* only) = 0;
  // The document holds work that closing it would lose (its close question
  // asks), or no longer does.
  virtual void MarkModified(bool modified) = 0;
  // A file of the pass is finished, written or not: the document tells the
  // main frame when the format's row asks for it (Convert all's next MATLAB
  // file).
  virtual void FileFinished() = 0;

 protected:
  ~IRecordingPass() = default;
};
