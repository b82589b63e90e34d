#pragma once

#include <string>
#include <vector>

// One channel of one recording in a merge selection.
struct SMergeChannelInfo {
  int m_nChannelId = 0;  // channel number of an analog channel, or port code
  std::string m_sName;
  int m_bSelected = 1;   // 1 keeps the channel in the merge
};

// One recording of a merge selection: its full path and its channels in
// ascending channel id.
struct SMergeFileInfo {
  std::string m_sFileName;
  std::vector<SMergeChannelInfo> m_aChannels;
};
