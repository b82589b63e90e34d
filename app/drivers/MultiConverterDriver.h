#pragma once

// The multi-format converter: each checked file of the job is opened, and
// its document converts it to every format of the file's bits, then asks for
// the next file. The job ends after its last file.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/outputs/ConversionRequest.h"

class CBatchModeObject;
class COutputRegister;
class CSorvaleObject;
class IDriverHost;

class CMultiConverterDriver final : private IConversionQueue {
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
  // The program ends: no further file is opened.
  void Stop() { m_bRunning = false; }
  // The job runs, or a file of it still converts (its document holds the requests).
  bool IsBusy() const { return m_bRunning || m_bFileConverting; }
  // A file of the job is being opened.
  bool IsOpening() const { return m_bOpening; }

  // The job while it runs, else null.
  CBatchModeObject* GetRunningJob() const;
  CBatchModeObject* GetJob() const { return m_pJob.get(); }

 private:
  // The file's conversions, one request per format in the order of their
  // bits (Wave, CED, Plexon, Text, Matrix, MATLAB), handed to its document
  // one after the other.
  void QueueRequests(CSorvaleObject& entry);
  std::optional<SConversionRequest> NextRequest() override;
  void ListDone() override;
  // The file is reported as not finished; the run goes on with the next one.
  void ListStopped() override;

  IDriverHost& m_host;
  std::deque<SConversionRequest> m_requests;
  // The file whose document holds the requests.
  std::string m_sConverting;
  bool m_bFileConverting = false;
  bool m_bOpening = false;
  std::unique_ptr<CBatchModeObject> m_pJob;
  bool m_bRunning = false;
  // What the job reads and the outputs it took: no output replaces a file
  // of the job, or another output of the job.
  std::shared_ptr<COutputRegister> m_pOutputs;
};
