#pragma once

// The menu batch: the items of the batch options, one document at a time,
// each converted to the outputs its item names; a validating run only checks
// them. The slash-form job runs as a batch of one item.

#include <string>

class IDriverHost;
struct SBatchOptions;

class CMenuBatch {
 public:
  explicit CMenuBatch(IDriverHost& host) : m_host(host) {}

  void Run();
  void Validate();
  // The document of the current item has finished: counts it and opens the next item.
  void OnNextFile();
  // Not validating, items, a target folder, not running.
  bool IsReady() const;
  // "Batch mode options ...": the batch dialog, which installs new options on OK.
  void ShowOptions();
  const SBatchOptions* GetOptions() const;
  // A stamped report line goes to the batch's log while the batch runs.
  void Log(const std::string& stampedLine) const;

 private:
  // Opens items from the current index on.
  void OpenNextItem(bool skipEmptyItems);

  IDriverHost& m_host;
};
