#pragma once

#include <string>
#include <vector>

#include "filters/FilterFileMap.h"

// The source of every pipeline: plays the map files named by a list file
// (.lsm, .lsx) back to back, each framed by an 'M' 3 start record (its name
// the recording's base name followed by "Post") and an 'M' 4 stop record.
// The definitions of the first recording stand for the whole list.
class CFilterFileLsm : public CFilterFileMap {
 public:
  CFilterFileLsm() = default;

  // Reads the list file (9 when it cannot be read or names no file that can
  // be opened, 3 when a line can name no file: it holds a NUL byte or is
  // longer than the system's longest path) and opens its first recording.
  // Puts that recording's path into params as its file name.
  int Init(AParams* params) override;
  // Converts records until the output block is full (31), the last recording
  // has ended (20; 57 on every later call) or a failure stops it (22, 55, -2,
  // 3, 30).
  int Process() override;
  // 100 once the last recording has ended; else rises from 0 to 100 over the list.
  double GetProgress() override;

  const std::vector<std::string>& GetRecordings() const { return m_aRecordings; }

 private:
  enum class EState { ePlaying, eEnded, eDone };

  // Queues the start record of the current recording.
  int QueueStartRecord();
  // After a recording's stop record: commits the block and opens the next
  // recording; 20 after the last.
  int StartNextRecording();

  std::vector<std::string> m_aRecordings;
  int m_nIndex = -1;
  bool m_bFirstCall = true;
  EState m_eState = EState::ePlaying;
};
