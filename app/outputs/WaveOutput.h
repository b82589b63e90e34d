#pragma once

// CWaveOutput: one WAVE file per selected continuous channel, written by the
// recording's blocks into the chosen folder.

#include <memory>
#include <string>
#include <vector>

#include "app/outputs/ContextOutput.h"
#include "app/outputs/DocumentOutput.h"

class CSetWaveFileChannels;
class CWaveFileChannel;
class IAskUser;
class IOutputRun;
class IRecordingPass;
class IRecordingView;
class IRunServices;

class CWaveOutput final : public CContextOutput {
 public:
  static constexpr EOutputFamily kFamily = EOutputFamily::eWave;

  explicit CWaveOutput(const SOutputContext& context);

  SRunOutcome Start(EOutputFormat format, EOutputStart start) override;
  bool IsActive() const override { return m_pChannels != nullptr; }
  void AddBlockTargets(SBlockOutputs& out, bool boardBlock) const override;
  // Closes the files and reports each on a line of its own (the report stays empty).
  void EndOfData(SOutputReport& report) override;
  // Files closed whole are kept; any other is no output.
  void Abandon() override;
  std::string StatusText(EStatusPane pane) const override;
  bool BlocksCommand(uint32_t id) const override;
  CSetWaveFileChannels* Channels() const { return m_pChannels.get(); }

 private:
  // A selected channel whose file could not be made, and why.
  struct SRefusedFile {
    std::string path;
    std::string cause;
  };
  bool CreateChannels();
  // Closes one file; its report line.
  std::string EndFile(CWaveFileChannel& channel);
  // Adds a file per selected continuous channel; no prompt is shown meanwhile.
  std::vector<SRefusedFile> AddFiles();

  std::shared_ptr<CSetWaveFileChannels> m_pChannels;
};
