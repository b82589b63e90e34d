#pragma once

// One acquisition board of a recording: its channels (in record order), its
// triggers and its digital ports.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "recording/BoardBlockItems.h"
#include "recording/ChannelNumberIndex.h"
#include "recording/Channel.h"
#include "recording/Port.h"
#include "recording/RecordingContext.h"
#include "recording/Trigger.h"

class CSetBoards;
class CDefinitionReading;
class CRecordCopy;
class CDefinitionWriting;
class CModelSettings;
class CRecordFile;

class CBoard {
 public:
  // Most ports a board may announce; a larger count is damage.
  static constexpr int32_t kMaxPorts = 4096;

  CBoard(const std::string& typeName, int16_t boardNumber, float boardRate);
  ~CBoard();
  CBoard(const CBoard&) = delete;
  CBoard& operator=(const CBoard&) = delete;

  // Reads the board record (new or old layout, as the file's version says)
  // and the records that follow it: channels, triggers, skipped records and
  // ports. offset: in, the board record's; out, after the board's last record.
  void ReadDefinition(const CRecordCopy& boardRecord, CDefinitionReading& reading, int64_t& offset);

  int16_t GetChannelCount() const { return static_cast<int16_t>(m_aChannels.size()); }
  const AChannel* GetChannel(int index) const;
  AChannel* GetChannel(int index) { return const_cast<AChannel*>(std::as_const(*this).GetChannel(index)); }
  // The first channel whose number equals this one (16-bit compare).
  const AChannel* FindChannel(int16_t number) const {
    const int index = m_channelCache.Find(number);
    return index < 0 ? nullptr : m_aChannels[size_t(index)].get();
  }
  AChannel* FindChannel(int16_t number) { return const_cast<AChannel*>(std::as_const(*this).FindChannel(number)); }
  int GetTriggerCount() const { return static_cast<int>(m_aTriggers.size()); }
  const CTrigger* GetTrigger(int index) const;
  CTrigger* GetTrigger(int index) { return const_cast<CTrigger*>(std::as_const(*this).GetTrigger(index)); }
  const CTrigger* FindTriggerById(int16_t id) const;
  CTrigger* FindTriggerById(int16_t id) { return const_cast<CTrigger*>(std::as_const(*this).FindTriggerById(id)); }
  int GetPortCount() const { return static_cast<int>(m_aPorts.size()); }
  const CPort* GetPort(int index) const;
  CPort* GetPort(int index) { return const_cast<CPort*>(std::as_const(*this).GetPort(index)); }
  // The port whose code, taken as a signed 16-bit number, equals code.
  const CPort* FindPort(int16_t code) const;
  CPort* FindPort(int16_t code) { return const_cast<CPort*>(std::as_const(*this).FindPort(code)); }

  // Appends a channel; the board owns it.
  AChannel* AddChannel(std::unique_ptr<AChannel> channel);
  // Channel count x the highest channel rate.
  void ComputeBoardRate();
  // Lets each continuous input channel compute its old-file block layout.
  void ComputeOldBlocks();
  // Starts a pass over the blocks: old files' continuous channels at running
  // index 0, no erase pending.
  void RestartOldBlocks();
  // Newer files (and every map format above 3) give each continuous item its
  // time stamp; older ones place blocks by a running index.
  bool HasTimeStampedContinuousItems() const { return m_pContext->appVersion > 10 || m_nMapFormat > 3; }
  // A mark for the channel of that number (ignored for board 1's port codes
  // below MapFormat 4, and for channels that keep no marks).
  void AddMark(int16_t number, uint32_t timeStamp);
  // Sizes the transition buffers of the selected ports for a MATLAB pass that
  // collects in memory.
  void ResetPortBuffers();
  // MATLAB variables of the ports that hold transitions, and the map of the
  // ports of this board and the boards before it.
  int WriteMatlabPorts(MATFile* file);

  // Data blocks while converting (BoardDemux.cpp). ParseDataBlock walks a '7'
  // block's items, handing each channel and port item the readers keep to
  // the hook first when one is given; it returns 0 when a matrix write asked
  // to stop, else 1.
  int ParseDataBlock(const SBlockOutputs& out, const SMapWords& items, maprec::SChannelItemHook* hook = nullptr);
  // A '5' record: one item of a channel or port, without a code.
  void ParseChannelBlock(const SBlockOutputs& out, int16_t id, const SMapWords& words, int unit);
  void WritePortItem(const SBlockOutputs& out, int16_t code, const SMapWords& item,
                     maprec::SChannelItemHook* hook = nullptr);
  // An erase item of an old file's continuous channel: kept for placing the
  // channel's next blocks (a selected channel's only, unless every channel
  // is played).
  void NoteOldErase(const SMapWords& item, bool everyChannel = false);
  // Whether the readers keep an erase item of a channel or port of the
  // board: not when its stamps contradict each other (the first after the
  // last) or the recording (either outside its trusted span): a damaged
  // stamp, counted in the recording's context.
  bool KeepsErase(const SMapWords& item);
  // The Info lines of a text output: channels, then selected ports with a rate.
  void WriteInfoLines(CTextWriter* text) const;
  // The scan pass over a '7' block or a '5' record (BoardScan.cpp).
  void ScanDataBlock(const SMapWords& items, CScanTable& table, maprec::SChannelItemHook* hook = nullptr);
  void ScanChannelBlock(int16_t id, const SMapWords& words, CScanTable& table);
  // The first selected digital channel on port index 'port' (below MapFormat 4).
  const AChannel* FindDigitalOnPort(int port, bool selectedOnly) const;
  AChannel* FindDigitalOnPort(int port, bool selectedOnly) {
    return const_cast<AChannel*>(std::as_const(*this).FindDigitalOnPort(port, selectedOnly));
  }

  // Channels and triggers (BoardManagement.cpp). The board owns what it is given.
  AChannel* InsertChannel(int index, std::unique_ptr<AChannel> channel);
  void RemoveChannel(int index);
  void RemoveAllChannels();
  int IndexOfChannel(int16_t number) const;
  CTrigger* AddTrigger(std::unique_ptr<CTrigger> trigger);
  CTrigger* InsertTrigger(int index, std::unique_ptr<CTrigger> trigger);
  void RemoveTrigger(int index);
  void RemoveAllTriggers();
  int IndexOfTrigger(const CTrigger* trigger) const;
  AChannel* FindFirstDigitalInput() const;
  // The external-trigger channel whose trigger this is.
  AChannel* FindExtTriggerChannel(const CTrigger* trigger) const;
  // The trigger that has the channel as a member.
  CTrigger* FindTriggerWithMember(const AChannel* channel) const;
  // Highest index (number mod 1000) among the channels of a kind; 0 without one.
  enum EChannelClass { eAnalogInput, eAnalogOutput, eDigitalInput, eDigitalOutput };
  int GetHighestIndex(EChannelClass kind) const;
  int16_t GetHighestTriggerId() const;
  void SetChannelCounts(int16_t anIn, int16_t anOut, int16_t digIn, int16_t digOut);
  int GetDapVersion() const { return m_nDapVersion; }
  bool operator==(const CBoard& other) const { return m_nBoardNumber == other.m_nBoardNumber; }

  // The '1' record with its tail, then the channel, trigger and port records
  // (ModelWriting.cpp).
  void WriteDefinition(CDefinitionWriting& out, int64_t& offset) const;
  // A '7' record of this board with the words. 1, or 0 when the write fell short.
  int WriteDataBlock(CRecordFile& file, const SMapWords& words) const;
  // Board values, then a channel of each kind copied, then the triggers
  // (ModelCopy.cpp).
  void CopyFrom(const CBoard& other);
  // The "BOARD <n>" section and the board's channels and triggers (ModelSettingsFile.cpp).
  void ReadSettings(CModelSettings& in, int16_t appVersion);
  void WriteSettings(CModelSettings& out);

  // The board set's context, or the board's own without a set.
  SRecordingContext& Context() { return *m_pContext; }
  const SRecordingContext& Context() const { return *m_pContext; }
  CSetBoards* GetOwner() const { return m_pOwner; }
  void SetOwner(CSetBoards* owner);

  float m_fBoardRate = 1.0f;
  std::vector<std::unique_ptr<AChannel>> m_aChannels;
  std::vector<std::unique_ptr<CTrigger>> m_aTriggers;
  int m_nMapFormat = 3;
  std::array<int32_t, 3> m_nBoardValues{};
  float m_fBoardValue4 = 0.0f;
  int m_nBoardFlag = 1;
  std::vector<CPort> m_aPorts;
  int32_t m_nPortRecords = 0;
  bool m_bSoundMode = false;
  int16_t m_nBoardNumber = 0;
  float m_fDapTime = 2.0f;
  int16_t m_nMaxItemLength = 0;
  bool m_bAnalogInputExpansion = false;
  int16_t m_nAnIn = 0, m_nAnOut = 0, m_nDigIn = 0, m_nDigOut = 0;
  std::string m_sTypeName;
  std::array<float, 5> m_fDefaultValues{5.0f, 10.0f, 10.0f, 1.0f, 1.0f};
  int32_t m_nDefaultInt1 = 0;
  int16_t m_nDefaultInt2 = static_cast<int16_t>(0xE667);
  // The settings key's order: i16, f32, int, f32, i16, int.
  int16_t m_nRms1 = 0;
  float m_fRms2 = 1.0f;
  int m_nRms3 = 0;
  float m_fRms4 = 1.0f;
  int16_t m_nRms5 = 0;
  int m_nRms6 = 0;
  int m_nDapVersion = 1;

  // Whether a channel block's id is a port of the recording.
  bool IsPortId(int16_t id);

 private:
  void ReadChannels(int16_t announced, CDefinitionReading& reading, int64_t& offset);
  void ReadTriggers(CDefinitionReading& reading, int64_t& offset);
  void GiveRatesToPorts();
  void RebuildChannelCache();
  // Demultiplexing and scan helpers (BoardDemux.cpp, BoardScan.cpp).
  void ParseErase(const SBlockOutputs& out, const SMapWords& item);
  // Restart, control and marker items go to the writer engine unchanged.
  void PassControlItem(const SBlockOutputs& out, const maprec::SBoardItem& item);
  // hook: told of the item when the readers keep it.
  int DeliverChannelItem(const SBlockOutputs& out, AChannel& channel, int16_t code, const SMapWords& item,
                         int itemLength, int unit, bool exportWindow, maprec::SChannelItemHook* hook = nullptr);
  // The MATLAB collection and sound-mode outputs of a channel item.
  void CollectChannelItem(const SBlockOutputs& out, AChannel& channel, int16_t code, const SMapWords& item,
                          int itemLength, int unit);
  // Whether the export window leaves out part of the recording (else no item is outside it).
  bool ExportWindowCuts() const;
  bool IsOutsideExportWindow(const AChannel& channel, const SMapWords& item, int itemLength) const;
  // hook: told of a port item the readers keep.
  void ScanItem(int16_t code, const SMapWords& item, bool port, CScanTable& table,
                maprec::SChannelItemHook* hook = nullptr);
  // A channel item of the channel found for code (none: skipped); hook:
  // told of it when the readers keep it.
  void ScanChannelOrSkip(AChannel* channel, int16_t code, const SMapWords& item, CScanTable& table,
                         maprec::SChannelItemHook* hook = nullptr);
  void ScanErase(const SMapWords& item);
  void ScanPortItem(int16_t code, const SMapWords& item, maprec::SChannelItemHook* hook);
  void ScanChannelItem(AChannel& channel, int16_t code, const SMapWords& item, CScanTable& table,
                       maprec::SChannelItemHook* hook);

  CSetBoards* m_pOwner = nullptr;
  SRecordingContext m_ownContext;  // used only by a board without a board set
  SRecordingContext* m_pContext = &m_ownContext;  // read for every item
  CChannelNumberIndex m_channelCache;
};
