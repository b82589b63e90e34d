#pragma once

// The multi-format converter: each checked file of the job is opened, and
// its document converts it to every format of the file's bits, then asks for
// the next file. The job ends after its last file.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CBatchModeObject;
class IDriverHost;

class CMultiConverterDriver {
 public:
  explicit CMultiConverterDriver(IDriverHost& host);
  ~CMultiConverterDriver();

  // "Multi Format Converter ...": the dialog over a copy of the job; OK keeps
  // the dialog's job, Start also runs it.
  void ShowOptions();
  // A job with an output folder is there.
  bool CanRun() const;
  void Run();
  // Opens the job's next file that has formats left; ends the run after the last.
  void OnNext();

  // The job while it runs, else null.
  CBatchModeObject* GetRunningJob() const;
  CBatchModeObject* GetJob() const { return m_pJob.get(); }
  // The current file's formats, channels and the output folder while the job runs.
  uint32_t* GetFormatBits();
  std::vector<std::pair<int, int32_t>> GetChannels() const;
  std::string GetOutputFolder() const;

 private:
  IDriverHost& m_host;
  std::unique_ptr<CBatchModeObject> m_pJob;
  bool m_bRunning = false;
};
