#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/LoggingCommand.h"
#include "common/StatusCodes.h"
#include "engine/TraceSupport.h"

class CChannelFifo;
class CFileHandler;
class CFileSavingParams;
class CLoggingHandler;

enum ELoggingState : int32_t {
  Idle = 0,
  FileOpened = 1,
  FileClosed = 2,
};

// The saving state machine of the writer engine. It never touches a file: it
// turns the engine's requests, the trigger and advanced channels' data and
// the split limits into time-stamped entries of the engine's commands FIFO.
class CLoggingControl : public CTraceSupport {
 public:
  // Free bytes of the file system that holds a folder; false when it cannot
  // be measured.
  using DiskSpaceProbe = std::function<bool(const std::string& folder, uint64_t& freeBytes)>;

  CLoggingControl();
  ~CLoggingControl() override;

  // Stores the pointers (none owned); saving-enabled state becomes NoCommand.
  SStatus Init(CFileSavingParams* params, CChannelFifo* trigger, CChannelFifo* commands, CChannelFifo* advanced,
               CChannelFifo* userEvents);
  void Reset();

  SStatus OnEnableSaving(uint32_t ts);
  SStatus OnDisableSaving(uint32_t ts);
  SStatus OnStartAcquisition(uint32_t ts);
  SStatus OnStopAcquisition(uint32_t ts);
  SStatus OnOpenFile(uint32_t ts);
  SStatus OnCloseFile(uint32_t ts);
  // Second entry point of the close request, same behaviour.
  SStatus OnCloseFile2(uint32_t ts) { return OnCloseFile(ts); }
  SStatus OnOpenFileHeld(uint32_t ts);

  // Split and free-space check of the first enabled slot with an open file.
  // Limits in minutes and megabytes (0 = none), the minimum free space in
  // kilobytes. A free space that cannot be measured passes; so does the time
  // test at a master rate of 0 or less. The data written to the file end
  // writtenBehind time stamps before the current one: a file split for its
  // size ends there, so that it holds its limit and the last write at most.
  void CheckSplit(int16_t maxFileTime, int16_t maxFileSize, int32_t minFreeKB, uint32_t openTimeStamp,
                  uint32_t currentTimeStamp, uint32_t writtenBehind, double masterRate, CFileHandler* file,
                  int isCED);
  SStatus ProcessTriggers(uint32_t delay, uint32_t currentTimeStamp, CLoggingHandler* engine);
  SStatus ProcessTrigger(uint32_t delay, uint32_t currentTimeStamp);
  SStatus ProcessAdvanced(uint32_t delay, uint32_t currentTimeStamp);
  SStatus HandleTrigger(int16_t value, uint32_t ts);
  SStatus HandleAdvanced(int16_t value, uint32_t ts);
  // The emission rule as one operation.
  SStatus AddCommand(uint32_t ts, int32_t command);
  SStatus GetStatus() const { return SStatus(eOK); }
  void Dump() const;

  // Saving counts as enabled after an emitted EnableSaving.
  bool IsSavingEnabled() const { return m_eEnableSaving != DisableSaving && m_eEnableSaving != NoCommand; }

  // A probe set here is asked at every split check, unless spaced: then it is
  // asked as the file system's own probe is (see SDiskReading).
  void SetDiskSpaceProbe(DiskSpaceProbe probe, bool spaced = false) {
    m_DiskSpaceProbe = std::move(probe);
    m_bSpacedProbe = spaced;
    m_DiskReading = SDiskReading();
  }

  bool m_bSplitPending = false;

 private:
  // Engine time stamp of a channel time stamp of fifo.
  uint32_t ToEngine(CChannelFifo* fifo, uint32_t channelTimeStamp) const;
  // First block of fifo after the last handled engine time stamp: its index
  // (-1 when none), engine time stamp and value.
  int32_t NextBlock(CChannelFifo* fifo, int32_t start, uint32_t lastHandled, uint32_t& ts, int16_t& value) const;
  // Emission; keeps the first failure in result.
  void Emit(SStatus& result, uint32_t ts, int32_t command);
  int32_t TriggerActive() const;
  int32_t AdvancedActive() const;
  // Free bytes of the file's folder: the probe's answer, or between two
  // answers the last one less what the file has written since.
  bool FreeBytes(const std::string& folder, const CFileHandler& file, int64_t minFreeBytes, uint64_t& freeBytes);

  // The last answer of a spaced probe. Measuring costs a file system call and
  // a walk of the folder's path, so it is asked again only when the folder or
  // the file changed, a second has passed (other programs fill the disk too),
  // or the file has written half the room left above the minimum (at most
  // kSpacingBytes): near the minimum that is every check, so the minimum is
  // found at the same check as by asking every time.
  struct SDiskReading {
    bool taken = false;
    bool measured = false;
    std::string folder;
    std::string fileName;
    uint64_t freeBytes = 0;
    uint64_t written = 0;  // the file's bytes when asked
    uint64_t atMs = 0;
  };
  static constexpr uint64_t kSpacingBytes = uint64_t(64) << 20;
  static constexpr uint64_t kSpacingMs = 1000;

  CFileSavingParams* m_pFileSavingParams = nullptr;
  CChannelFifo* m_pTrigger = nullptr;
  CChannelFifo* m_pCommands = nullptr;
  CChannelFifo* m_pAdvanced = nullptr;
  CChannelFifo* m_pUserEvents = nullptr;
  uint32_t m_dwTriggerLastHandleTimeStamp = 0;
  uint32_t m_dwAdvancedLastHandleTimeStamp = 0;
  int32_t m_eLastCommand = NoCommand;
  int32_t m_eState = Idle;
  int32_t m_eEnableSaving = DisableSaving;
  double m_dMasterRate = 0.0;
  DiskSpaceProbe m_DiskSpaceProbe;
  bool m_bSpacedProbe = true;
  SDiskReading m_DiskReading;
};
