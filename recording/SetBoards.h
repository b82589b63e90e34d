#pragma once

// The model of one open recording: its boards in file order and its channel
// groups, with the values that describe the recording.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ZeroedMemory.h"
#include "recording/Board.h"
#include "recording/DataSpan.h"
#include "recording/DefinitionReading.h"
#include "recording/OldBlockStretch.h"
#include "recording/RecordCopy.h"
#include "recording/Group.h"
#include "recording/RecordFile.h"
#include "recording/RecordingContext.h"

class CSetBoards {
 public:
  CSetBoards();
  virtual ~CSetBoards();
  CSetBoards(const CSetBoards&) = delete;
  CSetBoards& operator=(const CSetBoards&) = delete;

  // Reads the boards and groups that follow the '0' record (the document sets
  // the application version first). Result: the number of boards read;
  // firstDataOffset: the offset of the first data record. Damaged definitions
  // end the reading; DefinitionError() then says what was wrong. visitor,
  // when given, is told of every record read, the '0' record first.
  int ReadDefinitions(const CRecordCopy& systemRecord, CRecordFile& reader, int64_t& firstDataOffset, int mapFormat,
                      const MapDefinitionVisitor* visitor = nullptr);
  const std::string& DefinitionError() const { return m_sDefinitionError; }
  // The span of the recording (seconds): items whose time stamps lie wholly
  // outside have damaged stamps. The header's times hold to the stamp at
  // each channel's rate (exact); a span taken from the data is widened by a
  // second, or a hundredth of the recording, either side, for the events
  // and blocks of its edges that it was not taken from (DataSpanMargin),
  // after the end by after seconds where that is not negative. Without
  // usable times (-1, or an end not after the start) every stamp is trusted.
  // Erase items may begin lead seconds before the start (STrustedSpan::lead). Set
  // after the definitions, before the data is read (SettleTrustedSpan in
  // MapRecordWalk.h finds it).
  void SetTrustedSpan(double start, double end, bool exact, double lead = 0.0, double after = -1.0);
  void SetTrustedSpan(const STrustedSpan& span) {
    SetTrustedSpan(span.bounded ? span.start : -1.0, span.bounded ? span.end : -1.0, span.fromHeader, span.lead,
                   span.after);
  }
  // Whether a time (seconds) lies within the span set, its margins included
  // (any time without usable times).
  bool IsWithinTrustedSpan(double seconds) const {
    return !m_trustedTimes.usable || (seconds >= m_trustedTimes.first && seconds <= m_trustedTimes.last);
  }

  int16_t GetBoardCount() const { return static_cast<int16_t>(m_aBoards.size()); }
  const CBoard* GetBoard(int index) const;
  CBoard* GetBoard(int index);
  const AChannel* FindChannel(int16_t number) const;
  AChannel* FindChannel(int16_t number);
  const CPort* FindPort(int16_t code) const;
  CPort* FindPort(int16_t code);
  // The board a '5' block belongs to: the port's board for a port code, else
  // the board of the channel number; none when there is no such board.
  CBoard* BoardOfChannelBlock(int16_t id);
  int GetGroupCount() const { return static_cast<int>(m_aGroups.size()); }
  const CGroupChannel* GetGroup(int index) const;
  CGroupChannel* GetGroup(int index) { return const_cast<CGroupChannel*>(std::as_const(*this).GetGroup(index)); }

  // Data records while converting, and the scan pass (BoardDemux.cpp,
  // BoardScan.cpp). A board number or id without a board is passed over.
  void OnDataBlock(const SBlockOutputs& out, int16_t boardNumber, const SMapWords& items,
                   maprec::SChannelItemHook* hook = nullptr);
  void OnChannelBlock(const SBlockOutputs& out, int16_t id, const SMapWords& words, int unit);
  // An '8' record: a mark for the channel while collecting for MATLAB, else a
  // "Mark" text line; the record also goes to the writer engine.
  void OnMarkRecord(const SBlockOutputs& out, const SRecordView& record);
  void WriteInfoLines(CTextWriter* text) const;
  // Every board's RestartOldBlocks: a pass over the data begins.
  void RestartOldBlocks();
  // A pass over the data begins: old blocks placed from the first on again
  // (RestartOldBlocks), no samples read yet (AChannel::RestartClaims).
  void RestartPass();
  // An old recording (application version 10 or less, MapFormat 3 or less):
  // its continuous blocks carry no time stamp and follow a running index.
  bool HasRunningIndexBlocks() const;
  // The blocks such a recording lost to damage, counted in the index (every
  // reader tells it of the pass's sound board blocks and of the stretches
  // the damage took).
  COldBlockStretch& OldBlocks() { return m_oldBlocks; }
  // One entry per channel of every board, each not met yet.
  CScanTable MakeScanTable() const;
  // 1 when the scan can stop: full scan off and every channel met.
  int ScanDataBlock(int16_t boardNumber, const SMapWords& items, CScanTable& table,
                    maprec::SChannelItemHook* hook = nullptr);
  int ScanChannelBlock(int16_t id, const SMapWords& words, CScanTable& table);
  const std::string& GetPath() const;

  // Boards and groups (GroupManagement.cpp).
  int IndexOfBoard(int16_t boardNumber) const;
  int16_t GetHighestBoardNumber() const;
  bool HasUngroupedChannels() const;
  int16_t GetHighestGroupNumber() const;
  int IndexOfGroupValue(int16_t value) const;
  bool IsAnyGroupMarked() const;
  // Whether the group values 1 .. group count are all there.
  bool HasAllGroupValues() const;
  // The first group not in use (its option cleared); otherwise the group
  // counter advances and names the group; none when it names no group.
  CGroupChannel* NextGroup();
  CSubGroupChannel* FindSubGroupOf(const AChannel* channel) const;
  // Sends the close message to every open group window.
  void CloseGroupWindows();
  // Removes empty sub-groups, then groups without sub-groups.
  void RemoveEmptyGroups();
  // A group numbered one above the highest, named with its number.
  CGroupChannel* AddEmptyGroup();
  // Puts each channel without a sub-group into a sub-group of its own, eight
  // sub-groups to a new group.
  void GroupUngroupedChannels();

  // Boards with their channels and triggers, then the groups (ModelCopy.cpp).
  void CopyFrom(const CSetBoards& other);
  // The '0' record, every board's records and the groups' records, in the
  // layouts of the first board's MapFormat and the application version.
  // false when a write failed.
  bool WriteDefinitions(CRecordFile& file, int64_t& offset);

  // The model's settings file (ModelSettingsFile.cpp). Loading replaces the
  // boards and groups only when the whole file reads; otherwise the model
  // stays as it was and error says what is wrong. Saving moves an existing
  // file aside to the same name with ".oni" first.
  bool LoadSettings(const std::string& path, std::string& error);
  bool SaveSettings(const std::string& path, std::string& error);

  SRecordingContext& Context() { return m_context; }
  const SRecordingContext& Context() const { return m_context; }
  void SetAppVersion(int16_t version) { m_context.appVersion = version; }
  int16_t GetAppVersion() const { return m_context.appVersion; }
  // The memory the channels' export series share while any of them lives.
  std::shared_ptr<CChunkArena> ExportArena();

  std::vector<std::unique_ptr<CBoard>> m_aBoards;
  std::vector<std::unique_ptr<CGroupChannel>> m_aGroups;
  double m_dRecordingStart = -1.0;
  // The header's start time when the data bear the header's times out (the
  // recording's start, which losing its first blocks never moves), else -1.
  double m_dHeaderStart = -1.0;
  double m_dRecordingEnd = -1.0;
  int m_nEraseCount = 0;
  double m_dExportEnd = -1.0;
  double m_dExportStart = -1.0;
  bool m_bPerChannelExportWindow = true;
  bool m_bSecondOption = true;
  bool m_bFullScan = true;
  const std::string* m_pPath = nullptr;
  int16_t m_nGroupCounter = 0;
  SPlacement m_placement;
  bool m_bPlacementInvalid = true;

 private:
  void ReadGroups(int announced, class CDefinitionReading& reading, int64_t& offset);

  SRecordingContext m_context;
  struct STrustedTimes {
    bool usable = false;
    double first = 0.0;  // seconds
    double last = 0.0;
  } m_trustedTimes;
  COldBlockStretch m_oldBlocks;
  std::string m_sDefinitionError;
  std::weak_ptr<CChunkArena> m_wExportArena;
};
