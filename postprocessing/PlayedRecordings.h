#pragma once

#include <string>
#include <vector>

#include "filters/FilterFileMap.h"

// Which recordings a post-processing run plays: one run plays every
// recording on one set of channel definitions, those of its reference
// recording, the first that can be read and is closed (the first that can be
// read when none is closed). The channel rows and the workspace's comparison
// come from the recordings played, never from one left out.
class CPlayedRecordings {
 public:
  // Reads the definitions of the files, in order.
  explicit CPlayedRecordings(const std::vector<std::string>& files);

  size_t GetCount() const { return m_aFiles.size(); }
  const std::string& GetPath(size_t i) const { return m_aFiles[i]; }
  const SRecordingDefinitions& GetDefinitions(size_t i) const { return m_aDefinitions[i]; }
  // Why file i cannot be played on the reference's definitions ("" when it
  // can; an unclosed one still asks the user).
  std::string Problem(size_t i) const;
  // File i, unclosed, was not taken: when it was the reference, the next
  // file that can be read becomes the reference.
  void LeaveOut(size_t i);
  // The files that can be played, asking no question (unclosed ones taken).
  std::vector<std::string> Playable() const;

 private:
  std::vector<std::string> m_aFiles;
  std::vector<SRecordingDefinitions> m_aDefinitions;
  int m_nReference = -1;
};
