#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// One channel of one recording in a merge selection.
struct SMergeChannelInfo {
  int m_nChannelId = 0;  // channel number of an analog channel, or port code
  std::string m_sName;
  int m_bSelected = 1;  // 1 keeps the channel in the merge
};

// One recording of a merge selection: its full path and its channels in
// ascending channel id.
struct SMergeFileInfo {
  std::string m_sFileName;
  std::vector<SMergeChannelInfo> m_aChannels;

  std::string GetFileName() const { return m_sFileName; }
  int GetChannelCount() const { return static_cast<int>(m_aChannels.size()); }
  // std::out_of_range for an index outside the channels.
  SMergeChannelInfo GetChannel(int i) const {
    if (i < 0 || i >= GetChannelCount()) throw std::out_of_range("merge channel index");
    return m_aChannels[static_cast<size_t>(i)];
  }
};
