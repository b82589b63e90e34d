#pragma once

// The command-line batch: opens the files of the line one by one, waits until
// every document has scanned, then converts them one after the other to the
// line's format, and ends the program when the last one has reported.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"

class COutputRegister;
class CSorvaleDoc;
class IDriverHost;

class CCommandLineBatch {
 public:
  explicit CCommandLineBatch(IDriverHost& host) : m_host(host) {}

  // Files (already expanded), the format index, the output folder and the
  // channel list. Entries of the line that name nothing to convert are
  // reported and count as failed. A file that came from a list of the line
  // (fromLists, "" for none) opens while that list counts as being opened,
  // so a list that leads back to it is named as the one closing the loop.
  void Start(const std::vector<std::string>& files, int format, const std::string& folder,
             const std::vector<uint32_t>& channels, const std::vector<SDroppedEntry>& dropped,
             const std::vector<std::string>& fromLists = {});
  bool IsActive() const { return m_bActive; }
  int Format() const { return m_nFormat; }
  const std::string& Folder() const { return m_sFolder; }
  size_t FileCount() const { return m_aFiles.size(); }

  // The batch's timers; false for a timer of someone else.
  bool OnTimer(uint32_t id);
  // A document's report line while the batch runs: it goes to the output as
  // it is. False when no batch runs.
  bool OnReportLine(const std::string& line);
  // The program ends: the batch's timers stop and the document converting
  // now is counted.
  void End();

 private:
  void OpenNextFile();
  void WaitForScans();
  void ConvertNext();
  CSorvaleDoc* NextDocument();
  void StartConversion(CSorvaleDoc& document);
  bool AreAllDocumentsFinished() const;

  IDriverHost& m_host;
  bool m_bActive = false;
  std::vector<std::string> m_aFiles;
  std::vector<std::string> m_aFromLists;
  std::vector<uint32_t> m_aChannels;
  int m_nFormat = 0;
  std::string m_sFolder;
  size_t m_nOpened = 0;
  std::vector<uint64_t> m_aConverted;  // serials of documents handed a conversion
  uint64_t m_nDocument = 0;            // serial of the document converting now
  // What the run reads and the outputs it took: no output replaces a file
  // of the line, or another output of the line.
  std::shared_ptr<COutputRegister> m_pOutputs;
};
