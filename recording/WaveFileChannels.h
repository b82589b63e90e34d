#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/HashTable.h"
#include "recording/WaveFile.h"

// One continuous channel's mono 16-bit WAVE file. Blocks are placed by their
// time stamps: a gap between blocks is filled with silence so the file keeps
// real time.
class CWaveFileChannel {
 public:
  CWaveFileChannel() = default;
  virtual ~CWaveFileChannel();
  CWaveFileChannel(const CWaveFileChannel&) = delete;
  CWaveFileChannel& operator=(const CWaveFileChannel&) = delete;

  // Creates the file with a provisional header; 1, or 0 when it cannot be
  // created (or the rate is not positive).
  int Create(const std::string& name, int channel, int rateHz, const std::string& path);
  void SetGain(float gain) { m_fGain = gain; }
  // Appends n samples whose first has time stamp t; 1, or 0 when a write
  // fails or the file would pass the format's size limit (nothing of the block
  // is then written). The caller's samples are never changed.
  int AddBlock(const int16_t* samples, int n, uint32_t t);
  // Writes the final header and closes; 1 when the whole file was written.
  // Further calls return the same result.
  int Close();
  // Closes and removes a file not yet closed; one closed stays.
  void Abandon() { m_file.Abandon(); }
  // 1 while no write, header or close has failed.
  int IsGood() const { return m_file.HasFailed() ? 0 : 1; }
  const char* GetError() const { return m_file.GetError(); }
  bool FolderNotSynced() const { return m_file.FolderNotSynced(); }

  std::string GetPath() const { return m_sPath; }
  float GetGain() const { return m_fGain; }

 private:
  CWaveFile m_file;
  std::string m_sPath;
  std::string m_sName;
  int m_nChannel = 0;
  int m_nRate = 0;
  uint32_t m_uNextTime = 0;
  bool m_bFirst = true;
  float m_fGain = 1.0f;
  std::vector<int16_t> m_scaled;
};

// The WAVE files of one conversion, one per channel number; owns them.
class CSetWaveFileChannels {
 public:
  CSetWaveFileChannels() = default;
  virtual ~CSetWaveFileChannels();
  CSetWaveFileChannels(const CSetWaveFileChannels&) = delete;
  CSetWaveFileChannels& operator=(const CSetWaveFileChannels&) = delete;

  // Room for capacity channels (the table's default when 0 or less); 1 on
  // success.
  int Init(int capacity);
  // Creates the channel's file; 0 (and no file touched) when the number or the
  // path is already in the set or the set is full; 0 when the file cannot be
  // created. 1 on success.
  int AddChannel(const std::string& name, int channel, int rateHz, const std::string& path, float gain);
  // Appends a block to the channel's file; 0 when the number has no file or
  // the write fails.
  int WriteBlock(int channel, const int16_t* samples, int n, uint32_t timeStamp);

  int GetCount() const { return static_cast<int>(m_table.GetCount()); }
  // Path of the file at that position (ascending channel numbers), or "".
  std::string GetFileName(int index) const;
  // The channel at that position, or null.
  CWaveFileChannel* GetChannelAt(int index) const;
  // Closes every file with its final header, keeping the channels; 1 when
  // every file is complete.
  int CloseAll();
  // Removes the files not yet closed and every channel.
  void AbandonAll();
  // Deletes every channel (closing its file) and empties the set; 1 when every
  // file is complete.
  int RemoveAll();

 private:
  CHashTable m_table;
  std::vector<std::unique_ptr<CWaveFileChannel>> m_channels;
};

// folder/<base name><channel name>.wav, the file name made safe so that a
// channel name cannot leave the folder.
std::string MakeWaveFilePath(const std::string& folder, const std::string& baseName,
                             const std::string& channelName);
