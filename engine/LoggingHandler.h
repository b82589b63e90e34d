#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ChannelParams.h"
#include "common/EventLoss.h"
#include "engine/FileSavingParams.h"
#include "common/HashTable.h"
#include "engine/KVEvent.h"
#include "engine/OutputSlot.h"
#include "common/StatusCodes.h"
#include "engine/TraceSupport.h"
#include "platform/FileCause.h"
#include "platform/OutputRegister.h"
#include "platform/SetNaming.h"
#include "platform/StagedOutput.h"
#include "platform/TextWriter.h"

class CChannelFifo;
class CCommandsFifo;
class CFileSerializable;
class CGeneralEventsFifo;
class CLoggingControl;
class CLoggingListener;
class CMarksChannelFifo;
class CMessagesFifo;

// Identity written into the 'h' record of map files.
struct SRecordingAppInfo {
  uint16_t m_wAppVersion = 65;
  char m_aVersion[4] = {'6', '5', '0', '0'};
  char m_szProgram[10] = {'O', 's', 't', 'r', 'a', 0, 0, 0, 0, 0};
};

// The writer engine. Callers describe their channels and output files, then
// feed time-stamped blocks, marks, stream messages and general events in
// recording order; the engine queues them per channel and, under its saving
// state machine, writes map files (.map, .mpx), Plexon files (.plx) and a
// list file naming every data file. ControlStep and Process run after each
// portion of intake.
//
// Typical use (map output split by time):
//   CFileSerializable headers; CLoggingHandler engine(&headers, nullptr);
//   engine.Init(capacity, 0, nullptr);
//   engine.AddChannel(params) for every channel and port;
//   CFileSavingParams p; p.SetFilePath(folder); p.SetFileName(name);
//   p.SetMaxFileTime(minutes); p.SetMaxFileSize(0);
//   engine.SetOutputSlot(eOutputMap, p) (same with ".plx" for eOutputPlexon);
//   engine.EnableMapOutput(1) / EnablePlxOutput(1); engine.SetFeedBack(ms);
//   engine.StartAcquisitionAt(first); engine.OpenFileAt(first);
//   per block: SetData / AddMark / AddMessage; ControlStep(); Process();
//   at the end: CloseFileAt(last); StopAcquisitionAt(last); Process() until
//   the files are closed; GetLastFailure() tells whether all went well.
class CLoggingHandler : public CTraceSupport {
 public:
  static constexpr int32_t kSlotCount = 3;

  CLoggingHandler(CFileSerializable* headerWriter, CLoggingListener* listener);
  ~CLoggingHandler() override;
  CLoggingHandler(const CLoggingHandler&) = delete;
  CLoggingHandler& operator=(const CLoggingHandler&) = delete;

  void DisableTrace() override;
  void EnableTrace() override;
  virtual SStatus StopSaving();
  virtual SStatus StartSaving();
  virtual SStatus StartAcquisition();
  virtual SStatus StopAcquisition();
  virtual SStatus OpenFileAt(uint32_t ts);
  virtual SStatus OpenFile();
  virtual SStatus CloseFileAt(uint32_t ts);
  virtual SStatus CloseFile();
  virtual SStatus OpenFileHeld();
  virtual SStatus CloseFileHeld();
  virtual SStatus SplitFile();
  virtual SStatus SplitFileHeld();
  virtual SStatus OpenFileAtTS(uint32_t ts);
  virtual SStatus CloseFileAtTS(uint32_t ts);
  virtual SStatus StartAcquisitionAt(uint32_t ts);
  virtual SStatus StopAcquisitionAt(uint32_t ts);
  virtual SStatus AddMessage(int32_t id, const void* message, uint32_t size);
  virtual SStatus CreateEventsFifo(uint16_t maxEvents, uint16_t maxSize);
  virtual SStatus Init(int32_t capacity, int32_t flags, const SRecordingAppInfo* appInfo);
  virtual SStatus AddChannel(CChannelParams params);
  virtual uint32_t SetFeedBack(uint32_t milliseconds);
  virtual void Reset();
  virtual SStatus SetOutputSlot(int32_t type, CFileSavingParams params);
  virtual SStatus AddEventAt(SKVEvent* event, uint32_t ts);
  virtual SStatus AddEvent(SKVEvent* event);
  // The 14-byte '8' record; its time field is set here.
  virtual SStatus AddMark(void* mark);
  virtual SStatus SetData(uint16_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit);
  virtual SStatus ControlStep();
  virtual SStatus Process();
  virtual SStatus SetChannelDefinition(uint32_t boardKey, uint32_t channelKey, const void* record);
  virtual SStatus SetChannelDefinition2(uint32_t boardKey, uint32_t channelKey, const void* record);
  virtual int EnableOutput(int32_t type, int32_t enabled);

  // Set-up.
  int EnableMapOutput(int32_t enabled) { return EnableOutput(eOutputMap, enabled); }
  int EnablePlxOutput(int32_t enabled) { return EnableOutput(eOutputPlexon, enabled); }
  int EnableSmrOutput(int32_t enabled) { return EnableOutput(eOutputCED, enabled); }
  int32_t IsMapOutputEnabled() const { return IsOutputEnabled(eOutputMap); }
  int32_t IsPlxOutputEnabled() const { return IsOutputEnabled(eOutputPlexon); }
  int32_t IsSmrOutputEnabled() const { return IsOutputEnabled(eOutputCED); }
  int32_t GetOutputSlotCount() const { return m_nSlotCount; }
  CFileSavingParams GetOutputSlotParams(int32_t type) const;
  SRecordingAppInfo* GetRecordingAppInfo() { return &m_AppInfo; }
  int SetTimeUnit(double seconds) {
    m_dTimeUnit = seconds;
    return 1;
  }
  double GetTimeUnit() const { return m_dTimeUnit; }

  // Channels.
  int32_t GetChannelCount() const { return static_cast<int32_t>(m_aChannelFifos.size()); }
  CChannelFifo* GetChannelFifo(int32_t index) const;
  CChannelFifo* FindChannelFifo(uint16_t id) {
    return static_cast<CChannelFifo*>(m_Channels.Find(static_cast<int16_t>(id)));
  }
  double GetMaxSamplingRate() const;
  double GetReferenceSamplingRate() const { return m_dReferenceSamplingRate; }
  double GetMasterSamplingRate() const { return m_dMasterSamplingRate; }
  int IsContinuousClock() const { return (m_nClockFlags & 1) == 0 ? 1 : 0; }
  // Input read from a recording rather than acquired live: every block is
  // taken at its own time stamp (the wall-clock plausibility check and the
  // far-ahead reset are for live acquisition), a command at time stamp 0
  // runs at 0 rather than at the first block's time stamp, and the writing
  // stays one feedback window behind the data from the first block on. At
  // StopAcquisitionAt the input has ended: the commands run without waiting,
  // and the events still queued are lost (GetEventLoss).
  void SetOfflineInput(int offline) { m_bOfflineInput = offline != 0; }

  // Time.
  uint32_t GetCurrentTimeStamp() const { return m_uCurrentTimeStamp; }
  double GetCurrentTime() const;
  uint32_t GetFeedBackSamples() const { return m_uFeedBackSamples; }
  void SetCurrentTimeStamp(uint32_t ts);
  // A channel's sample count in master samples; 0 for a rate of 0 or less.
  // At the master rate the count itself (the scaled product's rounding error
  // stays far below the 0.5 added), without a call.
  uint32_t SamplesToTimeStamp(uint32_t samples, double channelRate) {
    if (channelRate == m_dMasterSamplingRate && channelRate > 0.0) return samples;
    return ScaledSamplesToTimeStamp(samples, channelRate);
  }
  int IsTSValid(uint32_t ts, CChannelFifo* fifo, uint32_t tick);

  // Output side.
  void RemoveAllChannels();
  // Drops the files being written without closing them, and saving ends:
  // none of them is left under its name, nor in the list file. Files closed
  // before stay.
  // (RemoveAllChannels and destruction close them with what they hold.)
  void AbandonOutputFiles();
  std::string GetCurrentFileName() const;
  // While held, the files closed whole keep their temporary names, and the
  // list file is not written: CommitHeldFiles gives them all their names at
  // once (the list after them), DiscardHeldFiles or the engine's end removes
  // them, so that files of those names from before stay whole until then.
  void HoldClosedFiles(bool hold) { m_bHoldClosed = hold; }
  // The register of the run the engine writes for: a file it is to make
  // (a data file or the list) that is a file the run reads, or, given an
  // owner, that another output of the run took, is refused before anything
  // is written to it, a failure of the engine whose description is why.
  void SetOutputRegister(std::shared_ptr<COutputRegister> outputs, std::optional<SOutputOwner> owner = std::nullopt) {
    m_pOutputs = std::move(outputs);
    m_outputOwner = std::move(owner);
  }
  // Writes the list, then names the held files (in the order they were
  // closed, the list last) as one set: all of them, removing the files of
  // the earlier set ReplaceOnCommit finds that it does not name again, or
  // none, the earlier files put back (GetLastNaming says what could not be).
  // The cause of a failure (every held file is removed), kept as the
  // engine's failure too; eCauseFolderNotSynced when the set took its names
  // but its folder could not be put on the disk (no failure of the engine:
  // the set stands).
  EFileCause CommitHeldFiles();
  // How the next CommitHeldFiles finds the earlier set (full paths) it
  // replaces, looked for while the set is named.
  void ReplaceOnCommit(FEarlierFiles earlier) { m_fnEarlierSet = std::move(earlier); }
  // The last naming of held files: what it named, and after a failure what
  // could not be put back.
  const SSetNaming& GetLastNaming() const { return m_lastNaming; }
  void DiscardHeldFiles();
  // The files the last CommitHeldFiles gave their names, the list among them
  // (one it could not name is the engine's failed file).
  const std::vector<std::string>& GetNamedFiles() const { return m_aNamedFiles; }
  // The last CommitHeldFiles failed to give the set its names (not to write
  // its list): the failed file is then the set's list.
  bool SetNotNamed() const { return m_bSetNotNamed; }
  // The list of the set whose folder the last CommitHeldFiles could not put
  // on the disk ("" when it could).
  const std::string& GetUnsyncedSet() const { return m_sUnsyncedSet; }
  // Full names of the files the enabled outputs write under their present
  // settings, one per output that makes a file (map, Plexon), in slot order.
  // While files are open, these are the open files; before, the files the
  // next open makes (its index advanced). The listener hears only the
  // current file name.
  std::vector<std::string> GetOutputFileNames() const;
  std::string GetListFileName() const { return m_sListFileName; }
  void SetOutputFileName(const std::string& name, uint32_t index, int32_t type);
  int GetFileStatus(int32_t type, std::string& name, float& sizeMB, double& durationSeconds, double& freeMB,
                    double& usedMB);
  bool CheckTimeouts();
  CCommandsFifo* GetCommandsFifo() const { return m_pCommandsFifo.get(); }
  int32_t IsStopAcquisitionPending() const { return m_bStopAcquisitionPending; }
  SStatus MarkDefinitions(int32_t flag);
  SStatus QueueDefinitions(int32_t onlyPending);
  SStatus SetSavingFlag() {
    m_bSaving = true;
    return SStatus(eOK);
  }
  SStatus ClearSavingFlag() {
    m_bSaving = false;
    return SStatus(eOK);
  }
  int32_t IsSaving() const { return m_bSaving; }
  CLoggingControl* GetControl() const { return m_pControl.get(); }
  int32_t IsInvalidTimeStampSeen() const { return m_bInvalidTimeStampSeen; }

  // The first failure that damaged or ended the output since construction or
  // Reset (a failed write, open, header or close, or saving ended because the
  // disk ran short: disk full); eOK while every output is sound.
  SStatus GetLastFailure() const { return m_LastFailure; }
  bool HasFailed() const { return !m_LastFailure.IsOK(); }
  // The file that failure met (its final name): a map or Plexon file, or the
  // list file; "" when none failed, or when no one file did (the disk's
  // kept free space ran short).
  const std::string& GetFailedFileName() const { return m_sFailedFile; }
  // Why the run's register refused the name of that file ("" when it did not).
  const std::string& GetNameRefusal() const { return m_sNameRefusal; }
  // What that failure was, for reports: DescribeStatus of it, or the refusal.
  std::string DescribeLastFailure() const;
  // The events of the event channels that could not be placed in the files
  // since construction (offline input: also those still queued when the
  // acquisition stopped, which lie after the input's end).
  SEventLoss GetEventLoss() const;

 protected:
  // SamplesToTimeStamp at another rate than the master's.
  uint32_t ScaledSamplesToTimeStamp(uint32_t samples, double channelRate);

  // The shared body of StopAcquisition and StopAcquisitionAt.
  SStatus StopAcquisitionCore(uint32_t ts, bool& finished);

  struct SDefinitionEntry {
    bool m_bPending = false;
    SKVEvent m_Event{};
    std::vector<uint8_t> m_Record;
  };
  struct SDefinitionStore {
    CHashTableEx m_Boards;
    std::vector<std::unique_ptr<CHashTableEx>> m_Tables;
    std::vector<std::unique_ptr<SDefinitionEntry>> m_Entries;
  };

  int32_t IsOutputEnabled(int32_t type) const;
  SOutputSlot* FindSlot(int32_t type);
  const SOutputSlot* FindSlot(int32_t type) const;
  void RecomputeTimeBase();
  SStatus SetDefinition(SDefinitionStore& store, uint32_t boardKey, uint32_t channelKey, const void* record);
  void QueueStore(SDefinitionStore& store, int32_t onlyPending);

  // Output side helpers.
  SStatus ExecuteCommand(int32_t command, uint32_t ts);
  SStatus StartNewFiles(uint32_t ts);
  SStatus ChangeDirectoryAt(uint32_t ts);
  SStatus WriteWindow(uint32_t from, uint32_t to, int32_t cut);
  // One pass of WriteWindow: every FIFO in turn, the marks after the data.
  SStatus WriteWindowPass(uint32_t from, uint32_t to, int32_t cut);
  SStatus OpenOutputFiles();
  SStatus CloseOutputFiles();
  SStatus WriteHeaders(uint32_t ts);
  SStatus CreateListFile();
  SStatus AppendListLine();
  // After files were closed: whole, the list (with their lines) is written
  // again whole; not whole, their lines are dropped.
  void SettleListFile(bool closedWhole);
  void CloseListFile();
  // Closes the files being written with what they hold (no header update).
  void KeepOutputFiles();
  // The engine time stamp up to which the files hold every sample queued
  // before it, with no block cut there (a feedback window behind the
  // current time stamp when that is not known).
  uint32_t WholeBlocksEnd() const;
  // Closes a slot's file: named at once, or held while files are held.
  SStatus CloseSlotFile(SOutputSlot& slot);
  void AdvanceIndexes();
  void ClearSplitPending();
  // Reports a failure of Process: error hook, listener, and the kept state.
  SStatus Fail(const SStatus& status, int sourceLine);
  // Keeps the first failure, and the file it met: the file noted with
  // NoteFailingFile, else a slot's file that failed.
  void KeepFailure(const SStatus& status);
  void NoteFailingFile(const std::string& name) {
    if (m_sFailingFile.empty()) m_sFailingFile = name;
  }
  // A file about to be made may be (SetOutputRegister): eOK, or the
  // failure, the file noted as failing.
  SStatus ClaimFileName(const std::string& name);
  void NotifyFileOpened(uint32_t ts);
  void NotifyFileClosed(uint32_t ts);

  SRecordingAppInfo m_AppInfo;
  CHashTable m_Channels;
  std::unique_ptr<CLoggingControl> m_pControl;
  CLoggingListener* m_pListener = nullptr;
  CFileSerializable* m_pHeaderWriter = nullptr;
  std::unique_ptr<CCommandsFifo> m_pCommandsFifo;
  std::unique_ptr<CMarksChannelFifo> m_pMarksFifo;
  std::unique_ptr<CMessagesFifo> m_pMessagesFifo;
  int32_t m_nFifoSize = 5000;
  std::vector<std::unique_ptr<CChannelFifo>> m_aChannelFifos;
  std::unique_ptr<CGeneralEventsFifo> m_pEventsFifo;
  uint16_t m_wMaxEvents = 40000;
  uint16_t m_wMaxEventSize = 256;
  SDefinitionStore m_Definitions;
  SDefinitionStore m_Definitions2;
  SOutputSlot m_Slots[kSlotCount];
  int32_t m_nSlotCount = kSlotCount;
  uint32_t m_uFeedBackSamples = 0;
  double m_dMasterSamplingRate = 0.0;
  double m_dReferenceSamplingRate = 0.0;
  uint32_t m_uStartTimeStamp = 0;
  uint32_t m_uCurrentTimeStamp = 0;
  bool m_bDataReceived = false;
  bool m_bHasContinuous = false;
  double m_dTimeUnit = 1.25e-6;
  int32_t m_nClockFlags = 0;
  bool m_bOfflineInput = false;
  // Offline input that stopped: commands run without waiting for the clock.
  bool m_bInputEnded = false;
  bool m_bSaving = false;
  uint32_t m_uFileStartTimeStamp = 0;
  uint32_t m_uFileEndTimeStamp = 0;
  uint32_t m_uWrittenEnd = 0;  // where the last window written to the files ended
  bool m_bWrapPending = false;
  uint32_t m_uWrapCount = 0;
  std::string m_sListFileName;
  // The list file's lines so far, one per file begun. The list is written
  // whole, under its name, only when the files its lines name were closed
  // whole: a list of the name from before stays until then, and a reader
  // never finds a list naming a file that is not there.
  std::string m_sListText;
  size_t m_nListClosedBytes = 0;  // the lines of files closed whole
  bool m_bListFileOpen = false;
  bool m_bHoldClosed = false;
  std::vector<CStagedOutput> m_aHeldFiles;
  std::string m_sHeldListName;  // the list to write when the held files are named
  std::string m_sHeldListText;
  std::vector<std::string> m_aNamedFiles;
  FEarlierFiles m_fnEarlierSet;  // the earlier set the held files replace
  SSetNaming m_lastNaming;
  bool m_bSetNotNamed = false;
  std::string m_sUnsyncedSet;
  uint32_t m_uStopAcquisitionTick = 0;
  bool m_bStopAcquisitionPending = false;
  uint32_t m_uStopSavingTick = 0;
  bool m_bStopSavingPending = false;
  bool m_bInvalidTimeStampSeen = false;
  SStatus m_LastFailure;
  std::string m_sFailedFile;         // the file m_LastFailure met
  std::string m_sFailingFile;        // a file that failed where its handler goes before the failure is kept
  std::shared_ptr<COutputRegister> m_pOutputs;
  std::optional<SOutputOwner> m_outputOwner;
  std::string m_sNameRefusal;        // why the register refused a name, when that was m_LastFailure
  SEventLoss m_RemovedChannelsLoss;  // of the channel FIFOs removed
};
