#pragma once

// The channel family of a recording: one object per analog or digital input
// of a board. The board creates each channel with its number and itself as
// owner, lets it read its definition record, and later hands it its data.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/UserMessage.h"
#include "recording/BlockOutputs.h"
#include "recording/DataInfoHandler.h"
#include "recording/EventSequence.h"
#include "recording/ItemLookAhead.h"
#include "recording/MapRecords.h"
#include "recording/RecordView.h"
#include "recording/RecordingContext.h"
#include "recording/SampleClaims.h"
#include "recording/TimeSeries.h"
#include "recording/TrustedStamps.h"

class CBoard;
class CSetBoards;
class CGroupChannel;
class CSubGroupChannel;
class CContinAnalog;
class CSetWaveFileChannels;
class CMatrixFile;
class CDefinitionWriting;
class CRecordFile;
class CModelSettings;
struct MATFile;

// Root of ports and channels.
class AChannelBase {
 public:
  virtual ~AChannelBase() = default;

 protected:
  int m_nBaseFlag = 1;
};

class AChannel : public AChannelBase {
 public:
  AChannel(int16_t number, CBoard* board);
  ~AChannel() override;
  AChannel(const AChannel&) = delete;
  AChannel& operator=(const AChannel&) = delete;

  // Copies the fields of a parsed '2' or 'S' record of this channel's kind.
  virtual void ReadDefinition(const maprec::SMapChannel& record) = 0;

  // Words of one item of this channel in a board data block.
  virtual int GetItemLength() const = 0;
  virtual int GetSamplesPerBlock() const = 0;
  // Samples before the trigger point (spike kinds), 0 .. 32767; callers truncate.
  virtual float GetPreTriggerSamples() const { return 0.0f; }
  // The same, truncated: the one pre count every reader of an item uses.
  virtual int GetPreTriggerCount() const { return 0; }
  virtual int GetReserved() const { return 0; }
  virtual const char* GetKindName() const = 0;
  // The continuous analog channel this is, else null (cheaper than a
  // dynamic_cast for the passes that ask it of every item).
  virtual CContinAnalog* AsContinuous() { return nullptr; }
  const CContinAnalog* AsContinuous() const { return const_cast<AChannel*>(this)->AsContinuous(); }
  // 1 when the text equals the kind name exactly.
  int IsKind(const char* name) const;

  // Only analog channels keep marks; others ignore them.
  virtual void AddMark(uint32_t) {}
  virtual void ClearMarks() {}

  // Output slots filled in by the demultiplexing and export code. The
  // defaults do nothing (and write nothing into a matrix).
  // An item of the channel to the block's writer engine, WAVE and text outputs.
  virtual void OnDataBlock(const SBlockOutputs& /*out*/, const SMapWords& /*item*/, int /*itemLength*/,
                           int /*unit*/) {}
  virtual void WriteInfoLine(CTextWriter* /*text*/, float /*dapTime*/) const {}
  virtual int WriteMatrixSamples(IMatrixSink& /*matrix*/, const SMapWords& /*item*/, int /*itemLength*/) {
    return 0;
  }
  // The MATLAB export begins: false when the channel's series could not be
  // made (its memory error, and any other, shown with show).
  virtual bool BeginExport(double /*start*/, double /*end*/, CSetBoards& /*boards*/, const FShowUserMessage& /*show*/) {
    return true;
  }
  virtual void AddExportBlock(const SMapWords& /*item*/, int /*itemLength*/, double /*start*/, double /*end*/,
                              CSetBoards& /*boards*/, int /*unit*/) {}

  // Text output: the line start of per-block and Info lines (ChannelText.cpp);
  // the MATLAB-compatible form leaves the kind word out and comments Info lines.
  static void WriteKindWord(CTextWriter* text, const char* kindWord, const SExportOptions& options);
  static void WriteInfoPrefix(CTextWriter* text, const SExportOptions& options);

  // MATLAB variables of the channel (nothing when it is not selected).
  // Returns the number of variables that could not be made or stored.
  virtual int WriteMatlab(MATFile* /*file*/, CSetBoards& /*boards*/) { return 0; }

  // The definition record of the channel's kind (ChannelWriting.cpp); the
  // offset moves past it.
  virtual void WriteDefinition(CDefinitionWriting& /*out*/, int64_t& /*offset*/) const {}
  // A '5' record of this channel: the words unchanged, the unit in the
  // sub-byte. 1, or 0 when the write fell short.
  int WriteDataRecord(CRecordFile& file, const SMapWords& words, uint8_t unit = 0) const;
  // Copies the definition of a channel of the same kind (ChannelCopy.cpp).
  virtual void CopyFrom(const AChannel& other);
  // The channel's section of a model settings file (ChannelSettings.cpp).
  virtual void ReadSettings(CModelSettings& /*in*/) {}
  virtual void WriteSettings(CModelSettings& out);
  // Channels are equal when their numbers are.
  bool operator==(const AChannel& other) const { return m_nNumber == other.m_nNumber; }

  bool IsAnalog() const { return m_nAnalog != 0; }
  bool IsOutsideTrustedStamps(const SMapWords& item) const;
  // The sample index of an item's first sample: an analog item's stamp less
  // the pre-trigger samples (below 0 for a spike stamped within them of the
  // clock's start), a digital item's stamp.
  int64_t ItemFirstSample(const SMapWords& item) const;
  CBoard* GetBoard() const { return m_pBoard; }
  // The values of the recording this channel belongs to (none without a board).
  SRecordingContext* Context() const;
  // The options the exports follow (the board set's; the defaults without a board).
  const SExportOptions& ExportOptions() const;
  int16_t AppVersion() const;
  int MapFormat() const;

  // Members, named as the rest of the model uses them.
  bool m_bDataSent = false;
  int m_nAnalog = 1;
  int m_nInput = 1;
  std::string m_sName;
  int16_t m_nNumber = 0;
  bool m_bSelected = false;
  float m_fRate = 0.0f;        // kHz
  float m_fExportRate = 0.0f;  // kHz
  double m_dFirstTime = -1.0;
  double m_dLastTime = -1.0;
  double m_dExportBegin = -1.0;
  double m_dExportEnd = -1.0;
  int m_nSpikeColor = 255;
  CBoard* m_pBoard = nullptr;
  CSubGroupChannel* m_pSubGroup = nullptr;
  CGroupChannel* m_pGroup = nullptr;
  int m_nBlockCount = 0;
  CDataInfoHandler m_dataInfo;
  // Kept by the scan pass: the latest time seen, the first sample and the
  // samples of the previous item, and the flag set after a resynchronisation.
  double m_dLatestTime = -1.0;
  uint32_t m_uPrevItemFirst = 0;
  uint32_t m_uPrevItemSamples = 0;
  bool m_bResumed = false;

  // The time stamps the recording's trusted span allows the channel's items.
  // An item wholly outside has a damaged stamp: it is neither scanned nor converted.
  bool IsOutsideTrustedSpan(const SMapWords& item) const { return !m_trusted.any && IsOutsideTrustedStamps(item); }
  STrustedStamps m_trusted;
  // The stamps the span allows the channel's erase items: its trusted ones,
  // or for blocks placed by a running index (sample indexes from the
  // recording's start) none past the span's end.
  STrustedStamps m_erasable;
  // Whether the readers keep an item of the channel (one long enough for its
  // time stamp): not when its stamps lie wholly outside the trusted span or
  // a spike's window begins before the clock's start (a damaged stamp), nor
  // when a continuous block falls on samples of the channel read before in
  // the pass (RestartClaims), nor when it is stamped ahead of its channel's
  // sequence: it leaves a gap after the channel's previous block and the
  // blocks that follow it (SRecordingContext::lookAhead) go on inside that
  // gap or on its samples, so that the block that continues the sequence
  // wins (as the channel's first block: its stamp was made up,
  // FirstBlockStampMadeUp), nor when it is stamped back: before the channel's previous block
  // (unless the block after it stays there too), or, as the channel's first
  // block, wholly before the recording's start without the next block
  // going on from it, nor when a digital event is stamped back in its
  // channel's sequence (KeepsEvent). Counts what it leaves out in the
  // recording's context.
  // Every reader asks it once per item, in file order.
  bool KeepsItem(const SMapWords& item);
  // The samples a time-stamped continuous item covers; false for any other
  // item (other kinds, old files' blocks placed by a running index, no samples).
  bool ContinuousItemSamples(const SMapWords& item, SItemSamples& samples) const;
  // The part of KeepsItem that needs no pass: the item's stamps are damaged
  // (wholly outside the trusted span, or a spike's window begins before the
  // clock's start). Old files' running-index blocks have none.
  bool HasDamagedStamp(const SMapWords& item) const;
  void RestartClaims() {
    m_claims.Clear();
    m_nSequenceEnd = -1;
    m_events.Restart();
  }
  // Whether a digital channel's event stamped so goes on its sequence (CEventSequence).
  bool KeepsEvent(int64_t stamp);
  CEventSequence m_events;
  // Whether a continuous block is stamped ahead of the channel's sequence (KeepsItem).
  bool IsAheadOfSequence(const SItemSamples& item);
  // Whether a continuous block is stamped back: before the channel's previous
  // block, or as its first block before the recording's start (KeepsItem).
  bool IsBehindSequence(const SItemSamples& item);
  CSampleClaims m_claims;
  int64_t m_nSequenceEnd = -1;  // the last sample of the block kept last in the pass (-1: none yet)
  // The scan-table entry of the channel's number, found once per table (the
  // table is known by its storage and length) instead of once per item.
  struct SScanEntryIndex {
    const SScanTableEntry* table = nullptr;
    size_t size = 0;
    int16_t number = 0;
    ptrdiff_t index = -1;  // -1: the table has no entry for the number
  } m_scanEntry;
  // The lowest item stamp whose first time the scan worked out, with the bits
  // of its rate and its time: at the same rate a stamp at or above it gives
  // no earlier time. Above every stamp until one is known.
  struct SScanLowestStamp {
    uint64_t stamp = UINT64_MAX;
    uint32_t rateBits = 0;
    double time = 0.0;
  } m_scanLowest;
  // Where a time range (recording/TimeRange.h) last kept this channel's stamps; it
  // checks the slot before using it.
  mutable size_t m_nTimeRangeSlot = SIZE_MAX;
};

class AChanAnalog : public AChannel {
 public:
  AChanAnalog(int16_t number, CBoard* board, int mode);

  void AddMark(uint32_t timeStamp) override { m_aMarks.push_back(timeStamp); }
  void ClearMarks() override { m_aMarks.clear(); }

  // The amplitude above 5.0; else by the recording program's name.
  double GetBitResolution() const;

  int m_nMode = 0;
  float m_fAmplitude = 0.0f;
  int m_nAutoScale = 0;
  std::vector<uint32_t> m_aMarks;
  float m_fGain = 0.0f;
  bool m_bDumpRaw = false;
  uint16_t m_uItemLength = 1;
  uint16_t m_uPairing = 0;

  // MATLAB export: the series collected over the export span.
  bool BeginExport(double start, double end, CSetBoards& boards, const FShowUserMessage& show) override;
  void AddExportBlock(const SMapWords& item, int itemLength, double start, double end, CSetBoards& boards,
                      int unit) override;
  int WriteMatlab(MATFile* file, CSetBoards& boards) override;
  std::unique_ptr<CTimeSeriesInt16> m_pSeries;

  void CopyFrom(const AChannel& other) override;
  void ReadSettings(CModelSettings& in) override;
  void WriteSettings(CModelSettings& out) override;

 protected:
  // The fields every analog kind writes into its definition record.
  maprec::SMapChannel AnalogDefinition(maprec::EMapChannelKind kind) const;
  void WriteGainTo(maprec::SMapChannel& record) const;
  // With the per-channel export window: the channel's own first and last times.
  void ExportWindow(double& start, double& end, const CSetBoards& boards) const;
  // Block time and take test of an analog item; false when the block lies
  // outside the window.
  bool ExportBlockTime(const SMapWords& item, int itemLength, int samples, double start, double end, double& time);
  void WidenExportSpan(double time, double endTime);
  // A block of an old file's continuous channel, placed by its running index.
  void AddOldExportBlock(CContinAnalog& channel, const SMapWords& block, double start, double end);
  // Sample count written by the MATLAB writers.
  int64_t ExportSampleCount(const CSetBoards& boards, bool adjustAlways);

  // The fields every analog kind reads.
  void ReadAnalogFields(const maprec::SMapChannel& record);
  void ReadGain(const maprec::SMapChannel& record);
};

// A spike channel: a window before and after the trigger point.
class AChannelSpike : public AChanAnalog {
 public:
  AChannelSpike(int16_t number, CBoard* board, int mode, float preMs, float postMs);

  float GetPreTriggerSamples() const override;
  float GetPostTriggerSamples() const;
  int GetPreTriggerCount() const override;
  int GetPostTriggerCount() const;
  int GetItemLength() const override;
  int GetSamplesPerBlock() const override { return GetItemLength(); }

  void SetPreWindow(float ms);
  void SetPostWindow(float ms);

  // Matrix cells of a spike item (ChannelMatrix.cpp): the first sample at the
  // time stamp minus the pre count, the trigger sample marked.
  int WriteSpikeMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength);
  // Hands a spike item to the writer engine with its unit as the record's
  // unit byte (-1, an item of a board block, is 0xFF: no unit).
  void SendSpikeToEngine(IEngineSink* engine, const SMapWords& item, int itemLength, int unit = 0);

  void CopyFrom(const AChannel& other) override;

  float m_fPreWindow = 0.0f;
  float m_fPostWindow = 0.0f;
  int16_t m_nPreBoardSamples = 0;
  int16_t m_nPostBoardSamples = 0;

 protected:
  void ReadWindows(const maprec::SMapChannel& record);
  void WriteWindowsTo(maprec::SMapChannel& record) const;
  void ComputeBoardSamples();
};

// A sample count from a window and a rate: the single-precision product,
// truncated toward zero, as the recording system computes it; damaged values
// (negative, not finite, huge) give 0 or the 16-bit limit.
int WindowSampleCount(float ms, float rateKHz);

// A new channel of the source's kind on board, with the source's definition
// copied (ChannelCopy.cpp); none for a kind the model does not make.
std::unique_ptr<AChannel> MakeChannelLike(const AChannel& source, CBoard* board);
