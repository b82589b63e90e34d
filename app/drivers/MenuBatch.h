#pragma once

// The menu batch: the items of the batch options, one document at a time,
// each converted to the outputs its item names, in output-name order
// (text, text matrix, MATLAB), each named after the recording in the target
// folder; a validating run only checks them. The slash-form job runs as a
// batch of one item with its own MATLAB output name. The batch holds its
// options and its state; documents and drivers ask the main frame.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <vector>

#include "app/ListFileEntries.h"
#include "dialogs/BatchOptions.h"
#include "recording/OutputFormats.h"

class COutputRegister;
class CSorvaleDoc;
class IDriverHost;
struct SOutputFormat;

class CMenuBatch {
 public:
  explicit CMenuBatch(IDriverHost& host);
  ~CMenuBatch();

  void Run();
  void Validate();
  // The slash-form job: the options of its one item, the MATLAB file's name.
  void RunSlashJob(std::unique_ptr<SBatchOptions> options, const std::string& matlabPath);
  // The document of the current item has finished: counts it and opens the next item.
  void OnNextFile();
  // A batch step of a document ended with this result: the item's next
  // output starts, or the item ends.
  void OnStepDone(uint64_t document, int result);
  // Not validating, items, a target folder, not running.
  bool IsReady() const;
  bool IsRunning() const { return m_bRunning; }
  // A document of the batch was closed by the user: the batch stops.
  void Stop();
  // "Batch mode options ...": the batch dialog, which installs new options on OK.
  void ShowOptions();
  const SBatchOptions* GetOptions() const { return m_pOptions.get(); }
  void SetOptions(std::unique_ptr<SBatchOptions> options);
  // A stamped report line goes to the batch's log while the batch runs.
  void Log(const std::string& stampedLine) const;
  // The output of the format a batch step of the document writes: the
  // slash job's MATLAB file, else the format's file named after the
  // recording (OutputPathInFolder) in the menu batch's target folder while
  // it runs, or in the folder of target.
  std::string OutputPath(const CSorvaleDoc& document, EOutputFormat format, const std::string& target = {}) const;

 private:
  // Opens items from the current index on; a list item opens the
  // recordings it names one by one, each converted as the item asks.
  void OpenNextItem(bool skipEmptyItems);
  // Opens a recording of the current item; one refused or that does not
  // open is reported and counted as failed. True when it opened.
  bool OpenItemRecording(const std::string& path, const std::string& refusal = {});
  const SBatchItem* CurrentItem() const;
  // Starts the first output the item asks for after the one of doneType
  // (-1: none made yet), in output name order; ends the item when none is left.
  void StartItemOutputAfter(CSorvaleDoc& document, const SBatchItem& item, int doneType);
  // Names the format's output, readies the document and starts it.
  void StartOutput(CSorvaleDoc& document, const SOutputFormat& format);
  void EndItem();

  IDriverHost& m_host;
  std::unique_ptr<SBatchOptions> m_pOptions;
  bool m_bRunning = false;
  bool m_bValidating = false;
  std::string m_sSlashMatlabPath;
  // The recordings of the current list item and the next one to open.
  std::vector<SListRecording> m_listRecordings;
  size_t m_nNextListRecording = 0;
  // The output each document of the batch started last (EOutputNameType).
  std::map<uint64_t, int> m_stepTypes;
  // What the batch reads and the outputs it took: no output replaces a
  // recording of the batch, or another output of the batch.
  std::shared_ptr<COutputRegister> m_pOutputs;
};
