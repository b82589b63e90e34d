#pragma once

// CEngineOutput: the writer engine's conversions (Plexon, CED and split map
// files). The document's channels and ports are described to the engine,
// which starts at the recording's first time stamp and is handed every block.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/outputs/ContextOutput.h"
#include "app/outputs/DocumentOutput.h"
#include "platform/SetNaming.h"

class CLoggingHandler;
class IEngineSink;
class IAskUser;
class IOutputRun;
class IRecordingPass;
class IRecordingView;
class IRunServices;
struct SEngineRun;
struct SRecordView;

class CEngineOutput final : public CContextOutput {
 public:
  static constexpr EOutputFamily kFamily = EOutputFamily::eEngine;

  explicit CEngineOutput(const SOutputContext& context);
  ~CEngineOutput() override;

  // Plexon or CED (not supported: reported).
  SRunOutcome Start(EOutputFormat format, EOutputStart start) override;
  // The split conversion.
  SRunOutcome RunCommand(EOutputCommand command) override;
  bool IsActive() const override { return m_pRun != nullptr; }
  void AddBlockTargets(SBlockOutputs& out, bool boardBlock) const override;
  void EndOfData(SOutputReport& report) override;
  // The engine failed: the data ends (the end reports the failure).
  bool EndsData() const override;
  void AddMarkRecord(const SRecordView& record, uint32_t) override {
    if (IsActive()) AddMark(record);
  }
  // A stream record goes to the engine as it stands.
  void AddStreamRecord(const SRecordView& record, uint32_t, const uint8_t*) override {
    if (IsActive()) PassStreamRecord(record);
  }
  void AfterRecord() override {
    if (IsActive()) Step();
  }
  // Drops the engine and the files it was writing.
  void Abandon() override { DeleteLoggingHandler(); }
  std::string StatusText(EStatusPane pane) const override;
  bool BlocksCommand(uint32_t id) const override;

  // The menu's split conversion (map and Plexon files by size or time).
  SRunOutcome Split();
  // The engine's work after each record; a failure ends the data (EndsData).
  void Step();
  // A mark record and a stream record ('E') go to the engine as they stand.
  void AddMark(const SRecordView& record);
  void PassStreamRecord(const SRecordView& record);

  int CreateLoggingHandler();
  int DeleteLoggingHandler();
  CLoggingHandler* GetLoggingHandler() const;
  // Fills the engine's output slots and enables those of the formats asked for.
  int SetupSaving(const std::string& sourcePath, COutputFormatSet outputs, uint32_t sizeMB, uint32_t minutes,
                  int32_t index, uint16_t trigger, uint16_t advanced);
  int AddEngineChannels();

 private:
  IEngineSink* EngineSink() const;
  // The rate the engine's time stamps count at (kHz): the recording's
  // fastest channel's until the engine took its channels.
  float EngineMasterKHz() const;
  SRunOutcome StartConversion(COutputFormatSet outputs, uint32_t sizeMB, uint32_t minutes, int32_t index,
                              const char* caption);
  // Every file the engine will begin with can be made: false after naming
  // those that cannot, with their causes.
  bool OutputFilesCanBeMade(const char* caption);
  SRunOutcome AbandonConversion(const std::string& message, const std::string& name);
  // Lets go of the engine being set up.
  void DropSetUp();

  std::shared_ptr<SEngineRun> m_pRun;
  // Finds the files of an earlier split that the split's set replaces.
  FEarlierFiles m_fnEarlierSet;
};
