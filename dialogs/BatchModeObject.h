#pragma once

// The multi-format converter's job: source map files, the channels of each
// (read from the file's definition records), the output formats per file and
// the output folder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recording/OutputFormats.h"

// Channel kinds of a converter channel record.
enum EConverterChannelType : int {
  eConverterContinuous = 0,
  eConverterLevel = 1,
  eConverterExtTrigger = 2,
  eConverterWinDisc = 3,
  eConverterDigital = 4,
  eConverterPort = 5,
};

// One channel of one source file.
struct SConverterChannel {
  int checkState = 1;          // 1: convert this channel
  uint16_t channelNumber = 0;  // board * 10000 + index, or the port code
  int type = eConverterContinuous;
  float samplingRate = 0.0f;   // kHz
  uint16_t sampleCount = 0;    // samples per block or segment
  std::string name;            // bytes as in the file
};

// One source file of a job.
class CSorvaleObject {
 public:
  CSorvaleObject() = default;
  virtual ~CSorvaleObject() = default;
  CSorvaleObject(const CSorvaleObject&) = delete;
  CSorvaleObject& operator=(const CSorvaleObject&) = delete;

  int IsChecked() const { return m_nChecked; }
  void SetChecked(int checked) { m_nChecked = checked; }
  std::string GetPath() const { return m_sPath; }
  int GetChannelCount() const { return static_cast<int>(m_aChannels.size()); }
  // Null when i is out of range.
  SConverterChannel* GetChannel(int i) const;
  // Takes ownership; returns the record's index.
  int AddChannel(std::unique_ptr<SConverterChannel> channel);
  void RemoveAllChannels() { m_aChannels.clear(); }
  // Check state, times, path, format bits, map format and a copy of every
  // channel record (not the application version).
  void CopyFrom(const CSorvaleObject& other);
  // Reads the definition records at the head of the map file: 1, or 0 when
  // the file cannot be opened or is not a regular file (problem, when given,
  // then says why in DescribeInputProblem's words).
  int ReadMapHeaderRecords(const std::string& path, std::string* problem = nullptr);

  double GetStartTime() const { return m_dStartTime; }
  double GetEndTime() const { return m_dEndTime; }
  int GetMapFormat() const { return m_nMapFormat; }
  int GetAppVersion() const { return m_nAppVersion; }
  uint32_t m_uFormatBits = ConverterFormatBit(EOutputFormat::eWave);

 private:
  int m_nChecked = 1;
  std::string m_sPath;
  std::vector<std::unique_ptr<SConverterChannel>> m_aChannels;
  double m_dStartTime = 0.0;
  double m_dEndTime = 0.0;
  int m_nMapFormat = 1;
  int m_nAppVersion = 0;
};

// A job: the entries in the order they were added, the output folder and
// the entry the run is at. It owns its entries.
class CBatchModeObject {
 public:
  CBatchModeObject() = default;
  virtual ~CBatchModeObject() = default;
  CBatchModeObject(const CBatchModeObject&) = delete;
  CBatchModeObject& operator=(const CBatchModeObject&) = delete;

  int GetCount() const { return static_cast<int>(m_aEntries.size()); }
  // Null when i is out of range.
  CSorvaleObject* GetAt(int i) const;
  int GetCurrentIndex() const { return m_nCurrentIndex; }
  void SetCurrentIndex(int index) { m_nCurrentIndex = index; }
  std::string GetOutputFolder() const { return m_sOutputFolder; }
  void SetOutputFolder(const std::string& folder) { m_sOutputFolder = folder; }

  int Add(std::unique_ptr<CSorvaleObject> entry);
  // The entry of a readable map file, appended; null when it cannot be read
  // (problem, when given, then says why).
  CSorvaleObject* AddFile(const std::string& path, std::string* problem = nullptr);
  void RemoveAt(int i);
  void RemoveAll() { m_aEntries.clear(); }
  // Folder, current index and a copy of every entry, after this job's own.
  void CopyFrom(const CBatchModeObject& other);

 private:
  std::string m_sOutputFolder;
  std::vector<std::unique_ptr<CSorvaleObject>> m_aEntries;
  int m_nCurrentIndex = 0;
};
