#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "merging/MergeRow.h"
#include "recording/MapRecordWalk.h"
#include "recording/RecordView.h"

// One scanned recording of a merge.
struct SDataSorvaleInfo {
  double m_dStartTime = 99999999.99999;  // s: earliest first-sample time found
  double m_dEndTime = -99999999.99999;   // s: latest last-sample time found
  float m_fMinRate = -1.0f;              // kHz; -1 none yet
  float m_fMaxRate = 0.0f;               // kHz; 0 none yet
  int m_nRow = 0;                        // its merge row
  std::string m_sPath;
};

// A channel's first and last sample time in one recording; -1 for no data.
struct SChannelInfoInFile {
  double m_dFirst = -1.0;
  double m_dLast = -1.0;
};

enum EMergeChannelKind : int {
  eMergeContinuous = 0,
  eMergeLevel = 1,
  eMergeTrigger = 2,
  eMergeWindow = 3,
  eMergeDigital = 4,
  eMergePort = 5,
  eMergeCompactDigital = 6,
};

// A channel definition met during the scan.
struct SChannelInfo {
  int m_nNumber = 0;  // ports: port code; look-ups compare the low 16 bits
  int m_nKind = eMergeContinuous;
  float m_fRate = 0;     // kHz
  int m_nItemWords = 0;  // data words of an item before its two time-stamp words
  int m_nPreSamples = 0;
  bool m_bPaired = false;  // a continuous channel stored interleaved with a partner
  int m_nPartner = 0;
  std::vector<SChannelInfoInFile> m_aFiles;  // by scan index
};

// The definition a channel record ('2' or 'S') or a port record read by
// the reader gives (its number, rate, kind and item words), as file, whose
// definitions are being read, tells it; none for other records and for a
// channel of a kind the merge does not know. Ports of map formats up to 3
// get their rate later.
std::optional<SChannelInfo> MergeChannelInfoOf(EMapDefinition role, const SRecordView& record,
                                               const CMapRecordWalk& file, int mapFormat);

// How the recordings of a merge are laid out.
enum class EMergeMode { eParallel, eConsecutive };

// The scan before a merge: reads every recording once, at most 100 records
// a step, for its real time range, its slowest and fastest rate and each
// channel's first and last sample per recording; refuses recordings of
// another application version or map format, and a channel number defined
// two ways. At its end every merge row gets its start, end and shift.
// Failures are shown through the shell and set the error flag.
class CMergeScan {
 public:
  static constexpr int kRecordsPerStep = 100;
  static constexpr int kAlignRounds = 300;

  explicit CMergeScan(std::vector<SDataFileInfo>& rows) : m_rows(rows) {}

  void SetMode(EMergeMode mode) { m_eMode = mode; }
  // Check box "Use first file start time as merge file start time".
  void SetUseFirstFileStart(bool use) { m_bUseFirstFileStart = use; }

  // One step: 1 while recordings remain, 0 once the scan is over (finished).
  int ScanStep(int& percent);
  void PrepareScanList();
  void ReadScanRecord();
  // Reads the definitions of the open scan file (path); false, with the
  // error shown, when they are no map file's or cannot describe its data.
  bool ReadScanDefinitions(const std::string& path);
  void CheckHeader(const SRecordView& record);
  void CheckChannelConfiguration(SChannelInfo info, const SRecordView& record);
  // Nonzero when the two definitions differ.
  int CompareChannelRecords(const std::vector<uint8_t>& stored, const SRecordView& record) const;
  int FindChannelInfo(int number) const;
  void FixPortRates();
  void UpdateChannelTimes(int number, SMapWords words, int wordCount);
  // A block of held words of an old recording's continuous channel, timed
  // where the reader's running index places it; false for other channels.
  bool TimeOldBlock(int16_t number, uint32_t held);
  // Widens the recording's and the channel's times by one item's.
  void WidenChannelTimes(SChannelInfo& channel, double first, double last);
  void ScanFinish();
  // The gap (s) before scanned recording i so that every channel's first
  // sample falls on its grid after its last sample of the previous one;
  // x is the entered gap.
  double AlignConsecutiveStart(int i, double x) const;
  // Forgets the stored definitions and versions of an earlier run.
  void StartRun();

  bool HasError() const { return m_bError; }
  // Identity of the first input, once its header was read.
  uint16_t GetAppVersion() const { return m_uAppVersion; }
  const std::string& GetAppName() const { return m_sAppName; }
  std::vector<SDataSorvaleInfo>& Scanned() { return m_aScanned; }
  std::vector<SChannelInfo>& Channels() { return m_aChannels; }

 private:
  void ReadChannelDefinition(EMapDefinition role, const SRecordView& record);
  void ReadBoardData(const SRecordView& record);
  void ReadChannelData(const SRecordView& record);
  void CloseScanFile();
  // Data lost before the first item the recording keeps, or after its last,
  // leave its start or end to its span when that is the header's (the data
  // bear the header's times out): losing a first block never moves it.
  void PlaceBySpan();
  void Error(const std::string& caption, const std::string& text);

  std::vector<SDataFileInfo>& m_rows;
  EMergeMode m_eMode = EMergeMode::eConsecutive;
  bool m_bUseFirstFileStart = false;

  std::vector<SDataSorvaleInfo> m_aScanned;
  std::vector<SChannelInfo> m_aChannels;
  CMapRecordWalk m_file;
  int m_nScanIndex = 0;
  std::map<uint16_t, std::vector<uint8_t>> m_definitions;  // first definition met, by channel number
  bool m_bFirstData = false;
  int m_nMapFormat = 0;  // of the first input; 0 not yet known
  uint16_t m_uAppVersion = 0;
  std::string m_sAppName;
  bool m_bError = false;
  bool m_bUnclosed = false;  // the recording being scanned has no end mark
  // Losses of the recording being scanned when its first item was kept
  // (-1: none kept yet) and when its last one was.
  int64_t m_nLossAtFirst = -1;
  uint64_t m_nLossAtLast = 0;
};
