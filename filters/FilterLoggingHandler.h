#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ChannelParams.h"
#include "common/StatusCodes.h"
#include "filters/Filter.h"
#include "filters/Params.h"
#include "filters/PipeRecords.h"
#include "recording/DataLoss.h"

class CChannelFifo;
class CLoggingHandler;
class CLoggingListener;

// Parameters of the writer sink. Owners fill the fields directly.
class CFilterLoggingHandlerParams : public AParams {
 public:
  CFilterLoggingHandlerParams() : AParams(eParamsLoggingHandler) {}

  void SetOutputName(const std::string& name) { m_sOutputName = name; }
  // Copies folder, name and the six ints; the type stays.
  void CopySettings(const CFilterLoggingHandlerParams& other) {
    m_sOutputFolder = other.m_sOutputFolder;
    m_sOutputName = other.m_sOutputName;
    m_bMapEnable = other.m_bMapEnable;
    m_bPlxEnable = other.m_bPlxEnable;
    m_bSmrEnable = other.m_bSmrEnable;
    m_nStrobedPort = other.m_nStrobedPort;
    m_nMaxFileTime = other.m_nMaxFileTime;
    m_nMaxFileSize = other.m_nMaxFileSize;
  }

  std::string m_sOutputFolder;
  std::string m_sOutputName;  // empty: the name of the last start record ('M' 3)
  bool m_bMapEnable = false;
  bool m_bPlxEnable = false;
  bool m_bSmrEnable = false;  // the CED slot is configured but writes no file
  int m_nStrobedPort = 0;  // port code written to the Plexon file as strobed events; 0 none
  int m_nMaxFileTime = 0;  // minutes; 0 no limit
  int m_nMaxFileSize = 0;  // megabytes; 0 no limit

 protected:
  explicit CFilterLoggingHandlerParams(int type) : AParams(type) {}
};

// The last stage of a pipeline: turns the records of its input pipe into
// calls of a writer engine of its own, which writes the map and Plexon
// outputs. Definitions become the engine's channels, 'd' records its data
// blocks, 'M' 3 and 'M' 4 open and close the output files, and stream
// messages become general events. The outputs are named after the start
// record ("<recording>Post") unless the parameters carry a name.
class CFilterLoggingHandler : public CFilter {
 public:
  static constexpr size_t kRecordBufferSize = 35000;
  static constexpr uint16_t kDigitalDriveInterval = 500;

  explicit CFilterLoggingHandler(CLoggingListener* listener);
  ~CFilterLoggingHandler() override;

  int SetOutputPipe(IPipe* pipe) override;
  // -2 for null, 51 unless the sink's parameters (type 2 or 10).
  int Init(AParams* params) override;
  // Drains the input: 56; 3 (stored) for a record that breaks the framing.
  int Process() override;
  int ProcessRecord() override { return eOK; }
  // Stops the engine, writes what is queued and closes the output files,
  // whole (headers and end mark) unless the engine failed.
  int Close() override;
  double GetProgress() override { return -1.0; }

  CLoggingHandler& GetEngine() { return *m_pEngine; }
  std::string GetCurrentFileName() const;
  // The output the engine's failure met: the map or Plexon file, or the list;
  // the current file when the failure met no one file.
  std::string GetFailedFileName() const;
  // True between the first data of a recording and its stop record.
  bool HasOpenOutputs() const { return m_bOutputsOpen; }
  // Closes the open outputs at the end of the data received, headers and end
  // marks written, as a stop record would.
  void CloseOutputs();
  // From now on the outputs of each recording keep their hidden names until
  // they are all closed whole, and then take their names together, the list
  // file after them. Once the engine failed, the outputs not yet named are
  // dropped and the sink takes no more records: its outputs stay those of
  // the recording that failed.
  void NameOutputsByRecording();
  // Drops the open outputs and those closed but not yet named: none of them
  // takes its name, and files of their names from before stay as they were.
  void DropOutputs();
  // The files of the last recording whose outputs were opened.
  const std::vector<std::string>& GetOutputFiles() const { return m_aOutputFiles; }
  // That recording, counted from 0 in the order of the start records ('M' 3)
  // received; -1 before any outputs were opened.
  int GetLastOpenedRecording() const { return m_nLastOpenedRecording; }
  // Outputs that lack events the engine could not place, by the files of
  // each recording whose outputs were closed, and the gravest of them all.
  struct SOutputLoss {
    std::vector<std::string> files;
    EDataLoss loss = EDataLoss::eNone;
  };
  const std::vector<SOutputLoss>& GetEventLosses() const { return m_aEventLosses; }
  // The lists of the recordings' outputs that took their names while their
  // folder could not be put on the disk.
  const std::vector<std::string>& GetUnsyncedSets() const { return m_aUnsyncedSets; }
  EDataLoss GetEventLoss() const;
  const CFilterLoggingHandlerParams& GetParams() const { return m_Params; }

 protected:
  virtual void ProcessRecordByType(const uint8_t* record);
  virtual void ProcessWorkspaceHeader(const uint8_t* record);
  virtual void ProcessDefinition(const uint8_t* record);
  virtual void ProcessDataRecord(const uint8_t* record);
  virtual void ProcessCommandRecord(const uint8_t* record);
  virtual void ProcessStatusRecord(const uint8_t* record);
  // The engine's channel FIFO of a channel number, or null.
  CChannelFifo* FindChannelFifo(uint16_t number);
  // Hands a channel to the engine.
  virtual SStatus AddChannel(const CChannelParams& params);

  CFilterLoggingHandlerParams m_Params;

 private:
  class CHeaderWriter;
  friend class CHeaderWriter;

  void EnsureEngineReady(int32_t capacity);
  // A compact digital channel ('T') keeps its own form where the outputs can
  // carry it: an .mpx map file and no Plexon file. Elsewhere it is the
  // digital input the reader takes it for: a digital channel of a .map file,
  // an event channel of a .plx file.
  bool KeepsCompactDigital() const;
  void OpenOutputs(uint32_t firstData);
  void CloseOutputsAt(uint32_t end);
  // After a recording's outputs were closed: named when they all were whole.
  void NameClosedOutputs();
  // A channel's time stamp on the engine's master clock; 0 for an unknown channel.
  uint32_t MasterTimeStampOf(uint16_t number, double timeStamp);
  void DriveEngine();
  void WriteStreamEvent(const uint8_t* record, bool at, uint32_t timeStamp);
  uint32_t TimeStampOf(double seconds) const;

  std::unique_ptr<CHeaderWriter> m_pHeaderWriter;
  std::unique_ptr<CLoggingHandler> m_pEngine;
  std::vector<uint8_t> m_Record;  // a record continuing into the next block
  bool m_bOpenAtNextData = true;
  bool m_bOutputsOpen = false;
  bool m_bNameByRecording = false;
  std::vector<std::string> m_aOutputFiles;
  SEventLoss m_LossAtOpen;  // the engine's when the outputs opened
  std::vector<SOutputLoss> m_aEventLosses;
  std::vector<std::string> m_aUnsyncedSets;
  // Date and time of the recording from its 'h' record; a year of 0 when none came.
  piperec::SWorkspaceHeader m_RecordingHeader;
  bool m_bEngineReady = false;
  bool m_bClosed = false;
  std::string m_sStartName;  // from the last 'M' 3
  int m_nStartRecords = 0;   // 'M' 3 records received
  int m_nLastOpenedRecording = -1;
  double m_dStartTime = 0;
  double m_dEndTime = 0;
  uint16_t m_wDriveCount = 0;
  uint32_t m_uLastDataEnd = 0;  // master-clock time stamp after the last data received
};
